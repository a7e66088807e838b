// The module loaded into this process and driven through ENTRYPOINT by a minimal host.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "TestSupport.h"

namespace {

struct TLoadedModule {
    HMODULE handle = nullptr;
    ps::TEntryPoint entry = nullptr;
    TLoadedModule() {
        handle = LoadLibraryW(ModuleFile().c_str());
        if (handle)
            entry = reinterpret_cast<ps::TEntryPoint>(
                reinterpret_cast<void*>(GetProcAddress(handle, "ENTRYPOINT")));
    }
    ~TLoadedModule() {
        if (handle) FreeLibrary(handle);
    }
    int16_t Call(int16_t selector, void* record) const {
        intptr_t data = 0;
        int16_t result = 12345;
        entry(selector, record, &data, &result);
        return result;
    }
};

// One image in host memory; the module gets pointers into it, with the host's own row stride.
struct TFakeHost {
    ps::TFilterRecord record;
    ps::TPlatformData platform{};
    int32_t width = 0, height = 0, planes = 3, rowBytes = 0;
    std::vector<uint8_t> source, destination;
    int calls = 0, failingCall = 0;

    TFakeHost(int32_t w, int32_t h, int32_t p, int32_t padding) : width(w), height(h), planes(p) {
        rowBytes = w * p + padding;
        source.resize(size_t(rowBytes) * h);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i * 7 + 3);
        destination = source;
        std::memset(&record, 0, sizeof record);
        record.imageSize = {int16_t(h), int16_t(w)};
        record.planes = int16_t(p);
        record.filterRect = {0, 0, int16_t(h), int16_t(w)};
        record.imageMode = ps::kModeRGB;
        record.maxSpace = 1 << 24;
        record.bufferSpace = 4096;
        record.platformData = &platform;
        record.advanceState = Advance;
        current = this;
    }
    ~TFakeHost() { current = nullptr; }

    static inline TFakeHost* current = nullptr;
    static int16_t PS_CDECL Advance() {
        TFakeHost& h = *current;
        if (++h.calls == h.failingCall) return -1;
        auto at = [&](std::vector<uint8_t>& image, const ps::TPSRect& r) -> void* {
            if (r.right <= r.left || r.bottom <= r.top) return nullptr;
            return &image[size_t(r.top) * h.rowBytes + size_t(r.left) * h.planes];
        };
        h.record.inData = at(h.source, h.record.inRect);
        h.record.inRowBytes = h.rowBytes;
        h.record.outData = at(h.destination, h.record.outRect);
        h.record.outRowBytes = h.rowBytes;
        return 0;
    }

    bool RequestsCleared() const {
        auto zero = [](const ps::TPSRect& r) {
            return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0;
        };
        return zero(record.inRect) && zero(record.outRect) && zero(record.maskRect);
    }
    // Expected destination after the program inverted red, green and blue inside the filter rectangle.
    std::vector<uint8_t> Inverted() const {
        std::vector<uint8_t> expected = source;
        const ps::TPSRect& r = record.filterRect;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                for (int c = 0; c < 3; ++c) {
                    uint8_t& v = expected[size_t(y) * rowBytes + size_t(x) * planes + c];
                    v = uint8_t(255 - v);
                }
        return expected;
    }
};

const std::string kWorkspaceFailed =
    "The workspace could not open the image: it may be too large, or there is not "
    "enough memory. The image is left unchanged.";

bool gPumped = false;
LRESULT CALLBACK PumpWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_APP + 7) gPumped = true;
    return DefWindowProcW(w, m, wp, lp);
}

class ModuleInProcess : public ::testing::Test {
  protected:
    void UseProgram(const std::string& behaviour) {
        program = StandInFile(behaviour);
        SetProgramPathValue(&program);
    }
    // An error box no test expects (a start that failed, say) is answered and fails the test.
    void TearDown() override {
        for (const std::string& text : unexpected_.Texts())
            ADD_FAILURE() << "an error box nobody expected: " << text;
    }
    std::wstring program;

