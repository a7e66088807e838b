// PNG, JPEG and TIFF through libpng, libjpeg(-turbo) and libtiff, all from and to memory.
// libpng and libjpeg report errors by longjmp: the functions that call setjmp hold only
// trivially destructible locals, and everything that owns memory lives in their callers.

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

#include "ImageIO.h"

namespace {

// Splits interleaved blue, green, red, alpha rows into the image and its alpha plane.
void SplitBgra(const uint8_t* src, TCliImage& image) {
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* dst = image.Row(y);
        uint8_t* a = image.AlphaRow(y);
        for (int32_t x = 0; x < image.width; ++x, src += 4) {
            dst[3 * x] = src[0];
            dst[3 * x + 1] = src[1];
            dst[3 * x + 2] = src[2];
            a[x] = src[3];
        }
    }
}

// ------------------------------------------------------------------------------------------ PNG

struct TPngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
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
    if (n > src->size - src->pos) png_error(png, "data truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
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

bool PngReadInto(png_structp png, png_infop info, TCliImage& image, std::vector<uint8_t>& buffer,
                 std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    if (channels != 3 && channels != 4) png_error(png, "unexpected channel layout");
    CheckImageSize(w, h);
    image.Allocate(int32_t(w), int32_t(h), channels == 4);
    rows.resize(h);
    if (channels == 4) buffer.resize(size_t(w) * 4 * h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = channels == 3 ? image.Row(int32_t(y)) : buffer.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    if (channels == 4) SplitBgra(buffer.data(), image);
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

// ----------------------------------------------------------------------------------------- JPEG

struct TJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool truncated;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}
void JpegEmit(j_common_ptr cinfo, int level) {
    // A premature end is only a warning to libjpeg, which then pads the image with gray.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<TJpegError*>(cinfo->err)->truncated = true;
}

void JpegInitError(TJpegError& e) {
    jpeg_std_error(&e.mgr);
    e.mgr.error_exit = JpegErrorExit;
    e.mgr.emit_message = JpegEmit;
    e.truncated = false;
    e.message[0] = 0;
}

bool JpegReadInto(jpeg_decompress_struct& cinfo, TJpegError& err, std::span<const uint8_t> bytes, TCliImage& image,
                  bool& created) {
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    created = true;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        std::snprintf(err.message, sizeof err.message, "CMYK JPEG is not supported");
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGR;
    CheckImageSize(cinfo.image_width, cinfo.image_height);
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        std::snprintf(err.message, sizeof err.message, "unexpected JPEG output layout");
        return false;
    }
    image.Allocate(int32_t(cinfo.output_width), int32_t(cinfo.output_height), false);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.Row(int32_t(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    if (err.truncated) {
        std::snprintf(err.message, sizeof err.message, "JPEG data truncated");
        return false;
    }
    return true;
}

struct TJpegDest {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
};

void JpegDestInit(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<TJpegDest*>(cinfo->dest);
    d->pub.next_output_byte = d->out->data();
    d->pub.free_in_buffer = d->out->size();
}
boolean JpegDestEmpty(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<TJpegDest*>(cinfo->dest);
    const size_t used = d->out->size();
    try {
        d->out->resize(used * 2);
    } catch (...) {
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
    d->pub.next_output_byte = d->out->data() + used;
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
}
void JpegDestTerm(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<TJpegDest*>(cinfo->dest);
    d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

bool JpegWriteFrom(jpeg_compress_struct& cinfo, TJpegError& err, TJpegDest& dest, const TCliImage& image, int quality,
                   bool& created) {
    if (setjmp(err.jump)) return false;
    jpeg_create_compress(&cinfo);
    created = true;
    cinfo.dest = &dest.pub;
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.Row(int32_t(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// ----------------------------------------------------------------------------------------- TIFF

struct TTiffMemory {
    const uint8_t* readData = nullptr;
    std::vector<uint8_t>* writeData = nullptr;
    uint64_t size = 0;
    uint64_t pos = 0;
};
struct TTiffError {
    char message[256] = {0};
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TTiffMemory*>(h);
    if (n <= 0 || m->pos >= m->size) return 0;
    const uint64_t count = std::min<uint64_t>(uint64_t(n), m->size - m->pos);
    const uint8_t* base = m->writeData ? m->writeData->data() : m->readData;
    std::memcpy(buf, base + m->pos, size_t(count));
    m->pos += count;
    return tmsize_t(count);
}
tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TTiffMemory*>(h);
    if (!m->writeData || n < 0) return -1;
    try {
        if (m->pos + uint64_t(n) > m->writeData->size()) m->writeData->resize(size_t(m->pos + uint64_t(n)));
    } catch (...) {
        return -1;
    }
    std::memcpy(m->writeData->data() + m->pos, buf, size_t(n));
    m->pos += uint64_t(n);
    m->size = m->writeData->size();
    return n;
}
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TTiffMemory*>(h);
    constexpr int64_t kLimit = int64_t(1) << 40;
    int64_t target;
    if (whence == SEEK_SET) {
        if (off > uint64_t(kLimit)) return toff_t(-1);
        target = int64_t(off);
    } else if (whence == SEEK_CUR || whence == SEEK_END) {
        // Relative offsets arrive as unsigned values; read them as signed.
        const int64_t delta = static_cast<int64_t>(off);
        if (delta > kLimit || delta < -kLimit) return toff_t(-1);
        target = int64_t(whence == SEEK_CUR ? m->pos : m->size) + delta;
    } else {
        return toff_t(-1);
    }
    if (target < 0 || target > kLimit) return toff_t(-1);
    m->pos = uint64_t(target);
    return m->pos;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TTiffMemory*>(h)->size; }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

int TiffErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* e = static_cast<TTiffError*>(user);
    char text[200];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::snprintf(e->message, sizeof e->message, "%s%s%s", module ? module : "", module ? ": " : "", text);
    return 1;
}
int TiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffHandle {
    TIFF* tif = nullptr;
    TTiffError error;
    ~TTiffHandle() {
        if (tif) TIFFClose(tif);
    }
};

void TiffOpen(TTiffHandle& handle, TTiffMemory& memory, const char* mode) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) throw EImageError("TIFF: not enough memory");
    TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorHandler, &handle.error);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(kMaxImagePixels) * 4);
    handle.tif = TIFFClientOpenExt("memory", mode, &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                   TiffMap, TiffUnmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!handle.tif) throw EImageError(std::string("TIFF: ") + (handle.error.message[0] ? handle.error.message : "cannot open"));
}

[[noreturn]] void TiffFail(const TTiffHandle& handle, const char* what) {
    throw EImageError(std::string("TIFF: ") + (handle.error.message[0] ? handle.error.message : what));
}

} // namespace

