// Our PNG reader for the common files: the chunks are walked with every CRC checked (libdeflate's
// CRC, three times zlib's speed), the image data is inflated by zlib a row at a time, and the row
// filters are undone here. It declines, rather than refuses, anything it does not take or finds
// wrong: libpng reads those files and decides, in its own words.
//
// Inflating the whole image data at once with libdeflate was measured against this on a
// 6000x4000 photograph: its inflate alone is 1.45 times zlib's, but it needs all of the
// compressed data and every filtered row in memory before the first row can be given out, so
// nothing overlaps with it; `apply` was slower with it (0.61-0.77 s against 0.45-0.60 s) in three
// times the memory (130-143 MB against 38-42 MB; 510 MB against 34-41 MB at 12000x8000). Undoing
// the filters on a second thread while this one inflates gained nothing measurable: the inflate
// is the whole of the reader's time.

#include "PngReader.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CodecRows.h"

namespace {

// Chunks other than the image data are never taken beyond this (as libpng is told).
constexpr uint32_t kChunkMax = 16u << 20;
// Bytes past the last row that the filter loops may read and write back unchanged.
constexpr size_t kRawSlack = 16;

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
bool Is(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}
bool IsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

uint8_t PaethOf(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

#if defined(__SSE2__)
// Sub, Average and Paeth a pixel at a time in 16-bit lanes, for 3, 4, 6 and 8 bytes a pixel. Each
// pixel is read and written whole in 4 or 8 bytes; bytes past the pixel are written back as read,
// and the next pixel is read before this one is written, so no read waits on a write.
template <size_t Bpp, int Filter> void UnfilterPixels(uint8_t* x, const uint8_t* up, size_t n) {
    constexpr size_t kIo = Bpp <= 4 ? 4 : 8;
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const uint8_t* p) {
        if constexpr (kIo == 4) {
            int v;
            std::memcpy(&v, p, 4);
            return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
        } else {
            return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                     _mm_setzero_si128());
        }
    };
    auto store = [](uint8_t* p, __m128i v) {
        const __m128i bytes = _mm_packus_epi16(v, v);
        if constexpr (kIo == 4) {
            const int w = _mm_cvtsi128_si32(bytes);
            std::memcpy(p, &w, 4);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), bytes);
        }
    };
    // Lanes of the pixel itself; the others keep what was read.
    alignas(16) uint16_t laneMask[8] = {};
    for (size_t i = 0; i < Bpp; ++i)
        laneMask[i] = 0xFF;
    const __m128i own = _mm_load_si128(reinterpret_cast<const __m128i*>(laneMask));
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = zero, c = zero;
    __m128i filt = load(x);
    for (size_t i = 0; i < n; i += Bpp) {
        const __m128i b = load(up + i);
        __m128i pred;
        if constexpr (Filter == 1) {
            pred = a;
        } else if constexpr (Filter == 3) {
            pred = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
        } else {
            const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
            const __m128i abc = _mm_add_epi16(bc, ac);
            const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
            const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
            const __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(zero, abc));
            const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
            const __m128i notB = _mm_cmpgt_epi16(pb, pc);
            const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
            pred = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
        }
        const __m128i value = _mm_and_si128(_mm_add_epi16(filt, pred), low);
        const __m128i next = load(x + i + Bpp);
        store(x + i, _mm_or_si128(_mm_and_si128(value, own), _mm_andnot_si128(own, filt)));
        filt = next;
        a = value;
        c = b;
    }
}
#endif

template <int Filter> bool UnfilterFast(uint8_t* x, const uint8_t* up, size_t n, size_t bpp) {
#if defined(__SSE2__)
    switch (bpp) {
    case 3:
        UnfilterPixels<3, Filter>(x, up, n);
        return true;
    case 4:
        UnfilterPixels<4, Filter>(x, up, n);
        return true;
    case 6:
        UnfilterPixels<6, Filter>(x, up, n);
        return true;
    case 8:
        UnfilterPixels<8, Filter>(x, up, n);
        return true;
    default:
        break;
    }
#else
    (void)x, (void)up, (void)n, (void)bpp;
#endif
    return false;
}

