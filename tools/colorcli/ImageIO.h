#pragma once
// Image files for colorcli: PNG, JPEG and TIFF through their libraries (ImageCodecs.cpp), BMP and
// binary PPM by small readers of our own (ImageBmpPpm.cpp, library colorcli_io). Every decoder works
// on bytes in memory and never reads past them.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/ImageDesc.h"

// A file that cannot be read, decoded, encoded or written.
class EImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TImageFormat { Unknown, Png, Jpeg, Tiff, Bmp, Ppm };

// Largest image we take: keeps every row and plane size well inside 32-bit offsets.
constexpr int32_t kMaxImageSide = 1 << 20;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 28;

// The engine's image as the workspace holds it; alpha, when the file has it, lives apart
// (width*height bytes) and is never corrected.
struct TCliImage : TBgrImage {
    bool hasAlpha = false;
    std::vector<uint8_t> alpha;

    // Throws EImageError for sizes outside 1..kMaxImageSide or more than kMaxImagePixels pixels.
    void Allocate(int32_t w, int32_t h, bool withAlpha);
    uint8_t* AlphaRow(int32_t y) { return alpha.data() + size_t(y) * size_t(width); }
    const uint8_t* AlphaRow(int32_t y) const { return alpha.data() + size_t(y) * size_t(width); }
};

// Throws EImageError when a side is not 1..kMaxImageSide or the image is too large.
void CheckImageSize(int64_t width, int64_t height);

TImageFormat DetectImageFormat(std::span<const uint8_t> bytes);
// By the extension of a path (case-insensitive); Unknown when there is none we write.
TImageFormat FormatFromExtension(const std::string& path);
const char* ImageFormatName(TImageFormat format);

// Decoders and encoders; all throw EImageError.
void DecodeImage(std::span<const uint8_t> bytes, TCliImage& image);
std::vector<uint8_t> EncodeImage(const TCliImage& image, TImageFormat format);

void DecodePng(std::span<const uint8_t> bytes, TCliImage& image);
void DecodeJpeg(std::span<const uint8_t> bytes, TCliImage& image);
void DecodeTiff(std::span<const uint8_t> bytes, TCliImage& image);
void DecodeBmp(std::span<const uint8_t> bytes, TCliImage& image);
void DecodePpm(std::span<const uint8_t> bytes, TCliImage& image);
std::vector<uint8_t> EncodePng(const TCliImage& image);
std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality = 95);
std::vector<uint8_t> EncodeTiff(const TCliImage& image);
std::vector<uint8_t> EncodeBmp(const TCliImage& image);
std::vector<uint8_t> EncodePpm(const TCliImage& image);

// Formats that cannot carry alpha (JPEG, PPM) drop it; `alphaDropped` tells the caller so.
// `format`, when given, receives the format the file's bytes are in.
void LoadImageFile(const std::string& path, TCliImage& image, TImageFormat* format = nullptr);
void SaveImageFile(const std::string& path, const TCliImage& image, TImageFormat format,
                   bool* alphaDropped = nullptr);
