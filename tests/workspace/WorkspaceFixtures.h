#pragma once
// Scratch program folders with language files, and exchange files written byte by byte.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"

// A scratch folder laid out like the program's own, with its Language folder.
class TProgramFolder : public TScratchFolder {
  public:
    TProgramFolder() { std::filesystem::create_directories(Path("Language")); }
    using TScratchFolder::Path;
    std::string Path() const { return Folder(); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// A language file whose messages say which file they come from: message n is "<tag> n".
inline std::string LanguageFileText(const std::string& tag, int langId, int messages = 140) {
    std::string s =
        "[Language]\r\nLanguage=" + tag + "\r\nLangId=" + std::to_string(langId) + "\r\n[Messages]\r\n";
    for (int i = 0; i < messages; ++i)
        s += std::to_string(i) + "=" + tag + " " + std::to_string(i) + "\r\n";
    s += "[Common]\r\n1003=" + tag + " Manager|" + tag + " manager hint\r\n";
    return s;
}

// "PSPF", the 32-byte header, rows of red, green, blue; pixel (x, y) = (x * 16, y * 16, 200).
inline std::vector<uint8_t> ExchangeBytes(int32_t width, int32_t height, int32_t mode = 3,
                                          const char* magic = "PSPF") {
    const int32_t rowBytes = width * 3;
    std::vector<uint8_t> b(magic, magic + 4);
    for (int32_t v : {32, mode, 0, 0, width, height, rowBytes, 3})
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            b.push_back(static_cast<uint8_t>(x * 16));
            b.push_back(static_cast<uint8_t>(y * 16));
            b.push_back(200);
        }
    return b;
}
