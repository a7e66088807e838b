#include "engine/Lut16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/Solver.h"

namespace {

// The curve computed from the segments' public geometry, one formula per segment kind, with
// nothing of the 16-bit builder.
long double StraightValue(const TChannelCurve& curve, long double x) {
    if (curve.kind == TChannelCurve::Kind::Linear)
        return std::clamp<long double>(x * curve.k - curve.o, 0, 255);
    TCCLPoints points;
    points.Add(curve.p0);
    points.Add(curve.p1);
    points.Add(curve.p2);
    TCCLSegmentList segs;
    EXPECT_EQ(BuildCurveSegments(points, 255, 2, 0.5f, segs), 0);
    long double y = 0;
    for (size_t i = 0; i < segs.size(); ++i) {
        const TCCLCurveSegment* s = segs[i].get();
        const long double from = i == 0 ? 0 : s->StartPoint().x,
                          to = i + 1 == segs.size() ? 255 : s->EndPoint().x;
        if (x < from || x > to) continue;
        if (auto* line = dynamic_cast<const TCCLLineSegment*>(s)) {
            if (!line->IsVertical()) y = line->Slope() * x + line->Intercept();
        } else if (auto* arc = dynamic_cast<const TCCLCircularArcSegment*>(s)) {
            const bool left = x <= arc->Corner().x;
            const float r = left ? arc->StartRadius() : arc->EndRadius();
            const TCCLFloatPoint c = CircleCentre(*arc, r);
            const long double d = std::max<long double>(0, (long double)r * r - (x - c.x) * (x - c.x));
            y = c.y + arc->Orientation() * std::sqrt(d);
        }
    }
    return std::isnan(y) ? 255 : std::clamp<long double>(y, 0, 255);
}

struct CurveCase {
    const char* name;
    TChannelCurve curve;
};

TChannelCurve Tone(TCCLPoint a, TCCLPoint b, TCCLPoint c) {
    TChannelCurve t;
    t.kind = TChannelCurve::Kind::Tone;
    t.p0 = a, t.p1 = b, t.p2 = c;
    return t;
}

std::vector<CurveCase> Cases() {
    return {
        {"arc above the diagonal", Tone({0, 0}, {100, 140}, {255, 255})},
        {"arc below the diagonal", Tone({0, 0}, {160, 90}, {255, 255})},
        {"black and white moved", Tone({20, 5}, {120, 150}, {230, 250})},
        {"steep dark end", Tone({40, 0}, {45, 120}, {250, 255})},
        {"nearly straight", Tone({0, 0}, {128, 129}, {255, 255})},
        {"falling curve", Tone({10, 250}, {128, 100}, {245, 10})},
        {"duplicate x", Tone({30, 10}, {30, 40}, {220, 240})},
        {"line", LinearCurve(12, 0, 240, 255)},
        {"line falling", LinearCurve(0, 255, 255, 0)},
        {"step (one source x)", LinearCurve(100, 0, 100, 255)},
    };
}

std::vector<uint8_t> TableOf(const TChannelCurve& c) {
    std::vector<uint8_t> t(256);
    if (c.kind == TChannelCurve::Kind::Tone)
        EXPECT_TRUE(CurveLut(c.p0, c.p1, c.p2, t.data()));
    else {
        // Recover the pair from the kept slope: only the cases above are used.
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] =
                uint8_t(std::clamp<long double>(std::nearbyint((long double)i * c.k - c.o), 0, 255));
    }
    return t;
}

TEST(Lut16, LevelsMonotoneAndCloseToTheCurve) {
    std::mt19937 rng(21);
    for (const CurveCase& k : Cases()) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> table = TableOf(k.curve);
        std::vector<uint16_t> out(kLut16Size);
        BuildChannelLut16(table.data(), k.curve, out.data());
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(out[size_t(v) * 257], table[size_t(v)] * 257) << "level " << v;
        for (int i = 0; i < 255; ++i) {
            const bool up = table[size_t(i)] <= table[size_t(i) + 1];
            const bool down = table[size_t(i)] >= table[size_t(i) + 1];
            for (int v = i * 257 + 1; v <= (i + 1) * 257; ++v) {
                if (up) {
                    ASSERT_GE(out[size_t(v)], out[size_t(v) - 1]) << "at " << v;
                }
                if (down) {
                    ASSERT_LE(out[size_t(v)], out[size_t(v) - 1]) << "at " << v;
                }
            }
        }
        // Random 16-bit inputs against the curve, and the stricter half-level the builder promises.
        std::uniform_int_distribution<int> any(0, 65535);
        for (int n = 0; n < 20000; ++n) {
            const int v = any(rng);
            const long double want = StraightValue(k.curve, (long double)v / 257) * 257;
            ASSERT_LE(std::fabs(out[size_t(v)] - want), 65535.0L / 257) << "at " << v;
            ASSERT_LE(std::fabs(out[size_t(v)] - want), 128.5L + 1) << "at " << v;
        }
    }
}

