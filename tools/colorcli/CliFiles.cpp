#include "CliFiles.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <shellapi.h>
#else
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
std::wstring Wide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}
#endif

} // namespace

#ifdef _WIN32

std::filesystem::path CliPath(const std::string& name) {
    return std::filesystem::path(Wide(name));
}

std::string CliPathText(const std::filesystem::path& path) {
    return Utf8(path.wstring());
}

std::unique_ptr<TFileStream> OpenCliFile(const std::string& name) {
    try {
        return std::make_unique<TFileStream>(Wide(name), TFileStream::Mode::Read);
    } catch (const EStreamError& e) {
        throw EStreamError(std::string(e.what()) + ": " + name);
    }
}

bool SaveCliFile(const std::string& name, const std::function<bool(TStream&)>& write, std::string& reason) {
    return SaveFileSafely(Wide(name), write, reason);
}

bool CliFileId(const std::string& name, TFileId& id) {
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too; the number is all we need.
    HANDLE h = CreateFileW(Wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    id = {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

std::vector<std::string> CliArguments(int, char**) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; argv && i < argc; ++i)
        args.push_back(Utf8(argv[i]));
    if (argv) LocalFree(argv);
    SetConsoleOutputCP(CP_UTF8);
    return args;
}

#else

std::filesystem::path CliPath(const std::string& name) {
    return std::filesystem::path(name);
}

std::string CliPathText(const std::filesystem::path& path) {
    return path.string();
}

std::unique_ptr<TFileStream> OpenCliFile(const std::string& name) {
    return std::make_unique<TFileStream>(name, TFileStream::Mode::Read);
}

bool SaveCliFile(const std::string& name, const std::function<bool(TStream&)>& write, std::string& reason) {
    return SaveFileSafely(name, write, reason);
}

bool CliFileId(const std::string& name, TFileId& id) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

std::vector<std::string> CliArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

#endif
