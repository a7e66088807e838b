// The image holder and the BMP and binary PPM codecs: our own code, no outside library, so that
// the fuzz build can link them alone.
#include "ImageIO.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Lut16.h"

void CheckImageSize(int64_t width, int64_t height) {
    if (width < 1 || height < 1)
        throw EImageError("image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) +
                          ")");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width > kMaxImageSide || height > kMaxImageSide)
        throw EImageError("image too large (" + size + "): at most " + std::to_string(kMaxImageSide) +
                          " pixels a side");
    if (uint64_t(width) * uint64_t(height) > kMaxImagePixels)
        throw EImageError("image too large (" + size + "): a 32-bit build takes at most " +
                          std::to_string(kMaxImagePixels) +
                          " pixels (2^28); colorcli64.exe takes any size memory holds");
}

void TCliImage::Allocate(int32_t w, int32_t h, bool withAlpha) {
    CheckImageSize(w, h);
    TBgrImage::Allocate(w, h);
    hasAlpha = withAlpha;
    if (withAlpha)
        alpha.assign(size_t(w) * size_t(h), 255);
    else
        alpha.clear();
}

void BeginImageRows(TCliImage& image, int64_t width, int64_t height, bool withAlpha) {
    CheckImageSize(width, height);
    image.width = int32_t(width);
    image.height = int32_t(height);
    image.stride = StrideFor(image.width);
    image.hasAlpha = withAlpha;
    image.pixels.clear();
    image.alpha.clear();
    image.pixels16.clear();
}

namespace {

// Doubles the capacity as rows arrive, so the copies stay linear, but never reserves past the
// declared size: a file that ends early has cost about what it held. Once a quarter of the rows
// have arrived the rest is reserved at once (pages are only touched as rows fill them), so the
// image is never held twice by a last doubling: the copy is of a quarter at most.
template <typename T> void GrowTo(std::vector<T>& v, size_t size, size_t full, T fill) {
    if (size <= v.size()) return;
    if (size > v.capacity()) {
        constexpr size_t kFirst = size_t(1) << 20;
        v.reserve(size >= full / 4 ? full : std::min(full, std::max({size, v.capacity() * 2, kFirst})));
    }
    v.resize(size, fill);
}

} // namespace

void GrowImageRows(TCliImage& image, int32_t rows) {
    rows = std::min(rows, image.height);
    const size_t stride = size_t(image.stride), width = size_t(image.width), h = size_t(image.height);
    GrowTo<uint8_t>(image.pixels, stride * size_t(rows), stride * h, 0);
    if (image.hasAlpha) GrowTo<uint8_t>(image.alpha, width * size_t(rows), width * h, 255);
    if (image.depth == 16) {
        const size_t row16 = width * size_t(image.Channels16());
        GrowTo<uint16_t>(image.pixels16, row16 * size_t(rows), row16 * h, 0xFFFF);
    }
}

bool ImageRowsComplete(const TCliImage& image) {
    const size_t n = size_t(image.width) * size_t(image.height);
    return image.height > 0 && image.pixels.size() == size_t(image.stride) * size_t(image.height) &&
           (!image.hasAlpha || image.alpha.size() == n) &&
           (image.depth != 16 || image.pixels16.size() == n * size_t(image.Channels16()));
}

void ReserveImageRows(TCliImage& image) {
    const size_t h = size_t(image.height), w = size_t(image.width);
    image.pixels.reserve(size_t(image.stride) * h);
    if (image.hasAlpha) image.alpha.reserve(w * h);
    if (image.depth == 16) image.pixels16.reserve(w * h * size_t(image.Channels16()));
}

void TImageMetadata::Strip() {
    icc.clear();
    exif.clear();
    xmp.clear();
    iptc.clear();
    texts.clear();
    xResolution = yResolution = 0;
    resolutionUnit = 0;
    tiffExifNotRead = false;
}

