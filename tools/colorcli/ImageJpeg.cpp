// JPEG through libjpeg(-turbo), streamed both ways.
//
// Reading: the Huffman data of a scan can only be decoded in order, but it is a small part of the
// work; several decoders read the same file, each skips (Huffman decoding only) to the next stripe
// of rows nobody has taken and decodes that one fully, and the stripes are handed out in order.
//
// Writing: the image is cut into stripes of whole MCU rows, each its own restart interval, so the
// stripes are compressed on any number of threads and the file's bytes never depend on how many.
// With optimised Huffman tables each stripe is first compressed with the standard tables and its
// symbols counted; once all are in, the tables are made from the counts of the whole image and
// each stripe's coefficients are coded again with them, on all threads.
//
// libjpeg reports errors by longjmp: the functions that call setjmp hold only trivially
// destructible locals, and everything that owns memory lives in their callers.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <jerror.h>
#include <jpeglib.h>

#include "CodecRows.h"
#include "ImageIO.h"
#include "RowStream.h"

namespace {

// ----------------------------------------------------------------------------------------- JPEG

// What libjpeg may hold besides our rows: the coefficients of a progressive image of the largest
// size we take in 4:2:0 fit; a file declaring more than that is refused.
constexpr long kJpegMaxMemory = 1L << 30;
// Real progressive files have a dozen scans; thousands only make the decoder loop.
constexpr int kJpegMaxScans = 1000;
// Each decoder reads (Huffman only) through everything before its stripe: beyond three that costs
// more processor time than it saves, and on a busy machine the extra work slows the whole run.
constexpr int kJpegMaxDecoders = 3;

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

std::string JpegMessage(const TJpegError& e) {
    return std::string("JPEG: ") + (e.message[0] ? e.message : "corrupt data");
}

void JpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor ||
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kJpegMaxScans)
        return;
    auto* e = reinterpret_cast<TJpegError*>(cinfo->err);
    std::snprintf(e->message, sizeof e->message, "more than %d scans", kJpegMaxScans);
    std::longjmp(e->jump, 1);
}

int DefaultThreads() {
    return int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 16));
}

// ------------------------------------------------------------------------------------ sources

// One stream read by several decoders, each at its own position.
struct TJpegInput {
    TStream* stream = nullptr;
    std::mutex mutex;
};

// Feeds libjpeg from the stream; the end of the data is an error, never a fake end marker.
struct TJpegSource {
    jpeg_source_mgr pub;
    TJpegInput* input;
    uint64_t position;
    JOCTET buffer[1 << 16];
};

void JpegInitSource(j_decompress_ptr) {}
boolean JpegFillInput(j_decompress_ptr cinfo) {
    auto* s = reinterpret_cast<TJpegSource*>(cinfo->src);
    size_t n = 0;
    try {
        std::lock_guard lock(s->input->mutex);
        s->input->stream->Seek(s->position);
        n = s->input->stream->Read(s->buffer, sizeof s->buffer);
    } catch (...) {
        n = 0;
    }
    if (n == 0) ERREXIT(cinfo, JERR_INPUT_EOF);
    s->position += n;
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
        s->pub.bytes_in_buffer = 0;
        JpegFillInput(cinfo);
    }
    s->pub.next_input_byte += left;
    s->pub.bytes_in_buffer -= left;
}
void JpegTermSource(j_decompress_ptr) {}

// Appends to a vector that grows as needed.
struct TJpegDest {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
};

void JpegDestInit(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<TJpegDest*>(cinfo->dest);
    if (d->out->size() < 4096) d->out->resize(4096);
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

void JpegSetDest(TJpegDest& dest, std::vector<uint8_t>& out) {
    dest.pub.init_destination = JpegDestInit;
    dest.pub.empty_output_buffer = JpegDestEmpty;
    dest.pub.term_destination = JpegDestTerm;
    dest.out = &out;
}

// ----------------------------------------------------------------------------------- decoding

struct TJpegDecoder {
    jpeg_decompress_struct cinfo{};
    TJpegError err;
    TJpegSource src{};
    jpeg_progress_mgr progress{};
    bool created = false;
    bool multiScan = false;

    TJpegDecoder() {
        JpegInitError(err);
        cinfo.err = &err.mgr;
    }
    ~TJpegDecoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
    TJpegDecoder(const TJpegDecoder&) = delete;
    TJpegDecoder& operator=(const TJpegDecoder&) = delete;
};

// Quality, sampling, density and the saved segments; none of it can fail (no allocation that
// libjpeg's longjmp could skip past is left behind: the vectors belong to `meta`).
void JpegReadMetadata(jpeg_decompress_struct& cinfo, TImageMetadata& meta) {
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

// Reads the header and starts decompressing; the first decoder also keeps the metadata.
bool JpegOpen(TJpegDecoder& d, TJpegInput& input, TImageMetadata* meta) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    d.created = true;
    cinfo.mem->max_memory_to_use = kJpegMaxMemory;
    d.src.pub.init_source = JpegInitSource;
    d.src.pub.fill_input_buffer = JpegFillInput;
    d.src.pub.skip_input_data = JpegSkipInput;
    d.src.pub.resync_to_restart = jpeg_resync_to_restart;
    d.src.pub.term_source = JpegTermSource;
    d.src.pub.bytes_in_buffer = 0;
    d.src.pub.next_input_byte = nullptr;
    d.src.input = &input;
    d.src.position = 0;
    cinfo.src = &d.src.pub;
    d.progress.progress_monitor = JpegProgress;
    cinfo.progress = &d.progress;
    if (meta) {
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
        jpeg_save_markers(&cinfo, JPEG_APP0 + 13, 0xFFFF);
    }
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        std::snprintf(d.err.message, sizeof d.err.message, "CMYK JPEG is not supported");
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGR;
    CheckImageSize(cinfo.image_width, cinfo.image_height);
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        std::snprintf(d.err.message, sizeof d.err.message, "unexpected JPEG output layout");
        return false;
    }
    d.multiScan = jpeg_has_multiple_scans(&cinfo);
    if (meta) JpegReadMetadata(cinfo, *meta);
    return true;
}

