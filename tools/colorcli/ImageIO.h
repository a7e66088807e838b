#pragma once
// Image files for colorcli: PNG, JPEG and TIFF through their libraries (ImageCodecs.cpp), BMP and
// binary PPM by small readers of our own (ImageBmpPpm.cpp, library colorcli_io). Every decoder works
// on bytes in memory and never reads past them.

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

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

// Held as the workspace holds images: 24-bit blue-green-red rows padded to a multiple of 4 bytes.
// Alpha, when the file has it, lives apart (width*height bytes) and is never corrected.
struct TCliImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> pixels;
    bool hasAlpha = false;
    std::vector<uint8_t> alpha;

    static int32_t StrideFor(int32_t width) { return ((width * 24 + 31) / 32) * 4; }
    // Throws EImageError for sizes outside 1..kMaxImageSide or more than kMaxImagePixels pixels.
    void Allocate(int32_t w, int32_t h, bool withAlpha);
    uint8_t* Row(int32_t y) { return pixels.data() + size_t(y) * size_t(stride); }
    const uint8_t* Row(int32_t y) const { return pixels.data() + size_t(y) * size_t(stride); }
    uint8_t* AlphaRow(int32_t y) { return alpha.data() + size_t(y) * size_t(width); }
    const uint8_t* AlphaRow(int32_t y) const { return alpha.data() + size_t(y) * size_t(width); }
    TImageDesc Desc() { return {pixels.data(), width, height, stride, 3}; }
    // The engine reads through a non-const descriptor; callers of this one only read.
    TImageDesc Desc() const { return {const_cast<uint8_t*>(pixels.data()), width, height, stride, 3}; }
};

// Throws EImageError when a side is not 1..kMaxImageSide or the image is too large.
void CheckImageSize(int64_t width, int64_t height);

TImageFormat DetectImageFormat(std::span<const uint8_t> bytes);
// By the extension of a path (case-insensitive); Unknown when there is none we write.
TImageFormat FormatFromExtension(const std::string& path);
const char* ImageFormatName(TImageFormat format);

// PNG output: Fast by default; Small for the smallest file at several times the time.
enum class TPngCompression { Fast, Small };

// How images are written. The bytes of a file never depend on `threads`.
struct TEncodeOptions {
    TPngCompression png = TPngCompression::Fast;
    int threads = 1; // that compress one PNG at once
};

// Decoders and encoders; all throw EImageError.
void DecodeImage(std::span<const uint8_t> bytes, TCliImage& image);
std::vector<uint8_t> EncodeImage(const TCliImage& image, TImageFormat format,
                                 const TEncodeOptions& options = {});

void DecodePng(std::span<const uint8_t> bytes, TCliImage& image);
void DecodeJpeg(std::span<const uint8_t> bytes, TCliImage& image);
void DecodeTiff(std::span<const uint8_t> bytes, TCliImage& image);
void DecodeBmp(std::span<const uint8_t> bytes, TCliImage& image);
void DecodePpm(std::span<const uint8_t> bytes, TCliImage& image);
// Our PNG writer (PngWriter.cpp): every row through one filter, or per row the one libpng's
// heuristic picks (Adaptive); zlib at `level` with `strategy`. Smallest compresses each piece of the
// file both as Filtered and as Rle and keeps the shorter.
enum class TPngFilter : uint8_t { None, Sub, Up, Average, Paeth, Adaptive };
enum class TPngStrategy : uint8_t { Default, Filtered, Rle, HuffmanOnly, Smallest };
struct TPngSettings {
    int level = 6;
    TPngFilter filter = TPngFilter::Adaptive;
    TPngStrategy strategy = TPngStrategy::Default;
};
TPngSettings PngSettingsFor(TPngCompression compression);
// Hands the file's bytes to `sink` in order, as the pieces are compressed; `sink` may throw.
using TByteSink = std::function<void(const uint8_t* data, size_t size)>;
void WritePng(const TCliImage& image, const TPngSettings& settings, int threads, const TByteSink& sink);
std::vector<uint8_t> EncodePng(const TCliImage& image, TPngCompression compression = TPngCompression::Fast,
                               int threads = 1);
// Through libpng at its defaults, as colorcli wrote PNG before; kept as the benchmarks' reference.
std::vector<uint8_t> EncodePngLibpng(const TCliImage& image);
std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality = 95);
std::vector<uint8_t> EncodeTiff(const TCliImage& image);
std::vector<uint8_t> EncodeBmp(const TCliImage& image);
std::vector<uint8_t> EncodePpm(const TCliImage& image);

// Formats that cannot carry alpha (JPEG, PPM) drop it; `alphaDropped` tells the caller so.
// `format`, when given, receives the format the file's bytes are in.
void LoadImageFile(const std::string& path, TCliImage& image, TImageFormat* format = nullptr);
void SaveImageFile(const std::string& path, const TCliImage& image, TImageFormat format,
                   bool* alphaDropped = nullptr, const TEncodeOptions& options = {});
