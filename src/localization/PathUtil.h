#pragma once
// Small path helpers for the language files. Paths are ANSI strings; the separator of the
// platform is used when joining, both separators are accepted when splitting.

#include <string>
#include <string_view>

namespace tgpath {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

inline bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

inline std::string IncludeTrailingSeparator(std::string folder) {
    if (!folder.empty() && !IsSeparator(folder.back())) folder += kSeparator;
    return folder;
}

inline std::string ExcludeTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && IsSeparator(folder.back()))
        folder.pop_back();
    return folder;
}

inline std::string Join(std::string_view folder, std::string_view name) {
    return IncludeTrailingSeparator(std::string(folder)) + std::string(name);
}

inline std::string ExtractFileName(std::string_view path) {
    size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1]) && path[i - 1] != ':')
        --i;
    return std::string(path.substr(i));
}

inline std::string ExtractFilePath(std::string_view path) {
    return std::string(path.substr(0, path.size() - ExtractFileName(path).size()));
}

// Replaces the extension of the last path component (or appends one).
inline std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    size_t nameStart = path.size() - ExtractFileName(path).size();
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart) dot = path.size();
    return std::string(path.substr(0, dot)) + std::string(ext);
}

} // namespace tgpath
