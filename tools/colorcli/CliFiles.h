#pragma once
// colorcli's names of files are UTF-8 (on Linux, the bytes as given). On Windows each is handed to
// the system as UTF-16, so that a name need not fit the system's code page.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Stream.h"

std::filesystem::path CliPath(const std::string& name);
std::string CliPathText(const std::filesystem::path& path);

// Throws EStreamError when the file cannot be opened for reading.
std::unique_ptr<TFileStream> OpenCliFile(const std::string& name);
// SaveFileSafely for a name of ours.
bool SaveCliFile(const std::string& name, const std::function<bool(TStream&)>& write, std::string& reason);

// The volume and number of an existing file: the same pair is the same file.
using TFileId = std::pair<uint64_t, uint64_t>;
bool CliFileId(const std::string& name, TFileId& id);

// The program's arguments after its name; on Windows read as UTF-16 from the command line and
// given as UTF-8, and the console then shows UTF-8.
std::vector<std::string> CliArguments(int argc, char** argv);
