#include "engine/Solver.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "engine/ApplyCorrection.h"
#include "engine/Measurements.h"

namespace {

// A 24-bit image with padded rows, filled with one colour, pixels settable in channel order.
struct Image {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    Image(int w, int h, TColorQuad fill = {128, 128, 128, 0})
        : width(w), height(h), stride((w * 3 + 3) / 4 * 4), bytes(size_t(stride) * h, 0) {
        Fill({0, 0, w, h}, fill);
    }
    void Set(int x, int y, TColorQuad q) {
        for (int c = 0; c < 3; ++c)
            bytes[y * stride + x * 3 + c] = q[c];
    }
    void Fill(TRect r, TColorQuad q) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Set(x, y, q);
    }
    TImageDesc Desc() { return {bytes.data(), width, height, stride, 3}; }
};

TCorrectionParams ParamsFor(Image& img) {
    TCorrectionParams p;
    p.image = img.Desc();
    ImageLightDarkPoints(p.image, p.imageLightPoint, p.imageDarkPoint);
    return p;
}

void AddRegion(TRefRegionList& list, uint8_t kind, TRect r, TSpaceColor active = {}) {
    CreateRegionFromRect(list, r, kind, active);
}

TLutBlock Solve(const TRefRegionList& regions, const TCorrectionParams& p) {
    TCorrection corr;
    EXPECT_TRUE(SolveCorrection(regions, p, corr));
    EXPECT_EQ(corr.blocks.size(), 1u);
    return corr.blocks.empty() ? TLutBlock{} : corr.blocks[0];
}

// The linear block that maps sb→db and sw→dw per channel.
TLutBlock Line(TColorQuad sb, TColorQuad db, TColorQuad sw, TColorQuad dw) {
    TLutBlock b = TLutBlock::Identity();
    for (int c = 0; c < 3; ++c)
        BuildLinearLut(b.Table(c), sb[c], db[c], sw[c], dw[c]);
    return b;
}

const TColorQuad kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 0};

} // namespace

TEST(BuildLinearLut, LinesStepsAndTiesToEven) {
    uint8_t t[256];
    BuildLinearLut(t, 0, 0, 255, 255);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t[i], i);

    // Slope 1/2: halves round to even.
    BuildLinearLut(t, 0, 0, 2, 1);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[3], 2);
    EXPECT_EQ(t[5], 2);
    EXPECT_EQ(t[255], 128);

    // Equal source values: slope 255, a step around the value.
    BuildLinearLut(t, 100, 100, 100, 100);
    EXPECT_EQ(t[99], 0);
    EXPECT_EQ(t[100], 100);
    EXPECT_EQ(t[101], 255);

    // Clamped at both ends.
    BuildLinearLut(t, 50, 0, 200, 255);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[50], 0);
    EXPECT_EQ(t[200], 255);
    EXPECT_EQ(t[255], 255);
}

TEST(SolveWhiteBlack, ColourOnlyKeepsMeasuredBrightness) {
    TColorQuad s, d;
    SolveWhite({200, 150, 100, 0}, {255, 240, 220, 0}, false, 3, s, d);
    EXPECT_EQ(s, (TColorQuad{200, 150, 100, 0}));
    EXPECT_EQ(d[0], 200);
    EXPECT_EQ(d[1], 188);
    EXPECT_EQ(d[2], 173);

    SolveWhite({200, 150, 100, 0}, {10, 20, 30, 0}, true, 3, s, d);
    EXPECT_EQ(d, (TColorQuad{10, 20, 30, 0}));

    SolveWhite({200, 150, 100, 0}, {0, 0, 0, 0}, false, 3, s, d); // divisor 1
    EXPECT_EQ(d[0], 0);

    // Default black target: neutral at the smallest measured channel.
    SolveBlack({30, 50, 40, 0}, {0, 0, 0, 0}, false, 3, s, d);
    EXPECT_EQ(d[0], 30);
    EXPECT_EQ(d[1], 30);
    EXPECT_EQ(d[2], 30);
    SolveBlack({10, 50, 40, 0}, {2, 4, 6, 0}, false, 3, s, d);
    EXPECT_EQ(d[0], 10);
    EXPECT_EQ(d[1], 20);
    EXPECT_EQ(d[2], 30);
}