// Rows y0..y0+rows-1 into `dst` (rows `stride` bytes apart), skipping what lies before; the decoder
// that reads the last row also reads the file to its end.
bool JpegDecodeRows(TJpegDecoder& d, JDIMENSION y0, JDIMENSION rows, uint8_t* dst, size_t stride, bool last) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (setjmp(d.err.jump)) return false;
    if (y0 > cinfo.output_scanline) jpeg_skip_scanlines(&cinfo, y0 - cinfo.output_scanline);
    const JDIMENSION end = y0 + rows;
    while (cinfo.output_scanline < end) {
        JSAMPROW out[16];
        const JDIMENSION n = std::min<JDIMENSION>(16, end - cinfo.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i)
            out[i] = dst + size_t(cinfo.output_scanline - y0 + i) * stride;
        if (jpeg_read_scanlines(&cinfo, out, n) == 0) ERREXIT(&cinfo, JERR_INPUT_EOF);
    }
    if (last) jpeg_finish_decompress(&cinfo);
    return d.err.mgr.num_warnings == 0;
}

// The stripes of a JPEG stream in order, as rows of StrideFor(width) bytes; with threads, decoded
// ahead by up to kJpegMaxDecoders decoders.
class TJpegStreamReader {
  public:
    // Reads the header; throws EImageError for a file that is refused. `threads` counts the
    // caller's: 1 decodes in Next itself.
    TJpegStreamReader(TStream& in, int threads);
    ~TJpegStreamReader();
    TJpegStreamReader(const TJpegStreamReader&) = delete;
    TJpegStreamReader& operator=(const TJpegStreamReader&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Gray() const { return gray_; }
    const TImageMetadata& Meta() const { return meta_; }
    // The next stripe's rows swapped into `pixels` (which may come back larger than they need), and
    // their count; false after the last. Throws EImageError where the data is damaged.
    bool Next(std::vector<uint8_t>& pixels, int32_t& rows);

  private:
    struct TSlot {
        std::vector<uint8_t> pixels;
        int64_t stripe = -1; // held by this slot once ready
        bool ready = false;
        std::string error;
    };
    void Work(size_t index);
    // Decodes `stripe` into `pixels` with decoders_[index]; the error's words, or empty.
    std::string Decode(size_t index, int64_t stripe, std::vector<uint8_t>& pixels);

    TJpegInput input_;
    int32_t width_ = 0, height_ = 0, stripeRows_ = 0;
    size_t stride_ = 0;
    int64_t stripes_ = 0;
    bool gray_ = false;
    TImageMetadata meta_;
    std::vector<TSlot> slots_;
    std::vector<std::unique_ptr<TJpegDecoder>> decoders_; // one a thread, made by it but the first
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    int64_t taken_ = 0;    // stripes given to decoders
    int64_t consumed_ = 0; // stripes handed out
    std::vector<std::thread> threads_;
};

TJpegStreamReader::TJpegStreamReader(TStream& in, int threads) {
    input_.stream = &in;
    auto first = std::make_unique<TJpegDecoder>();
    if (!JpegOpen(*first, input_, &meta_)) throw EImageError(JpegMessage(first->err));
    const jpeg_decompress_struct& cinfo = first->cinfo;
    width_ = int32_t(cinfo.output_width);
    height_ = int32_t(cinfo.output_height);
    stride_ = size_t(StrideFor(width_));
    gray_ = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // Stripes of whole iMCU rows of about 2 MiB.
    const int32_t unit = std::max(1, cinfo.max_v_samp_factor) * DCTSIZE;
    const size_t unitBytes = size_t(unit) * stride_;
    stripeRows_ = unit * int32_t(std::clamp<size_t>((size_t(2) << 20) / unitBytes, 1, 64));
    stripeRows_ = std::min(stripeRows_, height_);
    stripes_ = (height_ + stripeRows_ - 1) / stripeRows_;
    // A file of several scans is held whole by each decoder: one is enough.
    int decoders = std::clamp(threads, 1, kJpegMaxDecoders);
    if (first->multiScan) decoders = 1;
    decoders = int(std::min<int64_t>(decoders, stripes_));
    decoders_.resize(size_t(decoders));
    decoders_[0] = std::move(first);
    if (threads <= 1) return;
    slots_.resize(size_t(decoders) * 2);
    for (size_t i = 0; i < decoders_.size(); ++i) {
        try {
            threads_.emplace_back([this, i] { Work(i); });
        } catch (const std::system_error&) {
            if (!threads_.empty()) break; // fewer decoders will do
            slots_.clear();               // none: Next decodes
            decoders_.resize(1);
            break;
        }
    }
}

TJpegStreamReader::~TJpegStreamReader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

std::string TJpegStreamReader::Decode(size_t index, int64_t stripe, std::vector<uint8_t>& pixels) {
    std::unique_ptr<TJpegDecoder>& decoder = decoders_[index];
    const int32_t y0 = int32_t(stripe) * stripeRows_, rows = std::min(stripeRows_, height_ - y0);
    try {
        if (pixels.size() < stride_ * size_t(rows)) pixels.resize(stride_ * size_t(stripeRows_));
        if (!decoder) {
            decoder = std::make_unique<TJpegDecoder>();
            if (!JpegOpen(*decoder, input_, nullptr)) return JpegMessage(decoder->err);
        }
        if (!JpegDecodeRows(*decoder, JDIMENSION(y0), JDIMENSION(rows), pixels.data(), stride_,
                            stripe == stripes_ - 1))
            return JpegMessage(decoder->err);
    } catch (const std::bad_alloc&) {
        return "JPEG: not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

void TJpegStreamReader::Work(size_t index) {
    const int64_t slots = int64_t(slots_.size());
    for (;;) {
        int64_t stripe;
        {
            std::unique_lock lock(mutex_);
            if (stop_ || taken_ >= stripes_) return;
            stripe = taken_++;
            changed_.wait(lock, [&] { return stop_ || consumed_ > stripe - slots; });
            if (stop_) return;
        }
        TSlot& slot = slots_[size_t(stripe % slots)];
        std::string error = Decode(index, stripe, slot.pixels);
        const bool failed = !error.empty();
        {
            std::lock_guard lock(mutex_);
            slot.stripe = stripe;
            slot.ready = true;
            slot.error = std::move(error);
        }
        changed_.notify_all();
        if (failed) return; // this decoder is spent; the reader stops at this stripe
    }
}

bool TJpegStreamReader::Next(std::vector<uint8_t>& pixels, int32_t& rows) {
    if (consumed_ >= stripes_) return false;
    rows = std::min(stripeRows_, height_ - int32_t(consumed_) * stripeRows_);
    if (threads_.empty()) {
        const std::string error = Decode(0, consumed_, pixels);
        if (!error.empty()) {
            consumed_ = stripes_; // the decoder is spent
            throw EImageError(error);
        }
        ++consumed_;
        return true;
    }
    TSlot& slot = slots_[size_t(consumed_) % slots_.size()];
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slot.ready && slot.stripe == consumed_; });
        if (!slot.error.empty()) throw EImageError(slot.error);
        pixels.swap(slot.pixels);
        slot.ready = false;
        slot.stripe = -1;
        ++consumed_;
    }
    changed_.notify_all();
    return true;
}