  private:
    TBoxWatcher unexpected_{L"Error", TBoxWatcher::TRole::Guard};
};

} // namespace

TEST_F(ModuleInProcess, SelectorsMapToSlotsAndOthersAreBadParameters) {
    UseProgram("invert");
    TLoadedModule module;
    ASSERT_NE(module.entry, nullptr);
    TFakeHost host(4, 4, 3, 0);
    const ps::TFilterRecord before = host.record;
    for (int16_t selector :
         {ps::kSelectorParameters, ps::kSelectorPrepare, ps::kSelectorContinue, ps::kSelectorFinish}) {
        EXPECT_EQ(module.Call(selector, &host.record), ps::noErr) << selector;
    }
    // Parameters and Prepare leave the host's memory settings alone; nothing is requested.
    EXPECT_EQ(std::memcmp(&before, &host.record, sizeof before), 0);
    EXPECT_EQ(host.calls, 0);
    for (int16_t selector :
         {int16_t(-32768), int16_t(-1), int16_t(6), int16_t(7), int16_t(255), int16_t(32767)})
        EXPECT_EQ(module.Call(selector, &host.record), ps::filterBadParameters) << selector;
}

TEST_F(ModuleInProcess, AboutShowsCaptionAndThreeLines) {
    UseProgram("invert");
    TLoadedModule module;
    TBoxWatcher watcher(L"About Chromira Plug-in");
    ps::TPlatformData platform{0};
    ps::TAboutRecord about;
    std::memset(&about, 0, sizeof about);
    about.platformData = &platform;
    EXPECT_EQ(module.Call(ps::kSelectorAbout, &about), ps::noErr);
    auto texts = watcher.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Chromira Plug-in\nVersion: 3.0.0\n", 0), 0u) << texts[0];
    EXPECT_EQ(std::count(texts[0].begin(), texts[0].end(), '\n'), 2);
}

TEST_F(ModuleInProcess, StartRunsProgramOnSelectionAndCopiesResultBack) {
    UseProgram("invert");
    TRunEnvironment run(L"in process", 300);
    TLoadedModule module;
    // Padded host rows and a selection away from the corner.
    TFakeHost host(9, 7, 3, 5);
    host.record.filterRect = {2, 1, 6, 8}; // top, left, bottom, right

    // A message posted before Start must be dispatched by the module's wait loop.
    gPumped = false;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PumpWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BridgePumpTest";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"pump", 0, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    host.platform.hwnd = reinterpret_cast<intptr_t>(window);
    PostMessageW(window, WM_APP + 7, 0, 0);

    EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::noErr);
    EXPECT_TRUE(gPumped);
    DestroyWindow(window);

    EXPECT_EQ(host.destination, host.Inverted());
    EXPECT_TRUE(host.RequestsCleared());
    EXPECT_EQ(host.calls, 2);

    auto log = run.Log();
    const std::wstring exchange = Wide(log["exchange"]);
    EXPECT_EQ(log["cmdline"], Utf8(Quote(program) + L" " + Quote(exchange)));
    EXPECT_EQ(log["argc"], "2");
    EXPECT_EQ(log["cwd"], Utf8(program.substr(0, program.rfind(L'\\'))));
    EXPECT_EQ(log["showflag"], "1");
    EXPECT_EQ(log["show"], "3");
    // The program saw the module's file: magic, header from the host, rows in the host's stride.
    EXPECT_EQ(log["magic"], "PSPF");
    EXPECT_EQ(log["HeaderSize"], "32");
    EXPECT_EQ(log["Mode"], "3");
    EXPECT_EQ(log["Left"], "1");
    EXPECT_EQ(log["Top"], "2");
    EXPECT_EQ(log["Width"], "7");
    EXPECT_EQ(log["Height"], "4");
    EXPECT_EQ(log["RowBytes"], std::to_string(host.rowBytes));
    EXPECT_EQ(log["Planes"], "3");
    EXPECT_EQ(log["size"], std::to_string(36 + host.rowBytes * 4));
    EXPECT_EQ(exchange.substr(0, run.temp.size() + 4), run.temp + L"\\PSP");
    EXPECT_FALSE(FileExists(exchange));
    EXPECT_TRUE(run.ExchangeFilesLeft().empty());
}

