#include "collections/ProgramFiles.h"

#include <cstdio>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr const char* kSeparators = "\\/:";
#else
constexpr char kSeparator = '/';
constexpr const char* kSeparators = "/";
#endif

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder + kSeparator + name;
}

std::string FileNameOnly(const std::string& path) {
    size_t cut = path.find_last_of(kSeparators);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Opened the same way the loaders open it, so "exists" means "can be opened for reading".
bool FileExists(const std::string& path) {
    if (path.empty()) return false;
#ifndef _WIN32
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
#endif
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool FileExistsAt(const std::filesystem::path& path) {
    if (path.empty()) return false;
#ifdef _WIN32
    std::FILE* f = _wfopen(path.c_str(), L"rb");
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (!f) return false;
    std::fclose(f);
    return true;
}
