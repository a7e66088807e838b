#pragma once
// Small image files that lie about their size or are damaged, built in memory: each is a few
// hundred bytes to a few kilobytes and declares gigabytes of pixels, or hides a cut in its data.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ImageIO.h"

namespace badimages {

inline uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void PutBe32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; --i)
        v.push_back(uint8_t(x >> (8 * i)));
}
inline void PutLe(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

inline std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// A PNG chunk with its CRC.
inline void PngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    PutBe32(png, uint32_t(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBe32(png, Crc32(png.data() + start, png.size() - start));
}

inline std::vector<uint8_t> PngStart(uint32_t w, uint32_t h, uint8_t colorType = 2) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, colorType, 0, 0, 0});
    PngChunk(png, "IHDR", ihdr);
    return png;
}

// 69 bytes: 16384x16384 RGB whose only data is a stored deflate block of five bytes.
inline std::vector<uint8_t> PngDeclaringHugeSize() {
    std::vector<uint8_t> png = PngStart(16384, 16384);
    PngChunk(png, "IDAT", {0x78, 0x01, 0x00, 0x05, 0x00, 0xFA, 0xFF, 0, 1, 2, 3, 4});
    PngChunk(png, "IEND", {});
    return png;
}

// 199 bytes: a 1x1 PNG whose text chunk claims almost 2 GB and then ends.
inline std::vector<uint8_t> PngWithHugeTextChunk() {
    std::vector<uint8_t> png = PngStart(1, 1);
    PutBe32(png, 0x7FFFFFF0u);
    png.insert(png.end(), {'t', 'E', 'X', 't'});
    const std::string text = "Comment";
    png.insert(png.end(), text.begin(), text.end());
    png.push_back(0);
    while (png.size() < 199)
        png.push_back('x');
    return png;
}

// A true-colour PNG of the right size for its data, but cut after `keep` bytes of its IDAT.
inline std::vector<uint8_t> PngCutInsideData(const TCliImage& image, size_t keep) {
    std::vector<uint8_t> good = EncodePng(image);
    return std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(std::min(keep, good.size())));
}

// A little-endian RGB TIFF of `w`x`h` whose few hundred bytes of pixel data are noise: one strip
// (whose byte count may lie), or tiles of `tile` pixels that all point at the same bytes.
inline std::vector<uint8_t> TiffDeclaringHugeSize(uint32_t w, uint32_t h, uint16_t compression,
                                                  uint32_t tile = 0, uint32_t byteCount = 0,
                                                  uint16_t planar = 1, uint16_t samples = 3) {
    constexpr uint16_t kShort = 3, kLong = 4;
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const uint32_t tiles = tile ? ((w + tile - 1) / tile) * ((h + tile - 1) / tile) : 1;
    const size_t dataBytes = 700;
    const uint32_t entries = tile ? 11 : 10;
    const uint32_t ifdEnd = 8 + 2 + entries * 12 + 4;
    const uint32_t bpsAt = ifdEnd, offsetsAt = bpsAt + 6, countsAt = offsetsAt + 4 * tiles;
    const uint32_t dataAt = tile ? countsAt + 4 * tiles : bpsAt + 6;
    if (!byteCount) byteCount = uint32_t(dataBytes);
    std::vector<Entry> e = {{256, kLong, 1, w},
                            {257, kLong, 1, h},
                            samples == 3 ? Entry{258, kShort, 3, bpsAt} : Entry{258, kShort, 1, 8},
                            {259, kShort, 1, compression},
                            {262, kShort, 1, 2}};
    if (!tile) {
        e.push_back({273, kLong, 1, dataAt});
        e.push_back({277, kShort, 1, samples});
        e.push_back({278, kLong, 1, h});
        e.push_back({279, kLong, 1, byteCount});
        e.push_back({284, kShort, 1, planar});
    } else {
        e.push_back({277, kShort, 1, samples});
        e.push_back({284, kShort, 1, planar});
        e.push_back({322, kLong, 1, tile});
        e.push_back({323, kLong, 1, tile});
        e.push_back({324, kLong, tiles, tiles == 1 ? dataAt : offsetsAt});
        e.push_back({325, kLong, tiles, tiles == 1 ? byteCount : countsAt});
    }
    std::vector<uint8_t> v = {'I', 'I', 42, 0};
    PutLe(v, 8, 4);
    PutLe(v, uint32_t(e.size()), 2);
    for (const Entry& x : e) {
        PutLe(v, x.tag, 2);
        PutLe(v, x.type, 2);
        PutLe(v, x.count, 4);
        PutLe(v, x.value, 4);
    }
    PutLe(v, 0, 4);
    for (int i = 0; i < 3; ++i)
        PutLe(v, 8, 2);
    if (tile) {
        for (uint32_t i = 0; i < tiles; ++i)
            PutLe(v, dataAt, 4);
        for (uint32_t i = 0; i < tiles; ++i)
            PutLe(v, byteCount, 4);
    }
    const std::vector<uint8_t> data = Noise(dataBytes, 77);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// Offsets of the start-of-frame marker's height and width in a JPEG (baseline or progressive).
inline size_t JpegFrameAt(const std::vector<uint8_t>& jpeg) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
    return 0;
}
inline size_t JpegScanAt(const std::vector<uint8_t>& jpeg) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i;
    return 0;
}

// A smooth picture: compresses to a small, valid JPEG.
inline TCliImage Gradient(int32_t w, int32_t h) {
    TCliImage img;
    img.Allocate(w, h, false);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            img.Row(y)[3 * x] = uint8_t(x * 255 / w);
            img.Row(y)[3 * x + 1] = uint8_t(y * 255 / h);
            img.Row(y)[3 * x + 2] = uint8_t((x + y) * 127 / (w + h));
        }
    return img;
}

