#pragma once
// Paths of the data files that live in the program folder.

#include <filesystem>
#include <string>

// folder + separator + name; the folder is given without a trailing separator.
std::string JoinPath(const std::string& folder, const std::string& name);
// The part after the last folder separator.
std::string FileNameOnly(const std::string& path);
bool FileExists(const std::string& path);
// The same for a name the user chose, whatever the system's code page can hold.
bool FileExistsAt(const std::filesystem::path& path);
