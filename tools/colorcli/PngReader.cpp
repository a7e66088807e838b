// Our PNG reader for the common files: the chunks are walked with every CRC checked, the image
// data is gathered and inflated at once by libdeflate (which checks the zlib stream's own check
// and tells exactly how much it held), and the row filters are undone here. It declines, rather
// than refuses, anything it does not take or finds wrong: libpng reads those files and decides.

#include "PngReader.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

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

// A buffer that grows without zero-filling what is then read over.
class TBytes {
  public:
    uint8_t* Grow(size_t more, size_t bound) {
        if (size_ + more > capacity_) {
            const size_t want =
                std::max(size_ + more, std::min(bound, std::max(capacity_ * 2, size_t(1) << 20)));
            std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[want]);
            if (!bigger) return nullptr;
            if (size_) std::memcpy(bigger.get(), data_.get(), size_);
            data_ = std::move(bigger);
            capacity_ = want;
        }
        uint8_t* at = data_.get() + size_;
        size_ += more;
        return at;
    }
    const uint8_t* Data() const { return data_.get(); }
    size_t Size() const { return size_; }

  private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

struct TDecompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~TDecompressor() { libdeflate_free_decompressor(d); }
};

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

bool TPngRawImage::Load(TStream& in) {
    raw_.reset();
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
    const uint64_t rawBytes = uint64_t(height_) * (uint64_t(rowBytes_) + 1);
    if (rawBytes > uint64_t(SIZE_MAX) - kRawSlack) return false;

    // The chunks up to the end of the image data: the data gathered, the rest passed over.
    TBytes data;
    bool inData = false;
    for (;;) {
        uint8_t chunk[8];
        const size_t got = in.Read(chunk, 8);
        if (got != 8) {
            if (inData && got == 0) break; // the file ends with its image data
            return false;
        }
        const uint32_t length = Be32(chunk);
        const uint8_t* type = chunk + 4;
        const bool isData = Is(type, "IDAT");
        if (inData && !isData) break;
        if (length > 0x7FFFFFFFu || !IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) ||
            !IsLetter(type[3]))
            return false;
        const uint64_t pos = in.Position();
        if (pos > fileSize || uint64_t(length) + 4 > fileSize - pos) return false;
        uint32_t crc = libdeflate_crc32(0, type, 4);
        uint8_t stored[4];
        if (isData) {
            // No more than the rows could take, stored, or than any other chunk may hold.
            if (length > kChunkMax && length > rawBytes) return false;
            uint8_t* at = data.Grow(length, size_t(std::min<uint64_t>(fileSize, SIZE_MAX)));
            if (!at || in.Read(at, length) != length) return false;
            crc = libdeflate_crc32(crc, at, length);
            inData = true;
        } else {
            // Only ancillary chunks libpng passes over; the palette, transparency, animation and
            // every other critical chunk are libpng's to judge.
            if (!(type[0] & 0x20) || (type[2] & 0x20) || Is(type, "tRNS") || Is(type, "acTL") ||
                Is(type, "fcTL") || Is(type, "fdAT") || length > kChunkMax)
                return false;
            uint8_t buffer[4096];
            for (uint32_t left = length; left > 0;) {
                const uint32_t n = std::min<uint32_t>(left, sizeof buffer);
                if (in.Read(buffer, n) != n) return false;
                crc = libdeflate_crc32(crc, buffer, n);
                left -= n;
            }
        }
        if (in.Read(stored, 4) != 4 || Be32(stored) != crc) return false;
    }

    // A 32 KiB window and no preset dictionary, as libpng reads the stream.
    const size_t n = data.Size();
    if (n < 6 || data.Data()[0] != 0x78 || (data.Data()[1] & 0x20)) return false;
    if (rawBytes > uint64_t(n) * kDeflateMaxRatio + 65536) return false;
    // The rows are allocated as the stream proves them: room for eight times the compressed
    // bytes at first (every photograph), then eight times what the last try filled. A stream too
    // short for its declared rows has cost about what it held.
    TDecompressor inflater;
    if (!inflater.d) return false;
    std::unique_ptr<uint8_t[]> raw;
    for (uint64_t room = std::min(rawBytes, std::max<uint64_t>(uint64_t(n) * 8, uint64_t(1) << 20));;
         room = std::min(rawBytes, room * 8)) {
        raw.reset();
        raw.reset(new (std::nothrow) uint8_t[size_t(room) + kRawSlack]);
        if (!raw) return false;
        std::memset(raw.get() + room, 0, kRawSlack);
        size_t used = 0, made = 0;
        const libdeflate_result r =
            libdeflate_zlib_decompress_ex(inflater.d, data.Data(), n, raw.get(), size_t(room), &used, &made);
        if (r == LIBDEFLATE_SUCCESS) {
            if (used != n || made != rawBytes) return false;
            break;
        }
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room == rawBytes) return false;
    }
    // Every row's filter type is known before any row is given out.
    for (uint32_t y = 0; y < height_; ++y)
        if (raw[size_t(y) * (rowBytes_ + 1)] > 4) return false;
    raw_ = std::move(raw);
    return true;
}

void TPngRawImage::StoreRows(int32_t y1, TCliImage& image, int32_t first, bool reduce) {
    static const uint8_t kZeros[8 * 4096] = {};
    std::unique_ptr<uint8_t[]> zeroRow;
    const uint8_t* zeros = kZeros;
    if (done_ == 0 && rowBytes_ + kRawSlack > sizeof kZeros) {
        zeroRow.reset(new uint8_t[rowBytes_ + kRawSlack]());
        zeros = zeroRow.get();
    }
    const size_t step = rowBytes_ + 1;
    const int w = int(width_);
    for (int32_t y = done_; y < y1; ++y) {
        uint8_t* row = raw_.get() + size_t(y) * step;
        const uint8_t* up = y > 0 ? row - step + 1 : zeros;
        Unfilter(row[0], row + 1, up, rowBytes_, bpp_);
        const uint8_t* s = row + 1;
        if (depth_ == 16) {
            // Big-endian samples into blue, green, red (alpha) in native order.
            uint16_t* d = image.Row16(y - first);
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
            if (reduce) ReduceImage16Rows(image, y - first, y - first + 1);
            continue;
        }
        uint8_t* d = image.Row(y - first);
        uint8_t* a = HasAlpha() ? image.AlphaRow(y - first) : nullptr;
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
    done_ = std::max(done_, y1);
}

bool DecodePngFast(TStream& in, TCliImage& image) {
    TPngRawImage raw;
    try {
        if (!raw.Load(in)) return false;
        TCliImage out;
        out.depth = uint8_t(raw.Depth());
        out.gray = raw.Gray();
        BeginImageRows(out, raw.Width(), raw.Height(), raw.HasAlpha());
        GrowImageRows(out, raw.Height());
        raw.StoreRows(raw.Height(), out);
        raw.Release();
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
