// Tintgate-Setup.exe in a Wine prefix of its own: silent installs with the editors' plug-in folders
// found or given, the filter run from each installed module by a host of the same bitness with the
// workspace worked to OK, and silent uninstalls that leave only what the user made.
#include <windows.h>

#include <aclapi.h>
#include <commctrl.h>
#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "InstallerTestPaths.h"
#include "MainJobFixture.h"
#include "TestSupport.h"
#include "TintgateVersion.h"
#include "WindowDriver.h"

namespace {

using namespace mainjob;

const wchar_t* const kProgramKey = L"SOFTWARE\\Brenholt\\Photo Plugins\\Chromira";
const wchar_t* const kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Chromira Plugin";
const wchar_t* const kUserKey = L"SOFTWARE\\Chromira Plugin";

std::wstring HostPath(const std::string& path) {
    std::wstring w = Wide(path);
    if (!w.empty() && w[0] == L'/') w = L"Z:" + w;
    std::replace(w.begin(), w.end(), L'/', L'\\');
    return w;
}

std::wstring EnvVar(const wchar_t* name) {
    wchar_t buf[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
    return n && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

// Program Files of 64-bit and of 32-bit programs, whatever this test program's own bitness.
std::wstring ProgramFiles64() {
    std::wstring p = EnvVar(L"ProgramW6432");
    return p.empty() ? EnvVar(L"ProgramFiles") : p;
}
std::wstring ProgramFiles32() {
    std::wstring p = EnvVar(L"ProgramFiles(x86)");
    return p.empty() ? EnvVar(L"ProgramFiles") : p;
}

// A string value in the given registry view; nullopt when the key or value is missing.
std::optional<std::wstring> RegString(HKEY root, const wchar_t* key, const wchar_t* name, REGSAM view) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ | view, &k) != ERROR_SUCCESS) return std::nullopt;
    wchar_t buf[1024] = {};
    DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
    LONG rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::wstring(buf);
}
bool KeyExists(HKEY root, const wchar_t* key, REGSAM view) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Names of the files and folders directly in a folder.
std::set<std::wstring> Entries(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring n = data.cFileName;
        if (n != L"." && n != L"..")
            names.insert(n + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? L"\\" : L""));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Folders a test makes where the installer looks for editors; removed again (when empty) at its end,
// so that the next test finds only its own.
struct TMadeFolders {
    std::vector<std::wstring> made;
    void Make(const std::wstring& path) {
        for (size_t i = path.find(L'\\', 3);; i = path.find(L'\\', i + 1)) {
            const std::wstring part = path.substr(0, i);
            if (CreateDirectoryW(part.c_str(), nullptr)) made.push_back(part);
            if (i == std::wstring::npos) break;
        }
    }
    ~TMadeFolders() {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            RemoveDirectoryW(it->c_str());
    }
};

// The text of the installer's log of its last run.
std::string SetupLog() {
    std::ifstream in(Utf8(EnvVar(L"TEMP") + L"\\Chromira Plugin Setup.log"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += wchar_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    return Utf8(text);
}

std::wstring SetupFile() {
    return HostPath(TINTGATE_SETUP_FILE);
}

// The uninstaller starts a copy of itself in the temporary folder and ends; the copy does the work.
DWORD RunUninstaller(const std::wstring& commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = commandLine;
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return DWORD(-1);
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) {
        if (e.th32ParentProcessID != pi.dwProcessId) continue;
        if (HANDLE child =
                OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID)) {
            WaitForSingleObject(child, 120000);
            GetExitCodeProcess(child, &code);
            CloseHandle(child);
        }
    }
    CloseHandle(snap);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// The program file of the process that owns a window.
std::wstring ProgramOf(HWND hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!p) return {};
    wchar_t buf[MAX_PATH] = {};
    DWORD n = MAX_PATH;
    std::wstring path = QueryFullProcessImageNameW(p, 0, buf, &n) ? std::wstring(buf, n) : std::wstring();
    CloseHandle(p);
    return path;
}

// The workspace once it shows its panes.
BOOL CALLBACK VisitForm(HWND hwnd, LPARAM lp) {
    if (IsWindowVisible(hwnd) && NameOf(hwnd) == "MainForm") {
        *reinterpret_cast<HWND*>(lp) = hwnd;
        return FALSE;
    }
    return TRUE;
}
HWND FindWorkspace() {
    HWND form = nullptr;
    WaitFor(
        [&] {
            form = nullptr;
            EnumWindows(VisitForm, reinterpret_cast<LPARAM>(&form));
            HWND box = form ? FindNamed(form, "PaintBox1") : nullptr;
            // Shown, with its controls, and in front, where the pointer's input reaches it.
            return box && IsWindowVisible(box) && IsWindowEnabled(FindNamed(form, "sbtStart")) &&
                   GetForegroundWindow() == form;
        },
        60000);
    return form;
}

void Drag(HWND box, const TDrag& d) {
    DragInClient(box, d.x0, d.y0, d.x1, d.y1);
}