class TJpegBandReader final : public TImageReader {
  public:
    TJpegBandReader(TStream& in, int threads) : reader_(in, threads) {
        header_.width = reader_.Width();
        header_.height = reader_.Height();
        header_.gray = reader_.Gray();
        header_.meta = reader_.Meta();
    }
    bool ReadBand(TCliImage& band) override {
        int32_t rows = 0;
        if (!reader_.Next(band.pixels, rows)) return false;
        ShapeBand(band, header_, rows);
        return true;
    }

  private:
    TJpegStreamReader reader_;
};

// ----------------------------------------------------------------------------------- encoding

// How often each Huffman symbol occurs, per table (0 luma, 1 chroma).
struct TJpegCounts {
    std::array<std::array<int64_t, 256>, 2> dc{}, ac{};
    void Add(const TJpegCounts& o) {
        for (int t = 0; t < 2; ++t)
            for (int s = 0; s < 256; ++s) {
                dc[t][s] += o.dc[t][s];
                ac[t][s] += o.ac[t][s];
            }
    }
};

struct TJpegHuffman {
    uint8_t bits[17] = {};
    uint8_t values[256] = {};
};
struct TJpegTables {
    std::array<TJpegHuffman, 2> dc, ac;
    std::array<bool, 2> dcUsed{}, acUsed{};
};

// The code lengths that minimise the coded size, limited to 16 bits and without the all-ones code
// (a reserved symbol of its own takes it), as the JPEG standard's procedure builds them.
TJpegHuffman OptimalHuffman(const std::array<int64_t, 256>& counts) {
    int64_t freq[257];
    for (int i = 0; i < 256; ++i)
        freq[i] = counts[size_t(i)];
    freq[256] = 1;
    int codeSize[257] = {}, others[257];
    std::fill(std::begin(others), std::end(others), -1);
    for (;;) {
        int c1 = -1, c2 = -1;
        int64_t v = INT64_MAX;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] && freq[i] <= v) {
                v = freq[i];
                c1 = i;
            }
        v = INT64_MAX;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] && freq[i] <= v && i != c1) {
                v = freq[i];
                c2 = i;
            }
        if (c2 < 0) break;
        freq[c1] += freq[c2];
        freq[c2] = 0;
        ++codeSize[c1];
        while (others[c1] >= 0) {
            c1 = others[c1];
            ++codeSize[c1];
        }
        others[c1] = c2;
        ++codeSize[c2];
        while (others[c2] >= 0) {
            c2 = others[c2];
            ++codeSize[c2];
        }
    }
    constexpr int kLongest = 64; // 257 symbols of 64-bit counts give no deeper tree
    int bits[kLongest + 1] = {};
    for (int i = 0; i <= 256; ++i)
        if (codeSize[i]) ++bits[std::min(codeSize[i], kLongest)];
    for (int i = kLongest; i > 16; --i)
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0)
                --j;
            bits[i] -= 2;
            ++bits[i - 1];
            bits[j + 1] += 2;
            --bits[j];
        }
    TJpegHuffman h;
    int longest = 16;
    while (longest > 0 && bits[longest] == 0)
        --longest;
    if (longest == 0) return h; // no symbol at all
    --bits[longest];            // the reserved symbol's code
    for (int i = 1; i <= 16; ++i)
        h.bits[i] = uint8_t(bits[i]);
    int p = 0;
    for (int len = 1; len <= kLongest; ++len)
        for (int s = 0; s < 256; ++s)
            if (codeSize[s] == len) h.values[p++] = uint8_t(s);
    return h;
}

// How a picture is written: the same for every thread count.
struct TJpegLayout {
    int32_t width = 0, height = 0;
    bool gray = false;
    int quality = kDefaultJpegQuality;
    int hSampling = 2, vSampling = 2; // of luma; chroma is 1x1
    int32_t stripeRows = 0;           // a whole number of MCU rows
    int64_t stripes = 0;
    unsigned restartInterval = 0; // MCUs of a stripe; 0 for a picture of one stripe
    UINT8 densityUnit = 0;
    UINT16 xDensity = 1, yDensity = 1;
};

