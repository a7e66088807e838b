#include "localization/win32/XLanguageWin32.h"

#include <windows.h>

#include <vector>

TXLanguage::TEnvironment Win32XLanguageEnvironment() {
    TXLanguage::TEnvironment env;
    env.FileExists = [](const std::string& path) {
        DWORD attr = GetFileAttributesA(path.c_str());
        return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
    };
    env.LongPathName = [](const std::string& path) {
        DWORD n = GetLongPathNameA(path.c_str(), nullptr, 0);
        if (n == 0) return path;
        std::vector<char> buf(n + 1);
        DWORD m = GetLongPathNameA(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
        return m == 0 || m >= buf.size() ? path : std::string(buf.data(), m);
    };
    env.ReadResource = [](const std::string& name) -> std::optional<std::string> {
        HRSRC res = FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(10)); // RT_RCDATA
        if (!res) return std::nullopt;
        HGLOBAL data = LoadResource(nullptr, res);
        DWORD size = SizeofResource(nullptr, res);
        const void* bytes = data ? LockResource(data) : nullptr;
        if (!bytes) return std::nullopt;
        return std::string(static_cast<const char*>(bytes), size);
    };
    return env;
}
