// PNG through libpng: read from a stream, written to memory. DecodePng first tries our own reader
// (PngReader.cpp), which takes the common files faster; libpng reads the rest. libpng reports errors by
// longjmp: the functions that call setjmp hold only trivially destructible locals, and everything that owns
// memory lives in their callers. Rows are allocated as they decode, and a file too small for its
// declared size is refused at once.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <png.h>

#include "CodecRows.h"
#include "ImageIO.h"
#include "PngReader.h"
#include "RowStream.h"

namespace {

// ------------------------------------------------------------------------------------------ PNG

// Ancillary chunks (text, profiles) are never needed whole beyond this, nor more than this many.
constexpr png_alloc_size_t kPngChunkMallocMax = 16u << 20;
constexpr png_uint_32 kPngChunkCacheMax = 256;
// Deflate codes 258 bytes in no fewer than 2 bits, so no stream inflates more than 1032-fold.

struct TPngSource {
    TStream* in;
};
struct TPngError {
    char message[256];
};

void PngError(png_structp png, png_const_charp msg) {
    auto* e = static_cast<TPngError*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", msg);
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<TPngSource*>(png_get_io_ptr(png));
    size_t got = 0;
    try {
        got = src->in->Read(out, n);
    } catch (...) {
    }
    if (got != n) png_error(png, "data truncated");
}
void PngWriteData(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + n);
    } catch (...) {
        png_error(png, "not enough memory");
    }
}
void PngFlush(png_structp) {}

// The header, read under libpng's limits and ours; called with the caller's setjmp in place.
// libpng would allocate a text or profile chunk whole at the length it claims; none of them changes
// the pixels we take, so they are skipped unread here and read by our own bounded chunk reader
// instead. sBIT is not applied: samples are taken at their full depth.
void PngReadCheckedInfo(png_structp png, png_infop info, uint64_t fileSize) {
    png_set_user_limits(png, kMaxImageSide + 1, kMaxImageSide + 1); // our check below names the limit
    png_set_chunk_malloc_max(png, kPngChunkMallocMax);
    png_set_chunk_cache_max(png, kPngChunkCacheMax);
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST\0tIME\0"
                                       "bKGD\0pHYs\0oFFs\0cHRM\0sRGB\0sBIT\0gAMA";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, int(sizeof kSkipped / 5));
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    CheckImageSize(w, h);
    // The compressed pixels lie inside the file: a file too small to inflate to the declared
    // size is refused before anything is allocated for it.
    const uint64_t rawBytes =
        uint64_t(w) * h * png_get_channels(png, info) * uint64_t(png_get_bit_depth(png, info)) / 8;
    if (rawBytes > fileSize * kDeflateMaxRatio + 65536) {
        char text[128];
        std::snprintf(text, sizeof text, "file of %llu bytes is too small for %ux%u pixels",
                      static_cast<unsigned long long>(fileSize), unsigned(w), unsigned(h));
        png_error(png, text);
    }
}

bool PngReadInto(png_structp png, png_infop info, uint64_t fileSize, TCliImage& image,
                 std::vector<uint8_t>& buffer, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    PngReadCheckedInfo(png, info, fileSize);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool deep = bitDepth == 16;
    png_set_expand(png);
    if (deep) png_set_swap(png); // native byte order for our uint16_t samples (little-endian hosts)
    image.gray = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (image.gray) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    if (channels != 3 && channels != 4) png_error(png, "unexpected channel layout");
    image.depth = deep ? 16 : 8;
    BeginImageRows(image, w, h, channels == 4);
    const size_t rowBytes = size_t(w) * size_t(channels) * (deep ? 2 : 1);
    auto store = [&](const uint8_t* row, int32_t y) {
        if (deep)
            Store16Row(reinterpret_cast<const uint16_t*>(row), image, y);
        else if (channels == 4)
            SplitBgraRow(row, image.width, image.Row(y), image.AlphaRow(y));
    };
    if (passes == 1) {
        // Row by row: a file that ends early has cost only the rows it held.
        if (channels == 4 || deep) buffer.resize(rowBytes + 1);
        for (int32_t y = 0; y < image.height; ++y) {
            GrowImageRows(image, y + 1);
            png_read_row(png, (channels == 3 && !deep) ? image.Row(y) : buffer.data(), nullptr);
            store(buffer.data(), y);
        }
        return true;
    }
    // Interlaced passes revisit every row; the size check above bounds what this costs.
    GrowImageRows(image, image.height);
    rows.resize(h);
    if (channels == 4 || deep) buffer.resize(rowBytes * h + 1);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = (channels == 3 && !deep) ? image.Row(int32_t(y)) : buffer.data() + size_t(y) * rowBytes;
    png_read_image(png, rows.data());
    if (channels == 4 || deep)
        for (int32_t y = 0; y < image.height; ++y)
            store(rows[size_t(y)], y);
    return true;
}

// The same reading as PngReadInto, into one row that is kept for none.
bool PngReadRows(png_structp png, png_infop info, uint64_t fileSize, std::vector<uint8_t>& row) {
    if (setjmp(png_jmpbuf(png))) return false;
    PngReadCheckedInfo(png, info, fileSize);
    const png_uint_32 h = png_get_image_height(png, info);
    png_set_expand(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info) + 1);
    for (int p = 0; p < passes; ++p)
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, row.data(), nullptr);
    return true;
}