TEST_F(ModuleInProcess, FourPlaneHostKeepsItsFourthPlane) {
    for (const char* behaviour : {"invert", "invert_inplace"}) {
        SCOPED_TRACE(behaviour);
        UseProgram(behaviour);
        TRunEnvironment run(L"four planes");
        TLoadedModule module;
        TFakeHost host(5, 3, 4, 0);
        EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::noErr);
        EXPECT_EQ(host.destination, host.Inverted());
        EXPECT_EQ(run.Log()["Planes"], "4");
        EXPECT_TRUE(run.ExchangeFilesLeft().empty());
    }
}

TEST_F(ModuleInProcess, FailuresReportTheirMessageAndResult) {
    struct TCase {
        const char* behaviour;
        int failingCall; // advanceState call that fails; 0 none
        bool haveAdvance;
        int16_t result;
        std::vector<std::string> messages;
        bool programRan;
    };
    const TCase cases[] = {
        {"invert", 0, false, ps::openErr, {"Get image data error."}, false},
        {"invert", 1, true, ps::openErr, {"Get image data error."}, false},
        {"invert", 2, true, ps::userCanceledErr, {"Get out image data error."}, true},
        {"cancel", 0, true, ps::userCanceledErr, {}, true},
        {"exit259", 0, true, ps::userCanceledErr, {}, true},
        {"fail", 0, true, ps::userCanceledErr, {kWorkspaceFailed}, true},
        {"badmagic", 0, true, ps::userCanceledErr, {}, true},
        {"resize", 0, true, ps::userCanceledErr, {"Transfer image data error."}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.behaviour) + " failing call " + std::to_string(c.failingCall));
        UseProgram(c.behaviour);
        TRunEnvironment run(L"failure");
        TLoadedModule module;
        TFakeHost host(6, 5, 3, 2);
        host.failingCall = c.failingCall;
        if (!c.haveAdvance) host.record.advanceState = nullptr;
        // The host's window owns the error boxes.
        HWND window = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
        host.platform.hwnd = reinterpret_cast<intptr_t>(window);
        std::vector<std::string> messages;
        std::vector<HWND> owners;
        {
            TBoxWatcher watcher(L"Error");
            EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), c.result);
            messages = watcher.Texts();
            owners = watcher.Owners();
        }
        DestroyWindow(window);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(owners, std::vector<HWND>(c.messages.size(), window));
        EXPECT_EQ(host.destination, host.source);
        EXPECT_TRUE(host.RequestsCleared());
        EXPECT_EQ(run.Log().count("exchange") == 1, c.programRan);
        EXPECT_TRUE(run.ExchangeFilesLeft().empty());
    }
}

TEST_F(ModuleInProcess, ProgramThatCannotStartNamesPathAndErrorCode) {
    const std::wstring missing = NewFolder(L"no program") + L"\\Color.exe";
    for (const std::wstring* value : {static_cast<const std::wstring*>(nullptr), &missing}) {
        SetProgramPathValue(value);
        TRunEnvironment run(L"cannot start");
        TLoadedModule module;
        TFakeHost host(3, 3, 3, 0);
        std::vector<std::string> messages;
        {
            TBoxWatcher watcher(L"Error");
            EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::openErr);
            messages = watcher.Texts();
        }
        ASSERT_EQ(messages.size(), 1u);
        const std::string prefix =
            "Execute application \"" + (value ? Utf8(*value) : std::string()) + "\" error: ";
        ASSERT_EQ(messages[0].rfind(prefix, 0), 0u) << messages[0];
        const std::string rest = messages[0].substr(prefix.size());
        const std::string code = rest.substr(0, rest.find('\n'));
        // Without any path, the message says what to do.
        EXPECT_EQ(rest.find("run register.cmd") != std::string::npos, value == nullptr) << rest;
        EXPECT_FALSE(code.empty());
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
        EXPECT_NE(code, "0");
        EXPECT_TRUE(run.ExchangeFilesLeft().empty());
        EXPECT_EQ(host.destination, host.source);
    }
}