TJpegLayout JpegLayoutFor(int32_t width, int32_t height, bool gray, const TImageMetadata& meta, int quality) {
    CheckImageSize(width, height);
    TJpegLayout l;
    l.width = width;
    l.height = height;
    l.gray = gray;
    l.quality = quality;
    // The input JPEG's chroma sampling (luma factors 1 or 2; chroma stays 1x1).
    if (!gray && meta.jpegHSampling >= 1 && meta.jpegHSampling <= 2 && meta.jpegVSampling >= 1 &&
        meta.jpegVSampling <= 2) {
        l.hSampling = meta.jpegHSampling;
        l.vSampling = meta.jpegVSampling;
    }
    if (gray) l.hSampling = l.vSampling = 1;
    if (meta.xResolution > 0 && meta.yResolution > 0) {
        const double x = std::nearbyint(meta.xResolution), y = std::nearbyint(meta.yResolution);
        if (x >= 1 && y >= 1 && x <= 65535 && y <= 65535) {
            l.densityUnit = UINT8(meta.resolutionUnit);
            l.xDensity = UINT16(x);
            l.yDensity = UINT16(y);
        }
    }
    // Stripes of about half a megabyte of pixels, in MCU rows; an interval counts at most 65535 MCUs.
    const int32_t mcuRows = 8 * l.vSampling;
    const int64_t mcusPerRow = (int64_t(width) + 8 * l.hSampling - 1) / (8 * l.hSampling);
    const int64_t mcuRowBytes = int64_t(mcuRows) * width * 3;
    const int64_t perStripe =
        std::clamp<int64_t>((int64_t(1) << 19) / mcuRowBytes, 1, std::max<int64_t>(1, 65535 / mcusPerRow));
    l.stripeRows = int32_t(std::min<int64_t>(perStripe * mcuRows, INT32_MAX / 2));
    l.stripes = (int64_t(height) + l.stripeRows - 1) / l.stripeRows;
    l.restartInterval = l.stripes > 1 ? unsigned(perStripe * mcusPerRow) : 0;
    return l;
}

// Everything but the rows' count and the Huffman tables.
void JpegSetUp(jpeg_compress_struct& cinfo, const TJpegLayout& l) {
    cinfo.image_width = JDIMENSION(l.width);
    cinfo.image_height = JDIMENSION(l.height);
    cinfo.input_components = l.gray ? 1 : 3;
    cinfo.in_color_space = l.gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, l.quality, TRUE);
    if (!l.gray) {
        cinfo.comp_info[0].h_samp_factor = l.hSampling;
        cinfo.comp_info[0].v_samp_factor = l.vSampling;
    }
    cinfo.density_unit = l.densityUnit;
    cinfo.X_density = l.xDensity;
    cinfo.Y_density = l.yDensity;
}

void JpegSetTables(jpeg_compress_struct& cinfo, const TJpegTables& t) {
    auto put = [&](JHUFF_TBL*& slot, const TJpegHuffman& h) {
        if (!slot) slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&cinfo));
        std::memcpy(slot->bits, h.bits, sizeof h.bits);
        std::memcpy(slot->huffval, h.values, sizeof h.values);
        slot->sent_table = FALSE;
    };
    for (int i = 0; i < 2; ++i) {
        if (t.dcUsed[size_t(i)]) put(cinfo.dc_huff_tbl_ptrs[i], t.dc[size_t(i)]);
        if (t.acUsed[size_t(i)]) put(cinfo.ac_huff_tbl_ptrs[i], t.ac[size_t(i)]);
    }
}

struct TJpegCompressor {
    jpeg_compress_struct cinfo{};
    TJpegError err;
    TJpegDest dest{};
    bool created = false;

    TJpegCompressor() {
        JpegInitError(err);
        cinfo.err = &err.mgr;
    }
    ~TJpegCompressor() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
    TJpegCompressor(const TJpegCompressor&) = delete;
    TJpegCompressor& operator=(const TJpegCompressor&) = delete;
};

// Where the scan's coded data starts: after the scan header (or the end, without one).
size_t JpegScanStart(const std::vector<uint8_t>& jpeg) {
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        at += 2 + length;
        if (marker == 0xDA) break;
    }
    return std::min(at, jpeg.size());
}

// The coded data of a stripe's scan: after its scan header, before its end marker.
std::pair<size_t, size_t> JpegScanData(const std::vector<uint8_t>& jpeg) {
    const size_t end = jpeg.size() >= 2 ? jpeg.size() - 2 : 0;
    return {std::min(JpegScanStart(jpeg), end), end};
}

// Everything up to the first byte of the scan's data, with `tables` (null: the standard ones).
bool JpegWriteHeader(TJpegCompressor& c, const TJpegLayout& l, const std::vector<TJpegSegment>& segments,
                     const TJpegTables* tables, const uint8_t* zeroRow, std::vector<uint8_t>& out) {
    jpeg_compress_struct& cinfo = c.cinfo;
    if (setjmp(c.err.jump)) return false;
    jpeg_create_compress(&cinfo);
    c.created = true;
    JpegSetDest(c.dest, out);
    cinfo.dest = &c.dest.pub;
    JpegSetUp(cinfo, l);
    cinfo.restart_interval = l.restartInterval;
    if (tables) JpegSetTables(cinfo, *tables);
    jpeg_start_compress(&cinfo, TRUE);
    for (const TJpegSegment& s : segments)
        jpeg_write_marker(&cinfo, s.marker, s.data.data(), unsigned(s.data.size()));
    // The frame and scan headers go out with the first row, and in a picture of one row its data
    // too, which is cut off.
    JSAMPROW row = const_cast<JSAMPROW>(zeroRow);
    jpeg_write_scanlines(&cinfo, &row, 1);
    out.resize(out.size() - c.dest.pub.free_in_buffer);
    jpeg_abort_compress(&cinfo);
    out.resize(JpegScanStart(out));
    return true;
}