// The main job in the workspace: two regions, the levels, Start, OK. Empty once OK was pressed,
// else the step that failed.
std::string CorrectAndOk(HWND form) {
    HWND box = FindNamed(form, "PaintBox1");
    PostMessageA(FindNamed(form, "sbtRefWhiteV"), BM_CLICK, 0, 0);
    Sleep(150);
    Drag(box, kWhiteDrag);
    PostMessageA(FindNamed(form, "sbtRefBlackV"), BM_CLICK, 0, 0);
    Sleep(150);
    Drag(box, kBlackDrag);
    for (auto [name, level, caption] : {std::tuple{"btWhiteLevel", int(kWhiteLevel), kWhiteLevelName},
                                        std::tuple{"btBlackLevel", int(kBlackLevel), kBlackLevelName}}) {
        HWND button = FindNamed(form, name);
        TPopupChooser chooser(level, 5);
        PostMessageA(button, BM_CLICK, 0, 0);
        if (!WaitFor([&] { return TextOf(button) == caption; }, 10000))
            return std::string(name) + " shows \"" + TextOf(button) + "\", not " + caption;
    }
    HWND ok = FindNamed(form, "btOK");
    PostMessageA(FindNamed(form, "sbtStart"), BM_CLICK, 0, 0);
    if (!WaitFor([&] { return IsWindowEnabled(ok) != FALSE; }, 30000)) return "Start did not enable OK";
    PostMessageA(ok, BM_CLICK, 0, 0);
    return {};
}

struct TInstaller : testing::Test {
    std::wstring images;
    TRgbImage input;

    void SetUp() override {
        images = NewFolder(L"images");
        input.width = kWidth;
        input.height = kHeight;
        input.rgb = CastImageRgb();
        ASSERT_TRUE(WriteBmp(images + L"\\cast.bmp", input));
    }

    static DWORD Setup(const std::wstring& arguments) {
        TProcessResult r = RunProcess(Quote(SetupFile()) + L" " + arguments, 180000);
        EXPECT_FALSE(r.timedOut) << "the installer did not end";
        return r.exitCode;
    }

    // filterhost runs `module`; the workspace it starts must be `program`, worked to OK, and the
    // host must get the corrected image.
    // `boxes` answers the introduction question that a new user's first run asks.
    void RunFilter(const std::wstring& host, const std::wstring& module, const std::wstring& program,
                   const std::wstring& name, TBoxAnswerer& boxes, bool firstRun) {
        SCOPED_TRACE(Utf8(module));
        const std::wstring out = images + L"\\" + name + L".bmp";
        const std::wstring cmd =
            Quote(host) + L" " + Quote(module) + L" " + Quote(images + L"\\cast.bmp") + L" " + Quote(out);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::wstring line = cmd;
        ASSERT_TRUE(
            CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        HWND form = FindWorkspace();
        bool done = false;
        if (form && firstRun) {
            // The question is modal: the window takes input again once the box is gone and the
            // window is in front again.
            EXPECT_TRUE(WaitFor(
                [&] {
                    return boxes.Count() == 1 && !FindWindowA("#32770", "Chromira Plugin") &&
                           IsWindowEnabled(form) && GetForegroundWindow() == form;
                },
                30000))
                << "no introduction question";
        }
        if (form) {
            EXPECT_TRUE(SameText(ProgramOf(form), program)) << Utf8(ProgramOf(form));
            const std::string failed = CorrectAndOk(form);
            done = failed.empty();
            EXPECT_EQ(failed, "") << "the main job did not reach OK";
        } else {
            ADD_FAILURE() << "no workspace window";
        }
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(pi.hProcess, done ? 60000 : 1000) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi.hProcess, &code);
        else
            TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (form && !done) PostMessageA(form, WM_CLOSE, 0, 0);
        ASSERT_EQ(code, 0u) << "the host did not take the result";
        TRgbImage output;
        ASSERT_TRUE(ReadBmp(out, output));
        const std::vector<uint8_t> expected = ExpectedCorrectionRgb();
        ASSERT_FALSE(expected.empty());
        EXPECT_NE(expected, input.rgb);
        EXPECT_TRUE(output.rgb == expected) << "the host's image is not the corrected one";
    }
};

} // namespace

