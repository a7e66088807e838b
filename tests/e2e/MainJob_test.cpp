// The main job as an editor's user does it: filterhost runs Tintgate.8bf on an image, the module
// starts Color.exe, and this program, in a process of its own, works the workspace window with
// real mouse input: two regions drawn on the left pane, the levels chosen in the level menu,
// Start, then OK (the host takes the corrected image), Cancel or closing the window (it does not).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <objbase.h>

#include "MainJobFixture.h"
#include "TestSupport.h"
#include "WicImage.h"
#include "WindowDriver.h"
#include "platform/Registry.h"
#include "platform/win32/Win32Registry.h"
#include "workspace/MainFormTable.h"
#include "workspace/Settings.h"

namespace {

// A component of the main window in another process, found by its row's name.
HWND Named(HWND form, TMainId id) {
    return FindNamed(form, MainRow(id).name);
}

using namespace mainjob;

struct TMainJob : testing::Test {
    std::wstring program, images;

    void SetUp() override {
        // The installed program folder: Color.exe beside its language files.
        program = NewFolder(L"Chromira Plugin");
        ASSERT_TRUE(CopyFileW(Wide(TINTGATE_COLOR_EXE).c_str(), (program + L"\\Color.exe").c_str(), FALSE));
        CreateDirectoryW((program + L"\\Language").c_str(), nullptr);
        for (const char* f : {"English.ini", "Russian.ini"})
            ASSERT_TRUE(CopyFileW(Wide(std::string(TINTGATE_LANGUAGE_DIR) + "/" + f).c_str(),
                                  (program + L"\\Language\\" + Wide(f)).c_str(), FALSE));
        const std::wstring exe = program + L"\\Color.exe";
        SetProgramPathValue(&exe);
        // A user who has run the workspace before, in English: no introduction.
        TWin32Registry user(TWin32Registry::TRoot::CurrentUser);
        user.WriteString(kPluginRegistryKey, "LanguageFileName", "English.ini");
        ASSERT_TRUE(SaveSettings(user, TSettingsBlob{}));
        images = NewFolder(L"main job");
        input.width = kWidth;
        input.height = kHeight;
        input.rgb = CastImageRgb();
        ASSERT_TRUE(WriteBmp(images + L"\\cast.bmp", input));
    }

    struct THost {
        PROCESS_INFORMATION pi{};
        HANDLE output = nullptr;
    };
    THost StartHost(const std::wstring& out, const std::wstring& in = L"cast.bmp") {
        THost h;
        std::wstring cmd = Quote(FilterHostFile()) + L" " + Quote(ModuleFile()) + L" " +
                           Quote(images + L"\\" + in) + L" " + Quote(out);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        EXPECT_TRUE(
            CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &h.pi));
        return h;
    }
    static DWORD WaitHost(THost& h, DWORD ms = 60000) {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(h.pi.hProcess, ms) == WAIT_OBJECT_0)
            GetExitCodeProcess(h.pi.hProcess, &code);
        else
            TerminateProcess(h.pi.hProcess, 99);
        CloseHandle(h.pi.hThread);
        CloseHandle(h.pi.hProcess);
        return code;
    }
    static void Drag(HWND box, const TDrag& d) { DragInClient(box, d.x0, d.y0, d.x1, d.y1); }
    static bool ChooseLevel(HWND button, int level, const char* caption) {
        TPopupChooser chooser(level, 5);
        PostMessageA(button, BM_CLICK, 0, 0);
        return WaitFor([&] { return TextOf(button) == caption; });
    }
    // Regions, levels and Start, as a user does them; true once OK is enabled.
    static bool CorrectAndStart(HWND form) {
        HWND box = Named(form, TMainId::PaintBox1);
        PostMessageA(Named(form, TMainId::sbtRefWhiteV), BM_CLICK, 0, 0);
        Sleep(150);
        Drag(box, kWhiteDrag);
        PostMessageA(Named(form, TMainId::sbtRefBlackV), BM_CLICK, 0, 0);
        Sleep(150);
        Drag(box, kBlackDrag);
        EXPECT_TRUE(ChooseLevel(Named(form, TMainId::btWhiteLevel), kWhiteLevel, kWhiteLevelName));
        EXPECT_TRUE(ChooseLevel(Named(form, TMainId::btBlackLevel), kBlackLevel, kBlackLevelName));
        HWND ok = Named(form, TMainId::btOK);
        EXPECT_FALSE(IsWindowEnabled(ok));
        PostMessageA(Named(form, TMainId::sbtStart), BM_CLICK, 0, 0);
        return WaitFor([&] { return IsWindowEnabled(ok) != FALSE; });
    }

    TRgbImage input;
};

} // namespace