// One stripe as a JPEG of its own with the standard tables.
bool JpegEncodeStripe(TJpegCompressor& c, const TJpegLayout& l, const uint8_t* pixels, int32_t rows,
                      std::vector<uint8_t>& out) {
    jpeg_compress_struct& cinfo = c.cinfo;
    if (setjmp(c.err.jump)) return false;
    if (!c.created) {
        jpeg_create_compress(&cinfo);
        c.created = true;
        JpegSetUp(cinfo, l);
        cinfo.write_JFIF_header = FALSE;
    }
    JpegSetDest(c.dest, out);
    cinfo.dest = &c.dest.pub;
    cinfo.image_height = JDIMENSION(rows);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(l.width) * (l.gray ? 1 : 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW in[16];
        const JDIMENSION n = std::min<JDIMENSION>(16, cinfo.image_height - cinfo.next_scanline);
        for (JDIMENSION i = 0; i < n; ++i)
            in[i] = const_cast<JSAMPROW>(pixels + size_t(cinfo.next_scanline + i) * rowBytes);
        jpeg_write_scanlines(&cinfo, in, n);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// The scan data of our own stripes, coded with the standard tables, is read here symbol by
// symbol: counting its symbols and coding them again with other tables needs no coefficients.

// Decoding one table: codes of up to kJpegFastBits at one look, longer ones by their length.
constexpr int kJpegFastBits = 11;
struct TJpegHuffDecoder {
    uint16_t fast[1 << kJpegFastBits] = {}; // length << 8 | symbol; 0 for longer codes
    int32_t maxCode[18] = {};
    int32_t valueOffset[18] = {};
    uint8_t values[256] = {};
};

TJpegHuffDecoder JpegHuffDecoder(const TJpegHuffman& h) {
    TJpegHuffDecoder d;
    std::memcpy(d.values, h.values, sizeof d.values);
    int32_t code = 0, p = 0;
    for (int len = 1; len <= 16; ++len) {
        d.valueOffset[len] = p - code;
        for (int i = 0; i < h.bits[len]; ++i, ++code, ++p)
            if (len <= kJpegFastBits)
                for (int32_t f = code << (kJpegFastBits - len); f < (code + 1) << (kJpegFastBits - len); ++f)
                    d.fast[f] = uint16_t(len << 8 | h.values[p]);
        d.maxCode[len] = h.bits[len] ? code - 1 : -1;
        code <<= 1;
    }
    d.maxCode[17] = INT32_MAX; // ends the search: no code is longer
    return d;
}

struct TJpegHuffEncoder {
    uint16_t code[256] = {};
    uint8_t size[256] = {};
};

TJpegHuffEncoder JpegHuffEncoder(const TJpegHuffman& h) {
    TJpegHuffEncoder e;
    uint32_t code = 0;
    int p = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < h.bits[len]; ++i, ++code, ++p) {
            e.code[h.values[p]] = uint16_t(code);
            e.size[h.values[p]] = uint8_t(len);
        }
        code <<= 1;
    }
    return e;
}

// Bits of scan data, the stuffed zero after each 0xFF left out; zeros after the end.
struct TJpegBitReader {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t bits = 0;
    int count = 0;

    void Fill() {
        if (count >= 32) return; // a code and its value take at most 32
        if (end - p >= 8) {
            uint64_t w = 0;
            for (int i = 0; i < 8; ++i)
                w = w << 8 | p[i];
            const uint64_t inverted = ~w;
            // No 0xFF among them: as many whole bytes as fit, at once.
            if (((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) == 0) {
                const int take = (64 - count) >> 3;
                bits |= (w >> (64 - 8 * take)) << (64 - count - 8 * take);
                count += 8 * take;
                p += take;
                return;
            }
        }
        while (count <= 56) {
            uint8_t b = 0;
            if (p < end) {
                b = *p++;
                if (b == 0xFF && p < end && *p == 0) ++p;
            }
            bits |= uint64_t(b) << (56 - count);
            count += 8;
        }
    }
    uint32_t Take(int n) { // 1..32 bits
        const uint32_t v = uint32_t(bits >> (64 - n));
        bits <<= n;
        count -= n;
        return v;
    }
    // The next symbol; -1 where no code matches (never in data of ours).
    int Symbol(const TJpegHuffDecoder& d) {
        const uint32_t look = uint32_t(bits >> (64 - kJpegFastBits));
        if (const uint16_t f = d.fast[look]) {
            Take(f >> 8);
            return f & 0xFF;
        }
        int len = kJpegFastBits + 1;
        int32_t code = int32_t(bits >> (64 - len));
        while (code > d.maxCode[len])
            code = int32_t(bits >> (64 - ++len));
        if (len > 16) return -1;
        Take(len);
        return d.values[d.valueOffset[len] + code];
    }
};

// Bytes of scan data with a zero stuffed after each 0xFF; the last byte padded with ones.
struct TJpegBitWriter {
    std::vector<uint8_t>& out;
    uint64_t bits = 0;
    int count = 0;