// A start that fails where a test expects none (as Wine's error 1359 did in the stress run) is an
// error box of the module: the guard answers it, so the run ends as a failure instead of waiting.
TEST(ModuleBoxGuard, AFailedStartNobodyExpectedIsAnsweredAndRecorded) {
    const std::wstring missing = NewFolder(L"guarded start") + L"\\Color.exe";
    SetProgramPathValue(&missing);
    TRunEnvironment run(L"guarded start");
    std::vector<std::string> seen;
    {
        TBoxWatcher guard(L"Error", TBoxWatcher::TRole::Guard);
        TLoadedModule module;
        TFakeHost host(3, 3, 3, 0);
        EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::openErr);
        seen = guard.Texts();
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("Execute application \"" + Utf8(missing) + "\" error: ", 0), 0u) << seen[0];
    SetProgramPathValue(nullptr);
}

TEST_F(ModuleInProcess, ProgramPathWithoutFolderStartsInCallersFolder) {
    // No backslash: no working folder of its own, so the program inherits ours.
    const std::wstring name = L"standin_invert.exe";
    SetProgramPathValue(&name);
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    const std::wstring folder = NewFolder(L"caller folder");
    ASSERT_TRUE(CopyFileW(StandInFile("invert").c_str(), (folder + L"\\" + name).c_str(), FALSE));
    SetCurrentDirectoryW(folder.c_str());
    TRunEnvironment run(L"no folder");
    {
        TLoadedModule module;
        TFakeHost host(2, 2, 3, 0);
        EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::noErr);
        EXPECT_EQ(host.destination, host.Inverted());
    }
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(run.Log()["cwd"], Utf8(folder));
}

TEST_F(ModuleInProcess, MissingTemporaryFolderIsCreateTempFileError) {
    UseProgram("invert");
    TRunEnvironment run(L"no temp");
    const std::wstring missing = run.temp + L"\\does not exist";
    SetEnvironmentVariableW(L"TMP", missing.c_str());
    SetEnvironmentVariableW(L"TEMP", missing.c_str());
    TLoadedModule module;
    TFakeHost host(3, 3, 3, 0);
    std::vector<std::string> messages;
    {
        TBoxWatcher watcher(L"Error");
        EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::openErr);
        messages = watcher.Texts();
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Create temp file error."});
    EXPECT_EQ(run.Log().count("exchange"), 0u);
    EXPECT_TRUE(host.RequestsCleared());
}

// A temporary folder on a full disk: the file cannot be written, which is an error message and
// openErr, not a fault in the host; no file is left behind and the program never starts.
TEST_F(ModuleInProcess, FullTemporaryFolderIsCreateTempFileError) {
    const std::wstring volume = SmallVolume();
    if (volume.empty()) GTEST_SKIP() << "no 2 MB volume for the temporary folder (mounting needs root)";
    UseProgram("invert");
    TRunEnvironment run(L"full disk");
    const std::wstring temp = volume + L"\\temp " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    SetEnvironmentVariableW(L"TMP", temp.c_str());
    SetEnvironmentVariableW(L"TEMP", temp.c_str());
    TLoadedModule module;
    {
        // 2.4 MB of pixels on a 2 MB volume.
        TFakeHost host(1000, 800, 3, 0);
        std::vector<std::string> messages;
        {
            TBoxWatcher watcher(L"Error");
            EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::openErr);
            messages = watcher.Texts();
        }
        EXPECT_EQ(messages, std::vector<std::string>{"Create temp file error."});
        EXPECT_EQ(run.Log().count("exchange"), 0u);
        EXPECT_TRUE(FilesIn(temp).empty());
        EXPECT_TRUE(host.RequestsCleared());
        EXPECT_EQ(host.destination, host.source);
    }
    {
        // What fits goes through the same folder.
        TFakeHost host(300, 200, 3, 0);
        EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::noErr);
        EXPECT_EQ(host.destination, host.Inverted());
        EXPECT_TRUE(FilesIn(temp).empty());
    }
    RemoveDirectoryW(temp.c_str());
}