int JpegQualityFor(const TImageMetadata& meta, const TEncodeOptions& options) {
    if (options.quality >= 1 && options.quality <= 100) return options.quality;
    if (meta.jpegQuality >= 1 && meta.jpegQuality <= 100) return meta.jpegQuality;
    return kDefaultJpegQuality;
}

int JpegQualityFor(const TCliImage& image, const TEncodeOptions& options) {
    return JpegQualityFor(image.meta, options);
}

void ReduceImage16Rows(TCliImage& image, int32_t y0, int32_t y1) {
    const int n = image.Channels16();
    for (int32_t y = y0; y < y1; ++y) {
        const uint16_t* s = image.Row16(y);
        uint8_t* d = image.Row(y);
        uint8_t* a = image.hasAlpha ? image.AlphaRow(y) : nullptr;
        for (int32_t x = 0; x < image.width; ++x, s += n) {
            d[3 * x] = Reduce16To8(s[0]);
            d[3 * x + 1] = Reduce16To8(s[1]);
            d[3 * x + 2] = Reduce16To8(s[2]);
            if (a) a[x] = Reduce16To8(s[3]);
        }
    }
}

void ReduceImage16(TCliImage& image) {
    if (image.depth == 16) ReduceImage16Rows(image, 0, image.height);
}

void SetImageDepth(TCliImage& image, int depth) {
    if (depth != 8 && depth != 16) throw EImageError("depth must be 8 or 16");
    if (depth == image.depth) return;
    if (depth == 8) {
        ReduceImage16(image);
        image.pixels16 = {};
        image.depth = 8;
        return;
    }
    const int n = image.Channels16();
    image.pixels16.resize(size_t(image.width) * size_t(image.height) * size_t(n));
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* s = image.Row(y);
        const uint8_t* a = image.hasAlpha ? image.AlphaRow(y) : nullptr;
        uint16_t* d = image.Row16(y);
        for (int32_t x = 0; x < image.width; ++x, d += n) {
            d[0] = uint16_t(s[3 * x] * 257u);
            d[1] = uint16_t(s[3 * x + 1] * 257u);
            d[2] = uint16_t(s[3 * x + 2] * 257u);
            if (a) d[3] = uint16_t(a[x] * 257u);
        }
    }
    image.depth = 16;
}

bool ImageChannelsEqual(const TCliImage& image) {
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* s = image.Row(y);
        for (int32_t x = 0; x < image.width; ++x)
            if (s[3 * x] != s[3 * x + 1] || s[3 * x] != s[3 * x + 2]) return false;
        if (image.depth == 16) {
            const uint16_t* p = image.Row16(y);
            const int n = image.Channels16();
            for (int32_t x = 0; x < image.width; ++x, p += n)
                if (p[0] != p[1] || p[0] != p[2]) return false;
        }
    }
    return true;
}