TEST_F(TInstaller, InstallsForTheEditorsFoundRunsBothModulesAndUninstallsAllButTheUsersFiles) {
    // Editors of both kinds, and a folder with blanks for the program.
    const std::wstring photoshop = ProgramFiles64() + L"\\Adobe\\Adobe Photoshop 2024\\Plug-ins";
    const std::wstring irfanview = ProgramFiles32() + L"\\IrfanView\\Plugins\\Adobe 8BF";
    TMadeFolders editors;
    editors.Make(photoshop);
    editors.Make(irfanview);
    const std::wstring folder = ProgramFiles64() + L"\\Chromira Plugin Test";
    ASSERT_EQ(Setup(L"/S /D=" + folder), 0u);

    // The built-in examples and their photo lie beside the program.
    for (const wchar_t* f : {L"Color.exe", L"Color64.exe", L"Language\\English.ini", L"Language\\Russian.ini",
                             L"Plug-ins\\Tintgate.8bf", L"Plug-ins\\Tintgate64.8bf", L"Uninstall.exe",
                             L"ExHint.exe", L"QZPEn.Chm", L"QZPRu.Chm", L"Example1.epf", L"Example2.epf",
                             L"Example3.epf", L"coffee.bmp", L"LICENSE-coffee.txt"})
        EXPECT_TRUE(FileExists(folder + L"\\" + f)) << Utf8(f);
    // Each editor gets the module of its own bitness.
    EXPECT_TRUE(FileExists(photoshop + L"\\Tintgate64.8bf"));
    EXPECT_FALSE(FileExists(photoshop + L"\\Tintgate.8bf"));
    EXPECT_TRUE(FileExists(irfanview + L"\\Tintgate.8bf"));
    EXPECT_FALSE(FileExists(irfanview + L"\\Tintgate64.8bf"));
    // Each module's view names the workspace of its bitness.
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProgramKey, nullptr, KEY_WOW64_32KEY).value_or(L"-"),
              folder + L"\\Color.exe");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProgramKey, nullptr, KEY_WOW64_64KEY).value_or(L"-"),
              folder + L"\\Color64.exe");
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kUserKey, L"LanguageFileName", 0).value_or(L"-"), L"English.ini");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", 0).value_or(L"-"),
              Wide(TINTGATE_VERSION_TEXT));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", 0).value_or(L"-"), folder);

    {
        TBoxAnswerer boxes(IDNO); // a new user is offered the introduction once
        RunFilter(FilterHostFile(), irfanview + L"\\Tintgate.8bf", folder + L"\\Color.exe", L"from32", boxes,
                  true);
        RunFilter(HostPath(TINTGATE_FILTERHOST64_FILE), photoshop + L"\\Tintgate64.8bf",
                  folder + L"\\Color64.exe", L"from64", boxes, false);
        EXPECT_EQ(boxes.Count(), 1u);
    }
    // What the workspace saved beside itself as it closed, and a user's experience.
    std::set<std::wstring> made = Entries(folder);
    for (const wchar_t* installed :
         {L"Color.exe", L"Color64.exe", L"Language\\", L"Plug-ins\\", L"Uninstall.exe", L"Uninstall.ini",
          L"ExHint.exe", L"QZPEn.Chm", L"QZPRu.Chm", L"Example1.epf", L"Example2.epf", L"Example3.epf",
          L"coffee.bmp", L"LICENSE-coffee.txt"})
        made.erase(installed);
    EXPECT_TRUE(made.count(L"PointsWhite.pcl") && made.count(L"PointsBlack.pcl"));
    {
        HANDLE f = CreateFileW((folder + L"\\exp00001.exp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                               nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        CloseHandle(f);
        made.insert(L"exp00001.exp");
    }

    EXPECT_EQ(RunUninstaller(Quote(folder + L"\\Uninstall.exe") + L" /S"), 0u);
    EXPECT_EQ(Entries(folder), made);
    EXPECT_TRUE(Entries(photoshop).empty());
    EXPECT_TRUE(Entries(irfanview).empty());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProgramKey, KEY_WOW64_32KEY));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProgramKey, KEY_WOW64_64KEY));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Brenholt", KEY_WOW64_64KEY));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, 0));
    // The user's settings stay with the user's files.
    EXPECT_TRUE(RegString(HKEY_CURRENT_USER, kUserKey, L"LanguageFileName", 0).has_value());
}

TEST_F(TInstaller, CommandLineChoosesTheFolderAndTheLanguageAndPurgeRemovesTheUsersFiles) {
    const std::wstring folder = ProgramFiles32() + L"\\Chromira Plugin Options";
    const std::wstring plugins = EnvVar(L"SystemDrive") + L"\\My Editor\\Plug ins";
    const std::wstring editor = ProgramFiles64() + L"\\Adobe\\Adobe Photoshop 2025\\Plug-ins";
    TMadeFolders editors;
    editors.Make(editor);

    // A language that is not shipped is refused before anything is installed.
    EXPECT_EQ(Setup(L"/S /LANGUAGE=Klingon.ini /D=" + folder), 2u);
    EXPECT_FALSE(FileExists(folder));

    ASSERT_EQ(Setup(L"/S /PLUGINDIR=\"" + plugins + L"\" /D=" + folder), 0u);
    // Again over the same folder, with a language asked for (in any case).
    ASSERT_EQ(Setup(L"/S /LANGUAGE=russian.ini /PLUGINDIR=\"" + plugins + L"\" /D=" + folder), 0u);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kUserKey, L"LanguageFileName", 0).value_or(L"-"), L"Russian.ini");
    // Both modules go to the folder given, and only there.
    EXPECT_EQ(Entries(plugins), (std::set<std::wstring>{L"Tintgate.8bf", L"Tintgate64.8bf"}));
    EXPECT_TRUE(Entries(editor).empty());
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProgramKey, nullptr, KEY_WOW64_64KEY).value_or(L"-"),
              folder + L"\\Color64.exe");

    for (const wchar_t* f : {L"PointsWhite.pcl", L"default.col", L"exp00003.exp"}) {
        HANDLE h =
            CreateFileW((folder + L"\\" + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    EXPECT_EQ(RunUninstaller(Quote(folder + L"\\Uninstall.exe") + L" /S /PURGE"), 0u);
    EXPECT_FALSE(FileExists(folder));
    // The folder the installer made for the modules goes too; the editor's own folder stays.
    EXPECT_FALSE(FileExists(plugins));
    EXPECT_TRUE(FileExists(editor));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUserKey, 0));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProgramKey, KEY_WOW64_32KEY));
}