TEST(SolveCorrection, WithoutRegionsIsIdentityAndIgnoresRegionsAtLevelNone) {
    Image img(40, 30);
    TRefRegionList none;
    auto p = ParamsFor(img);
    EXPECT_EQ(Solve(none, p), TLutBlock::Identity());

    TRefRegionList regions;
    img.Fill({0, 0, 5, 5}, {200, 180, 160, 0});
    AddRegion(regions, kRegionWhite, {0, 0, 5, 5});
    p.whiteLevel = kLevelNone;
    EXPECT_EQ(Solve(regions, p), TLutBlock::Identity());
}

TEST(SolveCorrection, WhiteRegionLevels) {
    Image img(20, 20);
    // Region pixels: the lightest has a clipped channel; the darkest unclipped one is (150,140,130).
    img.Fill({0, 0, 4, 4}, {200, 190, 180, 0});
    img.Set(1, 1, {255, 250, 240, 0});
    img.Set(2, 2, {150, 140, 130, 0});
    img.Set(3, 3, {0, 100, 100, 0}); // has a 0 channel: not unclipped for "deep"
    TRefRegionList regions;
    AddRegion(regions, kRegionWhite, {0, 0, 4, 4});
    auto p = ParamsFor(img);

    struct Case {
        uint8_t level;
        TColorQuad white;
    } cases[] = {
        {kLevelSuperSoft, {255, 250, 240, 0}},
        {kLevelSoft, {200, 190, 180, 0}}, // lightest unclipped
        {kLevelDeep, {150, 140, 130, 0}},
    };
    for (const Case& c : cases) {
        p.whiteLevel = c.level;
        EXPECT_EQ(Solve(regions, p), Line(kBlack, kBlack, c.white, kWhite)) << int(c.level);
    }
    p.whiteLevel = kLevelMean;
    const TColorQuad mean = RegionAverage(img.Desc(), TRect{0, 0, 4, 4});
    EXPECT_EQ(Solve(regions, p), Line(kBlack, kBlack, mean, kWhite));
}

TEST(SolveCorrection, SoftAndDeepFallbacks) {
    Image img(20, 20);
    img.Fill({0, 0, 3, 3}, {255, 120, 90, 0}); // every pixel clipped in channel 0
    img.Set(1, 1, {255, 130, 90, 0});
    TRefRegionList regions;
    AddRegion(regions, kRegionWhite, {0, 0, 3, 3});
    auto p = ParamsFor(img);
    p.whiteLevel = kLevelSoft;
    EXPECT_EQ(Solve(regions, p), Line(kBlack, kBlack, {255, 130, 90, 0}, kWhite));

    // "deep" black point in a region whose pixels all have a channel at 255: no candidate, start value 0s.
    img.Fill({10, 10, 13, 13}, {255, 30, 20, 0});
    TRefRegionList blackOnly;
    AddRegion(blackOnly, kRegionBlack, {10, 10, 13, 13});
    p.blackLevel = kLevelDeep;
    EXPECT_EQ(Solve(blackOnly, p), TLutBlock::Identity());
}

TEST(SolveCorrection, GrayRegionServesAsWhiteOrBlackByThreshold) {
    // Light points 230, dark points 20: threshold 20 + round(210 * 0.3) = 83.
    Image img(20, 20, {230, 230, 230, 0});
    img.Fill({0, 10, 20, 20}, {20, 20, 20, 0});
    img.Fill({0, 0, 4, 4}, {84, 70, 60, 0});   // above the threshold
    img.Fill({10, 0, 14, 4}, {83, 70, 60, 0}); // at the threshold
    auto p = ParamsFor(img);
    ASSERT_EQ(p.imageLightPoint[0], 230);
    ASSERT_EQ(p.imageDarkPoint[0], 20);

    TRefRegionList light;
    AddRegion(light, kRegionGray, {0, 0, 4, 4});
    // White reference in colour-only mode: neutral at its largest channel.
    EXPECT_EQ(Solve(light, p), Line(kBlack, kBlack, {84, 70, 60, 0}, {84, 84, 84, 0}));

    TRefRegionList dark;
    AddRegion(dark, kRegionGray, {10, 0, 14, 4});
    // Black reference: neutral at its smallest channel; the white pair stays (255, 255).
    EXPECT_EQ(Solve(dark, p), Line({83, 70, 60, 0}, {60, 60, 60, 0}, kWhite, kWhite));

    // The gray region overrides a measured white region, and is used whatever the levels are.
    AddRegion(light, kRegionWhite, {10, 10, 12, 12});
    EXPECT_EQ(Solve(light, p), Line(kBlack, kBlack, {84, 70, 60, 0}, {84, 84, 84, 0}));
    p.whiteLevel = p.blackLevel = kLevelNone;
    EXPECT_EQ(Solve(light, p), Line(kBlack, kBlack, {84, 70, 60, 0}, {84, 84, 84, 0}));
}