size_t TSpanStream::Read(void* buf, size_t n) {
    n = std::min(n, bytes_.size() - pos_);
    if (n) std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

void TSpanStream::Write(const void*, size_t) {
    throw EStreamError("read-only stream");
}

void TSpanStream::Seek(uint64_t pos) {
    if (pos > bytes_.size()) throw EStreamError("seek past the end");
    pos_ = size_t(pos);
}

// ---------------------------------------------------------------------------------------------
// BMP: 24-bit, and 32-bit with or without an alpha mask. Rows bottom-up unless the height is
// negative. Every offset and size from the header is checked against the data before use.

namespace {

uint16_t Le16(std::span<const uint8_t> b, size_t at) {
    if (at + 2 > b.size()) throw EImageError("BMP header truncated");
    return uint16_t(b[at] | (b[at + 1] << 8));
}
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    if (at + 4 > b.size()) throw EImageError("BMP header truncated");
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;
constexpr size_t kBmpFileHeader = 14;

} // namespace

void DecodeBmp(TStream& in, TCliImage& image) {
    // The largest header with its masks; a shorter file is read whole.
    constexpr size_t kHeaderMax = kBmpFileHeader + 124 + 16;
    const uint64_t fileSize = in.Size();
    std::vector<uint8_t> header(size_t(std::min<uint64_t>(fileSize, kHeaderMax)));
    in.Seek(0);
    if (in.Read(header.data(), header.size()) != header.size()) throw EImageError("BMP header truncated");
    const std::span<const uint8_t> b(header);
    if (b.size() < kBmpFileHeader + 4 || b[0] != 'B' || b[1] != 'M')
        throw EImageError("BMP header truncated");
    const uint32_t offBits = Le32(b, 10);
    const uint32_t infoSize = Le32(b, 14);
    int64_t width, height;
    uint16_t bitCount;
    uint32_t compression = kBiRgb;
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t masksEnd = kBmpFileHeader + infoSize;
    if (infoSize == 12) {
        width = Le16(b, 18);
        height = Le16(b, 20); // unsigned in this header: always bottom-up
        bitCount = Le16(b, 24);
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124) {
        width = int32_t(Le32(b, 18));
        height = int32_t(Le32(b, 22));
        bitCount = Le16(b, 28);
        compression = Le32(b, 30);
        if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
            // Masks sit inside the larger headers, or follow the 40-byte one.
            const int count =
                (infoSize >= 56 || (infoSize == 40 && compression == kBiAlphaBitfields)) ? 4 : 3;
            for (int i = 0; i < count; ++i)
                masks[i] = Le32(b, kBmpFileHeader + 40 + 4 * size_t(i));
            if (infoSize == 40) masksEnd += 4 * size_t(count);
        }
    } else {
        throw EImageError("BMP header of " + std::to_string(infoSize) + " bytes is not supported");
    }
    if (masksEnd > b.size()) throw EImageError("BMP header truncated");

    bool withAlpha = false;
    if (bitCount == 24 && compression == kBiRgb) {
    } else if (bitCount == 32 && compression == kBiRgb) {
        // The fourth byte of a plain 32-bit BMP is unused by definition.
    } else if (bitCount == 32 && (compression == kBiBitfields || compression == kBiAlphaBitfields)) {
        if (masks[0] != 0x00FF0000u || masks[1] != 0x0000FF00u || masks[2] != 0x000000FFu ||
            (masks[3] != 0 && masks[3] != 0xFF000000u))
            throw EImageError("BMP channel masks other than 8-bit BGR(A) are not supported");
        withAlpha = masks[3] == 0xFF000000u;
    } else {
        throw EImageError("only 24-bit and 32-bit uncompressed BMP is supported (found " +
                          std::to_string(bitCount) + "-bit, compression " + std::to_string(compression) +
                          ")");
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    CheckImageSize(width, height);

    // Uncompressed: the file's size proves the declared size before anything is allocated.
    const uint64_t bytesPerPixel = bitCount / 8;
    const uint64_t rowBytes = ((uint64_t(width) * bitCount + 31) / 32) * 4;
    const uint64_t lastRow = uint64_t(width) * bytesPerPixel; // the final row may lack its padding
    if (offBits < masksEnd || offBits > fileSize ||
        rowBytes * uint64_t(height - 1) + lastRow > fileSize - offBits)
        throw EImageError("BMP pixel data truncated or outside the file");

    // Rows are filled top-down as they are read (a bottom-up file from its end), so the image is
    // never zeroed first.
    TCliImage out;
    BeginImageRows(out, width, height, withAlpha);
    ReserveImageRows(out);
    std::vector<uint8_t> row(static_cast<size_t>(lastRow));
    for (int32_t y = 0; y < out.height; ++y) {
        const int32_t fileRow = topDown ? y : out.height - 1 - y;
        GrowImageRows(out, y + 1);
        in.Seek(offBits + uint64_t(fileRow) * rowBytes);
        if (in.Read(row.data(), row.size()) != row.size()) throw EImageError("BMP pixel data truncated");
        const uint8_t* src = row.data();
        uint8_t* dst = out.Row(y);
        if (bitCount == 24) {
            std::memcpy(dst, src, size_t(width) * 3);
        } else {
            uint8_t* a = withAlpha ? out.AlphaRow(y) : nullptr;
            for (int32_t x = 0; x < out.width; ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
                if (a) a[x] = src[4 * x + 3];
            }
        }
    }
    image = std::move(out);
}

void DecodeBmp(std::span<const uint8_t> bytes, TCliImage& image) {
    TSpanStream in(bytes);
    DecodeBmp(in, image);
}

std::vector<uint8_t> EncodeBmp(const TCliImage& image) {
    CheckImageSize(image.width, image.height);
    const bool alpha = image.hasAlpha;
    const uint32_t infoSize = alpha ? 108 : 40; // alpha needs the masks of the V4 header
    const uint32_t bitCount = alpha ? 32 : 24;
    const uint64_t rowBytes = ((uint64_t(image.width) * bitCount + 31) / 32) * 4;
    const uint64_t imageBytes = rowBytes * uint64_t(image.height);
    const uint64_t offBits = kBmpFileHeader + infoSize;
    if (offBits + imageBytes > 0xFFFFFFFFu) throw EImageError("image too large for BMP");
    std::vector<uint8_t> v;
    v.reserve(size_t(offBits + imageBytes));
    v.push_back('B');
    v.push_back('M');
    Put32(v, uint32_t(offBits + imageBytes));
    Put32(v, 0);
    Put32(v, uint32_t(offBits));
    Put32(v, infoSize);
    Put32(v, uint32_t(image.width));
    Put32(v, uint32_t(image.height)); // bottom-up
    Put16(v, 1);
    Put16(v, uint16_t(bitCount));
    Put32(v, alpha ? kBiBitfields : kBiRgb);
    Put32(v, uint32_t(imageBytes));
    Put32(v, 2835); // 72 dpi
    Put32(v, 2835);
    Put32(v, 0);
    Put32(v, 0);
    if (alpha) {
        Put32(v, 0x00FF0000u);
        Put32(v, 0x0000FF00u);
        Put32(v, 0x000000FFu);
        Put32(v, 0xFF000000u);
        Put32(v, 0x73524742u);        // 'sRGB'
        v.resize(v.size() + 36 + 12); // endpoints and gamma, unused for sRGB
    }
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const uint8_t* src = image.Row(y);
        const size_t start = v.size();
        if (!alpha) {
            v.insert(v.end(), src, src + size_t(image.width) * 3);
        } else {
            const uint8_t* a = image.AlphaRow(y);
            for (int32_t x = 0; x < image.width; ++x) {
                v.push_back(src[3 * x]);
                v.push_back(src[3 * x + 1]);
                v.push_back(src[3 * x + 2]);
                v.push_back(a[x]);
            }
        }
        v.resize(start + size_t(rowBytes), 0);
    }
    return v;
}

