#include "TestSupport.h"

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "BridgeTestPaths.h"

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring Wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

namespace {
// The build hands us host paths; under Wine the host's root is drive Z:.
std::wstring WindowsPath(const std::string& path) {
    std::wstring w = Wide(path);
    if (!w.empty() && w[0] == L'/') w = L"Z:" + w;
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

std::wstring Env(const wchar_t* name) {
    wchar_t buf[4096];
    DWORD n = GetEnvironmentVariableW(name, buf, 4096);
    return n && n < 4096 ? std::wstring(buf, n) : std::wstring();
}

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// A root of our own for each run (process ids come back under Wine), removed when the tests end.
struct TTestRoot : ::testing::Environment {
    std::wstring path;
    TTestRoot() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        for (unsigned n = GetTickCount() % 100000;; ++n) {
            path = std::wstring(temp) + L"tintgate bridge tests " + std::to_wstring(n);
            if (CreateDirectoryW(path.c_str(), nullptr)) break;
        }
    }
    void TearDown() override { RemoveTree(path); }
};
TTestRoot* gRoot = static_cast<TTestRoot*>(::testing::AddGlobalTestEnvironment(new TTestRoot));

std::wstring TestRoot() {
    return gRoot->path;
}
} // namespace

std::wstring ModuleFile() {
    return WindowsPath(TINTGATE_MODULE_FILE);
}
std::wstring FilterHostFile() {
    return WindowsPath(TINTGATE_FILTERHOST_FILE);
}
std::wstring StandInFile(const std::string& behaviour) {
    return WindowsPath(std::string(TINTGATE_STANDIN_DIR) + "/standin_" + behaviour + ".exe");
}

std::wstring TileFilterFile(bool grayOnly) {
    return WindowsPath(grayOnly ? TINTGATE_TILE_FILTER_GRAY_FILE : TINTGATE_TILE_FILTER_FILE);
}

std::wstring NewFolder(const std::wstring& name) {
    static int counter = 0;
    std::wstring folder = TestRoot() + L"\\" + name + L" " + std::to_wstring(++counter);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder, const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

std::wstring SmallVolume() {
    const std::wstring path = WindowsPath(TINTGATE_SMALL_VOLUME);
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, &free) || total.QuadPart > (8u << 20))
        return {};
    return path;
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SetProgramPathValue(const std::wstring* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Brenholt\\Photo Plugins\\Chromira", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    if (path) {
        // The module reads it as an ANSI string.
        int n = WideCharToMultiByte(CP_ACP, 0, path->c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string ansi(size_t(n), '\0');
        WideCharToMultiByte(CP_ACP, 0, path->c_str(), -1, ansi.data(), n, nullptr, nullptr);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(ansi.data()),
                       DWORD(ansi.size()));
    } else {
        RegDeleteValueW(key, nullptr);
    }
    RegCloseKey(key);
}

void SetProgramPathBytes(const std::string& bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Brenholt\\Photo Plugins\\Chromira", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
    RegCloseKey(key);
}

TRunEnvironment::TRunEnvironment(const std::wstring& name, int delayMs)
    : oldTmp_(Env(L"TMP")), oldTemp_(Env(L"TEMP")) {
    temp = NewFolder(name + L" temp");
    log = NewFolder(name + L" log") + L"\\stand-in.log";
    SetEnvironmentVariableW(L"TMP", temp.c_str());
    SetEnvironmentVariableW(L"TEMP", temp.c_str());
    SetEnvironmentVariableW(L"TINTGATE_STANDIN_LOG", log.c_str());
    SetEnvironmentVariableW(L"TINTGATE_STANDIN_DELAY_MS",
                            delayMs ? std::to_wstring(delayMs).c_str() : nullptr);
}

TRunEnvironment::~TRunEnvironment() {
    SetEnvironmentVariableW(L"TMP", oldTmp_.empty() ? nullptr : oldTmp_.c_str());
    SetEnvironmentVariableW(L"TEMP", oldTemp_.empty() ? nullptr : oldTemp_.c_str());
    SetEnvironmentVariableW(L"TINTGATE_STANDIN_LOG", nullptr);
    SetEnvironmentVariableW(L"TINTGATE_STANDIN_DELAY_MS", nullptr);
}

std::map<std::string, std::string> TRunEnvironment::Log() const {
    std::map<std::string, std::string> values;
    HANDLE f = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return values;
    std::string text(1 << 16, '\0');
    DWORD got = 0;
    ReadFile(f, text.data(), DWORD(text.size()), &got, nullptr);
    CloseHandle(f);
    text.resize(got);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    return values;
}

namespace {

// The captions the expecting watchers wait for; a guard leaves their boxes to them.
std::mutex gExpectedMutex;
std::multiset<std::wstring> gExpected;

bool Expected(const std::wstring& caption) {
    std::lock_guard<std::mutex> lock(gExpectedMutex);
    return gExpected.count(caption) != 0;
}

struct TOwnBox {
    const std::wstring* caption;
    HWND found = nullptr;
};

BOOL CALLBACK FindOwnBox(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<TOwnBox*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t text[256] = {};
    if (pid != GetCurrentProcessId() || !GetWindowTextW(w, text, 256) || *f->caption != text) return TRUE;
    f->found = w;
    return FALSE;
}

} // namespace

