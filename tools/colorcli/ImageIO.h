#pragma once
// Image files for colorcli: PNG, JPEG and TIFF through their libraries (ImagePng.cpp,
// ImageJpeg.cpp, ImageTiff.cpp), BMP and binary PPM by small readers of our own (ImageBmpPpm.cpp,
// library colorcli_io). Every decoder reads a stream (a file, or bytes in memory) as far as its
// data goes and never past it, checks the declared size before it allocates, and allocates rows
// only as their data arrives wherever the file's size cannot prove that the declared size is real.

#include <cstdint>
#include <functional>
#include <memory>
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

// Largest image we take: 65535 pixels a side, the exchange file's own limit, so a 64-bit build
// is bounded only by memory. A 32-bit build's address space cannot hold more than 2^28 pixels.
constexpr int32_t kMaxImageSide = 65535;
constexpr bool kImageSizeBounded32 = sizeof(void*) < 8;
constexpr uint64_t kMaxImagePixels =
    kImageSizeBounded32 ? uint64_t(1) << 28 : uint64_t(kMaxImageSide) * uint64_t(kMaxImageSide);

// What a file carries besides its pixels, kept as the file's bytes and written to every output
// format that can hold it. Nothing here is interpreted beyond what writing it needs.
struct TImageText {
    std::string keyword;
    std::string text; // UTF-8 (PNG iTXt) or Latin-1 (tEXt, zTXt), as read
    bool utf8 = false;
    bool operator==(const TImageText&) const = default;
};
struct TImageMetadata {
    std::vector<uint8_t> icc;      // ICC profile
    std::vector<uint8_t> exif;     // the TIFF-structured block ("II*\0..." or "MM\0*..."), no "Exif\0\0"
    std::vector<uint8_t> xmp;      // the XMP packet
    std::vector<uint8_t> iptc;     // IPTC-IIM records
    std::vector<TImageText> texts; // PNG text chunks, in file order
    // Pixels per unit; unit 0 none (aspect only), 1 inch, 2 centimetre. 0 resolution: not known.
    double xResolution = 0, yResolution = 0;
    uint8_t resolutionUnit = 0;
    // Of a JPEG input: the luma sampling factors (2x2 is 4:2:0, 2x1 4:2:2, 1x1 4:4:4) and the quality
    // its quantisation tables were made with (0: not a JPEG or not known). Not dropped by --strip.
    uint8_t jpegHSampling = 0, jpegVSampling = 0;
    int jpegQuality = 0;
    // Of a TIFF input: its compression code, which TIFF output keeps when it is none, LZW or
    // Deflate (0: not a TIFF; LZW is written then). Not dropped by --strip.
    uint16_t tiffCompression = 0;
    // A TIFF input had an EXIF or GPS directory that does not read soundly: every output says so.
    bool tiffExifNotRead = false;

    // Drops everything that describes the picture (profile, EXIF, XMP, IPTC, texts, resolution).
    void Strip();
};

// The engine's image as the workspace holds it; alpha, when the file has it, lives apart
// (width*height bytes) and is never corrected.
//
// A 16-bit file keeps its samples in pixels16 (blue, green, red and alpha when hasAlpha, interleaved,
// Channels16() samples a pixel, rows unpadded); the 8-bit rows and alpha then hold round(v / 257)
// of them, which is what the measurements read. A gray file has equal channels and `gray` set.
struct TCliImage : TBgrImage {
    bool hasAlpha = false;
    std::vector<uint8_t> alpha;
    uint8_t depth = 8; // bits per sample: 8, or 16 with pixels16 filled
    bool gray = false;
    std::vector<uint16_t> pixels16;
    TImageMetadata meta;

    // Throws EImageError for sizes outside 1..kMaxImageSide or more than kMaxImagePixels pixels.
    void Allocate(int32_t w, int32_t h, bool withAlpha);
    uint8_t* AlphaRow(int32_t y) { return alpha.data() + size_t(y) * size_t(width); }
    const uint8_t* AlphaRow(int32_t y) const { return alpha.data() + size_t(y) * size_t(width); }
    int Channels16() const { return hasAlpha ? 4 : 3; }
    uint16_t* Row16(int32_t y) { return pixels16.data() + size_t(y) * size_t(width) * size_t(Channels16()); }
    const uint16_t* Row16(int32_t y) const {
        return pixels16.data() + size_t(y) * size_t(width) * size_t(Channels16());
    }
};

// 16 -> 8: the 8-bit rows from pixels16, which is then freed; 8 -> 16: pixels16 = v * 257. Throws
// EImageError for any other depth.
void SetImageDepth(TCliImage& image, int depth);
// Refills the 8-bit rows and alpha with round(v / 257) of pixels16 (depth 16 only).
void ReduceImage16(TCliImage& image);
// The same for rows y0..y1-1 (threads may share an image by row ranges).
void ReduceImage16Rows(TCliImage& image, int32_t y0, int32_t y1);
// True when every pixel's three channels are equal (8-bit rows, and pixels16 at depth 16).
bool ImageChannelsEqual(const TCliImage& image);