// Run once for each interface language the script gives Wine (LANG), with the file the installer
// must preselect for it in TINTGATE_EXPECTED_LANGUAGE.
TEST_F(TInstaller, PreselectsTheLanguageOfTheSystemsInterface) {
    const std::wstring expected = EnvVar(L"TINTGATE_EXPECTED_LANGUAGE");
    ASSERT_FALSE(expected.empty()) << "run by run-installer-tests.sh";
    const std::wstring folder = ProgramFiles64() + L"\\Chromira Plugin Language";
    ASSERT_EQ(Setup(L"/S /D=" + folder), 0u);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kUserKey, L"LanguageFileName", 0).value_or(L"-"), expected);
    EXPECT_EQ(RunUninstaller(Quote(folder + L"\\Uninstall.exe") + L" /S /PURGE"), 0u);
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUserKey, 0));
}

namespace {

// ---- The installer's own windows, worked as a user does: real clicks and keys. -------------------

void Key(WORD vk) {
    keybd_event(BYTE(vk), 0, 0, 7);
    Sleep(30);
    keybd_event(BYTE(vk), 0, KEYEVENTF_KEYUP, 7);
    Sleep(60);
}

void ClickIn(HWND hwnd, int x, int y) {
    MouseInClient(hwnd, x, y);
    Sleep(60);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
    Sleep(40);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
    Sleep(100);
}

void ClickButton(HWND button) {
    RECT r{};
    GetClientRect(button, &r);
    ClickIn(button, r.right / 2, r.bottom / 2);
}

struct TFindInProcess {
    DWORD pid;
    HWND found = nullptr;
};
BOOL CALLBACK VisitSetupWindow(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<TFindInProcess*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == f->pid && IsWindowVisible(hwnd) && GetDlgItem(hwnd, IDOK)) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
HWND SetupWindow(DWORD pid) {
    TFindInProcess f{pid};
    EnumWindows(VisitSetupWindow, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

struct TFindClass {
    const char* className;
    HWND found = nullptr;
};
BOOL CALLBACK VisitClass(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<TFindClass*>(lp);
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (IsWindowVisible(hwnd) && lstrcmpiA(name, f->className) == 0) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
HWND ChildOfClass(HWND root, const char* className) {
    TFindClass f{className};
    EnumChildWindows(root, VisitClass, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// The visible texts of a window's static controls, joined.
BOOL CALLBACK VisitStatic(HWND hwnd, LPARAM lp) {
    char name[16] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (IsWindowVisible(hwnd) && lstrcmpiA(name, "Static") == 0) {
        wchar_t text[2048] = {};
        GetWindowTextW(hwnd, text, 2048);
        *reinterpret_cast<std::wstring*>(lp) += std::wstring(text) + L"\n";
    }
    return TRUE;
}
std::wstring StaticTexts(HWND root) {
    std::wstring all;
    EnumChildWindows(root, VisitStatic, reinterpret_cast<LPARAM>(&all));
    return all;
}

// The rows of a list view in another process, each with its check state, read through memory of
// that process (the list's messages carry pointers).
std::vector<std::pair<std::wstring, bool>> ListRows(HWND list) {
    std::vector<std::pair<std::wstring, bool>> rows;
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return rows;
    const size_t textChars = 1024;
    auto* remote = static_cast<uint8_t*>(
        VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + textChars * 2, MEM_COMMIT, PAGE_READWRITE));
    const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; remote && i < count; ++i) {
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = reinterpret_cast<LPWSTR>(remote + sizeof(LVITEMW));
        item.cchTextMax = int(textChars);
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        const int n = int(SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(remote)));
        std::vector<wchar_t> text(textChars, 0);
        ReadProcessMemory(process, remote + sizeof(LVITEMW), text.data(), textChars * 2, nullptr);
        const bool checked = (SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK) >> 12) == 2;
        rows.emplace_back(std::wstring(text.data(), std::max(0, std::min(n, int(textChars) - 1))), checked);
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return rows;
}

// A 64-bit Photoshop's record of where it lives, removed at the end.
struct TPhotoshopRecord {
    std::wstring key;
    TPhotoshopRecord(const std::wstring& version, const std::wstring& applicationPath)
        : key(L"SOFTWARE\\Adobe\\Photoshop\\" + version) {
        HKEY k = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                            nullptr, &k, nullptr) == ERROR_SUCCESS) {
            RegSetValueExW(k, L"ApplicationPath", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(applicationPath.c_str()),
                           DWORD((applicationPath.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(k);
        }
    }
    ~TPhotoshopRecord() {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Adobe\\Photoshop", KEY_WOW64_64KEY, 0);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Adobe", KEY_WOW64_64KEY, 0);
    }
};

} // namespace

// Nine editors, one of them reached twice (its registry path ends in "\" and its folder matches the
// name pattern), and the shared folder of 64-bit Photoshops, which would load the filter a second
// time: the page lists each of the nine once, and the module goes to the checked ones only.
TEST_F(TInstaller, ThePluginPageShowsEveryFolderItWritesToOnceForEachEditor) {
    const std::wstring pf64 = ProgramFiles64(), pf32 = ProgramFiles32();
    const std::wstring ps2023 = pf64 + L"\\Adobe\\Adobe Photoshop 2023";
    const std::vector<std::pair<std::wstring, int>> editors = {
        {ps2023 + L"\\Plug-ins", 64},
        {pf64 + L"\\Adobe\\Adobe Photoshop 2022\\Plug-ins", 64},
        {pf64 + L"\\Corel\\PaintShop Pro 2023\\Plugins64", 64},
        {pf64 + L"\\IrfanView\\Plugins\\Adobe 8BF", 64},
        {pf64 + L"\\XnView\\Plugins\\8bf", 64},
        {pf32 + L"\\Adobe\\Adobe Photoshop CS6\\Plug-ins", 32},
        {pf32 + L"\\Corel\\PaintShop Pro X9\\Plugins", 32},
        {pf32 + L"\\IrfanView\\Plugins\\Adobe 8BF", 32},
        {pf32 + L"\\XnView\\Plugins\\8bf", 32},
    };
    const std::wstring shared = EnvVar(L"CommonProgramW6432") + L"\\Adobe\\Plug-Ins\\CC";
    TMadeFolders made;
    for (const auto& [folder, bits] : editors)
        made.Make(folder);
    made.Make(shared);
    TPhotoshopRecord record(L"170.0", ps2023 + L"\\");
    const std::wstring folder = pf64 + L"\\Chromira Plugin Page";

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring line = Quote(SetupFile()) + L" /D=" + folder;
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    struct TEnd {
        PROCESS_INFORMATION& pi;
        ~TEnd() {
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 99);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    } end{pi};

    HWND setup = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (setup = SetupWindow(pi.dwProcessId)) != nullptr; }, 60000));
    HWND next = GetDlgItem(setup, IDOK);
    // The folder page, then the language page, then the plug-in page with its list.
    HWND list = nullptr;
    for (int page = 0; page < 2 && !list; ++page) {
        ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(next) != FALSE; }, 20000));
        const std::wstring before = StaticTexts(setup);
        ClickButton(next);
        WaitFor([&] { return (list = ChildOfClass(setup, "SysListView32")) || StaticTexts(setup) != before; },
                20000);
        Settle(setup);
        list = ChildOfClass(setup, "SysListView32");
    }
    ASSERT_NE(list, nullptr) << "no folder list on the plug-in page";
    Settle(setup);
    if (const char* shot = getenv("TINTGATE_SHOT_PAUSE_MS")) Sleep(DWORD(atoi(shot)));

    std::vector<std::wstring> expected;
    for (const auto& [path, bits] : editors)
        expected.push_back(path + L" (" + std::to_wstring(bits) + L"-bit)");
    std::vector<std::wstring> shown;
    for (const auto& [text, checked] : ListRows(list)) {
        shown.push_back(text);
        EXPECT_TRUE(checked) << Utf8(text);
    }
    std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    std::vector<std::wstring> sortedShown = shown;
    std::sort(sortedShown.begin(), sortedShown.end(), [](auto& a, auto& b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    ASSERT_EQ(sortedShown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(SameText(sortedShown[i], expected[i]))
            << Utf8(sortedShown[i]) << " / " << Utf8(expected[i]);

    // The user unchecks the last row: a click on its text selects it, the space bar unchecks it.
    RECT r{};
    GetClientRect(list, &r);
    ClickIn(list, r.right / 2, 6);
    Key(VK_END);
    Key(VK_SPACE);
    ASSERT_TRUE(WaitFor([&] {
        auto rows = ListRows(list);
        return !rows.empty() && !rows.back().second;
    }));
    const std::wstring unchecked = shown.back();

    ClickButton(next);
    // Installed: the finish page says where the filter is in the editor.
    ASSERT_TRUE(WaitFor([&] { return StaticTexts(setup).find(L"Brenholt > Chromira") != std::wstring::npos; },
                        120000))
        << Utf8(StaticTexts(setup));
    if (const char* shot = getenv("TINTGATE_SHOT_PAUSE_MS")) Sleep(DWORD(atoi(shot)));
    ClickButton(GetDlgItem(setup, IDOK));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);

    for (const auto& [path, bits] : editors) {
        const bool wanted = !SameText(path + L" (" + std::to_wstring(bits) + L"-bit)", unchecked);
        const std::set<std::wstring> none, one = {bits == 64 ? L"Tintgate64.8bf" : L"Tintgate.8bf"};
        EXPECT_EQ(Entries(path), wanted ? one : none) << Utf8(path);
    }
    EXPECT_TRUE(Entries(shared).empty());
    EXPECT_EQ(RunUninstaller(Quote(folder + L"\\Uninstall.exe") + L" /S /PURGE"), 0u);
    for (const auto& [path, bits] : editors)
        EXPECT_TRUE(Entries(path).empty()) << Utf8(path);
    EXPECT_FALSE(FileExists(folder));
}

// An install over an earlier one starts from the language the user chose then, not the system's;
// the Start menu has the help and the uninstaller; the uninstaller removes the folders the install
// made above the program folder.
TEST_F(TInstaller, AnUpgradeKeepsTheChosenLanguageAndUninstallRemovesTheFoldersItMade) {
    const std::wstring parent = ProgramFiles64() + L"\\Brenholt Upgrade";
    const std::wstring folder = parent + L"\\Chromira Plugin";
    ASSERT_FALSE(FileExists(parent));
    ASSERT_EQ(Setup(L"/S /LANGUAGE=Russian.ini /D=" + folder), 0u);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kUserKey, L"LanguageFileName", 0).value_or(L"-"), L"Russian.ini");
    ASSERT_EQ(Setup(L"/S /D=" + folder), 0u);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kUserKey, L"LanguageFileName", 0).value_or(L"-"), L"Russian.ini");

    wchar_t programs[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, programs, CSIDL_COMMON_PROGRAMS, FALSE));
    const std::wstring menu = std::wstring(programs) + L"\\Chromira Plugin";
    EXPECT_EQ(Entries(menu).size(), 2u) << "help and uninstaller";
    EXPECT_EQ(RunUninstaller(Quote(folder + L"\\Uninstall.exe") + L" /S /PURGE"), 0u);
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(FileExists(parent));
    EXPECT_FALSE(FileExists(menu));
}

