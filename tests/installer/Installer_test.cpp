// Tintgate-Setup.exe in a Wine prefix of its own: silent installs with the editors' plug-in folders
// found or given, the filter run from each installed module by a host of the same bitness with the
// workspace worked to OK, and silent uninstalls that leave only what the user made.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

void MakeFolders(const std::wstring& path) {
    for (size_t i = path.find(L'\\', 3); i != std::wstring::npos; i = path.find(L'\\', i + 1))
        CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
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
    MakeFolders(photoshop);
    MakeFolders(irfanview);
    const std::wstring folder = ProgramFiles64() + L"\\Chromira Plugin Test";
    ASSERT_EQ(Setup(L"/S /D=" + folder), 0u);

    // The built-in examples and their photo lie beside the program.
    for (const wchar_t* f :
         {L"Color.exe", L"Color64.exe", L"Language\\English.ini", L"Language\\Russian.ini",
          L"Plug-ins\\Tintgate.8bf", L"Plug-ins\\Tintgate64.8bf", L"Uninstall.exe", L"ExHint.exe", L"QZPEn.Chm",
          L"QZPRu.Chm", L"Example1.epf", L"Example2.epf", L"Example3.epf", L"coffee.bmp", L"LICENSE-coffee.txt"})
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
          L"ExHint.exe", L"QZPEn.Chm", L"QZPRu.Chm", L"Example1.epf", L"Example2.epf", L"Example3.epf", L"coffee.bmp",
          L"LICENSE-coffee.txt"})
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
    MakeFolders(editor);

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
