#pragma once
// File names the user chooses travel as std::filesystem::path: UTF-16 on Windows, so that a name
// outside the system's code page reaches the file calls whole; bytes on POSIX. Strings the system
// gave in its code page (the program folder, names found by the narrow calls) convert only here,
// never through path's own narrow conversions, which assume another encoding.

#include <filesystem>
#include <string>

// A path given in the system's code page (the ANSI code page on Windows).
std::filesystem::path PathFromSystem(const std::string& text);
// The path in the system's code page; `fits` is false when a character has no byte there (it then
// reads as '?').
std::string SystemFromPath(const std::filesystem::path& path, bool* fits = nullptr);
// The path's last part (after the last folder separator), as the system splits it.
std::filesystem::path PathFileName(const std::filesystem::path& path);
// The folder part without its trailing separator; empty when the path has none.
std::filesystem::path PathFolder(const std::filesystem::path& path);