// A silent install that cannot copy a module says so in its log and in its exit code; a relative
// /PLUGINDIR= is refused before anything is installed.
TEST_F(TInstaller, SilentFailuresEndWithAnExitCodeAndALogLine) {
    const std::wstring folder = ProgramFiles64() + L"\\Chromira Plugin Failures";
    EXPECT_EQ(Setup(L"/S /PLUGINDIR=\"My Plug-ins\" /D=" + folder), 2u);
    EXPECT_FALSE(FileExists(folder));
    EXPECT_NE(SetupLog().find("/PLUGINDIR= needs a full path"), std::string::npos) << SetupLog();

    // A folder under a file cannot be made.
    const std::wstring file = NewFolder(L"failures") + L"\\a file";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(Setup(L"/S /PLUGINDIR=\"" + file + L"\\Plug-ins\" /D=" + folder), 3u);
    const std::string log = SetupLog();
    EXPECT_NE(log.find("The filter module could not be copied to " + Utf8(file) + "\\Plug-ins"),
              std::string::npos)
        << log;
    EXPECT_TRUE(FileExists(folder + L"\\Color.exe"));
    EXPECT_EQ(RunUninstaller(Quote(folder + L"\\Uninstall.exe") + L" /S /PURGE"), 0u);
    EXPECT_FALSE(FileExists(folder));
}