// ------------------------------------------------------------------------------------------ PNG

void DecodePng(std::span<const uint8_t> bytes, TCliImage& image) {
    TPngError err{};
    TPngSource src{bytes.data(), bytes.size(), 0};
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
    if (!PngReadInto(png, info, image, buffer, rows)) throw EImageError(std::string("PNG: ") + err.message);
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

// ----------------------------------------------------------------------------------------- JPEG

void DecodeJpeg(std::span<const uint8_t> bytes, TCliImage& image) {
    jpeg_decompress_struct cinfo{};
    TJpegError err;
    JpegInitError(err);
    cinfo.err = &err.mgr;
    bool created = false;
    bool ok;
    try {
        ok = JpegReadInto(cinfo, err, bytes, image, created);
    } catch (...) {
        if (created) jpeg_destroy_decompress(&cinfo);
        throw;
    }
    if (created) jpeg_destroy_decompress(&cinfo);
    if (!ok) throw EImageError(std::string("JPEG: ") + err.message);
}

std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality) {
    CheckImageSize(image.width, image.height);
    std::vector<uint8_t> out(65536);
    jpeg_compress_struct cinfo{};
    TJpegError err;
    JpegInitError(err);
    cinfo.err = &err.mgr;
    TJpegDest dest{};
    dest.pub.init_destination = JpegDestInit;
    dest.pub.empty_output_buffer = JpegDestEmpty;
    dest.pub.term_destination = JpegDestTerm;
    dest.out = &out;
    bool created = false;
    const bool ok = JpegWriteFrom(cinfo, err, dest, image, quality, created);
    if (created) jpeg_destroy_compress(&cinfo);
    if (!ok) throw EImageError(std::string("JPEG: ") + err.message);
    return out;
}