    void Put(uint32_t value, int n) {
        bits = bits << n | value;
        count += n;
        while (count >= 8) {
            const uint8_t b = uint8_t(bits >> (count - 8));
            out.push_back(b);
            if (b == 0xFF) out.push_back(0);
            count -= 8;
        }
    }
    void Flush() {
        if (count > 0) Put((1u << (8 - count)) - 1, 8 - count);
    }
};

// What each block of a stripe's MCUs is coded with, in scan order.
struct TJpegBlockTables {
    int dc[10], ac[10];
    int blocks = 0;
};

TJpegBlockTables JpegBlockTables(const TJpegLayout& l) {
    TJpegBlockTables t;
    for (int i = 0; i < (l.gray ? 1 : l.hSampling * l.vSampling); ++i)
        t.dc[t.blocks] = t.ac[t.blocks] = 0, ++t.blocks;
    if (!l.gray)
        for (int c = 0; c < 2; ++c)
            t.dc[t.blocks] = t.ac[t.blocks] = 1, ++t.blocks;
    return t;
}

int64_t JpegStripeMcus(const TJpegLayout& l, int32_t rows) {
    const int64_t w = 8 * l.hSampling, h = 8 * l.vSampling;
    return (int64_t(l.width) + w - 1) / w * ((int64_t(rows) + h - 1) / h);
}

// Walks the symbols of a stripe's scan: with `writer`, codes them again with `encoders`, else
// counts them. False when the data does not decode (it is always ours, so never).
template <bool kWrite>
bool JpegWalkScan(const TJpegLayout& l, int32_t rows, const uint8_t* data, size_t size,
                  const std::array<TJpegHuffDecoder, 4>& decoders, TJpegCounts* counts,
                  const std::array<TJpegHuffEncoder, 4>* encoders, TJpegBitWriter* writer) {
    const TJpegBlockTables tables = JpegBlockTables(l);
    TJpegBitReader in{data, data + size};
    in.Fill();
    for (int64_t mcu = JpegStripeMcus(l, rows); mcu > 0; --mcu)
        for (int b = 0; b < tables.blocks; ++b) {
            const int dcTable = tables.dc[b], acTable = tables.ac[b];
            in.Fill();
            const int dc = in.Symbol(decoders[size_t(dcTable)]);
            if (dc < 0 || dc > 15) return false;
            const uint32_t dcBits = dc ? in.Take(dc) : 0;
            if constexpr (kWrite) {
                const TJpegHuffEncoder& e = (*encoders)[size_t(dcTable)];
                writer->Put(e.code[dc], e.size[dc]);
                if (dc) writer->Put(dcBits, dc);
            } else {
                ++counts->dc[size_t(dcTable)][size_t(dc)];
            }
            for (int k = 1; k < 64; ++k) {
                in.Fill();
                const int rs = in.Symbol(decoders[size_t(2 + acTable)]);
                if (rs < 0) return false;
                const int run = rs >> 4, bits = rs & 15;
                const uint32_t value = bits ? in.Take(bits) : 0;
                if constexpr (kWrite) {
                    const TJpegHuffEncoder& e = (*encoders)[size_t(2 + acTable)];
                    writer->Put(e.code[rs], e.size[rs]);
                    if (bits) writer->Put(value, bits);
                } else {
                    ++counts->ac[size_t(acTable)][size_t(rs)];
                }
                if (bits == 0 && run != 15) break; // end of block
                k += run;
            }
        }
    if constexpr (kWrite) writer->Flush();
    return true;
}

// The standard tables libjpeg codes every stripe with: DC 0 and 1, then AC 0 and 1.
bool JpegReadStandardTables(TJpegCompressor& c, const TJpegLayout& l, TJpegHuffman* tables) {
    if (setjmp(c.err.jump)) return false;
    jpeg_create_compress(&c.cinfo);
    c.created = true;
    JpegSetUp(c.cinfo, l);
    for (int i = 0; i < 4; ++i) {
        const JHUFF_TBL* t = i < 2 ? c.cinfo.dc_huff_tbl_ptrs[i] : c.cinfo.ac_huff_tbl_ptrs[i - 2];
        std::memcpy(tables[i].bits, t->bits, sizeof tables[i].bits);
        std::memcpy(tables[i].values, t->huffval, sizeof tables[i].values);
    }
    return true;
}

std::array<TJpegHuffDecoder, 4> JpegStandardDecoders(const TJpegLayout& l) {
    TJpegCompressor c;
    TJpegHuffman tables[4];
    if (!JpegReadStandardTables(c, l, tables)) throw EImageError(std::string("JPEG: ") + c.err.message);
    std::array<TJpegHuffDecoder, 4> d;
    for (size_t i = 0; i < 4; ++i)
        d[i] = JpegHuffDecoder(tables[i]);
    return d;
}

// Rows in, a JPEG file out to `sink` in order: the header and each stripe as it is done, or, with
// optimised tables, everything once the last stripe has been counted.
class TJpegStreamWriter {
  public:
    // `threads` counts the caller's: 1 compresses in Write and Finish themselves. `budget`: the
    // coded bytes that may be held to optimise the Huffman tables (0: the standard tables).
    TJpegStreamWriter(int32_t width, int32_t height, bool gray, const TImageMetadata& meta, int quality,
                      uint64_t budget, int threads, std::vector<std::string>* dropped, TByteSink sink);
    ~TJpegStreamWriter();
    TJpegStreamWriter(const TJpegStreamWriter&) = delete;
    TJpegStreamWriter& operator=(const TJpegStreamWriter&) = delete;

    // Rows of blue, green, red (a gray picture takes the first), `stride` bytes apart.
    void Write(const uint8_t* rows, size_t stride, int32_t count);
    // After the last row; throws EImageError when a stripe failed or rows are missing.
    void Finish();

  private:
    enum class TJob { Encode, Recode };
    struct TStripe {
        std::unique_ptr<uint8_t[]> pixels;
        int32_t rows = 0;
        std::vector<uint8_t> bytes; // a JPEG of its own, or only its scan data once coded again
        bool scanOnly = false;
        bool done = false;
        std::string error;
    };
    struct TCoders {
        std::unique_ptr<TJpegCompressor> encoder;
    };
    void Work();
    // Does `job` on `stripe` (no lock held); the error's words, or empty.
    std::string Run(TJob job, TStripe& stripe, TCoders& coders, TJpegCounts& counts) const;
    void Submit();
    // Hands finished stripes to the sink in order (with `lock` held, released around the sink).
    void Drain(std::unique_lock<std::mutex>& lock);
    // Once the stripes held pass the budget: the standard tables after all, and what is held goes out.
    void KeepToBudget(std::unique_lock<std::mutex>& lock);
    std::vector<uint8_t> Header(const TJpegTables* tables) const;