namespace {

// The access lists the installer set, by path, from its log: Wine keeps no access list of its own
// on files (it shows one made from the Unix mode), so the list the installer gave the system is
// what can be checked here.
std::map<std::wstring, std::wstring> AccessListsOfLog() {
    std::map<std::wstring, std::wstring> lists;
    const std::wstring log = Wide(SetupLog());
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find(L"\r\n", start);
        if (end == std::wstring::npos) end = log.size();
        const std::wstring line = log.substr(start, end - start);
        start = end + 2;
        if (line.rfind(L"access ", 0) != 0) continue;
        const size_t blank = line.find(L' ', 7);
        if (blank == std::wstring::npos) continue;
        std::wstring path = line.substr(blank + 1);
        CharUpperBuffW(path.data(), DWORD(path.size()));
        lists[path] = line.substr(7, blank - 7);
    }
    return lists;
}

// The allowing and denying entries of an access list given as text.
struct TAccessList {
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    bool isProtected = false;
    explicit TAccessList(const std::wstring& sddl) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd,
                                                                  nullptr))
            return;
        BOOL present = FALSE, defaulted = FALSE;
        GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(sd, &control, &revision);
        isProtected = (control & SE_DACL_PROTECTED) != 0;
    }
    ~TAccessList() { LocalFree(sd); }
};

