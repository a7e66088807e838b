// JPEG through libjpeg(-turbo): read from a stream, written to memory. libjpeg reports errors by
// longjmp: the functions that call setjmp hold only trivially destructible locals, and everything
// that owns memory lives in their callers.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <jerror.h>
#include <jpeglib.h>

#include "CodecRows.h"
#include "ImageIO.h"

namespace {

// ----------------------------------------------------------------------------------------- JPEG

// What libjpeg may hold besides our rows: the coefficients of a progressive image of the largest
// size we take in 4:2:0 fit; a file declaring more than that is refused.
constexpr long kJpegMaxMemory = 1L << 30;
// Real progressive files have a dozen scans; thousands only make the decoder loop.
constexpr int kJpegMaxScans = 1000;

struct TJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}
void JpegEmit(j_common_ptr cinfo, int level) {
    if (level >= 0) return; // trace messages
    // libjpeg goes on after corrupt data (a cut scan, a size its data does not fill) and pads the
    // picture with gray; for us that is a damaged file. Only a newer JFIF revision is harmless.
    if (cinfo->err->msg_code == JWRN_JFIF_MAJOR) return;
    ++cinfo->err->num_warnings;
    JpegErrorExit(cinfo);
}

void JpegInitError(TJpegError& e) {
    jpeg_std_error(&e.mgr);
    e.mgr.error_exit = JpegErrorExit;
    e.mgr.emit_message = JpegEmit;
    e.message[0] = 0;
}

void JpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor ||
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kJpegMaxScans)
        return;
    auto* e = reinterpret_cast<TJpegError*>(cinfo->err);
    std::snprintf(e->message, sizeof e->message, "more than %d scans", kJpegMaxScans);
    std::longjmp(e->jump, 1);
}

// Feeds libjpeg from the stream; the end of the data is an error, never a fake end marker.
struct TJpegSource {
    jpeg_source_mgr pub;
    TStream* in;
    JOCTET buffer[1 << 16];
};

void JpegInitSource(j_decompress_ptr) {}
boolean JpegFillInput(j_decompress_ptr cinfo) {
    auto* s = reinterpret_cast<TJpegSource*>(cinfo->src);
    size_t n = 0;
    try {
        n = s->in->Read(s->buffer, sizeof s->buffer);
    } catch (...) {
    }
    if (n == 0) ERREXIT(cinfo, JERR_INPUT_EOF);
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    return TRUE;
}
void JpegSkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* s = reinterpret_cast<TJpegSource*>(cinfo->src);
    size_t left = size_t(count);
    while (left > s->pub.bytes_in_buffer) {
        left -= s->pub.bytes_in_buffer;
        JpegFillInput(cinfo);
    }
    s->pub.next_input_byte += left;
    s->pub.bytes_in_buffer -= left;
}
void JpegTermSource(j_decompress_ptr) {}

// Quality, sampling, density and the saved segments; none of it can fail (no allocation that
// libjpeg's longjmp could skip past is left behind: the vectors belong to `image`).
void JpegReadMetadata(jpeg_decompress_struct& cinfo, TCliImage& image) {
    TImageMetadata& meta = image.meta;
    image.gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (cinfo.num_components >= 1) {
        meta.jpegHSampling = uint8_t(cinfo.comp_info[0].h_samp_factor);
        meta.jpegVSampling = uint8_t(cinfo.comp_info[0].v_samp_factor);
    }
    const JQUANT_TBL* luma =
        cinfo.num_components >= 1 ? cinfo.quant_tbl_ptrs[cinfo.comp_info[0].quant_tbl_no] : nullptr;
    const JQUANT_TBL* chroma =
        cinfo.num_components >= 3 ? cinfo.quant_tbl_ptrs[cinfo.comp_info[1].quant_tbl_no] : nullptr;
    uint16_t l[64], c[64];
    for (int i = 0; i < 64; ++i) {
        l[i] = luma ? uint16_t(luma->quantval[i]) : 0;
        c[i] = chroma ? uint16_t(chroma->quantval[i]) : 0;
    }
    meta.jpegQuality = EstimateJpegQuality(luma ? l : nullptr, chroma && chroma != luma ? c : nullptr);
    // Unit 0 is an aspect ratio; 1:1 is what every writer puts when it knows nothing.
    const bool square = cinfo.density_unit == 0 && cinfo.X_density == cinfo.Y_density;
    if (cinfo.saw_JFIF_marker && cinfo.X_density > 0 && cinfo.Y_density > 0 && cinfo.density_unit <= 2 &&
        !square) {
        meta.xResolution = cinfo.X_density;
        meta.yResolution = cinfo.Y_density;
        meta.resolutionUnit = cinfo.density_unit;
    }
    std::vector<TJpegSegment> segments;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        segments.push_back({int(m->marker), std::vector<uint8_t>(m->data, m->data + m->data_length)});
    MetadataFromJpegSegments(segments, meta);
}