TEST(Lut16, TableOnlyIsTheExactInterpolation) {
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uint8_t((i * 7 + (i % 5) * 31) % 256);
    std::vector<uint16_t> out(kLut16Size);
    BuildChannelLut16(table.data(), TChannelCurve{}, out.data());
    for (int v = 0; v < 65536; ++v) {
        const int i = v / 257, r = v % 257;
        const int want = i == 255 ? table[255] * 257
                                  : table[size_t(i)] * 257 + (table[size_t(i) + 1] - table[size_t(i)]) * r;
        ASSERT_EQ(out[size_t(v)], want) << "at " << v;
    }
}

TEST(Lut16, CurveThatIsNotTheTablesFallsBackToTheTable) {
    // A stale curve (the block changed after the solve) must not move the levels or the result.
    const TChannelCurve curve = Tone({0, 0}, {100, 140}, {255, 255});
    std::vector<uint8_t> identity(256);
    for (int i = 0; i < 256; ++i)
        identity[size_t(i)] = uint8_t(i);
    std::vector<uint16_t> out(kLut16Size);
    BuildChannelLut16(identity.data(), curve, out.data());
    for (int v = 0; v < 65536; ++v)
        ASSERT_EQ(out[size_t(v)], v);
}

TEST(Lut16, SolverRecordsTheCurvesOfItsBlocksAndBlocksCompose) {
    // A colour region solve: the curves it records reproduce its tables at every level.
    const int w = 16, h = 16, stride = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> px(size_t(stride) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                px[size_t(y) * stride + size_t(x) * 3 + c] = uint8_t(20 + x * 9 + c * 17 + y);
    TCorrectionParams p;
    p.image = {px.data(), w, h, stride, 3};
    p.activeColor = {kModeRGB, {200, 120, 60, 0}};
    TRefRegionList regions;
    CreateRegionFromRect(regions, {2, 2, 10, 10}, kRegionColor, p.activeColor);
    TCorrection correction;
    ASSERT_TRUE(SolveCorrection(regions, p, correction));
    ASSERT_TRUE(SolveCorrection(TRefRegionList{}, p, correction)); // a second, linear block
    ASSERT_EQ(correction.blocks.size(), 2u);
    ASSERT_EQ(correction.curves.size(), 2u);
    for (int b = 0; b < 2; ++b)
        for (int c = 0; c < 3; ++c) {
            const TChannelCurve& curve = correction.curves[size_t(b)].channels[size_t(c)];
            EXPECT_NE(curve.kind, TChannelCurve::Kind::Table);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(std::nearbyint(ChannelCurveValue(curve, correction.blocks[size_t(b)].Table(c), i)),
                          correction.blocks[size_t(b)].Table(c)[i]);
        }
    const TLut16Set set = BuildCorrectionLut16(correction);
    const TLutBlock composed = correction.Composed();
    for (int c = 0; c < 4; ++c)
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(set.Table(c)[v * 257], composed.Table(c)[v] * 257) << c << " " << v;
}

TEST(Lut16, ApplyMapsColourAndKeepsAlphaInPlace) {
    TCorrection correction;
    TLutBlock block = TLutBlock::Identity();
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            block.Table(c)[i] = uint8_t(255 - i);
    correction.blocks.push_back(block);
    const TLut16Set set = BuildCorrectionLut16(correction);
    // Two rows of 3 pixels, 4 samples each, with two samples of padding per row.
    std::vector<uint16_t> px = {0, 257, 65535, 1234, 100, 200, 300, 7,  5,     6, 7,     8, 99, 98,
                                1, 2,   3,     4,    10,  20,  30,  40, 65535, 0, 65535, 0, 99, 98};
    std::vector<uint16_t> orig = px;
    TImageDesc16 d{px.data(), 3, 2, 14, 4, 3};
    ApplyLut16(set, d, d);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t i = size_t(y) * 14 + size_t(x) * 4 + size_t(c);
                EXPECT_EQ(px[i], c == 3 ? orig[i] : set.Table(c)[orig[i]]);
            }
    EXPECT_EQ(px[12], 99);
    EXPECT_EQ(px[27], 98);
    EXPECT_EQ(set.Table(0)[0], 65535);
    EXPECT_EQ(set.Table(0)[257], 254 * 257);
}

TEST(Lut16, ReduceIsRoundOfAQuotient) {
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(Reduce16To8(uint16_t(v)), uint8_t(std::lround(v / 257.0))) << v;
}

} // namespace