    TJpegLayout layout_;
    bool optimize_;              // changed with mutex_ held
    std::atomic<bool> counting_; // what the workers read of it
    uint64_t budget_, held_ = 0; // the bytes that may be held, and those held
    std::vector<uint8_t> standardHeader_;
    std::vector<TJpegSegment> segments_;
    TByteSink sink_;
    std::deque<TStripe> stripes_; // from stripe first_ on
    int64_t first_ = 0;           // the first stripe not yet written out
    int64_t filled_ = 0;          // stripes handed to the workers
    int32_t rowsInStripe_ = 0;
    int64_t rowsWritten_ = 0;
    std::unique_ptr<uint8_t[]> current_;
    std::deque<std::pair<TJob, int64_t>> queue_;
    TJpegCounts counts_; // of the stripes counted so far
    std::array<TJpegHuffDecoder, 4> standard_;
    TJpegTables tables_;
    std::array<TJpegHuffEncoder, 4> encoders_; // of tables_
    TCoders own_;                              // the caller's, without threads
    std::mutex mutex_;
    std::condition_variable work_, done_;
    bool stop_ = false;
    bool finished_ = false;
    size_t inFlight_ = 0;
    size_t maxInFlight_ = 2;
    std::vector<std::thread> threads_;
};

TJpegStreamWriter::TJpegStreamWriter(int32_t width, int32_t height, bool gray, const TImageMetadata& meta,
                                     int quality, uint64_t budget, int threads,
                                     std::vector<std::string>* dropped, TByteSink sink)
    : layout_(JpegLayoutFor(width, height, gray, meta, quality)), optimize_(budget > 0),
      counting_(budget > 0), budget_(budget), segments_(JpegSegmentsFromMetadata(meta, dropped)),
      sink_(std::move(sink)) {
    // Made first, so that what libjpeg refuses is refused before any thread starts.
    standardHeader_ = Header(nullptr);
    if (!optimize_) sink_(standardHeader_.data(), standardHeader_.size());
    if (optimize_) standard_ = JpegStandardDecoders(layout_);
    // The caller copies rows and writes the file meanwhile.
    const int workers = threads <= 1 ? 0 : std::clamp(threads - 1, 1, 64);
    for (int i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break; // fewer will do, and none means the caller compresses
        }
    }
    maxInFlight_ = std::max<size_t>(1, threads_.size() * 2);
}

TJpegStreamWriter::~TJpegStreamWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

std::vector<uint8_t> TJpegStreamWriter::Header(const TJpegTables* tables) const {
    std::vector<uint8_t> header;
    const std::vector<uint8_t> zeroRow(size_t(layout_.width) * 3);
    TJpegCompressor c;
    if (!JpegWriteHeader(c, layout_, segments_, tables, zeroRow.data(), header))
        throw EImageError(std::string("JPEG: ") + c.err.message);
    return header;
}

std::string TJpegStreamWriter::Run(TJob job, TStripe& stripe, TCoders& coders, TJpegCounts& counts) const {
    try {
        if (job == TJob::Encode) {
            std::vector<uint8_t> bytes;
            if (!coders.encoder) coders.encoder = std::make_unique<TJpegCompressor>();
            if (!JpegEncodeStripe(*coders.encoder, layout_, stripe.pixels.get(), stripe.rows, bytes)) {
                const std::string error = std::string("JPEG: ") + coders.encoder->err.message;
                coders.encoder.reset(); // after a failure its state is unknown
                return error;
            }
            stripe.pixels.reset();
            const auto [begin, end] = JpegScanData(bytes);
            if (counting_ && !JpegWalkScan<false>(layout_, stripe.rows, bytes.data() + begin, end - begin,
                                                  standard_, &counts, nullptr, nullptr))
                return "JPEG: a stripe does not decode";
            stripe.bytes = std::move(bytes);
        } else {
            const auto [begin, end] = JpegScanData(stripe.bytes);
            std::vector<uint8_t> coded;
            coded.reserve(end - begin);
            TJpegBitWriter writer{coded};
            if (!JpegWalkScan<true>(layout_, stripe.rows, stripe.bytes.data() + begin, end - begin, standard_,
                                    nullptr, &encoders_, &writer))
                return "JPEG: a stripe does not decode";
            stripe.bytes = std::move(coded);
            stripe.scanOnly = true;
        }
    } catch (const std::bad_alloc&) {
        return "JPEG: not enough memory";
    }
    return {};
}

void TJpegStreamWriter::Work() {
    TCoders coders;
    for (;;) {
        std::pair<TJob, int64_t> job;
        TStripe* stripe;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            job = queue_.front();
            queue_.pop_front();
            stripe = &stripes_[size_t(job.second - first_)]; // a deque keeps its elements in place
        }
        TJpegCounts counts;
        std::string error = Run(job.first, *stripe, coders, counts);
        {
            std::lock_guard lock(mutex_);
            if (optimize_ && job.first == TJob::Encode) {
                counts_.Add(counts);
                held_ += stripe->bytes.size();
            }
            stripe->done = true;
            stripe->error = std::move(error);
            --inFlight_;
        }
        done_.notify_all();
    }
}

void TJpegStreamWriter::Submit() {
    std::unique_lock lock(mutex_);
    TStripe& s = stripes_.emplace_back();
    s.pixels = std::move(current_);
    s.rows = rowsInStripe_;
    rowsInStripe_ = 0;
    if (threads_.empty()) {
        lock.unlock();
        TJpegCounts counts;
        s.error = Run(TJob::Encode, s, own_, counts);
        s.done = true;
        counts_.Add(counts);
        held_ += s.bytes.size();
        ++filled_;
        lock.lock();
        KeepToBudget(lock);
        if (!optimize_) Drain(lock);
        return;
    }
    queue_.emplace_back(TJob::Encode, filled_++);
    ++inFlight_;
    work_.notify_one();
    // Keeps the stripes in memory to a few per thread.
    for (;;) {
        KeepToBudget(lock);
        if (!optimize_) Drain(lock);
        if (inFlight_ < maxInFlight_) break;
        done_.wait(lock);
    }
}

void TJpegStreamWriter::KeepToBudget(std::unique_lock<std::mutex>& lock) {
    if (!optimize_ || held_ <= budget_) return;
    optimize_ = false;
    counting_ = false;
    lock.unlock();
    sink_(standardHeader_.data(), standardHeader_.size());
    lock.lock();
}

void TJpegStreamWriter::Drain(std::unique_lock<std::mutex>& lock) {
    while (!stripes_.empty() && stripes_.front().done) {
        TStripe& s = stripes_.front();
        if (!s.error.empty()) throw EImageError(s.error);
        const bool last = first_ == layout_.stripes - 1;
        const auto [begin, end] =
            s.scanOnly ? std::pair<size_t, size_t>(0, s.bytes.size()) : JpegScanData(s.bytes);
        std::vector<uint8_t> bytes = std::move(s.bytes);
        lock.unlock();
        sink_(bytes.data() + begin, end - begin);
        if (!last) {
            const uint8_t restart[2] = {0xFF, uint8_t(JPEG_RST0 + first_ % 8)};
            sink_(restart, 2);
        }
        lock.lock();
        stripes_.pop_front();
        ++first_;
    }
}

