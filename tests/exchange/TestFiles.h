#pragma once
// Scratch files for the exchange tests, and exchange files built byte by byte.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "exchange/FileMapping.h"

namespace exchange_test {

using TScratch = TScratchFolder;

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void PutLE32(std::vector<uint8_t>& b, size_t offset, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline int32_t GetLE32(const std::vector<uint8_t>& b, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(b[offset + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// The fields at their offsets: magic 0, HeaderSize 4, Mode 8, Left 12, Top 16, Width 20,
// Height 24, RowBytes 28, Planes 32, rows from 36. Pixel bytes are (x*7 + y*13 + c*29) & 0xFF,
// padding 0xEE.
struct TFixture {
    const char* magic = "PSPF";
    int32_t headerSize = 32, mode = 3, left = 0, top = 0, width = 2, height = 2, rowBytes = 8, planes = 3;
    int64_t length = -1; // -1: 36 + rowBytes*height

    static uint8_t Pixel(int x, int y, int c) {
        return static_cast<uint8_t>((x * 7 + y * 13 + c * 29) & 0xFF);
    }

    std::vector<uint8_t> Bytes() const {
        int64_t full = 36 + int64_t(rowBytes) * height;
        std::vector<uint8_t> b(static_cast<size_t>(length >= 0 ? length : full), 0xEE);
        std::vector<uint8_t> head(36, 0);
        for (int i = 0; i < 4; ++i)
            head[i] = static_cast<uint8_t>(magic[i]);
        PutLE32(head, 4, headerSize);
        PutLE32(head, 8, mode);
        PutLE32(head, 12, left);
        PutLE32(head, 16, top);
        PutLE32(head, 20, width);
        PutLE32(head, 24, height);
        PutLE32(head, 28, rowBytes);
        PutLE32(head, 32, planes);
        for (size_t i = 0; i < head.size() && i < b.size(); ++i)
            b[i] = head[i];
        // Only bytes inside the file; huge declared sizes cost nothing.
        if (width > 0 && planes > 0 && rowBytes > 0)
            for (int64_t y = 0; y < height && 36 + y * rowBytes < int64_t(b.size()); ++y)
                for (int64_t x = 0; x < width && 36 + y * rowBytes + x * planes < int64_t(b.size()); ++x)
                    for (int64_t c = 0, at = 36 + y * rowBytes + x * planes;
                         c < planes && at < int64_t(b.size()); ++c, ++at)
                        b[size_t(at)] = Pixel(int(x), int(y), int(c));
        return b;
    }
};

// Every test program installs this hook before main (ExchangeFile_test.cpp), so no test ever
// waits on a message box; tests read and reset the count.
struct TResizeFailures {
    static inline int count = 0;
    static void Count() { ++count; }
    TResizeFailures() { count = 0; }
};

} // namespace exchange_test
