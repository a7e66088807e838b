#include "engine/Solver.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/CCLCurves.h"
#include "engine/Measurements.h"

namespace {

// num / den rounded to nearest, ties to even, for num >= 0 and den > 0; exact in integers.
int RoundDiv(long long num, long long den) {
    long long q = num / den, r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1))) ++q;
    return static_cast<int>(q);
}

// round(v * 0.3) with ties to even, exactly as the decimal factor says.
int RoundTimes03(int v) {
    int sign = v < 0 ? -1 : 1;
    return sign * RoundDiv(static_cast<long long>(v < 0 ? -v : v) * 3, 10);
}

// A target colour narrowed to the low byte of each component, in the image's mode.
TColorQuad TargetQuad(const TSpaceColor& color, int32_t imageMode) {
    uint16_t comp[4] = {color.c[0], color.c[1], color.c[2], color.c[3]};
    ConvertSpaceColor(color.kind, static_cast<uint32_t>(imageMode), comp);
    return {uint8_t(comp[0]), uint8_t(comp[1]), uint8_t(comp[2]), uint8_t(comp[3])};
}

TColorQuad Measure(const TImageDesc& image, const TRect& rect, uint8_t level, bool white) {
    const TExtremeMode lightest = TExtremeMode::Lightest, darkest = TExtremeMode::Darkest;
    switch (level) {
    case kLevelSuperSoft:
        return RegionExtremePixel(image, rect, white ? lightest : darkest, false);
    case kLevelSoft: {
        TColorQuad q = RegionExtremePixel(image, rect, white ? lightest : darkest, true);
        // No unclipped candidate leaves the start value: fall back to the plain extreme.
        const TColorQuad start = white ? TColorQuad{0, 0, 0, 0} : TColorQuad{255, 255, 255, 255};
        bool none = true;
        for (int c = 0; c < image.channels && c < 4; ++c)
            none = none && q[c] == start[c];
        return none ? RegionExtremePixel(image, rect, white ? lightest : darkest, false) : q;
    }
    case kLevelMean:
        return RegionAverage(image, rect);
    case kLevelDeep:
        return RegionExtremePixel(image, rect, white ? darkest : lightest, true);
    default:
        return white ? TColorQuad{255, 255, 255, 255} : TColorQuad{0, 0, 0, 0};
    }
}

TLutBlock LinearBlock(const TColorQuad& sb, const TColorQuad& db, const TColorQuad& sw, const TColorQuad& dw,
                      int channels, TBlockCurves& curves) {
    TLutBlock block = TLutBlock::Identity();
    for (int c = 0; c < channels && c < 4; ++c) {
        BuildLinearLut(block.Table(c), sb[c], db[c], sw[c], dw[c]);
        curves.channels[size_t(c)] = LinearCurve(sb[c], db[c], sw[c], dw[c]);
    }
    return block;
}

// The block goes with its curves; blocks added before without them get none.
void AppendBlock(TCorrection& correction, const TLutBlock& block, const TBlockCurves& curves) {
    correction.curves.resize(correction.blocks.size());
    correction.blocks.push_back(block);
    correction.curves.push_back(curves);
}

} // namespace

uint16_t AutoLevelCount(uint8_t level) {
    static const uint16_t counts[] = {2, 5, 5, 50, 100};
    return level < 5 ? counts[level] : 2;
}

TChannelCurve LinearCurve(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1) {
    TChannelCurve curve;
    curve.kind = TChannelCurve::Kind::Linear;
    curve.k = x1 != x0 ? static_cast<float>(static_cast<long double>(int(y1) - int(y0)) / (int(x1) - int(x0)))
                       : 255.0f;
    curve.o = static_cast<float>(static_cast<long double>(x0) * curve.k - y0);
    return curve;
}

void BuildLinearLut(uint8_t table[256], uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1) {
    const TChannelCurve curve = LinearCurve(x0, y0, x1, y1);
    const float k = curve.k, o = curve.o;
    for (int i = 0; i < 256; ++i) {
        long double v = std::nearbyint(static_cast<long double>(i) * k - o);
        table[i] = static_cast<uint8_t>(std::clamp<long double>(v, 0, 255));
    }
}

void SolveWhite(const TColorQuad& measured, const TColorQuad& target, bool colorAndBrightness, int channels,
                TColorQuad& source, TColorQuad& destination) {
    source = measured;
    if (colorAndBrightness) {
        destination = target;
        return;
    }
    const int m = ChannelMax(measured, channels);
    int t = ChannelMax(target, channels);
    if (t == 0) t = 1;
    for (int c = 0; c < 4; ++c)
        destination[c] = uint8_t(std::min(255, RoundDiv(target[c] * m, t)));
}

void SolveBlack(const TColorQuad& measured, const TColorQuad& target, bool colorAndBrightness, int channels,
                TColorQuad& source, TColorQuad& destination) {
    source = measured;
    if (colorAndBrightness) {
        destination = target;
        return;
    }
    const int m = ChannelMin(measured, channels);
    TColorQuad t = target;
    if (ChannelMin(t, channels) == 0) t = {1, 1, 1, 1};
    const int tmin = ChannelMin(t, channels);
    for (int c = 0; c < 4; ++c)
        destination[c] = uint8_t(std::min(255, RoundDiv(t[c] * m, tmin)));
}