// A valid JPEG whose frame header is patched to declare `w`x`h`.
inline std::vector<uint8_t> JpegDeclaring(uint16_t w, uint16_t h) {
    std::vector<uint8_t> jpeg = EncodeJpeg(Gradient(96, 64), 90);
    const size_t at = JpegFrameAt(jpeg);
    jpeg[at] = uint8_t(h >> 8), jpeg[at + 1] = uint8_t(h);
    jpeg[at + 2] = uint8_t(w >> 8), jpeg[at + 3] = uint8_t(w);
    return jpeg;
}

// A valid JPEG cut halfway through its scan and closed with an end marker.
inline std::vector<uint8_t> JpegCutThenEnded() {
    std::vector<uint8_t> jpeg = EncodeJpeg(Gradient(96, 64), 90);
    const size_t scan = JpegScanAt(jpeg);
    jpeg.resize(scan + (jpeg.size() - scan) / 2);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// The first rows of a wide noisy picture, enough data that its size cannot be refused up front,
// in a PNG whose header declares many more rows than it holds.
inline std::vector<uint8_t> PngWithFewOfItsRows() {
    TCliImage img;
    img.Allocate(16384, 24, false);
    const std::vector<uint8_t> noise = Noise(size_t(img.stride) * 24, 5);
    std::memcpy(img.pixels.data(), noise.data(), noise.size());
    std::vector<uint8_t> png = EncodePng(img);
    png[20] = 0, png[21] = 0, png[22] = 0x40, png[23] = 0; // height 16384
    const uint32_t crc = Crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

inline std::vector<uint8_t> JpegCut(bool withEnd) {
    std::vector<uint8_t> jpeg = EncodeJpeg(Gradient(96, 64), 90);
    jpeg.resize(JpegScanAt(jpeg) + 200);
    if (withEnd) jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

inline std::vector<uint8_t> BytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

inline std::vector<uint8_t> BmpDeclaring(int32_t w, int32_t h) {
    TCliImage img;
    img.Allocate(4, 4, false);
    std::vector<uint8_t> bmp = EncodeBmp(img);
    for (int i = 0; i < 4; ++i) {
        bmp[18 + size_t(i)] = uint8_t(uint32_t(w) >> (8 * i));
        bmp[22 + size_t(i)] = uint8_t(uint32_t(h) >> (8 * i));
    }
    return bmp;
}

struct TBadFile {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says; // part of the message
};

// TIFF compression codes, so that programs without libtiff's headers can build the table.
constexpr uint16_t kTiffNone = 1, kTiffLzw = 5, kTiffAdobeDeflate = 8, kTiffZstd = 50000;

// Every reader's bad files, each with part of the message it must be refused with.
inline std::vector<TBadFile> BadFileTable() {
    return {
        {"PNG of 69 bytes declaring 16384x16384", PngDeclaringHugeSize(), "too small for 16384x16384"},
        {"PNG whose text chunk claims 2 GB", PngWithHugeTextChunk(), "PNG: data truncated"},
        {"PNG holding 24 of its 16384 rows", PngWithFewOfItsRows(), "PNG: Not enough image data"},
        {"PNG cut inside its data", PngCutInsideData(Gradient(300, 200), 300), "PNG: "},
        {"TIFF, LZW strip of noise, 16384x16384", TiffDeclaringHugeSize(16384, 16384, kTiffLzw), "TIFF: "},
        {"TIFF, deflate strip whose byte count lies",
         TiffDeclaringHugeSize(16384, 16384, kTiffAdobeDeflate, 0, 0x10000000u), "TIFF: "},
        {"TIFF, uncompressed strip far past the end", TiffDeclaringHugeSize(16384, 16384, kTiffNone),
         "TIFF: "},
        {"TIFF, LZW tiles of noise, 16384x16384", TiffDeclaringHugeSize(16384, 16384, kTiffLzw, 1024),
         "TIFF: "},
        {"TIFF, one uncompressed tile the size of the image",
         TiffDeclaringHugeSize(16384, 16384, kTiffNone, 16384), "too short for its declared size"},
        {"TIFF, one Zstandard tile the size of the image",
         TiffDeclaringHugeSize(16384, 16384, kTiffZstd, 16384), "TIFF: tiles too large"},
        {"TIFF, deflate strip in separate planes, 16384x16384",
         TiffDeclaringHugeSize(16384, 16384, kTiffAdobeDeflate, 0, 0, 2), "too short for its declared size"},
        {"TIFF with 257 samples per pixel", TiffDeclaringHugeSize(12, 62968, kTiffAdobeDeflate, 0, 0, 1, 257),
         "257 samples per pixel"},
        {"JPEG of 2 KB declaring 16000x16000", JpegDeclaring(16000, 16000), "Corrupt JPEG data"},
        {"JPEG declaring twice the rows of its data", JpegDeclaring(96, 128), "Corrupt JPEG data"},
        {"JPEG cut inside its scan, then an end marker", JpegCutThenEnded(), "Corrupt JPEG data"},
        {"JPEG cut shortly after its scan header, then an end marker", JpegCut(true), "Corrupt JPEG data"},
        {"JPEG cut inside its scan", JpegCut(false), "Premature end"},
        {"BMP of 58 bytes declaring 16384x16384", BmpDeclaring(16384, 16384), "truncated"},
        {"PPM declaring 16384x16384", BytesOf("P6\n16384 16384\n255\n" + std::string(100, 'x')), "truncated"},
    };
}

} // namespace badimages