bool PngWriteFrom(png_structp png, png_infop info, const TCliImage& image, std::vector<uint8_t>& buffer,
                  std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 image.hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int32_t y = 0; y < image.height; ++y)
        rows[size_t(y)] = image.hasAlpha ? buffer.data() + size_t(y) * size_t(image.width) * 4
                                         : const_cast<png_bytep>(image.Row(y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

void DecodePng(TStream& in, TCliImage& image) {
    TCliImage out;
    if (!DecodePngFast(in, out)) return DecodePngLibpng(in, image);
    try {
        ReadPngMetadata(in, out.meta);
    } catch (const EStreamError&) {
        // As below: the pixels are whole.
    }
    image = std::move(out);
}

void DecodePngLibpng(TStream& in, TCliImage& image) {
    in.Seek(0);
    TPngError err{};
    TPngSource src{&in};
    TCliImage out;
    std::vector<uint8_t> buffer;
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Guard {
        png_structp& png;
        png_infop& info;
        ~Guard() { png_destroy_read_struct(&png, &info, nullptr); }
    } guard{png, info};
    if (!png || !info) throw EImageError("PNG: not enough memory");
    png_set_read_fn(png, &src, PngReadData);
    if (!PngReadInto(png, info, in.Size(), out, buffer, rows))
        throw EImageError(std::string("PNG: ") + err.message);
    try {
        ReadPngMetadata(in, out.meta);
    } catch (const EStreamError&) {
        // What the pixels did not need and cannot be read is not carried; the pixels are whole.
    }
    image = std::move(out);
}

std::string PngLibpngVerdict(TStream& in) {
    in.Seek(0);
    TPngError err{};
    TPngSource src{&in};
    std::vector<uint8_t> row;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Guard {
        png_structp& png;
        png_infop& info;
        ~Guard() { png_destroy_read_struct(&png, &info, nullptr); }
    } guard{png, info};
    if (!png || !info) return "PNG: not enough memory";
    png_set_read_fn(png, &src, PngReadData);
    try {
        if (!PngReadRows(png, info, in.Size(), row)) return std::string("PNG: ") + err.message;
    } catch (const EImageError& e) {
        return e.what();
    }
    return {};
}

std::vector<uint8_t> EncodePngLibpng(const TCliImage& image) {
    CheckImageSize(image.width, image.height);
    TPngError err{};
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer;
    std::vector<png_bytep> rows(size_t(image.height));
    if (image.hasAlpha) {
        buffer.resize(size_t(image.width) * 4 * size_t(image.height));
        uint8_t* d = buffer.data();
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* s = image.Row(y);
            const uint8_t* a = image.AlphaRow(y);
            for (int32_t x = 0; x < image.width; ++x, d += 4) {
                d[0] = s[3 * x];
                d[1] = s[3 * x + 1];
                d[2] = s[3 * x + 2];
                d[3] = a[x];
            }
        }
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Guard {
        png_structp& png;
        png_infop& info;
        ~Guard() { png_destroy_write_struct(&png, &info); }
    } guard{png, info};
    if (!png || !info) throw EImageError("PNG: not enough memory");
    png_set_write_fn(png, &out, PngWriteData, PngFlush);
    if (!PngWriteFrom(png, info, image, buffer, rows)) throw EImageError(std::string("PNG: ") + err.message);
    return out;
}

namespace {

// Bands inflated by zlib as they are asked for. A fault part way is libpng's to word.
class TPngStreamReader final : public TImageReader {
  public:
    TPngStreamReader(TStream& in, std::unique_ptr<TPngStreamedRows> rows, TImageMetadata meta)
        : in_(in), rows_(std::move(rows)) {
        header_.width = rows_->Width();
        header_.height = rows_->Height();
        header_.hasAlpha = rows_->HasAlpha();
        header_.depth = uint8_t(rows_->Depth());
        header_.gray = rows_->Gray();
        header_.meta = std::move(meta);
    }
    bool ReadBand(TCliImage& band) override {
        const int32_t done = rows_->RowsDone();
        if (done >= header_.height) return false;
        const int32_t rows =
            std::min(BandRowsFor(header_.width, header_.depth, header_.hasAlpha), header_.height - done);
        ShapeBand(band, header_, rows);
        if (!rows_->Next(rows, band, 0, false)) {
            const std::string verdict = PngLibpngVerdict(in_);
            throw EImageError(verdict.empty() ? "PNG: damaged image data" : verdict);
        }
        return true;
    }

  private:
    TStream& in_;
    std::unique_ptr<TPngStreamedRows> rows_;
};

} // namespace

std::unique_ptr<TImageReader> OpenPngReader(TStream& in, int) {
    auto rows = std::make_unique<TPngStreamedRows>();
    bool taken = false;
    try {
        taken = rows->Open(in);
    } catch (const std::bad_alloc&) {
    } catch (const EStreamError&) {
    }
    // Every file ours does not take is libpng's, whole, in its words.
    if (!taken) return OpenWholeImageReader(in, DecodePngLibpng);
    // The metadata of the whole file, also what follows the image data.
    TImageMetadata meta;
    const uint64_t at = in.Position();
    try {
        ReadPngMetadata(in, meta);
    } catch (const EStreamError&) {
        // What the pixels do not need and cannot be read is not carried, as DecodePng does.
    }
    in.Seek(at);
    return std::make_unique<TPngStreamReader>(in, std::move(rows), std::move(meta));
}
