#pragma once
// Image files for colorcli: PNG, JPEG and TIFF through their libraries (ImageCodecs.cpp), BMP and
// binary PPM by small readers of our own (ImageBmpPpm.cpp, library colorcli_io). Every decoder reads
// a stream (a file, or bytes in memory) as far as its data goes and never past it, checks the
// declared size before it allocates, and allocates rows only as their data arrives wherever the
// file's size cannot prove that the declared size is real.

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/ImageDesc.h"
#include "engine/Stream.h"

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

// For decoders that fill an image from its top row down: BeginImageRows sets the checked size and
// allocates nothing, GrowImageRows makes rows 0..rows-1 exist (growing geometrically, never past the
// declared size), ImageRowsComplete tells whether every row arrived.
void BeginImageRows(TCliImage& image, int64_t width, int64_t height, bool withAlpha);
void GrowImageRows(TCliImage& image, int32_t rows);
bool ImageRowsComplete(const TCliImage& image);

// Reads bytes in memory that the stream does not own.
class TSpanStream : public TStream {
  public:
    explicit TSpanStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Read(void* buf, size_t n) override;
    void Write(const void*, size_t) override;
    uint64_t Position() const override { return pos_; }
    uint64_t Size() const override { return bytes_.size(); }
    void Seek(uint64_t pos) override;

  private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// The first bytes of a file are enough to tell its format.
constexpr size_t kFormatMagicBytes = 8;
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

// Decoders and encoders; all throw EImageError. A decoder reads its stream from its start and
// leaves `image` as it was when it fails. DecodeImage tells the format by the first bytes.
void DecodeImage(TStream& in, TCliImage& image);
void DecodeImage(std::span<const uint8_t> bytes, TCliImage& image);
std::vector<uint8_t> EncodeImage(const TCliImage& image, TImageFormat format,
                                 const TEncodeOptions& options = {});

void DecodePng(TStream& in, TCliImage& image);
void DecodeJpeg(TStream& in, TCliImage& image);
void DecodeTiff(TStream& in, TCliImage& image);
void DecodeBmp(TStream& in, TCliImage& image);
void DecodePpm(TStream& in, TCliImage& image);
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
// `format`, when given, receives the format the file's bytes are in. The file is read as a stream:
// its format is told from its first bytes, and a decoder reads only as far as its data goes.
void LoadImageFile(const std::string& path, TCliImage& image, TImageFormat* format = nullptr);
void SaveImageFile(const std::string& path, const TCliImage& image, TImageFormat format,
                   bool* alphaDropped = nullptr, const TEncodeOptions& options = {});
