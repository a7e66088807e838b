#include "ApplyCorrection.h"

#include <cstddef>
#include <cstring>

namespace {

// Four pixels are three 32-bit words: b g r b | g r b g | r b g r (lowest byte first).
void ApplyRow3(const uint8_t* s, uint8_t* d, int width, const uint8_t* t0, const uint8_t* t1,
               const uint8_t* t2) {
    int x = 0;
    for (; x + 4 <= width; x += 4, s += 12, d += 12) {
        uint32_t w[3];
        std::memcpy(w, s, 12);
        const uint32_t o0 = uint32_t(t0[w[0] & 0xff]) | uint32_t(t1[(w[0] >> 8) & 0xff]) << 8 |
                            uint32_t(t2[(w[0] >> 16) & 0xff]) << 16 | uint32_t(t0[w[0] >> 24]) << 24;
        const uint32_t o1 = uint32_t(t1[w[1] & 0xff]) | uint32_t(t2[(w[1] >> 8) & 0xff]) << 8 |
                            uint32_t(t0[(w[1] >> 16) & 0xff]) << 16 | uint32_t(t1[w[1] >> 24]) << 24;
        const uint32_t o2 = uint32_t(t2[w[2] & 0xff]) | uint32_t(t0[(w[2] >> 8) & 0xff]) << 8 |
                            uint32_t(t1[(w[2] >> 16) & 0xff]) << 16 | uint32_t(t2[w[2] >> 24]) << 24;
        const uint32_t o[3] = {o0, o1, o2};
        std::memcpy(d, o, 12);
    }
    for (; x < width; ++x, s += 3, d += 3) {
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
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* s = source.pixels + static_cast<ptrdiff_t>(y) * source.stride;
        uint8_t* d = destination.pixels + static_cast<ptrdiff_t>(y) * destination.stride;
        if (ch == 3) {
            ApplyRow3(s, d, source.width, lut.Table(0), lut.Table(1), lut.Table(2));
            continue;
        }
        for (int x = 0; x < source.width; ++x, s += ch, d += ch)
            for (int c = 0; c < ch; ++c) d[c] = c < 4 ? lut.Table(c)[s[c]] : s[c];
    }
    return true;
}