// ---------------------------------------------------------------------------------------------
// Binary PPM (P6): "P6", width, height and maxval as decimal tokens separated by whitespace and
// '#' comments, one whitespace byte, then the samples. Only the first image of a file is read.

namespace {

bool PpmSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The header a byte at a time, through a small buffer.
class TPpmHeader {
  public:
    explicit TPpmHeader(TStream& in) : in_(in) {}
    bool AtEnd() {
        if (at_ < end_) return false;
        end_ = in_.Read(buf_, sizeof buf_);
        at_ = 0;
        return end_ == 0;
    }
    uint8_t Peek() { return buf_[at_]; } // only after AtEnd() returned false
    void Next() {
        ++at_;
        ++consumed_;
    }
    uint64_t Consumed() const { return consumed_; }

  private:
    TStream& in_;
    uint8_t buf_[256];
    size_t at_ = 0, end_ = 0;
    uint64_t consumed_ = 0;
};

uint32_t PpmToken(TPpmHeader& h, const char* what) {
    while (!h.AtEnd()) {
        if (PpmSpace(h.Peek())) {
            h.Next();
        } else if (h.Peek() == '#') {
            while (!h.AtEnd() && h.Peek() != '\n' && h.Peek() != '\r')
                h.Next();
        } else {
            break;
        }
    }
    if (h.AtEnd()) throw EImageError(std::string("PPM header truncated before the ") + what);
    if (h.Peek() < '0' || h.Peek() > '9') throw EImageError(std::string("PPM ") + what + " is not a number");
    uint64_t v = 0;
    while (!h.AtEnd() && h.Peek() >= '0' && h.Peek() <= '9') {
        v = v * 10 + uint64_t(h.Peek() - '0');
        if (v > 0xFFFFFFFFu) throw EImageError(std::string("PPM ") + what + " is out of range");
        h.Next();
    }
    return uint32_t(v);
}

} // namespace