TEST_F(ModuleInProcess, ProgramPathIsReadWhenTheModuleLoads) {
    UseProgram("invert");
    TRunEnvironment run(L"read once");
    {
        TLoadedModule module;
        UseProgram("cancel"); // too late for the loaded module
        TFakeHost host(4, 2, 3, 0);
        EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::noErr);
        EXPECT_EQ(host.destination, host.Inverted());
    }
    TLoadedModule reloaded;
    TFakeHost host(4, 2, 3, 0);
    EXPECT_EQ(reloaded.Call(ps::kSelectorStart, &host.record), ps::userCanceledErr);
}

TEST_F(ModuleInProcess, RegistryValueWithoutTerminatingZeroKeepsItsLastCharacter) {
    const std::wstring program = StandInFile("invert");
    SetProgramPathBytes(Utf8(program)); // no zero stored
    TRunEnvironment run(L"no zero");
    TLoadedModule module;
    TFakeHost host(3, 2, 3, 0);
    EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), ps::noErr);
    EXPECT_EQ(host.destination, host.Inverted());
    EXPECT_EQ(run.Log()["cmdline"].rfind(Utf8(Quote(program)) + " ", 0), 0u);
}

// The program's OK must never be lost to the moment between its end and the wait loop's last look:
// a program that ends at once, run many times, gives the result back every time.
TEST_F(ModuleInProcess, ImmediateExitNeverLosesTheResult) {
    constexpr int kRuns = 600;
    UseProgram("invert");
    TRunEnvironment run(L"stress");
    TLoadedModule module;
    int lost = 0;
    for (int i = 0; i < kRuns; ++i) {
        TFakeHost host(3, 2, 3, 1);
        const int16_t result = module.Call(ps::kSelectorStart, &host.record);
        if (result != ps::noErr || host.destination != host.Inverted()) {
            ++lost;
            ADD_FAILURE() << "run " << i << " returned " << result;
        }
    }
    EXPECT_EQ(lost, 0) << "of " << kRuns << " runs";
    EXPECT_TRUE(run.ExchangeFilesLeft().empty());
    std::printf("%d runs of a program that exits at once, %d lost\n", kRuns, lost);
}

// The record's depth must agree with its mode: a wrong pairing would have the samples read at the
// wrong size, so the module refuses it before it asks for any pixels or starts the program.
TEST_F(ModuleInProcess, DepthThatContradictsTheModeIsBadMode) {
    UseProgram("invert");
    struct TCase {
        int16_t mode;
        int32_t depth;
        int16_t result;
    } cases[] = {
        {ps::kModeRGB, 16, ps::filterBadMode},
        {ps::kModeRGB48, 8, ps::filterBadMode},
        {ps::kModeRGB48, 32, ps::filterBadMode},
        {ps::kModeRGB, 0, ps::noErr},
        {ps::kModeRGB, 8, ps::noErr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " depth " << c.depth);
        TRunEnvironment run(L"depth");
        TLoadedModule module;
        TFakeHost host(4, 2, 3, 0);
        host.record.imageMode = c.mode;
        host.record.depth = c.depth;
        EXPECT_EQ(module.Call(ps::kSelectorStart, &host.record), c.result);
        EXPECT_EQ(host.calls > 0, c.result == ps::noErr) << "pixels asked for";
        if (c.result == ps::noErr) {
            EXPECT_EQ(host.destination, host.Inverted());
        }
        EXPECT_TRUE(run.ExchangeFilesLeft().empty());
    }
}