void TJpegStreamWriter::Write(const uint8_t* rows, size_t stride, int32_t count) {
    if (finished_ || count < 0 || rowsWritten_ + count > layout_.height)
        throw EImageError("JPEG: more rows than the picture has");
    const int channels = layout_.gray ? 1 : 3;
    const size_t rowBytes = size_t(layout_.width) * size_t(channels);
    for (int32_t i = 0; i < count; ++i) {
        if (!current_) current_.reset(new uint8_t[rowBytes * size_t(layout_.stripeRows)]);
        const uint8_t* src = rows + size_t(i) * stride;
        uint8_t* dst = current_.get() + size_t(rowsInStripe_) * rowBytes;
        if (layout_.gray) {
            for (int32_t x = 0; x < layout_.width; ++x)
                dst[x] = src[3 * x];
        } else {
            std::memcpy(dst, src, rowBytes);
        }
        ++rowsInStripe_;
        ++rowsWritten_;
        if (rowsInStripe_ == layout_.stripeRows || rowsWritten_ == layout_.height) Submit();
    }
}

void TJpegStreamWriter::Finish() {
    if (finished_) throw EImageError("JPEG: the picture is already finished");
    if (rowsWritten_ != layout_.height) throw EImageError("JPEG: the picture's rows did not all arrive");
    finished_ = true;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return inFlight_ == 0; });
    KeepToBudget(lock);
    if (optimize_) {
        for (const TStripe& s : stripes_)
            if (!s.error.empty()) throw EImageError(s.error);
        for (size_t t = 0; t < 2; ++t) {
            tables_.dcUsed[t] = tables_.acUsed[t] = t == 0 || !layout_.gray;
            tables_.dc[t] = OptimalHuffman(counts_.dc[t]);
            tables_.ac[t] = OptimalHuffman(counts_.ac[t]);
            encoders_[t] = JpegHuffEncoder(tables_.dc[t]);
            encoders_[2 + t] = JpegHuffEncoder(tables_.ac[t]);
        }
        lock.unlock();
        const std::vector<uint8_t> header = Header(&tables_);
        sink_(header.data(), header.size());
        lock.lock();
        for (TStripe& s : stripes_)
            s.done = false;
        if (threads_.empty()) {
            lock.unlock();
            TJpegCounts unused;
            while (!stripes_.empty()) {
                TStripe& s = stripes_.front();
                s.error = Run(TJob::Recode, s, own_, unused);
                s.done = true;
                lock.lock();
                Drain(lock); // writes it and lets it go
                lock.unlock();
            }
            lock.lock();
        } else {
            for (int64_t i = 0; i < layout_.stripes; ++i) {
                queue_.emplace_back(TJob::Recode, i);
                ++inFlight_;
            }
            work_.notify_all();
            while (!stripes_.empty()) {
                done_.wait(lock, [&] { return stripes_.front().done; });
                Drain(lock);
            }
        }
    }
    Drain(lock);
    lock.unlock();
    const uint8_t end[2] = {0xFF, 0xD9};
    sink_(end, 2);
}

class TJpegBandWriter final : public TImageWriter {
  public:
    TJpegBandWriter(TStream& out, const TImageHeader& header, const TEncodeOptions& options)
        : header_(header),
          writer_(header.width, header.height, header.gray, header.meta, JpegQualityFor(header.meta, options),
                  options.jpegOptimizeBudget, options.threads, options.dropped,
                  [&out](const uint8_t* data, size_t n) { out.Write(data, n); }) {}
    void WriteBand(TCliImage& band) override {
        if (band.width != header_.width || band.depth != 8 || band.height < 0 ||
            band.pixels.size() < size_t(band.stride) * size_t(band.height))
            throw EImageError("JPEG: rows do not fit the picture");
        if (band.height > 0) writer_.Write(band.pixels.data(), size_t(band.stride), band.height);
    }
    void Finish() override { writer_.Finish(); }

  private:
    TImageHeader header_;
    TJpegStreamWriter writer_;
};

} // namespace

std::unique_ptr<TImageReader> OpenJpegReader(TStream& in, int threads) {
    in.Seek(0);
    return std::make_unique<TJpegBandReader>(in, threads);
}

std::unique_ptr<TImageWriter> OpenJpegWriter(TStream& out, const TImageHeader& header,
                                             const TEncodeOptions& options) {
    return std::make_unique<TJpegBandWriter>(out, header, options);
}

void DecodeJpeg(TStream& in, TCliImage& image) {
    in.Seek(0);
    TCliImage out;
    {
        TJpegStreamReader reader(in, DefaultThreads());
        BeginImageRows(out, reader.Width(), reader.Height(), false);
        out.gray = reader.Gray();
        out.meta = reader.Meta();
        // Rows exist only once their data has been decoded.
        std::vector<uint8_t> stripe;
        int32_t y = 0, rows = 0;
        while (reader.Next(stripe, rows)) {
            GrowImageRows(out, y + rows);
            std::memcpy(out.Row(y), stripe.data(), size_t(out.stride) * size_t(rows));
            y += rows;
        }
    }
    image = std::move(out);
}

std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality, std::vector<std::string>* dropped) {
    CheckImageSize(image.width, image.height);
    std::vector<uint8_t> out;
    TJpegStreamWriter writer(
        image.width, image.height, image.gray, image.meta, quality, TEncodeOptions().jpegOptimizeBudget,
        DefaultThreads(), dropped,
        [&out](const uint8_t* data, size_t n) { out.insert(out.end(), data, data + n); });
    writer.Write(image.Row(0), size_t(image.stride), image.height);
    writer.Finish();
    return out;
}

std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality) {
    return EncodeJpeg(image, quality, nullptr);
}