TEST(SolveCorrection, AutomaticDetectionFromTheWholeImage) {
    Image img(30, 30, {100, 110, 120, 0});
    // Light candidates in decreasing order of sum; one clipped pixel above them all.
    img.Set(0, 0, {255, 255, 255, 0});
    img.Set(1, 0, {250, 240, 230, 0});
    img.Set(2, 0, {240, 230, 220, 0});
    img.Set(3, 0, {230, 220, 210, 0});
    for (int i = 0; i < 6; ++i)
        img.Set(i, 29, {uint8_t(10 + i), uint8_t(12 + i), uint8_t(14 + i), 0});
    img.Set(10, 29, {0, 0, 0, 0}); // clipped, never a candidate
    auto p = ParamsFor(img);
    p.autoCorrection = true;

    TRefRegionList none;
    // White "none", black "soft": the automatic white (2nd lightest unclipped) maps to itself.
    p.whiteLevel = kLevelNone;
    p.blackLevel = kLevelSoft;
    EXPECT_EQ(Solve(none, p), Line({14, 16, 18, 0}, kBlack, {240, 230, 220, 0}, {240, 230, 220, 0}));

    // Both "soft": 5th lightest and 5th darkest unclipped (the body colour fills the light list).
    p.whiteLevel = kLevelSoft;
    EXPECT_EQ(Solve(none, p), Line({14, 16, 18, 0}, kBlack, {100, 110, 120, 0}, kWhite));

    // A marked white region wins over the automatic white.
    TRefRegionList white;
    AddRegion(white, kRegionWhite, {2, 0, 3, 1});
    EXPECT_EQ(Solve(white, p), Line({14, 16, 18, 0}, kBlack, {240, 230, 220, 0}, kWhite));
}

TEST(SolveCorrection, ColourPointCurvePassesThroughTheTarget) {
    Image img(40, 40, {90, 120, 150, 0});
    TSpaceColor active{kModeRGB, {60, 140, 200, 0}}; // record order; the solver gets channel order
    TCorrectionParams p = ParamsFor(img);
    p.activeColor = {kModeRGB, {200, 140, 60, 0}};
    TRefRegionList regions;
    AddRegion(regions, kRegionColor, {5, 5, 15, 15}, active);

    p.colorOnly = false; // colour and brightness: the average goes exactly to the active colour
    TLutBlock b = Solve(regions, p);
    EXPECT_EQ(b.Table(0)[90], 200);
    EXPECT_EQ(b.Table(1)[120], 140);
    EXPECT_EQ(b.Table(2)[150], 60);

    p.colorOnly = true; // the target is taken at the measured brightness: scale 150/200
    b = Solve(regions, p);
    EXPECT_EQ(b.Table(0)[90], 150);
    EXPECT_EQ(b.Table(1)[120], 105);
    EXPECT_EQ(b.Table(2)[150], 45);
}

TEST(SolveCorrection, EachColourRegionContributesItsOwnDominantClass) {
    Image img(40, 40, {50, 50, 50, 0});
    img.Fill({0, 0, 4, 4}, {100, 80, 60, 0});  // class 1
    img.Set(0, 0, {10, 20, 200, 0});           // stray pixel of class 6, dropped
    img.Fill({10, 0, 12, 4}, {40, 60, 90, 0}); // class 6 region
    TRefRegionList regions;
    AddRegion(regions, kRegionColor, {0, 0, 4, 4});
    AddRegion(regions, kRegionColor, {10, 0, 12, 4});
    TCorrectionParams p = ParamsFor(img);
    p.colorOnly = false;
    p.activeColor = {kModeRGB, {77, 88, 99, 0}};
    // 15 pixels of (100,80,60) and 8 of (40,60,90): means 79.13→79, 73.04→73, 70.43→70.
    const TLutBlock b = Solve(regions, p);
    EXPECT_EQ(b.Table(0)[79], 77);
    EXPECT_EQ(b.Table(1)[73], 88);
    EXPECT_EQ(b.Table(2)[70], 99);
}

