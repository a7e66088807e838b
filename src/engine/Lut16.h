#pragma once
// A correction at 16 bits per channel. The solver's tables are samples of continuous curves (lines
// and line-arc-line tone curves); a 16-bit table evaluates the same curve at every 16-bit level,
// tied to the 8-bit table so that both agree wherever the 16-bit value is an 8-bit level times 257:
//   - input v*257 gives exactly table[v]*257;
//   - between two such levels the output is monotone wherever the 8-bit table is (constant where
//     the table is flat);
//   - it stays within half an 8-bit level of the continuous curve (1/510 of the range).
// Where only the 8-bit table is known (a correction read from an experience file), the 16-bit table
// interpolates it linearly between the levels, as a 16-bit reader of a 1D .cube does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/CCLCurves.h"
#include "engine/CorrectionData.h"

constexpr size_t kLut16Size = 65536;

// The value of the curve at a real x in 0..255, clamped to 0..255, not rounded. Table: the linear
// interpolation of `table`.
long double ChannelCurveValue(const TChannelCurve& curve, const uint8_t table[256], long double x);

// One channel's 65,536 entries, with the ties to the 8-bit table described above. A curve that does
// not reproduce `table` at the 8-bit levels (within rounding) is ignored: the table is interpolated.
void BuildChannelLut16(const uint8_t table[256], const TChannelCurve& curve, uint16_t out[kLut16Size]);

// Four 16-bit channel tables, channel c at Table(c).
struct TLut16Set {
    std::vector<uint16_t> entries = std::vector<uint16_t>(4 * kLut16Size);
    uint16_t* Table(int c) { return entries.data() + size_t(c) * kLut16Size; }
    const uint16_t* Table(int c) const { return entries.data() + size_t(c) * kLut16Size; }
};

// Every block of the correction at 16 bits, composed in list order (identity for an empty list).
// Block i uses correction.curves[i] when there is one, else its table alone.
TLut16Set BuildCorrectionLut16(const TCorrection& correction);

// A 16-bit image: pixel (x, y) starts at pixels + y*stride + x*channels (stride in samples); samples
// 0..colorChannels-1 go through tables 0..colorChannels-1, the rest (alpha) are copied.
struct TImageDesc16 {
    uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    uint8_t channels = 3;
    uint8_t colorChannels = 3;
};

// Rows y0..y1-1 of source through the tables into destination (which may be the source).
void ApplyLut16Rows(const TLut16Set& luts, const TImageDesc16& source, const TImageDesc16& destination,
                    int32_t y0, int32_t y1);
inline void ApplyLut16(const TLut16Set& luts, const TImageDesc16& source, const TImageDesc16& destination) {
    ApplyLut16Rows(luts, source, destination, 0, source.height);
}

// The 8-bit level of a 16-bit value: round(v / 257) (257 is odd, so there are no ties).
inline uint8_t Reduce16To8(uint16_t v) {
    return uint8_t((uint32_t(v) + 128u) / 257u);
}