// Undoes one row's filter (0..4) in place; `up` is the row above, already undone (zeros for the
// first). The row is followed by at least 8 bytes that may be read and are written back unchanged.
bool Unfilter(uint8_t filter, uint8_t* x, const uint8_t* up, size_t n, size_t bpp) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        if (UnfilterFast<1>(x, up, n, bpp)) return true;
        for (size_t i = bpp; i < n; ++i)
            x[i] = uint8_t(x[i] + x[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i)
            x[i] = uint8_t(x[i] + up[i]);
        return true;
    case 3:
        if (UnfilterFast<3>(x, up, n, bpp)) return true;
        for (size_t i = 0; i < bpp; ++i)
            x[i] = uint8_t(x[i] + (up[i] >> 1));
        for (size_t i = bpp; i < n; ++i)
            x[i] = uint8_t(x[i] + ((x[i - bpp] + up[i]) >> 1));
        return true;
    case 4:
        if (UnfilterFast<4>(x, up, n, bpp)) return true;
        for (size_t i = 0; i < bpp; ++i)
            x[i] = uint8_t(x[i] + up[i]);
        for (size_t i = bpp; i < n; ++i)
            x[i] = uint8_t(x[i] + PaethOf(x[i - bpp], up[i], up[i - bpp]));
        return true;
    default:
        return false;
    }
}

} // namespace

bool TPngRows::ReadHead(TStream& in, uint32_t& dataLength) {
    done_ = 0;
    const uint64_t fileSize = in.Size();
    in.Seek(0);
    uint8_t head[33];
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (in.Read(head, 33) != 33 || std::memcmp(head, kSignature, 8) != 0) return false;
    if (Be32(head + 8) != 13 || !Is(head + 12, "IHDR") ||
        libdeflate_crc32(0, head + 12, 17) != Be32(head + 29))
        return false;
    width_ = Be32(head + 16);
    height_ = Be32(head + 20);
    depth_ = head[24];
    const uint8_t colorType = head[25];
    // Compression and filter method 0, not interlaced.
    if (head[26] || head[27] || head[28] || (depth_ != 8 && depth_ != 16)) return false;
    switch (colorType) {
    case 0:
        channels_ = 1;
        break;
    case 2:
        channels_ = 3;
        break;
    case 4:
        channels_ = 2;
        break;
    case 6:
        channels_ = 4;
        break;
    default:
        return false;
    }
    if (width_ == 0 || height_ == 0 || width_ > uint32_t(kMaxImageSide) ||
        height_ > uint32_t(kMaxImageSide) || uint64_t(width_) * height_ > kMaxImagePixels)
        return false;
    bpp_ = size_t(channels_) * size_t(depth_ / 8);
    rowBytes_ = size_t(width_) * bpp_;
    rawBytes_ = uint64_t(height_) * (uint64_t(rowBytes_) + 1);
    if (rawBytes_ > uint64_t(SIZE_MAX) - kRawSlack) return false;
    // The compressed pixels lie inside the file.
    if (rawBytes_ > fileSize * kDeflateMaxRatio + 65536) return false;
    // The chunks before the image data are passed over.
    for (;;) {
        uint8_t chunk[8];
        if (in.Read(chunk, 8) != 8) return false;
        uint32_t length = 0;
        if (!ChunkHeader(in, chunk, length)) return false;
        const uint8_t* type = chunk + 4;
        if (Is(type, "IDAT")) {
            dataLength = length;
            return true;
        }
        // Only ancillary chunks libpng passes over; the palette, transparency, animation and
        // every other critical chunk are libpng's to judge.
        if (!(type[0] & 0x20) || (type[2] & 0x20) || Is(type, "tRNS") || Is(type, "acTL") ||
            Is(type, "fcTL") || Is(type, "fdAT") || length > kChunkMax)
            return false;
        uint32_t crc = libdeflate_crc32(0, type, 4);
        uint8_t buffer[4096];
        for (uint32_t left = length; left > 0;) {
            const uint32_t n = std::min<uint32_t>(left, sizeof buffer);
            if (in.Read(buffer, n) != n) return false;
            crc = libdeflate_crc32(crc, buffer, n);
            left -= n;
        }
        if (!CrcMatches(in, crc)) return false;
    }
}