bool JpegReadInto(jpeg_decompress_struct& cinfo, TJpegError& err, TJpegSource& src,
                  jpeg_progress_mgr& progress, TCliImage& image, bool& created) {
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    created = true;
    cinfo.mem->max_memory_to_use = kJpegMaxMemory;
    src.pub.init_source = JpegInitSource;
    src.pub.fill_input_buffer = JpegFillInput;
    src.pub.skip_input_data = JpegSkipInput;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = JpegTermSource;
    src.pub.bytes_in_buffer = 0;
    src.pub.next_input_byte = nullptr;
    cinfo.src = &src.pub;
    progress.progress_monitor = JpegProgress;
    cinfo.progress = &progress;
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 13, 0xFFFF);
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
    BeginImageRows(image, cinfo.output_width, cinfo.output_height, false);
    JpegReadMetadata(cinfo, image);
    while (cinfo.output_scanline < cinfo.output_height) {
        GrowImageRows(image, int32_t(cinfo.output_scanline) + 1);
        JSAMPROW row = image.Row(int32_t(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return err.mgr.num_warnings == 0;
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

bool JpegWriteFrom(jpeg_compress_struct& cinfo, TJpegError& err, TJpegDest& dest, const TCliImage& image,
                   int quality, const std::vector<TJpegSegment>& segments, std::vector<uint8_t>& grayRow,
                   bool& created) {
    if (setjmp(err.jump)) return false;
    jpeg_create_compress(&cinfo);
    created = true;
    cinfo.dest = &dest.pub;
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = image.gray ? 1 : 3;
    cinfo.in_color_space = image.gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    const TImageMetadata& meta = image.meta;
    // The input JPEG's chroma sampling (luma factors 1 or 2; chroma stays 1x1).
    if (!image.gray && meta.jpegHSampling >= 1 && meta.jpegHSampling <= 2 && meta.jpegVSampling >= 1 &&
        meta.jpegVSampling <= 2) {
        cinfo.comp_info[0].h_samp_factor = meta.jpegHSampling;
        cinfo.comp_info[0].v_samp_factor = meta.jpegVSampling;
    }
    if (meta.xResolution > 0 && meta.yResolution > 0) {
        const double x = std::nearbyint(meta.xResolution), y = std::nearbyint(meta.yResolution);
        if (x >= 1 && y >= 1 && x <= 65535 && y <= 65535) {
            cinfo.density_unit = UINT8(meta.resolutionUnit);
            cinfo.X_density = UINT16(x);
            cinfo.Y_density = UINT16(y);
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    for (const TJpegSegment& s : segments)
        jpeg_write_marker(&cinfo, s.marker, s.data.data(), unsigned(s.data.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = image.Row(int32_t(cinfo.next_scanline));
        if (image.gray) {
            for (int32_t x = 0; x < image.width; ++x)
                grayRow[size_t(x)] = src[3 * x];
            src = grayRow.data();
        }
        JSAMPROW row = const_cast<JSAMPROW>(src);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

void DecodeJpeg(TStream& in, TCliImage& image) {
    in.Seek(0);
    jpeg_decompress_struct cinfo{};
    TJpegError err;
    JpegInitError(err);
    cinfo.err = &err.mgr;
    auto src = std::make_unique<TJpegSource>();
    src->in = &in;
    jpeg_progress_mgr progress{};
    TCliImage out;
    bool created = false;
    bool ok;
    try {
        ok = JpegReadInto(cinfo, err, *src, progress, out, created);
    } catch (...) {
        if (created) jpeg_destroy_decompress(&cinfo);
        throw;
    }
    if (created) jpeg_destroy_decompress(&cinfo);
    if (!ok) throw EImageError(std::string("JPEG: ") + (err.message[0] ? err.message : "corrupt data"));
    image = std::move(out);
}

std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality, std::vector<std::string>* dropped) {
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
    const std::vector<TJpegSegment> segments = JpegSegmentsFromMetadata(image.meta, dropped);
    std::vector<uint8_t> grayRow(size_t(image.width));
    const bool ok = JpegWriteFrom(cinfo, err, dest, image, quality, segments, grayRow, created);
    if (created) jpeg_destroy_compress(&cinfo);
    if (!ok) throw EImageError(std::string("JPEG: ") + err.message);
    return out;
}

std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality) {
    return EncodeJpeg(image, quality, nullptr);
}