TBoxWatcher::TBoxWatcher(std::wstring caption, TRole role) : caption_(std::move(caption)), role_(role) {
    if (role_ == TRole::Expecting) {
        std::lock_guard<std::mutex> lock(gExpectedMutex);
        gExpected.insert(caption_);
    }
    thread_ = std::thread([this] { Loop(); });
}

TBoxWatcher::~TBoxWatcher() {
    stop_ = true;
    thread_.join();
    if (role_ == TRole::Expecting) {
        std::lock_guard<std::mutex> lock(gExpectedMutex);
        gExpected.erase(gExpected.find(caption_));
    }
}

HWND TBoxWatcher::FindBox() const {
    if (role_ == TRole::Expecting) return FindWindowW(nullptr, caption_.c_str());
    if (Expected(caption_)) return nullptr;
    TOwnBox f{&caption_};
    EnumWindows(FindOwnBox, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

std::vector<std::string> TBoxWatcher::Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

std::vector<HWND> TBoxWatcher::Owners() {
    std::lock_guard<std::mutex> lock(mutex_);
    return owners_;
}

void TBoxWatcher::Loop() {
    while (!stop_) {
        HWND box = FindBox();
        if (!box) {
            Sleep(20);
            continue;
        }
        // Let the box finish its set-up before its text is read.
        Sleep(150);
        wchar_t text[2048] = {};
        // A message box keeps its text in the static control 0xFFFF.
        SendMessageTimeoutW(GetDlgItem(box, 0xFFFF), WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, nullptr);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back(Utf8(text));
            owners_.push_back(GetWindow(box, GW_OWNER));
        }
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        for (int i = 0; i < 200 && IsWindow(box); ++i)
            Sleep(20);
    }
}

std::wstring Quote(const std::wstring& s) {
    return L"\"" + s + L"\"";
}

TProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs) {
    TProcessResult result;
    std::wstring outPath = NewFolder(L"process output") + L"\\output.txt";
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(out);
        result.exitCode = DWORD(-1);
        result.output = "cannot start: error " + std::to_string(GetLastError());
        return result;
    }
    CloseHandle(out);
    // Sampled while it runs: Wine keeps no counters of a process that has ended.
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    DWORD waited = WAIT_TIMEOUT;
    while (waited == WAIT_TIMEOUT && GetTickCount64() < until) {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters))
            result.peakBytes = std::max<uint64_t>(result.peakBytes, counters.PeakWorkingSetSize);
        waited = WaitForSingleObject(pi.hProcess, 2);
    }
    if (waited == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    HANDLE in = CreateFileW(outPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in != INVALID_HANDLE_VALUE) {
        std::string text(1 << 16, '\0');
        DWORD got = 0;
        ReadFile(in, text.data(), DWORD(text.size()), &got, nullptr);
        text.resize(got);
        result.output = text;
        CloseHandle(in);
    }
    return result;
}

TRgbImage Pattern(int32_t width, int32_t height) {
    TRgbImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(size_t(width) * height * 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = image.At(x, y);
            p[0] = uint8_t(x * 37 + y * 11);
            p[1] = uint8_t(x * 5 + y * 53 + 17);
            p[2] = uint8_t((x ^ y) * 29 + 3);
        }
    return image;
}

namespace {
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                    uint32_t(b[at + 3]) << 24
                              : 0;
}
} // namespace

bool WriteBmp(const std::wstring& path, const TRgbImage& image) {
    const uint32_t stride = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t pixels = stride * uint32_t(image.height);
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + pixels);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, uint32_t(image.width));
    Put32(b, uint32_t(image.height)); // bottom-up
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, pixels);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int32_t y = image.height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            b.push_back(p[2]);
            b.push_back(p[1]);
            b.push_back(p[0]);
        }
        for (uint32_t i = uint32_t(image.width) * 3; i < stride; ++i)
            b.push_back(0);
    }
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = WriteFile(f, b.data(), DWORD(b.size()), &put, nullptr) && put == b.size();
    CloseHandle(f);
    return ok;
}

bool ReadBmp(const std::wstring& path, TRgbImage& image) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::vector<uint8_t> b(GetFileSize(f, nullptr));
    DWORD got = 0;
    ReadFile(f, b.data(), DWORD(b.size()), &got, nullptr);
    CloseHandle(f);
    if (got != b.size() || b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t offset = Get32(b, 10);
    const int32_t w = int32_t(Get32(b, 18)), hRaw = int32_t(Get32(b, 22));
    const uint16_t bpp = uint16_t(b[28] | b[29] << 8);
    if (w <= 0 || hRaw == 0 || (bpp != 24 && bpp != 32)) return false;
    const int32_t h = hRaw < 0 ? -hRaw : hRaw;
    const uint32_t stride = (uint32_t(w) * (bpp / 8) + 3) & ~3u;
    if (uint64_t(offset) + uint64_t(stride) * uint32_t(h) > b.size()) return false;
    image.width = w;
    image.height = h;
    image.rgb.assign(size_t(w) * h * 3, 0);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t fileRow = hRaw > 0 ? h - 1 - y : y;
        const uint8_t* row = &b[offset + size_t(fileRow) * stride];
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* s = row + size_t(x) * (bpp / 8);
            uint8_t* d = image.At(x, y);
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    }
    return true;
}
