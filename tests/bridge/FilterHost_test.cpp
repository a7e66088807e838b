// filterhost running the module on image files, with stand-ins for the workspace program.
#include <gtest/gtest.h>

#include <objbase.h>

#include "BadImageFiles.h"
#include "TestSupport.h"
#include "WicImage.h"
#include "bridge/PropertyList.h"
#include "exchange/ExchangeFile.h"

namespace {

class FilterHostRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Everything lives in folders with blanks: program, images, temporary folder.
        programFolder = new std::wstring(NewFolder(L"Chromira Program"));
        for (const char* b : {"invert", "invert_inplace", "cancel", "fail", "resize", "badmagic"})
            CopyFileW(StandInFile(b).c_str(), (*programFolder + L"\\Color " + Wide(b) + L".exe").c_str(),
                      FALSE);
        com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    }
    static void TearDownTestSuite() {
        delete programFolder;
        if (com) CoUninitialize();
    }
    void SetUp() override { images = NewFolder(L"image files"); }

    std::wstring UseProgram(const std::string& behaviour) {
        std::wstring path = *programFolder + L"\\Color " + Wide(behaviour) + L".exe";
        SetProgramPathValue(&path);
        return path;
    }
    TProcessResult Host(const std::wstring& arguments) {
        TProcessResult r = RunProcess(Quote(FilterHostFile()) + L" " + arguments);
        // Console output in text mode ends its lines with CR LF.
        std::erase(r.output, '\r');
        return r;
    }
    static int ResultOf(const TProcessResult& r) {
        size_t at = r.output.find("result: ");
        return at == std::string::npos ? 99999 : std::stoi(r.output.substr(at + 8));
    }

    static inline std::wstring* programFolder = nullptr;
    static inline bool com = false;
    std::wstring images;
};

TRgbImage Inverted(TRgbImage image, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            for (int c = 0; c < 3; ++c)
                image.At(x, y)[c] = uint8_t(255 - image.At(x, y)[c]);
    return image;
}

} // namespace

TEST_F(FilterHostRun, InvertsWholeImageAndLeavesNoExchangeFile) {
    for (const char* behaviour : {"invert", "invert_inplace"}) {
        SCOPED_TRACE(behaviour);
        const std::wstring program = UseProgram(behaviour);
        TRunEnvironment run(L"whole image", 200);
        // Odd width: the host's rows are not a multiple of 4, the workspace's are.
        const TRgbImage input = Pattern(37, 23);
        const std::wstring in = images + L"\\in put.bmp",
                           out = images + L"\\out put " + Wide(behaviour) + L".bmp";
        ASSERT_TRUE(WriteBmp(in, input));
        TBoxWatcher watcher(L"Error");
        TProcessResult r = Host(Quote(ModuleFile()) + L" " + Quote(in) + L" " + Quote(out));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0u) << r.output;
        EXPECT_EQ(ResultOf(r), 0) << r.output;
        TRgbImage output;
        ASSERT_TRUE(ReadBmp(out, output));
        EXPECT_EQ(output.rgb, Inverted(input, 0, 0, 37, 23).rgb);
        EXPECT_TRUE(watcher.Texts().empty());

        auto log = run.Log();
        EXPECT_EQ(log["cmdline"], Utf8(Quote(program) + L" " + Quote(Wide(log["exchange"]))));
        EXPECT_EQ(log["cwd"], Utf8(*programFolder));
        EXPECT_EQ(log["RowBytes"], std::to_string(37 * 3));
        EXPECT_FALSE(FileExists(Wide(log["exchange"])));
        EXPECT_TRUE(run.ExchangeFilesLeft().empty());
    }
}

TEST_F(FilterHostRun, SelectionRectangleOnlyChangesItsPixels) {
    UseProgram("invert");
    TRunEnvironment run(L"selection");
    const TRgbImage input = Pattern(40, 30);
    const std::wstring in = images + L"\\photo.bmp", out = images + L"\\photo out.bmp";
    ASSERT_TRUE(WriteBmp(in, input));
    TProcessResult r =
        Host(L"--rect 5,7,26,19 " + Quote(ModuleFile()) + L" " + Quote(in) + L" " + Quote(out));
    EXPECT_EQ(ResultOf(r), 0) << r.output;
    TRgbImage output;
    ASSERT_TRUE(ReadBmp(out, output));
    EXPECT_EQ(output.rgb, Inverted(input, 5, 7, 26, 19).rgb);
    auto log = run.Log();
    EXPECT_EQ(log["Left"], "5");
    EXPECT_EQ(log["Top"], "7");
    EXPECT_EQ(log["Width"], "21");
    EXPECT_EQ(log["Height"], "12");
}