bool TPngRows::ChunkHeader(TStream& in, const uint8_t* chunk, uint32_t& length) {
    length = Be32(chunk);
    const uint8_t* type = chunk + 4;
    if (length > 0x7FFFFFFFu || !IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) ||
        !IsLetter(type[3]))
        return false;
    // The chunk lies inside the file; image data no more than the rows could take, stored, or
    // than any other chunk may hold.
    const uint64_t pos = in.Position(), size = in.Size();
    if (pos > size || uint64_t(length) + 4 > size - pos) return false;
    return !(Is(type, "IDAT") && length > kChunkMax && length > rawBytes_);
}

bool TPngRows::CrcMatches(TStream& in, uint32_t crc) {
    uint8_t stored[4];
    return in.Read(stored, 4) == 4 && Be32(stored) == crc;
}

void TPngRows::StoreRow(const uint8_t* s, TCliImage& image, int32_t y, bool reduce) const {
    const int w = int(width_);
    if (depth_ == 16) {
        // Big-endian samples into blue, green, red (alpha) in native order.
        uint16_t* d = image.Row16(y);
        auto at = [s](int i) { return uint16_t(s[2 * i] << 8 | s[2 * i + 1]); };
        switch (channels_) {
        case 1:
            for (int x = 0; x < w; ++x, d += 3)
                d[0] = d[1] = d[2] = at(x);
            break;
        case 2:
            for (int x = 0; x < w; ++x, d += 4)
                d[0] = d[1] = d[2] = at(2 * x), d[3] = at(2 * x + 1);
            break;
        case 3:
            for (int x = 0; x < w; ++x, d += 3)
                d[0] = at(3 * x + 2), d[1] = at(3 * x + 1), d[2] = at(3 * x);
            break;
        default:
            for (int x = 0; x < w; ++x, d += 4)
                d[0] = at(4 * x + 2), d[1] = at(4 * x + 1), d[2] = at(4 * x), d[3] = at(4 * x + 3);
            break;
        }
        if (reduce) ReduceImage16Rows(image, y, y + 1);
        return;
    }
    uint8_t* d = image.Row(y);
    uint8_t* a = HasAlpha() ? image.AlphaRow(y) : nullptr;
    switch (channels_) {
    case 1:
        for (int x = 0; x < w; ++x, d += 3)
            d[0] = d[1] = d[2] = s[x];
        break;
    case 2:
        for (int x = 0; x < w; ++x, d += 3)
            d[0] = d[1] = d[2] = s[2 * x], a[x] = s[2 * x + 1];
        break;
    case 3:
        for (int x = 0; x < w; ++x, d += 3, s += 3)
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        break;
    default:
        for (int x = 0; x < w; ++x, d += 3, s += 4)
            d[0] = s[2], d[1] = s[1], d[2] = s[0], a[x] = s[3];
        break;
    }
}

// ------------------------------------------------------------------------------- zlib, by rows

struct TPngStreamedRows::TState {
    TStream* in = nullptr;
    z_stream z{};
    bool zReady = false;
    bool ended = false;     // the zlib stream ended, its check right
    uint32_t chunkLeft = 0; // of the IDAT being read
    uint32_t crc = 0;
    bool lastChunk = false; // no IDAT follows the one being read
    std::vector<uint8_t> input = std::vector<uint8_t>(size_t(1) << 16);
    std::vector<uint8_t> prev, cur; // filter byte, row, slack
    ~TState() {
        if (zReady) inflateEnd(&z);
    }
};

TPngStreamedRows::TPngStreamedRows() = default;
TPngStreamedRows::~TPngStreamedRows() = default;

bool TPngStreamedRows::Open(TStream& in) {
    state_.reset();
    uint32_t length = 0;
    if (!ReadHead(in, length)) return false;
    auto st = std::make_unique<TState>();
    st->in = &in;
    st->chunkLeft = length;
    static const uint8_t kType[4] = {'I', 'D', 'A', 'T'};
    st->crc = libdeflate_crc32(0, kType, 4);
    // A 32 KiB window and no preset dictionary, as libpng reads the stream.
    uint8_t cmf[2];
    const uint64_t at = in.Position();
    if (length < 2 || in.Read(cmf, 2) != 2 || cmf[0] != 0x78 || (cmf[1] & 0x20)) return false;
    in.Seek(at);
    if (inflateInit(&st->z) != Z_OK) return false;
    st->zReady = true;
    st->prev.assign(rowBytes_ + 1 + kRawSlack, 0);
    st->cur.assign(rowBytes_ + 1 + kRawSlack, 0);
    state_ = std::move(st);
    return true;
}

