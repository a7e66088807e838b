#include "engine/ApplyCorrection.h"

#include "engine/Kernels.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Tables of two neighbouring channels at once: entry lo | hi << 8 gives Tlo[lo] | Thi[hi] << 8.
// A 24-bit row is a repeating pattern of the pairs (0,1), (2,0), (1,2), so four pixels are three
// 32-bit words and six lookups; this halves the lookups of the byte-wise loop.
struct TPairTables {
    std::vector<uint16_t> storage;
    const uint16_t* p01;
    const uint16_t* p20;
    const uint16_t* p12;

    explicit TPairTables(const TLutBlock& lut) : storage(3 * 65536) {
        uint16_t* a = storage.data();
        uint16_t* b = a + 65536;
        uint16_t* c = b + 65536;
        const uint8_t *t0 = lut.Table(0), *t1 = lut.Table(1), *t2 = lut.Table(2);
        for (int hi = 0; hi < 256; ++hi)
            for (int lo = 0; lo < 256; ++lo) {
                const int k = hi << 8 | lo;
                a[k] = uint16_t(t0[lo] | t1[hi] << 8);
                b[k] = uint16_t(t2[lo] | t0[hi] << 8);
                c[k] = uint16_t(t1[lo] | t2[hi] << 8);
            }
        p01 = a;
        p20 = b;
        p12 = c;
    }
};

// Building the pair tables costs about as much as this many pixels done byte by byte.
constexpr long long kPairTablesMinPixels = 65536;

void ApplyRow3Pairs(const uint8_t* s, uint8_t* d, int width, const TPairTables& pt, const TLutBlock& lut) {
    const uint16_t *a = pt.p01, *b = pt.p20, *c = pt.p12;
    int x = 0;
    for (; x + 4 <= width; x += 4, s += 12, d += 12) {
        uint32_t w0, w1, w2;
        std::memcpy(&w0, s, 4);
        std::memcpy(&w1, s + 4, 4);
        std::memcpy(&w2, s + 8, 4);
        const uint32_t o0 = uint32_t(a[w0 & 0xffff]) | uint32_t(b[w0 >> 16]) << 16;
        const uint32_t o1 = uint32_t(c[w1 & 0xffff]) | uint32_t(a[w1 >> 16]) << 16;
        const uint32_t o2 = uint32_t(b[w2 & 0xffff]) | uint32_t(c[w2 >> 16]) << 16;
        std::memcpy(d, &o0, 4);
        std::memcpy(d + 4, &o1, 4);
        std::memcpy(d + 8, &o2, 4);
    }
    const uint8_t *t0 = lut.Table(0), *t1 = lut.Table(1), *t2 = lut.Table(2);
    for (; x < width; ++x, s += 3, d += 3) {
        d[0] = t0[s[0]];
        d[1] = t1[s[1]];
        d[2] = t2[s[2]];
    }
}

void ApplyRow3Bytes(const uint8_t* s, uint8_t* d, int width, const TLutBlock& lut) {
    const uint8_t *t0 = lut.Table(0), *t1 = lut.Table(1), *t2 = lut.Table(2);
    for (int x = 0; x < width; ++x, s += 3, d += 3) {
        d[0] = t0[s[0]];
        d[1] = t1[s[1]];
        d[2] = t2[s[2]];
    }
}

} // namespace

bool ApplyCorrection(const TImageDesc& source, const TImageDesc& destination, const TCorrection& correction) {
    if (source.width <= 0 || source.height <= 0 || source.channels == 0) return true;
    // Per-channel tables compose, so one composed table gives the same pixels as every block in turn.
    const TLutBlock lut = correction.Composed();
    const int ch = source.channels;
    if (ch == 3) {
        if (const auto apply3 = EngineKernels().apply3) {
            const TPixelArea area{source.pixels, source.stride, 0, source.width, 0, source.height};
            apply3(area, destination.pixels, destination.stride, lut.bytes.data());
            return true;
        }
    }
    const bool pairs =
        ch == 3 && static_cast<long long>(source.width) * source.height >= kPairTablesMinPixels;
    const TPairTables* pt = nullptr;
    std::optional<TPairTables> tables;
    if (pairs) pt = &tables.emplace(lut);

    for (int y = 0; y < source.height; ++y) {
        const uint8_t* s = source.pixels + static_cast<ptrdiff_t>(y) * source.stride;
        uint8_t* d = destination.pixels + static_cast<ptrdiff_t>(y) * destination.stride;
        if (pt) {
            ApplyRow3Pairs(s, d, source.width, *pt, lut);
        } else if (ch == 3) {
            ApplyRow3Bytes(s, d, source.width, lut);
        } else {
            for (int x = 0; x < source.width; ++x, s += ch, d += ch)
                for (int c = 0; c < ch; ++c)
                    d[c] = c < 4 ? lut.Table(c)[s[c]] : s[c];
        }
    }
    return true;
}