TEST_F(FilterHostRun, FourthPlaneComesBackUntouched) {
    for (const char* behaviour : {"invert", "invert_inplace"}) {
        SCOPED_TRACE(behaviour);
        UseProgram(behaviour);
        TRunEnvironment run(L"alpha");
        TRgbaImage input;
        input.width = 19;
        input.height = 11;
        input.rgba.resize(19 * 11 * 4);
        for (size_t i = 0; i < input.rgba.size(); ++i)
            input.rgba[i] = uint8_t(i * 13 + 1);
        for (size_t i = 3; i < input.rgba.size(); i += 4)
            input.rgba[i] = uint8_t(40 + (i / 4) % 200);
        const std::wstring in = images + L"\\with alpha.png", out = images + L"\\with alpha out.png";
        std::string error;
        ASSERT_TRUE(WriteImageFile(in, input, true, error)) << error;
        TProcessResult r = Host(L"--alpha " + Quote(ModuleFile()) + L" " + Quote(in) + L" " + Quote(out));
        EXPECT_EQ(ResultOf(r), 0) << r.output;
        EXPECT_EQ(run.Log()["Planes"], "4");
        TRgbaImage output;
        ASSERT_TRUE(ReadImageFile(out, output, error)) << error;
        ASSERT_EQ(output.rgba.size(), input.rgba.size());
        for (size_t i = 0; i < input.rgba.size(); ++i)
            ASSERT_EQ(output.rgba[i], i % 4 == 3 ? input.rgba[i] : uint8_t(255 - input.rgba[i]))
                << "byte " << i;
    }
}

TEST_F(FilterHostRun, ReadsEveryImageFormat) {
    UseProgram("invert");
    TRgbaImage source;
    source.width = 24;
    source.height = 16;
    source.rgba.resize(24 * 16 * 4);
    for (size_t i = 0; i < source.rgba.size(); ++i)
        source.rgba[i] = i % 4 == 3 ? 255 : uint8_t((i / 4) * 3 + i % 4 * 70);
    for (const wchar_t* ext : {L"png", L"tif", L"jpg", L"bmp"}) {
        SCOPED_TRACE(Utf8(ext));
        TRunEnvironment run(L"formats");
        const std::wstring in = images + L"\\source." + ext, out = images + L"\\result " + ext + L".png";
        std::string error;
        ASSERT_TRUE(WriteImageFile(in, source, false, error)) << error;
        TRgbaImage decoded; // what the host was given (JPEG is lossy)
        ASSERT_TRUE(ReadImageFile(in, decoded, error)) << error;
        TProcessResult r = Host(Quote(ModuleFile()) + L" " + Quote(in) + L" " + Quote(out));
        EXPECT_EQ(ResultOf(r), 0) << r.output;
        TRgbaImage output;
        ASSERT_TRUE(ReadImageFile(out, output, error)) << error;
        ASSERT_EQ(output.rgba.size(), decoded.rgba.size());
        for (size_t i = 0; i < decoded.rgba.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_EQ(output.rgba[i + c], uint8_t(255 - decoded.rgba[i + c])) << i;
    }
}

TEST_F(FilterHostRun, ResultCodesOfFailedRunsLeaveImageUnchanged) {
    struct TCase {
        const char* behaviour; // nullptr: the registry value is missing
        int result;
        std::string messagePrefix; // empty: no message box
    };
    const TCase cases[] = {
        {"cancel", -128, ""},
        {"fail", -128, "The workspace could not open the image: "},
        {"badmagic", -128, ""},
        {"resize", -128, "Transfer image data error."},
        {nullptr, -23, "Execute application \"\" error: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.behaviour ? c.behaviour : "no registry value");
        if (c.behaviour)
            UseProgram(c.behaviour);
        else
            SetProgramPathValue(nullptr);
        TRunEnvironment run(L"failed run");
        const TRgbImage input = Pattern(8, 6);
        const std::wstring in = images + L"\\in.bmp", out = images + L"\\out.bmp";
        ASSERT_TRUE(WriteBmp(in, input));
        std::vector<std::string> messages;
        TProcessResult r;
        {
            TBoxWatcher watcher(L"Error");
            r = Host(Quote(ModuleFile()) + L" " + Quote(in) + L" " + Quote(out));
            messages = watcher.Texts();
        }
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(ResultOf(r), c.result) << r.output;
        EXPECT_EQ(r.exitCode, 2u);
        if (c.messagePrefix.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].rfind(c.messagePrefix, 0), 0u) << messages[0];
        }
        TRgbImage output;
        ASSERT_TRUE(ReadBmp(out, output));
        EXPECT_EQ(output.rgb, input.rgb);
        EXPECT_TRUE(run.ExchangeFilesLeft().empty());
    }
}