// What the access list's entries give the well-known trustee on the object itself (inherit-only
// entries left out) and to the files made inside it later.
struct TRights {
    DWORD own = 0, inheritedByFiles = 0;
    bool denies = false;
};
bool IsSid(void* sid, WELL_KNOWN_SID_TYPE type) {
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}
TRights RightsOf(PACL dacl, WELL_KNOWN_SID_TYPE type) {
    TRights r;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        auto* e = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (!IsSid(&e->SidStart, type)) continue;
        if (e->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
            r.denies = true;
            continue;
        }
        if (!(e->Header.AceFlags & INHERIT_ONLY_ACE)) r.own |= e->Mask;
        if (e->Header.AceFlags & OBJECT_INHERIT_ACE) r.inheritedByFiles |= e->Mask;
    }
    return r;
}

constexpr DWORD kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                           DELETE | WRITE_DAC | WRITE_OWNER | FILE_DELETE_CHILD | GENERIC_WRITE | GENERIC_ALL;

// Every file and folder under `folder`, as paths relative to it.
void Walk(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out) {
    for (const std::wstring& e : Entries(folder + (prefix.empty() ? L"" : L"\\" + prefix))) {
        const bool isFolder = e.back() == L'\\';
        const std::wstring name = isFolder ? e.substr(0, e.size() - 1) : e;
        const std::wstring rel = prefix.empty() ? name : prefix + L"\\" + name;
        out.push_back(rel);
        if (isFolder) Walk(folder, rel, out);
    }
}

} // namespace

// Every user's editor starts Color.exe: no one but administrators may change or delete the
// programs, modules, language and help files; users may add files to the program folder and change
// those they made.
TEST_F(TInstaller, OnlyAdministratorsMayChangeWhatWasInstalled) {
    const std::wstring folder = ProgramFiles64() + L"\\Chromira Plugin Access";
    const std::wstring plugins = NewFolder(L"access plug-ins");
    ASSERT_EQ(Setup(L"/S /PLUGINDIR=\"" + plugins + L"\" /D=" + folder), 0u);
    const auto lists = AccessListsOfLog();
    auto listOf = [&](const std::wstring& path) {
        std::wstring key = path;
        CharUpperBuffW(key.data(), DWORD(key.size()));
        auto it = lists.find(key);
        return it == lists.end() ? std::wstring() : it->second;
    };

    const std::wstring folderList = listOf(folder);
    std::printf("%-24s %s\n", "(program folder)", Utf8(folderList).c_str());
    ASSERT_FALSE(folderList.empty()) << SetupLog();
    {
        TAccessList acl(folderList);
        ASSERT_NE(acl.dacl, nullptr);
        EXPECT_TRUE(acl.isProtected) << "it inherits what its parent allows";
        const TRights users = RightsOf(acl.dacl, WinBuiltinUsersSid),
                      owner = RightsOf(acl.dacl, WinCreatorOwnerSid),
                      admins = RightsOf(acl.dacl, WinBuiltinAdministratorsSid);
        EXPECT_FALSE(users.denies);
        EXPECT_TRUE(users.own & FILE_ADD_FILE) << "users cannot save their files";
        EXPECT_TRUE(users.own & FILE_READ_DATA);
        // (adding a file is the bit that on a file means writing it)
        EXPECT_EQ(users.own & (kChanges | FILE_ADD_SUBDIRECTORY) & ~DWORD(FILE_ADD_FILE), 0u)
            << "users may change the folder";
        EXPECT_EQ(users.inheritedByFiles & kChanges, 0u) << "users may change every new file";
        EXPECT_EQ(owner.inheritedByFiles & (FILE_WRITE_DATA | DELETE), DWORD(FILE_WRITE_DATA | DELETE))
            << "a user may not change the files that user made";
        EXPECT_EQ(owner.inheritedByFiles & (WRITE_DAC | WRITE_OWNER), 0u);
        EXPECT_EQ(admins.own & FILE_ALL_ACCESS, DWORD(FILE_ALL_ACCESS));
    }

    std::vector<std::wstring> installed;
    Walk(folder, L"", installed);
    EXPECT_GE(installed.size(), 15u);
    for (const std::wstring& f : installed) {
        SCOPED_TRACE(Utf8(f));
        const std::wstring list = listOf(folder + L"\\" + f);
        std::printf("%-24s %s\n", Utf8(f).c_str(), Utf8(list).c_str());
        TAccessList acl(list);
        ASSERT_NE(acl.dacl, nullptr) << "no access list set";
        EXPECT_TRUE(acl.isProtected);
        const TRights u = RightsOf(acl.dacl, WinBuiltinUsersSid),
                      a = RightsOf(acl.dacl, WinBuiltinAdministratorsSid);
        EXPECT_TRUE(u.own & FILE_READ_DATA);
        EXPECT_EQ(u.own & (kChanges | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY), 0u);
        EXPECT_EQ(u.inheritedByFiles & kChanges, 0u);
        EXPECT_EQ(a.own & FILE_ALL_ACCESS, DWORD(FILE_ALL_ACCESS));
        // No one else (such as Everyone or the creator) may change it.
        for (DWORD i = 0; i < acl.dacl->AceCount; ++i) {
            void* ace = nullptr;
            GetAce(acl.dacl, i, &ace);
            auto* e = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            const bool privileged =
                IsSid(&e->SidStart, WinBuiltinAdministratorsSid) || IsSid(&e->SidStart, WinLocalSystemSid);
            if (!privileged && e->Header.AceType == ACCESS_ALLOWED_ACE_TYPE) {
                EXPECT_EQ(e->Mask & kChanges, 0u) << "entry " << i;
            }
        }
    }
    EXPECT_EQ(RunUninstaller(Quote(folder + L"\\Uninstall.exe") + L" /S /PURGE"), 0u);
    EXPECT_FALSE(FileExists(folder));
}