void DecodePpm(TStream& in, TCliImage& image) {
    in.Seek(0);
    TPpmHeader h(in);
    if (h.AtEnd() || h.Peek() != 'P') throw EImageError("not a binary PPM (P6)");
    h.Next();
    if (h.AtEnd() || h.Peek() != '6') throw EImageError("not a binary PPM (P6)");
    h.Next();
    const uint32_t width = PpmToken(h, "width");
    const uint32_t height = PpmToken(h, "height");
    const uint32_t maxval = PpmToken(h, "maximum value");
    if (h.AtEnd() || !PpmSpace(h.Peek())) throw EImageError("PPM header truncated after the maximum value");
    h.Next();
    if (maxval == 0 || maxval > 255)
        throw EImageError("PPM maximum value " + std::to_string(maxval) + " is not 1..255");
    CheckImageSize(width, height);
    // Uncompressed: the file's size proves the declared size before anything is allocated.
    const uint64_t start = h.Consumed();
    const uint64_t need = uint64_t(width) * uint64_t(height) * 3;
    if (in.Size() < start || need > in.Size() - start) throw EImageError("PPM pixel data truncated");

    TCliImage out;
    BeginImageRows(out, width, height, false);
    ReserveImageRows(out);
    std::vector<uint8_t> row(size_t(width) * 3);
    in.Seek(start);
    for (int32_t y = 0; y < out.height; ++y) {
        GrowImageRows(out, y + 1);
        if (in.Read(row.data(), row.size()) != row.size()) throw EImageError("PPM pixel data truncated");
        const uint8_t* src = row.data();
        uint8_t* dst = out.Row(y);
        for (int32_t x = 0; x < out.width; ++x, src += 3) {
            for (int c = 0; c < 3; ++c) {
                uint32_t v = src[c];
                if (v > maxval) throw EImageError("PPM sample above the maximum value");
                if (maxval != 255)
                    v = uint32_t(std::nearbyint(static_cast<long double>(v) * 255.0L /
                                                static_cast<long double>(maxval)));
                dst[3 * x + 2 - c] = uint8_t(v); // file order red, green, blue
            }
        }
    }
    image = std::move(out);
}

void DecodePpm(std::span<const uint8_t> bytes, TCliImage& image) {
    TSpanStream in(bytes);
    DecodePpm(in, image);
}

std::vector<uint8_t> EncodePpm(const TCliImage& image) {
    CheckImageSize(image.width, image.height);
    const std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<uint8_t> v(header.begin(), header.end());
    v.reserve(v.size() + size_t(image.width) * size_t(image.height) * 3);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* src = image.Row(y);
        for (int32_t x = 0; x < image.width; ++x) {
            v.push_back(src[3 * x + 2]);
            v.push_back(src[3 * x + 1]);
            v.push_back(src[3 * x]);
        }
    }
    return v;
}