// Throws EImageError when a side is not 1..kMaxImageSide or the image has more than
// kMaxImagePixels pixels; the message names the limit.
void CheckImageSize(int64_t width, int64_t height);

// For decoders that fill an image from its top row down: BeginImageRows sets the checked size and
// allocates nothing, GrowImageRows makes rows 0..rows-1 exist (growing geometrically, never past the
// declared size), ImageRowsComplete tells whether every row arrived.
void BeginImageRows(TCliImage& image, int64_t width, int64_t height, bool withAlpha);
void GrowImageRows(TCliImage& image, int32_t rows);
bool ImageRowsComplete(const TCliImage& image);
// Reserves every row at once, for a decoder whose file has proven that its data is all there.
void ReserveImageRows(TCliImage& image);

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
    int quality = 0; // JPEG 1..100; 0: the input JPEG's (meta.jpegQuality), else kDefaultJpegQuality
    // Receives, one line each, what of image.meta the format could not hold.
    std::vector<std::string>* dropped = nullptr;
    int depth = 0;      // of the written samples, 8 or 16; 0: the image's (formats without 16 write 8)
    bool strip = false; // write none of image.meta's profile, EXIF, XMP, IPTC, texts, resolution
    // JPEG: the coded bytes that may be held to make Huffman tables for the picture (a smaller file
    // of the same pixels); a picture that needs more is written with the standard tables. 0: never.
    uint64_t jpegOptimizeBudget = uint64_t(128) << 20;
};
constexpr int kDefaultJpegQuality = 92;
// The JPEG quality an encoder uses for `image` under `options`.
int JpegQualityFor(const TCliImage& image, const TEncodeOptions& options);
int JpegQualityFor(const TImageMetadata& meta, const TEncodeOptions& options);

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
std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality = kDefaultJpegQuality);
// `dropped` receives what of image.meta JPEG could not hold.
std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality, std::vector<std::string>* dropped);
// TIFF strips are compressed on options.threads; `dropped` receives what of image.meta TIFF could not hold.
std::vector<uint8_t> EncodeTiff(const TCliImage& image, const TEncodeOptions& options = {});
// The same TIFF straight into `out` (which must seek), with no copy of the file in memory.
void WriteTiff(const TCliImage& image, TStream& out, const TEncodeOptions& options = {});
std::vector<uint8_t> EncodeBmp(const TCliImage& image);
std::vector<uint8_t> EncodePpm(const TCliImage& image);

// Metadata blocks of PNG and JPEG (ImageMetadata.cpp, with zlib). ReadPngMetadata walks the chunks
// of a PNG stream (bounded: a chunk that lies about its size ends the walk, a bad CRC skips it) and
// keeps the JPEG fields of `meta`; PngMetadataChunks gives the chunks to write after IHDR.
void ReadPngMetadata(TStream& in, TImageMetadata& meta);
std::vector<uint8_t> PngMetadataChunks(const TImageMetadata& meta);
// An application segment of a JPEG: marker 0xE0..0xEF and its payload (without the length).
struct TJpegSegment {
    int marker = 0;
    std::vector<uint8_t> data;
};
void MetadataFromJpegSegments(const std::vector<TJpegSegment>& segments, TImageMetadata& meta);
std::vector<TJpegSegment> JpegSegmentsFromMetadata(const TImageMetadata& meta,
                                                   std::vector<std::string>* dropped = nullptr);
// The IJG quality (1..100) whose scaled standard tables are nearest to the given ones (64 entries
// each, natural order; chroma may be null); 0 without a luma table.
int EstimateJpegQuality(const uint16_t* luma, const uint16_t* chroma);

// True for the formats we write at 16 bits per sample (PNG, TIFF).
bool FormatHolds16(TImageFormat format);
// The kinds of metadata in `meta` that files of `format` do not get from us, one name each.
std::vector<std::string> MetadataNotHeld(const TImageMetadata& meta, TImageFormat format);

// Formats that cannot carry alpha (JPEG, PPM) drop it; `alphaDropped` tells the caller so.
// `format`, when given, receives the format the file's bytes are in. The file is read as a stream:
// its format is told from its first bytes, and a decoder reads only as far as its data goes.
void LoadImageFile(const std::string& path, TCliImage& image, TImageFormat* format = nullptr);
// The file LoadImageFile reads, opened with its words for what cannot be read.
std::unique_ptr<TFileStream> OpenImageFile(const std::string& path);
void SaveImageFile(const std::string& path, const TCliImage& image, TImageFormat format,
                   bool* alphaDropped = nullptr, const TEncodeOptions& options = {});
