// Color.exe as the filter module starts it: a child process on fixture exchange files, its exit
// codes, its window's component names seen from outside, and the real registry key.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "platform/Registry.h"
#include "platform/win32/Win32Registry.h"
#include "workspace/MainFormTable.h"
#include "workspace/Settings.h"

namespace {

// A component of the main window in another process, found by its row's name.
HWND Named(HWND form, TMainId id) {
    return FindNamed(form, MainRow(id).name);
}

// A program folder holding a copy of Color.exe and the language files.
struct TColorExeTest : testing::Test {
    TProgramFolder folder;
    TWin32Registry registry;

    void SetUp() override {
        std::filesystem::copy_file(TINTGATE_COLOR_EXE, folder.File("Color.exe"));
        for (const char* f : {"English.ini", "Russian.ini"})
            std::filesystem::copy_file(std::filesystem::path(TINTGATE_LANGUAGE_DIR) / f,
                                       folder.File(std::string("Language/") + f));
        folder.WriteBytes("image.tmp", ExchangeBytes(64, 48));
        folder.WriteBytes("magic.tmp", ExchangeBytes(8, 8, 3, "PSPQ"));
        folder.WriteBytes("cmyk.tmp", ExchangeBytes(8, 8, 4));
        // 32000 x 32000 pixels (3 GB of rows, the file sparse): more than the 4 GB of a
        // large-address-aware 32-bit program can hold twice.
        auto huge = ExchangeBytes(1, 1);
        huge.resize(36);
        for (int field : {4, 5})
            for (int i = 0; i < 4; ++i)
                huge[4 + 4 * field + i] = static_cast<uint8_t>(32000u >> (8 * i));
        for (int i = 0; i < 4; ++i)
            huge[4 + 4 * 6 + i] = static_cast<uint8_t>(96000u >> (8 * i));
        folder.WriteBytes("huge.tmp", huge);
        std::filesystem::resize_file(folder.File("huge.tmp"), 36 + 96000ull * 32000ull);
        registry.WriteString(kPluginRegistryKey, "LanguageFileName", "English.ini");
    }

    struct TChild {
        PROCESS_INFORMATION pi{};
        bool started = false;
    };
    TChild Start(const std::string& arguments) {
        TChild c;
        std::string cmd = "\"" + folder.File("Color.exe") + "\"" + arguments;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        c.started =
            CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &c.pi);
        return c;
    }
    static DWORD Wait(TChild& c, DWORD ms = 30000) {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(c.pi.hProcess, ms) == WAIT_OBJECT_0)
            GetExitCodeProcess(c.pi.hProcess, &code);
        else
            TerminateProcess(c.pi.hProcess, 99);
        CloseHandle(c.pi.hThread);
        CloseHandle(c.pi.hProcess);
        return code;
    }
    struct TSearch {
        DWORD pid;
        HWND found = nullptr;
    };
    static BOOL CALLBACK Visit(HWND h, LPARAM lp) {
        auto* s = reinterpret_cast<TSearch*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == s->pid && IsWindowVisible(h) && NameOf(h) == kMainFormName) {
            s->found = h;
            return FALSE;
        }
        return TRUE;
    }
    // The workspace window of the child, once it is visible.
    static HWND FindWorkspace(const TChild& c, DWORD ms = 20000) {
        TSearch s{c.pi.dwProcessId};
        for (DWORD waited = 0; waited < ms && !s.found; waited += 50) {
            EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
            if (!s.found) {
                if (WaitForSingleObject(c.pi.hProcess, 50) == WAIT_OBJECT_0) break;
            }
        }
        return s.found;
    }
};

} // namespace

TEST_F(TColorExeTest, NoImageEndsWithTheOutOfMemoryCodeAndNoWindow) {
    TBoxAnswerer boxes(IDOK);
    std::vector<std::string> cases = {"", " \"" + folder.File("missing.tmp") + "\"",
                                      " \"" + folder.File("magic.tmp") + "\"",
                                      " \"" + folder.File("cmyk.tmp") + "\""};
    // Only a 32-bit program is sure to lack the room for two such images.
    if (sizeof(void*) == 4) cases.push_back(" \"" + folder.File("huge.tmp") + "\"");
    for (const std::string& args : cases) {
        SCOPED_TRACE(args.empty() ? "no argument" : args);
        TChild c = Start(args);
        ASSERT_TRUE(c.started);
        EXPECT_EQ(FindWorkspace(c, 1500), nullptr);
        EXPECT_EQ(Wait(c), 0x8007000Eu);
    }
    EXPECT_EQ(boxes.Count(), 0u);
    // Reading creates nothing where the path leads nowhere.
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing.tmp")));
}

TEST_F(TColorExeTest, ClosingAndCancelEndWithOne) {
    // A first run on this account asks the introduction question; No answers it.
    registry.DeleteValue(kPluginRegistryKey, kConfigSettingsSizeValue);
    registry.DeleteValue(kPluginRegistryKey, kConfigSettingsValue);
    TBoxAnswerer boxes(IDNO);
    for (const char* how : {"close", "cancel"}) {
        SCOPED_TRACE(how);
        TChild c = Start(" \"" + folder.File("image.tmp") + "\"");
        ASSERT_TRUE(c.started);
        HWND form = FindWorkspace(c);
        ASSERT_NE(form, nullptr);
        // The names are readable from outside the process.
        std::set<std::string> names;
        for (auto& [n, h] : NamedDescendants(form))
            names.insert(n);
        for (const char* n :
             {"ToolPanel1", "PaintBox1", "PaintBox2", "OptionPanel", "pnlOkCancel", "btOK", "btCancel",
              "cmbUndo", "grbWhitePoint", "rbtWhiteColor", "lbKValue", "chbSynchronize"})
            EXPECT_TRUE(names.count(n)) << n;
        EXPECT_EQ(TextOf(form), "Chromira Plugin 3.2.0, RGB");
        Sleep(300); // the first-run question, if any, comes and goes
        if (std::string(how) == "close")
            PostMessageA(form, WM_CLOSE, 0, 0);
        else
            PostMessageA(Named(form, TMainId::btCancel), BM_CLICK, 0, 0);
        EXPECT_EQ(Wait(c), 1u);
    }
    // Asked on the first run only: the first one stored the settings under the real key.
    const auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "Welcome to Chromira Plugin!\n\nWould you like to read the topic \"Your first step\" now?");
    int32_t size = 0;
    ASSERT_TRUE(registry.ReadInteger(kPluginRegistryKey, kConfigSettingsSizeValue, size));
    EXPECT_EQ(size, 44);
    TSettingsBlob blob;
    bool firstRun = true;
    EXPECT_TRUE(LoadSettings(registry, blob, firstRun));
    EXPECT_FALSE(firstRun);
    EXPECT_TRUE(folder.Exists("PointsWhite.pcl"));
    // Cancel leaves the exchange file as the module wrote it.
    std::ifstream in(folder.File("image.tmp"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, ExchangeBytes(64, 48));
}