TEST_F(TMainJob, OkHandsTheCorrectedImageToTheHost) {
    const std::wstring out = images + L"\\corrected.bmp";
    THost host = StartHost(out);
    HWND form = WaitForWorkspace();
    ASSERT_NE(form, nullptr) << "no workspace window";
    ASSERT_TRUE(CorrectAndStart(form));
    EXPECT_EQ(TextOf(Named(form, TMainId::lbSecondImage)), "Processed image (step 1)");
    PostMessageA(Named(form, TMainId::btOK), BM_CLICK, 0, 0);
    EXPECT_EQ(WaitHost(host), 0u);
    TRgbImage output;
    ASSERT_TRUE(ReadBmp(out, output));
    ASSERT_EQ(output.width, kWidth);
    ASSERT_EQ(output.height, kHeight);
    // The same Start computed here, which the native run checks against colorcli.
    const std::vector<uint8_t> expected = ExpectedCorrectionRgb();
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(expected, input.rgb);
    EXPECT_TRUE(output.rgb == expected) << "the host's image is not the corrected one";
}

TEST_F(TMainJob, CancelAndClosingLeaveTheHostImageAlone) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel" : "closing the window");
        const std::wstring out = images + (cancel ? L"\\cancelled.bmp" : L"\\closed.bmp");
        TBoxAnswerer boxes(IDYES); // "The processed image will be lost..." answered Yes
        THost host = StartHost(out);
        HWND form = WaitForWorkspace();
        ASSERT_NE(form, nullptr) << "no workspace window";
        ASSERT_TRUE(CorrectAndStart(form));
        if (cancel)
            PostMessageA(Named(form, TMainId::btCancel), BM_CLICK, 0, 0);
        else
            PostMessageA(form, WM_CLOSE, 0, 0);
        // filterhost: the filter reported the user's cancel; it writes the host's image as it is.
        EXPECT_EQ(WaitHost(host), 2u);
        TRgbImage output;
        ASSERT_TRUE(ReadBmp(out, output));
        EXPECT_TRUE(output.rgb == input.rgb) << "the host's image changed";
        EXPECT_EQ(boxes.Count(), cancel ? 1u : 0u);
    }
}

namespace {

// The imaging component needs COM on the thread that calls it.
struct TCom {
    bool on = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ~TCom() {
        if (on) CoUninitialize();
    }
};

bool Write16(const std::wstring& path, const std::vector<uint16_t>& rgb) {
    std::string error;
    return WriteImageFile16(path, rgb.data(), kWidth, kHeight, 3, false, error);
}

std::vector<uint16_t> Read16(const std::wstring& path) {
    std::vector<uint16_t> rgb;
    std::string error;
    ReadImageFile16(
        path, 3,
        [&rgb](int32_t w, int32_t h) {
            rgb.resize(size_t(w) * h * 3);
            return rgb.data();
        },
        error);
    return rgb;
}

} // namespace

// A 16-bit photograph: the module lists itself for it, the workspace corrects its samples at 16
// bits, and the host gets them back in its own 0..32768 scale.
TEST_F(TMainJob, SixteenBitDocumentCorrectedAtSixteenBits) {
    TCom com;
    const std::vector<uint16_t> photo = CastImage16();
    ASSERT_TRUE(Write16(images + L"\\cast16.png", photo));
    const std::wstring out = images + L"\\corrected16.png";
    THost host = StartHost(out, L"cast16.png");
    HWND form = WaitForWorkspace();
    ASSERT_NE(form, nullptr) << "no workspace window";
    ASSERT_TRUE(CorrectAndStart(form));
    PostMessageA(Named(form, TMainId::btOK), BM_CLICK, 0, 0);
    EXPECT_EQ(WaitHost(host), 0u);
    const std::vector<uint16_t> output = Read16(out);
    ASSERT_EQ(output.size(), photo.size());
    const std::vector<uint16_t> expected = ExpectedCorrection16();
    ASSERT_EQ(expected.size(), photo.size());
    ASSERT_NE(expected, photo);
    // Sample for sample in the editor's scale, which is what the host holds.
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        differing += NarrowToHostSample(output[i]) != NarrowToHostSample(expected[i]);
    EXPECT_EQ(differing, 0u) << "of " << expected.size() << " samples";
    // The correction keeps more than 256 levels a channel.
    std::vector<bool> seen(65536);
    size_t levels = 0;
    for (size_t i = 1; i < output.size(); i += 3)
        if (!seen[output[i]]) {
            seen[output[i]] = true;
            ++levels;
        }
    EXPECT_GT(levels, 256u);
}

TEST_F(TMainJob, SixteenBitCancelGivesBackTheDocumentBitForBit) {
    TCom com;
    const std::vector<uint16_t> photo = CastImage16();
    ASSERT_TRUE(Write16(images + L"\\cast16.png", photo));
    const std::wstring out = images + L"\\cancelled16.png";
    TBoxAnswerer boxes(IDYES);
    THost host = StartHost(out, L"cast16.png");
    HWND form = WaitForWorkspace();
    ASSERT_NE(form, nullptr) << "no workspace window";
    ASSERT_TRUE(CorrectAndStart(form));
    PostMessageA(Named(form, TMainId::btCancel), BM_CLICK, 0, 0);
    EXPECT_EQ(WaitHost(host), 2u);
    EXPECT_TRUE(Read16(out) == photo) << "the host's image changed";
}
