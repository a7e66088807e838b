#pragma once
// Names that files and the registry give for a file inside a folder of ours.

#include <string_view>

// True for a name that stays inside the folder it is joined to: not empty, no folder separator or
// drive colon, not "." or "..", nothing the system would trim (a trailing dot or blank) and no
// control character.
inline bool IsBareFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    for (const char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}