// More compressed bytes into the input buffer: the rest of this IDAT, then the next one's.
bool TPngStreamedRows::Fill() {
    TState& st = *state_;
    while (st.chunkLeft == 0) {
        if (st.lastChunk || !CrcMatches(*st.in, st.crc)) return false;
        uint8_t chunk[8];
        const size_t got = st.in->Read(chunk, 8);
        uint32_t length = 0;
        if (got != 8 || !Is(chunk + 4, "IDAT") || !ChunkHeader(*st.in, chunk, length)) {
            st.lastChunk = true;
            return false;
        }
        st.chunkLeft = length;
        st.crc = libdeflate_crc32(0, chunk + 4, 4);
    }
    const uint32_t n = std::min<uint32_t>(st.chunkLeft, uint32_t(st.input.size()));
    if (st.in->Read(st.input.data(), n) != n) return false;
    st.crc = libdeflate_crc32(st.crc, st.input.data(), n);
    st.chunkLeft -= n;
    st.z.next_in = st.input.data();
    st.z.avail_in = n;
    return true;
}

// Exactly `n` bytes; `ended` when the stream ended (with its check right) with them or before.
bool TPngStreamedRows::Inflate(uint8_t* out, size_t n, bool& ended) {
    TState& st = *state_;
    st.z.next_out = out;
    st.z.avail_out = uInt(n);
    ended = st.ended;
    if (ended) return false;
    while (st.z.avail_out > 0) {
        if (st.z.avail_in == 0 && !Fill()) return false;
        const int r = inflate(&st.z, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            ended = st.ended = true;
            return st.z.avail_out == 0;
        }
        if (r != Z_OK && r != Z_BUF_ERROR) return false;
    }
    return true;
}

bool TPngStreamedRows::Next(int32_t rows, TCliImage& image, int32_t at, bool reduce) {
    if (!state_) return false;
    TState& st = *state_;
    const size_t step = rowBytes_ + 1;
    for (int32_t r = 0; r < rows; ++r) {
        bool ended = false;
        if (!Inflate(st.cur.data(), step, ended) || st.cur[0] > 4) return false;
        if (ended && done_ + 1 < int32_t(height_)) return false;
        Unfilter(st.cur[0], st.cur.data() + 1, st.prev.data() + 1, rowBytes_, bpp_);
        StoreRow(st.cur.data() + 1, image, at + r, reduce);
        std::swap(st.prev, st.cur);
        ++done_;
        if (ended) break;
    }
    if (done_ < int32_t(height_)) return true;
    // The rest of the stream and its check; data past the last row is passed over, as libpng does.
    uint8_t scratch[4096];
    for (bool ended = st.ended; !ended;)
        if (!Inflate(scratch, sizeof scratch, ended) && !ended) return false;
    // The IDAT the stream ended in, with its CRC.
    while (st.chunkLeft > 0) {
        const uint32_t n = std::min<uint32_t>(st.chunkLeft, uint32_t(st.input.size()));
        if (st.in->Read(st.input.data(), n) != n) return false;
        st.crc = libdeflate_crc32(st.crc, st.input.data(), n);
        st.chunkLeft -= n;
    }
    const bool crcRight = st.lastChunk || CrcMatches(*st.in, st.crc);
    state_.reset();
    return crcRight;
}

bool DecodePngFast(TStream& in, TCliImage& image) {
    try {
        // Rows are allocated as they arrive: a file that ends early has cost what it held.
        TPngStreamedRows rows;
        if (!rows.Open(in)) return false;
        TCliImage out;
        out.depth = uint8_t(rows.Depth());
        out.gray = rows.Gray();
        BeginImageRows(out, rows.Width(), rows.Height(), rows.HasAlpha());
        constexpr int32_t kRows = 64;
        for (int32_t y = 0; y < out.height; y += kRows) {
            const int32_t n = std::min(kRows, out.height - y);
            GrowImageRows(out, y + n);
            if (!rows.Next(n, out, y, true)) return false;
        }
        image = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const EStreamError&) {
        return false;
    } catch (const EImageError&) {
        return false;
    }
}