// ----------------------------------------------------------------------------------------- TIFF

void DecodeTiff(std::span<const uint8_t> bytes, TCliImage& image) {
    TTiffMemory memory;
    memory.readData = bytes.data();
    memory.size = bytes.size();
    TTiffHandle handle;
    TiffOpen(handle, memory, "rm");
    TIFF* tif = handle.tif;

    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, extraCount = 0;
    uint16_t* extra = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
        TiffFail(handle, "image size missing");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = 0xFFFF;
    CheckImageSize(w, h);

    if (bps == 8 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG && (spp == 3 || spp == 4) &&
        !TIFFIsTiled(tif)) {
        // The common case, read exactly as stored.
        const bool alpha = spp == 4;
        const tmsize_t line = TIFFScanlineSize(tif);
        if (line < tmsize_t(w) * spp) TiffFail(handle, "scanline shorter than its pixels");
        image.Allocate(int32_t(w), int32_t(h), alpha);
        std::vector<uint8_t> buf(static_cast<size_t>(line));
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(tif, buf.data(), y, 0) < 0) TiffFail(handle, "cannot read the pixels");
            uint8_t* dst = image.Row(int32_t(y));
            const uint8_t* s = buf.data();
            for (uint32_t x = 0; x < w; ++x, s += spp) {
                dst[3 * x] = s[2];
                dst[3 * x + 1] = s[1];
                dst[3 * x + 2] = s[0];
                if (alpha) image.AlphaRow(int32_t(y))[x] = s[3];
            }
        }
        return;
    }

    // Everything else libtiff can turn into 8-bit RGBA (gray, palette, YCbCr, tiles, 16-bit).
    char emsg[1024] = {0};
    if (!TIFFRGBAImageOK(tif, emsg)) throw EImageError(std::string("TIFF: ") + emsg);
    const bool alpha = extraCount > 0;
    std::vector<uint32_t> raster(size_t(w) * size_t(h));
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1))
        TiffFail(handle, "cannot read the pixels");
    image.Allocate(int32_t(w), int32_t(h), alpha);
    const uint32_t* p = raster.data();
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* dst = image.Row(int32_t(y));
        for (uint32_t x = 0; x < w; ++x, ++p) {
            dst[3 * x] = uint8_t(TIFFGetB(*p));
            dst[3 * x + 1] = uint8_t(TIFFGetG(*p));
            dst[3 * x + 2] = uint8_t(TIFFGetR(*p));
            if (alpha) image.AlphaRow(int32_t(y))[x] = uint8_t(TIFFGetA(*p));
        }
    }
}

std::vector<uint8_t> EncodeTiff(const TCliImage& image) {
    CheckImageSize(image.width, image.height);
    std::vector<uint8_t> out;
    TTiffMemory memory;
    memory.writeData = &out;
    TTiffHandle handle;
    TiffOpen(handle, memory, "w");
    TIFF* tif = handle.tif;
    const uint16_t spp = image.hasAlpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (image.hasAlpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<uint8_t> line(size_t(image.width) * spp);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* s = image.Row(y);
        uint8_t* d = line.data();
        for (int32_t x = 0; x < image.width; ++x, d += spp) {
            d[0] = s[3 * x + 2];
            d[1] = s[3 * x + 1];
            d[2] = s[3 * x];
            if (image.hasAlpha) d[3] = image.AlphaRow(y)[x];
        }
        if (TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) < 0) TiffFail(handle, "cannot write the pixels");
    }
    if (TIFFFlush(tif) != 1) TiffFail(handle, "cannot write the file");
    TIFFClose(tif);
    handle.tif = nullptr;
    return out;
}