TEST(SolveCorrection, RunsAreRepeatableAndColourAverageGoesThroughEarlierBlocks) {
    Image img(25, 25);
    std::mt19937 rng(3);
    for (auto& v : img.bytes)
        v = uint8_t(rng());
    img.Fill({0, 10, 8, 18}, {90, 120, 180, 0});
    img.Fill({3, 3, 9, 9}, {230, 235, 240, 0});
    img.Fill({12, 12, 20, 20}, {20, 25, 30, 0});
    TRefRegionList regions;
    AddRegion(regions, kRegionWhite, {3, 3, 9, 9});
    AddRegion(regions, kRegionBlack, {12, 12, 20, 20});
    AddRegion(regions, kRegionColor, {0, 10, 8, 18});
    TCorrectionParams p = ParamsFor(img);
    p.colorOnly = false;
    p.activeColor = {kModeRGB, {100, 130, 170, 0}};
    TCorrection first, second;
    SolveCorrection(regions, p, first);
    SolveCorrection(regions, p, second);
    ASSERT_EQ(first.blocks.size(), 1u);
    EXPECT_EQ(first.blocks[0], second.blocks[0]);

    // With an inverting block already in the correction, the measured average is looked up
    // through it before the curve is built.
    TCorrection inverted;
    TLutBlock invert;
    for (int i = 0; i < 1024; ++i)
        invert.bytes[i] = uint8_t(255 - (i & 255));
    inverted.blocks.push_back(invert);
    SolveCorrection(regions, p, inverted);
    ASSERT_EQ(inverted.blocks.size(), 2u);
    EXPECT_EQ(inverted.blocks[1].Table(0)[255 - 90], 100);
    EXPECT_EQ(inverted.blocks[1].Table(2)[255 - 180], 170);
}

// Pinned once from the native build; the 32-bit and 64-bit Windows builds must give the same tables.
TEST(SolveCorrection, GoldenTablesAgreeAcrossBuilds) {
    Image img(64, 48);
    uint32_t s = 2463534242u;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            s ^= s << 13, s ^= s >> 17, s ^= s << 5;
            img.Set(x, y,
                    {uint8_t(x * 3 + (s & 15)), uint8_t(y * 5 + ((s >> 4) & 31)),
                     uint8_t((x + y) * 2 + (s >> 27)), 0});
        }
    TCorrectionParams p = ParamsFor(img);
    p.whiteTarget = {kModeRGB, {250, 245, 235, 0}};
    p.blackTarget = {kModeRGB, {12, 9, 15, 0}};
    p.activeColor = {kModeRGB, {141, 97, 203, 0}};
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](const TLutBlock& b) {
        for (uint8_t v : b.bytes)
            hash = (hash ^ v) * 1099511628211ull;
    };
    for (int variant = 0; variant < 20; ++variant) {
        TRefRegionList regions;
        if (variant % 2) AddRegion(regions, kRegionWhite, {40, 30, 60, 45});
        if (variant % 3) AddRegion(regions, kRegionBlack, {0, 0, 9, 7});
        if (variant % 5 == 1) AddRegion(regions, kRegionGray, {20, 20, 30, 28});
        if (variant % 4 == 2) {
            AddRegion(regions, kRegionColor, {10, 30, 25, 40});
            AddRegion(regions, kRegionColor, {45, 5, 55, 15});
        }
        p.whiteLevel = uint8_t(variant % 5);
        p.blackLevel = uint8_t((variant + 2) % 5);
        p.autoCorrection = variant % 7 < 3;
        p.whiteColorAndBrightness = variant % 2 == 0;
        p.blackColorAndBrightness = variant % 3 == 0;
        p.colorOnly = variant % 4 == 2 && variant > 10;
        mix(Solve(regions, p));
    }
    uint8_t t[256];
    for (int x0 = 0; x0 < 256; x0 += 37)
        for (int y1 = 3; y1 < 256; y1 += 41) {
            TLutBlock b = TLutBlock::Identity();
            BuildLinearLut(t, uint8_t(x0), uint8_t(y1 / 3), uint8_t(255 - x0 / 2), uint8_t(y1));
            std::copy(t, t + 256, b.bytes.begin());
            mix(b);
        }
    EXPECT_EQ(hash, 530596050064167121ull);
}