namespace {

// The fixed file version of a program's version block as "a.b.c.d", and a string of its block.
std::wstring FileVersionOf(const std::wstring& file, const wchar_t* stringName, std::wstring* stringValue) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (!size) return L"(no version block)";
    std::vector<uint8_t> info(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, info.data())) return L"(unreadable)";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len))
        return L"(no fixed part)";
    struct {
        WORD language, codePage;
    }* translation = nullptr;
    if (stringValue && VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                                      reinterpret_cast<void**>(&translation), &len)) {
        wchar_t key[96];
        swprintf(key, 96, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage,
                 stringName);
        wchar_t* value = nullptr;
        if (VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&value), &len)) *stringValue = value;
    }
    return std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
           std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
           std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
           std::to_wstring(LOWORD(fixed->dwFileVersionLS));
}

// The version="..." of the assembly identity in a program's manifest.
std::string ManifestVersionOf(const std::wstring& file) {
    HMODULE m =
        LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m) return "(not loaded)";
    std::string version = "(no manifest)";
    if (HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const char* data = static_cast<const char*>(LockResource(LoadResource(m, r)));
        const std::string text(data, SizeofResource(m, r));
        const size_t identity = text.find("<assemblyIdentity");
        const size_t at = identity == std::string::npos ? identity : text.find("version=\"", identity);
        if (at != std::string::npos) version = text.substr(at + 9, text.find('"', at + 9) - at - 9);
    }
    FreeLibrary(m);
    return version;
}

} // namespace

// One version everywhere: every program's version block, the workspace's manifest, the uninstall
// entry and the --version of the hosts and of colorcli.
TEST_F(TInstaller, EveryProgramCarriesTheProjectsVersion) {
    const std::wstring version = Wide(TINTGATE_VERSION_TEXT);
    const std::wstring folder = ProgramFiles64() + L"\\Chromira Plugin Version";
    const std::wstring plugins = NewFolder(L"version plug-ins");
    ASSERT_EQ(Setup(L"/S /PLUGINDIR=\"" + plugins + L"\" /D=" + folder), 0u);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", 0).value_or(L"-"), version);
    for (const std::wstring& file :
         {folder + L"\\Color.exe", folder + L"\\Color64.exe", folder + L"\\ExHint.exe",
          folder + L"\\Plug-ins\\Tintgate.8bf", folder + L"\\Plug-ins\\Tintgate64.8bf",
          folder + L"\\Uninstall.exe", SetupFile(), FilterHostFile(), HostPath(TINTGATE_FILTERHOST64_FILE),
          HostPath(TINTGATE_COLORCLI_FILE)}) {
        SCOPED_TRACE(Utf8(file));
        std::wstring fileVersion, productVersion;
        EXPECT_EQ(FileVersionOf(file, L"FileVersion", &fileVersion), version);
        EXPECT_EQ(fileVersion, version);
        FileVersionOf(file, L"ProductVersion", &productVersion);
        EXPECT_EQ(productVersion, version);
    }
    for (const wchar_t* program : {L"Color.exe", L"Color64.exe", L"ExHint.exe"})
        EXPECT_EQ(ManifestVersionOf(folder + L"\\" + program), TINTGATE_VERSION_TEXT) << Utf8(program);
    for (const auto& [program, name] : {std::pair{FilterHostFile(), "filterhost"},
                                        std::pair{HostPath(TINTGATE_FILTERHOST64_FILE), "filterhost"},
                                        std::pair{HostPath(TINTGATE_COLORCLI_FILE), "colorcli"}}) {
        const TProcessResult r = RunProcess(Quote(program) + L" --version");
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_EQ(r.output.substr(0, r.output.find_last_not_of("\r\n") + 1),
                  std::string(name) + " " + TINTGATE_VERSION_TEXT);
    }
    EXPECT_EQ(RunUninstaller(Quote(folder + L"\\Uninstall.exe") + L" /S /PURGE"), 0u);
}