TEST_F(FilterHostRun, ListAndAboutReportWhatTheModuleSays) {
    UseProgram("invert");
    TProcessResult list = Host(L"--list " + Quote(ModuleFile()));
    EXPECT_EQ(list.exitCode, 0u) << list.output;
    const std::string entryKey = sizeof(void*) == 8 ? "8664" : "wx86";
    for (const std::string& line :
         {std::string("kind: 8BFM"), std::string("name: Chromira....."), std::string("catg: Brenholt"),
          std::string("vers: 2.5"), entryKey + ": ENTRYPOINT", std::string("mode: RGB RGB48"),
          std::string("enbl: in (PSHOP_ImageMode,RGBMode,RGB48Mode)")})
        EXPECT_NE(list.output.find(line + "\n"), std::string::npos) << line << "\n" << list.output;

    TBoxWatcher watcher(L"About Chromira Plug-in");
    TProcessResult about = Host(L"--about " + Quote(ModuleFile()));
    EXPECT_EQ(about.exitCode, 0u) << about.output;
    EXPECT_NE(about.output.find("about result: 0"), std::string::npos) << about.output;
    auto texts = watcher.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Chromira Plug-in\nVersion: 3.0.0\n", 0), 0u);
}

TEST_F(FilterHostRun, RefusesBadArgumentsModulesAndImages) {
    const std::wstring bmp = images + L"\\good.bmp", out = images + L"\\never.bmp";
    ASSERT_TRUE(WriteBmp(bmp, Pattern(10, 10)));
    const std::wstring junk = images + L"\\junk.png";
    HANDLE f = CreateFileW(junk.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(f, "not an image at all", 19, &put, nullptr);
    CloseHandle(f);
    const std::wstring folderNamedPng = images + L"\\folder.png";
    CreateDirectoryW(folderNamedPng.c_str(), nullptr);
    const std::wstring readOnly = images + L"\\kept.bmp";
    ASSERT_TRUE(WriteBmp(readOnly, Pattern(3, 3)));
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring module = Quote(ModuleFile());
    struct TCase {
        std::wstring arguments;
        std::string message;
    };
    const TCase cases[] = {
        {L"", "no module given"},
        {module + L" " + Quote(bmp), "expected MODULE.8bf IN OUT"},
        {L"--rect 1,2,3 " + module + L" " + Quote(bmp) + L" " + Quote(out), "--rect needs"},
        {L"--rect 0,0,11,5 " + module + L" " + Quote(bmp) + L" " + Quote(out), "does not lie inside"},
        {L"--rect 4,4,4,8 " + module + L" " + Quote(bmp) + L" " + Quote(out), "is empty"},
        {L"--bogus " + module, "unknown option --bogus"},
        {Quote(images + L"\\missing.8bf") + L" " + Quote(bmp) + L" " + Quote(out), "cannot load"},
        {Quote(StandInFile("cancel")) + L" " + Quote(bmp) + L" " + Quote(out), "is not a filter module"},
        {Quote(TileFilterFile(true)) + L" " + Quote(bmp) + L" " + Quote(out), "does not take RGB images"},
        {module + L" " + Quote(junk) + L" " + Quote(out), "cannot read"},
        {module + L" " + Quote(images + L"\\absent.bmp") + L" " + Quote(out), "cannot read"},
        // The output is checked before the filter runs (no "result:" line).
        {module + L" " + Quote(bmp) + L" " + Quote(images + L"\\no folder\\out.bmp"), "does not exist"},
        {module + L" " + Quote(bmp) + L" " + Quote(images + L"\\out.xyz"), "unknown output format"},
        {module + L" " + Quote(bmp) + L" " + Quote(images + L"\\out"), "unknown output format"},
        {module + L" " + Quote(bmp) + L" " + Quote(folderNamedPng), "it is a folder"},
        {module + L" " + Quote(bmp) + L" " + Quote(readOnly), "it is a read-only file"},
        {L"--max-buffer 0 " + module + L" " + Quote(bmp) + L" " + Quote(out), "--max-buffer needs"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Utf8(c.arguments));
        TProcessResult r = Host(c.arguments);
        EXPECT_EQ(r.exitCode, 1u) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("result:"), std::string::npos);
    }
    EXPECT_FALSE(FileExists(out));
    EXPECT_FALSE(FileExists(images + L"\\out.xyz"));
    TRgbImage kept;
    ASSERT_TRUE(ReadBmp(readOnly, kept));
    EXPECT_EQ(kept.rgb, Pattern(3, 3).rgb);
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The output is written beside its file and replaces it only when whole: a full disk leaves the
// previous output as it was and no partial file behind.
// The image reader of filterhost and the hint program on small files that declare huge pictures:
// each is refused with a clear message before the system's decoder or our buffer is sized, so the
// process stays within a few megabytes of a run on a tiny picture.
TEST_F(FilterHostRun, BadPicturesAreRefusedWithLittleMemory) {
    using namespace badimages;
    auto write = [&](const std::wstring& name, const std::vector<uint8_t>& bytes) {
        const std::wstring path = images + L"\\" + name;
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(f, bytes.data(), DWORD(bytes.size()), &put, nullptr);
        CloseHandle(f);
        return path;
    };
    // A small true JPEG from the system's encoder, its frame patched to declare 16000 x 16000.
    const std::wstring smallJpeg = images + L"\\small.jpg";
    TRgbImage picture = Pattern(96, 64);
    std::string encodeError;
    ASSERT_TRUE(
        WriteImageFile(smallJpeg, picture.rgb.data(), picture.width, picture.height, 3, false, encodeError))
        << encodeError;
    std::vector<uint8_t> jpeg;
    {
        HANDLE f =
            CreateFileW(smallJpeg.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        jpeg.resize(GetFileSize(f, nullptr));
        DWORD got = 0;
        ReadFile(f, jpeg.data(), DWORD(jpeg.size()), &got, nullptr);
        CloseHandle(f);
    }
    const size_t frame = JpegFrameAt(jpeg);
    ASSERT_GT(frame, 0u);
    jpeg[frame] = 16000 >> 8, jpeg[frame + 1] = 16000 & 0xFF, jpeg[frame + 2] = 16000 >> 8,
    jpeg[frame + 3] = 16000 & 0xFF;
    std::vector<uint8_t> bmp = {'B', 'M'};
    PutLe(bmp, 58, 4), PutLe(bmp, 0, 4), PutLe(bmp, 54, 4), PutLe(bmp, 40, 4), PutLe(bmp, 16384, 4),
        PutLe(bmp, 16384, 4), PutLe(bmp, 1, 2), PutLe(bmp, 24, 2);
    bmp.resize(58, 0);

    const std::wstring out = images + L"\\never.bmp", module = Quote(TileFilterFile(false));
    const std::wstring tiny = images + L"\\tiny.bmp";
    ASSERT_TRUE(WriteBmp(tiny, Pattern(8, 8)));
    const TProcessResult baseline =
        Host(module + L" " + Quote(tiny) + L" " + Quote(images + L"\\tiny-out.bmp"));
    ASSERT_EQ(baseline.exitCode, 0u) << baseline.output;
    ASSERT_GT(baseline.peakBytes, 0u);

    const struct {
        const char* what;
        std::wstring name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"PNG of 69 bytes declaring 16384x16384", L"huge.png", PngDeclaringHugeSize(),
         "16384 x 16384 pixels in 69 bytes"},
        {"TIFF, LZW strip of noise, 16384x16384", L"huge.tif", TiffDeclaringHugeSize(16384, 16384, 5),
         "16384 x 16384 pixels in"},
        {"TIFF declaring 65535x21846", L"wraps.tif", TiffDeclaringHugeSize(65535, 21846, 5),
         "too large (65535 x 21846 pixels"},
        {"JPEG declaring 16000x16000", L"huge.jpg", jpeg, "16000 x 16000 pixels in"},
        {"BMP of 58 bytes declaring 16384x16384", L"huge.bmp", bmp, "16384 x 16384 pixels in 58 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TProcessResult r = Host(module + L" " + Quote(write(c.name, c.bytes)) + L" " + Quote(out));
        EXPECT_EQ(r.exitCode, 1u) << r.output;
        EXPECT_NE(r.output.find("cannot read"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_LT(r.peakBytes, baseline.peakBytes + (uint64_t(16) << 20))
            << r.peakBytes << " against " << baseline.peakBytes;
        std::printf("%-40s peak %.2f x the run on an 8x8 picture\n", c.what,
                    double(r.peakBytes) / double(baseline.peakBytes));
        EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(FilterHostRun, FailedOutputWriteKeepsThePreviousFile) {
    const std::wstring volume = SmallVolume();
    if (volume.empty()) GTEST_SKIP() << "no 2 MB volume for the output (mounting needs root)";
    UseProgram("invert");
    const std::wstring folder = volume + L"\\output " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring out = folder + L"\\out.bmp";
    ASSERT_TRUE(WriteBmp(out, Pattern(8, 6)));

    const std::wstring big = images + L"\\big.bmp"; // 2.4 MB of pixels
    ASSERT_TRUE(WriteBmp(big, Pattern(1000, 800)));
    TProcessResult r = Host(Quote(ModuleFile()) + L" " + Quote(big) + L" " + Quote(out));
    EXPECT_EQ(r.exitCode, 1u) << r.output;
    EXPECT_NE(r.output.find("result: 0"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("disk full"), std::string::npos) << r.output;
    TRgbImage kept;
    ASSERT_TRUE(ReadBmp(out, kept));
    EXPECT_EQ(kept.width, 8);
    EXPECT_EQ(kept.rgb, Pattern(8, 6).rgb);
    EXPECT_EQ(FilesIn(folder), std::vector<std::wstring>{L"out.bmp"});

    // What fits replaces it.
    const std::wstring small = images + L"\\small.bmp";
    ASSERT_TRUE(WriteBmp(small, Pattern(300, 200)));
    r = Host(Quote(ModuleFile()) + L" " + Quote(small) + L" " + Quote(out));
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    TRgbImage replaced;
    ASSERT_TRUE(ReadBmp(out, replaced));
    EXPECT_EQ(replaced.rgb, Inverted(Pattern(300, 200), 0, 0, 300, 200).rgb);
    EXPECT_EQ(FilesIn(folder), std::vector<std::wstring>{L"out.bmp"});
    DeleteFileW(out.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(FilterHostRun, HelpPrintsUsage) {
    for (const wchar_t* option : {L"--help", L"-h"}) {
        TProcessResult r = Host(option);
        EXPECT_EQ(r.exitCode, 0u) << r.output;
        EXPECT_EQ(r.output.rfind("usage: filterhost ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find("--max-buffer BYTES"), std::string::npos) << r.output;
    }
}

// Error 193 names the bitness only when the file's header says it was built for the other one.
TEST_F(FilterHostRun, NotLoadableModuleSaysWhy) {
    const uint16_t other = sizeof(void*) == 8 ? 0x14C : 0x8664, own = sizeof(void*) == 8 ? 0x8664 : 0x14C;
    auto pe = [](uint16_t machine) {
        std::string b(0x200, '\0');
        b[0] = 'M', b[1] = 'Z', b[0x3C] = 0x40;
        b.replace(0x40, 4, std::string("PE\0\0", 4));
        b[0x44] = char(machine & 0xFF), b[0x45] = char(machine >> 8);
        return b;
    };
    struct TCase {
        const wchar_t* name;
        std::string bytes;
        std::string message;
    };
    const TCase cases[] = {
        {L"text.8bf", "not a module, just text\r\n", "it is not a valid module"},
        {L"other.8bf", pe(other),
         sizeof(void*) == 8 ? "a module for 32-bit editors; run it with filterhost.exe"
                            : "a module for 64-bit editors; run it with filterhost64.exe"},
        {L"damaged.8bf", pe(own), "it is not a valid module"},
    };
    const std::wstring bmp = images + L"\\in.bmp";
    ASSERT_TRUE(WriteBmp(bmp, Pattern(4, 4)));
    for (const TCase& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        const std::wstring path = images + L"\\" + c.name;
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(f, c.bytes.data(), DWORD(c.bytes.size()), &put, nullptr);
        CloseHandle(f);
        TProcessResult r = Host(Quote(path) + L" " + Quote(bmp) + L" " + Quote(images + L"\\out.bmp"));
        EXPECT_EQ(r.exitCode, 1u) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        if (c.message.find("not a valid") != std::string::npos) {
            EXPECT_EQ(r.output.find("bit editors"), std::string::npos) << r.output;
        }
    }
}

// A host short of memory answers advanceState with memFullErr; nothing is thrown through the filter.
TEST_F(FilterHostRun, BufferThatCannotBeHadIsOutOfMemory) {
    const TRgbImage input = Pattern(30, 20);
    const std::wstring in = images + L"\\small.bmp";
    ASSERT_TRUE(WriteBmp(in, input));
    struct TCase {
        std::wstring module;
        int result;
        std::vector<std::string> messages;
    };
    const TCase cases[] = {
        {TileFilterFile(), -108, {}},
        {ModuleFile(), -23, {"Get image data error."}},
    };
    UseProgram("invert");
    for (const TCase& c : cases) {
        SCOPED_TRACE(Utf8(c.module));
        TRunEnvironment run(L"no memory");
        const std::wstring out = images + L"\\small out " + std::to_wstring(c.result) + L".bmp";
        std::vector<std::string> messages;
        TProcessResult r;
        {
            TBoxWatcher watcher(L"Error");
            r = Host(L"--max-buffer 100 " + Quote(c.module) + L" " + Quote(in) + L" " + Quote(out));
            messages = watcher.Texts();
        }
        EXPECT_EQ(r.exitCode, 2u) << r.output;
        EXPECT_EQ(ResultOf(r), c.result) << r.output;
        EXPECT_EQ(messages, c.messages);
        TRgbImage output;
        ASSERT_TRUE(ReadBmp(out, output));
        EXPECT_EQ(output.rgb, input.rgb);
        EXPECT_EQ(run.Log().count("exchange"), 0u);
    }
    // A limit the buffers fit in changes nothing.
    const std::wstring out = images + L"\\small out fits.bmp";
    TProcessResult r =
        Host(L"--max-buffer 1800 " + Quote(TileFilterFile()) + L" " + Quote(in) + L" " + Quote(out));
    EXPECT_EQ(ResultOf(r), 0) << r.output;
}

TEST_F(FilterHostRun, DeliversBandsAndPlaneRangesThroughContinue) {
    // The banded filter inverts planes 0-2 on even bands of five rows and planes 1-2 on odd ones.
    TRgbaImage input;
    input.width = 13;
    input.height = 23;
    input.rgba.resize(13 * 23 * 4);
    for (size_t i = 0; i < input.rgba.size(); ++i)
        input.rgba[i] = uint8_t(i * 29 + 7);
    const std::wstring in = images + L"\\bands.png", out = images + L"\\bands out.png";
    std::string error;
    ASSERT_TRUE(WriteImageFile(in, input, true, error)) << error;
    const int left = 2, top = 3, right = 11, bottom = 21;
    TProcessResult r =
        Host(L"--alpha --rect 2,3,11,21 " + Quote(TileFilterFile()) + L" " + Quote(in) + L" " + Quote(out));
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(ResultOf(r), 0) << r.output;
    TRgbaImage output;
    ASSERT_TRUE(ReadImageFile(out, output, error)) << error;
    ASSERT_EQ(output.rgba.size(), input.rgba.size());
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t i = (size_t(y) * input.width + x) * 4 + c;
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                const int band = (y - top) / 5;
                const bool inverted = inside && c < 3 && (band % 2 == 0 || c >= 1);
                ASSERT_EQ(output.rgba[i], inverted ? uint8_t(255 - input.rgba[i]) : input.rgba[i])
                    << "x " << x << " y " << y << " plane " << c;
            }
}

// 16-bit files: the host works in the editor's 16-bit mode (samples 0..32768) and writes back the
// file's own samples wherever the filter left a sample as it was.
namespace {

struct TImage16 {
    int32_t width = 0, height = 0, planes = 3;
    std::vector<uint16_t> samples;
    uint16_t& At(int x, int y, int c) { return samples[(size_t(y) * width + x) * planes + c]; }
};

// Values off the editor's grid too, so that rounding a sample that was left alone would show.
TImage16 Pattern16(int32_t w, int32_t h, int planes) {
    TImage16 image{w, h, planes, std::vector<uint16_t>(size_t(w) * h * planes)};
    for (size_t i = 0; i < image.samples.size(); ++i)
        image.samples[i] = uint16_t(i * 40503u + 12345u);
    image.samples[0] = 65535;
    if (image.samples.size() > 1) image.samples[1] = 0;
    return image;
}

bool Write16(const std::wstring& path, const TImage16& image) {
    std::string error;
    return WriteImageFile16(path, image.samples.data(), image.width, image.height, image.planes,
                            image.planes == 4, error);
}

bool Read16(const std::wstring& path, int planes, TImage16& image) {
    std::string error;
    image.planes = planes;
    return ReadImageFile16(
        path, planes,
        [&image](int32_t w, int32_t h) {
            image.width = w;
            image.height = h;
            image.samples.resize(size_t(w) * h * image.planes);
            return image.samples.data();
        },
        error);
}

// What an editor shows after inverting a sample in its 16-bit mode, as a file holds it again.
uint16_t Inverted16(uint16_t v) {
    return WidenHostSample(uint16_t(32768 - NarrowToHostSample(v)));
}

} // namespace

TEST_F(FilterHostRun, SixteenBitFilesRunInSixteenBitMode) {
    // The banded filter of the host's own tests: planes and padding of every kind, selection or not.
    struct TCase {
        const wchar_t* extension;
        int planes;
        bool selection;
    } cases[] = {{L"png", 3, false}, {L"png", 4, true}, {L"tif", 3, true}, {L"tif", 4, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << Utf8(c.extension) << " planes " << c.planes << " selection " << c.selection);
        const TImage16 input = Pattern16(13, 17, c.planes);
        const std::wstring in = images + L"\\deep in." + c.extension,
                           out = images + L"\\deep out." + c.extension;
        ASSERT_TRUE(Write16(in, input));
        const int left = c.selection ? 2 : 0, top = c.selection ? 3 : 0, right = c.selection ? 11 : 13,
                  bottom = c.selection ? 16 : 17;
        TProcessResult r = Host(std::wstring(c.planes == 4 ? L"--alpha " : L"") +
                                (c.selection ? L"--rect 2,3,11,16 " : L"") + Quote(TileFilterFile()) + L" " +
                                Quote(in) + L" " + Quote(out));
        EXPECT_EQ(r.exitCode, 0u) << r.output;
        EXPECT_EQ(ResultOf(r), 0) << r.output;
        TImage16 output;
        ASSERT_TRUE(Read16(out, c.planes, output));
        ASSERT_EQ(output.samples.size(), input.samples.size());
        TImage16 expected = input;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                for (int p = (y - top) / 5 % 2 ? 1 : 0; p < 3; ++p)
                    expected.At(x, y, p) = Inverted16(input.samples[(size_t(y) * 13 + x) * c.planes + p]);
        for (size_t i = 0; i < expected.samples.size(); ++i)
            ASSERT_EQ(output.samples[i], expected.samples[i]) << "sample " << i;
    }
}

TEST_F(FilterHostRun, SixteenBitDocumentsReachTheWorkspaceAndComeBack) {
    // Both ways back into the host: the workspace's padded three-plane rows and the module's own layout.
    for (const char* behaviour : {"invert", "invert_inplace"})
        for (int planes : {3, 4})
            for (bool selection : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << behaviour << " planes " << planes << " selection " << selection);
                UseProgram(behaviour);
                TRunEnvironment run(L"deep");
                const TImage16 input = Pattern16(21, 9, planes);
                const std::wstring in = images + L"\\deep photo.png", out = images + L"\\deep photo out.png";
                ASSERT_TRUE(Write16(in, input));
                TBoxWatcher watcher(L"Error");
                TProcessResult r = Host(std::wstring(planes == 4 ? L"--alpha " : L"") +
                                        (selection ? L"--rect 3,2,20,8 " : L"") + Quote(ModuleFile()) + L" " +
                                        Quote(in) + L" " + Quote(out));
                ASSERT_FALSE(r.timedOut);
                EXPECT_EQ(ResultOf(r), 0) << r.output;
                EXPECT_TRUE(watcher.Texts().empty());
                auto log = run.Log();
                EXPECT_EQ(log["Mode"], "11");
                EXPECT_EQ(log["Planes"], std::to_string(planes));
                // The host's stride: the whole image's row, also when only a part of it is filtered.
                EXPECT_EQ(log["RowBytes"], std::to_string(21 * planes * 2));
                EXPECT_EQ(log["Width"], selection ? "17" : "21");
                TImage16 output;
                ASSERT_TRUE(Read16(out, planes, output));
                ASSERT_EQ(output.samples.size(), input.samples.size());
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < 21; ++x)
                        for (int p = 0; p < planes; ++p) {
                            const size_t i = (size_t(y) * 21 + x) * planes + p;
                            const bool inside = !selection || (x >= 3 && x < 20 && y >= 2 && y < 8);
                            ASSERT_EQ(output.samples[i],
                                      inside && p < 3 ? Inverted16(input.samples[i]) : input.samples[i])
                                << "x " << x << " y " << y << " plane " << p;
                        }
                EXPECT_TRUE(run.ExchangeFilesLeft().empty());
            }
}

TEST_F(FilterHostRun, SixteenBitCancelGivesBackTheFileBitForBit) {
    for (const char* behaviour : {"cancel", "fail"})
        for (const wchar_t* extension : {L"tif", L"png"}) {
            SCOPED_TRACE(testing::Message() << behaviour << " " << Utf8(extension));
            UseProgram(behaviour);
            TRunEnvironment run(L"deep cancel");
            const TImage16 input = Pattern16(11, 7, 3);
            const std::wstring in = images + L"\\cancel in." + extension,
                               out = images + L"\\cancel out." + extension;
            ASSERT_TRUE(Write16(in, input));
            TBoxWatcher watcher(L"Error");
            TProcessResult r = Host(Quote(ModuleFile()) + L" " + Quote(in) + L" " + Quote(out));
            EXPECT_EQ(ResultOf(r), -128) << r.output;
            EXPECT_EQ(r.exitCode, 2u);
            TImage16 output;
            ASSERT_TRUE(Read16(out, 3, output));
            EXPECT_EQ(output.samples, input.samples);
            EXPECT_TRUE(run.ExchangeFilesLeft().empty());
        }
}

TEST_F(FilterHostRun, SixteenBitImagesNeedAFileThatKeepsThem) {
    UseProgram("invert");
    const std::wstring in = images + L"\\deep.png";
    ASSERT_TRUE(Write16(in, Pattern16(4, 4, 3)));
    for (const wchar_t* name : {L"\\deep out.bmp", L"\\deep out.jpg"}) {
        TRunEnvironment run(L"deep refused");
        const std::wstring out = images + name;
        TProcessResult r = Host(Quote(ModuleFile()) + L" " + Quote(in) + L" " + Quote(out));
        EXPECT_EQ(r.exitCode, 1u) << r.output;
        EXPECT_NE(r.output.find("a 16-bit image needs a .png or .tif file"), std::string::npos) << r.output;
        EXPECT_FALSE(FileExists(out));
        EXPECT_TRUE(FilesIn(run.temp).empty()) << "the filter never ran";
    }
    // A filter that lists no 16-bit mode is not run on a 16-bit document.
    TProcessResult r =
        Host(Quote(TileFilterFile(true)) + L" " + Quote(in) + L" " + Quote(images + L"\\x.png"));
    EXPECT_EQ(r.exitCode, 1u) << r.output;
}