bool SolveColorPoints(const TRefRegionList& regions, const TCorrectionParams& params, const TColorQuad& sb,
                      const TColorQuad& db, const TColorQuad& sw, const TColorQuad& dw,
                      TCorrection& correction) {
    const int channels = std::min<int>(params.image.channels, 4);
    THistograms h{};
    for (int i = 0; i < regions.Count(); ++i) {
        const TRefRegion* r = regions[i];
        if (r->kind == kRegionColor) OrderFilteredHistogram(params.image, r->Rect(), true, false, h);
    }
    const TColorQuad t = TargetQuad(params.activeColor, params.imageMode);
    TColorQuad a{0, 0, 0, 0};
    for (int c = 0; c < channels; ++c)
        a[c] = HistogramMean(h[c]);
    for (const TLutBlock& block : correction.blocks)
        for (int c = 0; c < channels; ++c)
            a[c] = block.Table(c)[a[c]];

    float s = 1.0f;
    if (params.colorOnly) {
        const int tmax = ChannelMax(t, channels);
        s = tmax == 0 ? 255.0f : static_cast<float>(static_cast<long double>(ChannelMax(a, channels)) / tmax);
    }

    TLutBlock block = TLutBlock::Identity();
    TBlockCurves curves;
    for (int c = 0; c < channels; ++c) {
        const long double scaled = static_cast<long double>(t[c]) * s;
        const int target = scaled > 255.0L ? 255 : static_cast<int>(std::nearbyint(scaled));
        TChannelCurve& curve = curves.channels[size_t(c)];
        // Source black, colour and white sharing one x leave no curve: keep the straight line.
        if (CurveLut({sb[c], db[c]}, {a[c], target}, {sw[c], dw[c]}, block.Table(c))) {
            curve.kind = TChannelCurve::Kind::Tone;
            curve.p0 = {sb[c], db[c]};
            curve.p1 = {a[c], target};
            curve.p2 = {sw[c], dw[c]};
        } else {
            BuildLinearLut(block.Table(c), sb[c], db[c], sw[c], dw[c]);
            curve = LinearCurve(sb[c], db[c], sw[c], dw[c]);
        }
    }
    AppendBlock(correction, block, curves);
    return true;
}

bool SolveCorrection(const TRefRegionList& regions, const TCorrectionParams& params,
                     TCorrection& correction) {
    const TImageDesc& image = params.image;
    const int channels = std::min<int>(image.channels, 4);
    const TRefRegion* white = regions.FindKind(kRegionWhite);
    const TRefRegion* black = regions.FindKind(kRegionBlack);
    const TRefRegion* gray = regions.FindKind(kRegionGray);
    const bool hasColor = regions.FindKind(kRegionColor) != nullptr;

    const bool whiteOn = params.whiteLevel != kLevelNone;
    const bool blackOn = params.blackLevel != kLevelNone;
    const bool runAuto = params.autoCorrection && ((whiteOn && !white) || (blackOn && !black));
    const bool measureWhite = white && whiteOn;
    const bool measureBlack = black && blackOn;
    bool solveWhite = measureWhite || (params.autoCorrection && whiteOn);
    bool solveBlack = measureBlack || (params.autoCorrection && blackOn);
    bool whiteColorAndBrightness = params.whiteColorAndBrightness;
    bool blackColorAndBrightness = params.blackColorAndBrightness;

    const TColorQuad tw = TargetQuad(params.whiteTarget, params.imageMode);
    const TColorQuad tb = TargetQuad(params.blackTarget, params.imageMode);

    TColorQuad w{255, 255, 255, 255}, b{0, 0, 0, 0};
    if (runAuto)
        AutoWhiteBlack(image, AutoLevelCount(params.whiteLevel), AutoLevelCount(params.blackLevel), true,
                       true, w, b);
    if (measureWhite) w = Measure(image, white->Rect(), params.whiteLevel, true);
    if (measureBlack) b = Measure(image, black->Rect(), params.blackLevel, false);

    if (gray) {
        const TColorQuad g = RegionAverage(image, gray->Rect());
        const int darkMax = ChannelMax(params.imageDarkPoint, channels);
        const int lightMax = ChannelMax(params.imageLightPoint, channels);
        const uint8_t threshold = static_cast<uint8_t>(darkMax + RoundTimes03(lightMax - darkMax));
        if (threshold < ChannelMax(g, channels)) {
            w = g;
            solveWhite = true;
            whiteColorAndBrightness = false;
        } else {
            b = g;
            solveBlack = true;
            blackColorAndBrightness = false;
        }
    }

    TColorQuad sw = w, dw = w, sb = b, db = b;
    if (solveWhite) SolveWhite(w, tw, whiteColorAndBrightness, channels, sw, dw);
    if (solveBlack) SolveBlack(b, tb, blackColorAndBrightness, channels, sb, db);

    if (hasColor) return SolveColorPoints(regions, params, sb, db, sw, dw, correction);
    TBlockCurves curves;
    const TLutBlock block = LinearBlock(sb, db, sw, dw, channels, curves);
    AppendBlock(correction, block, curves);
    return true;
}
