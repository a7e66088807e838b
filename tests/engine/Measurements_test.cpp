#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/Kernels.h"
#include "engine/Measurements.h"

namespace {

// An image whose buffer ends exactly after the last pixel, so a read beyond it is caught by the
// sanitizers; padding between rows holds values that would change any result that read them.
struct TTestImage {
    std::vector<uint8_t> bytes;
    TImageDesc desc;
};

// `lead` bytes before the first row put its start off any alignment.
TTestImage MakeImage(int w, int h, int channels, const std::function<uint8_t(int, int, int)>& value,
                     bool bottomUp = false, int extraPad = 0, int lead = 0) {
    TTestImage img;
    const int stride = (w * channels + 3) / 4 * 4 + extraPad;
    img.bytes.assign(static_cast<size_t>(lead + (h > 0 ? (h - 1) * stride + w * channels : 0)), 0);
    std::mt19937 pad(7);
    for (auto& b : img.bytes)
        b = (pad() & 1) ? 255 : 0;
    uint8_t* first = img.bytes.data() + lead;
    for (int y = 0; y < h; ++y) {
        const int row = bottomUp ? h - 1 - y : y;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                first[static_cast<size_t>(row) * stride + static_cast<size_t>(x) * channels + c] =
                    value(x, y, c);
    }
    img.desc.width = w;
    img.desc.height = h;
    img.desc.channels = static_cast<uint8_t>(channels);
    if (bottomUp) {
        img.desc.pixels = first + static_cast<size_t>(h - 1) * stride;
        img.desc.stride = -stride;
    } else {
        img.desc.pixels = first;
        img.desc.stride = stride;
    }
    return img;
}

TTestImage FromPixels(int w, int h, const std::vector<TColorQuad>& px) {
    return MakeImage(w, h, 3, [&](int x, int y, int c) { return px[static_cast<size_t>(y * w + x)][c]; });
}

// --- Plain reference versions, written straight from the rules --------------------------------

const uint8_t* At(const TImageDesc& d, int x, int y) {
    return d.pixels + static_cast<ptrdiff_t>(y) * d.stride + x * d.channels;
}

TRect Clipped(const TImageDesc& d, const std::optional<TRect>& r) {
    TRect t = r.value_or(TRect{0, 0, d.width, d.height});
    return {std::max(t.left, 0), std::max(t.top, 0), std::min(t.right, d.width),
            std::min(t.bottom, d.height)};
}

template <class F> void ForEach(const TImageDesc& d, const std::optional<TRect>& r, F f) {
    const TRect t = Clipped(d, r);
    for (int y = t.top; y < t.bottom; ++y)
        for (int x = t.left; x < t.right; ++x)
            f(At(d, x, y));
}

TColorQuad Quad(const uint8_t* p, int n) {
    TColorQuad q{0, 0, 0, 0};
    for (int c = 0; c < n; ++c)
        q[c] = p[c];
    return q;
}

TColorQuad RefExtreme(const TImageDesc& d, const std::optional<TRect>& r, bool darkest, bool unclipped) {
    const int n = d.channels;
    TColorQuad best = darkest ? TColorQuad{255, 255, 255, 255} : TColorQuad{0, 0, 0, 0};
    int bestSum = darkest ? 255 * n : 0;
    ForEach(d, r, [&](const uint8_t* p) {
        int sum = 0;
        bool ok = true;
        for (int c = 0; c < n; ++c) {
            sum += p[c];
            if (unclipped && (darkest ? p[c] == 0 : p[c] == 255)) ok = false;
        }
        if (ok && (darkest ? sum < bestSum : sum > bestSum)) {
            best = Quad(p, n);
            bestSum = sum;
        }
    });
    return best;
}

THistograms RefHistogram(const TImageDesc& d, const std::optional<TRect>& r, bool filter) {
    const int n = d.channels;
    auto cls = [n](const uint8_t* p) { return ChannelOrderClass(p[0], n > 1 ? p[1] : 0, n > 2 ? p[2] : 0); };
    int dominant = 0;
    if (filter) {
        long count[7] = {};
        ForEach(d, r, [&](const uint8_t* p) { ++count[cls(p)]; });
        dominant = 1;
        for (int k = 2; k <= 6; ++k)
            if (count[k] > count[dominant]) dominant = k;
    }
    THistograms h{};
    ForEach(d, r, [&](const uint8_t* p) {
        if (filter && cls(p) != dominant) return;
        for (int c = 0; c < n; ++c)
            ++h[c][p[c]];
    });
    return h;
}

void RefAuto(const TImageDesc& d, int nW, int nB, bool uw, bool ub, TColorQuad& W, TColorQuad& B) {
    const int n = d.channels;
    struct E {
        TColorQuad c;
        int sum;
    };
    std::vector<E> light(nW, E{{0, 0, 0, 0}, -1}), dark(nB, E{{255, 255, 255, 255}, 255 * n + 1});
    ForEach(d, std::nullopt, [&](const uint8_t* p) {
        int sum = 0;
        bool max = false, zero = false;
        for (int c = 0; c < n; ++c) {
            sum += p[c];
            max |= p[c] == 255;
            zero |= p[c] == 0;
        }
        if (nW && (!uw || !max) && sum > light.back().sum) {
            size_t i = 0;
            while (light[i].sum >= sum)
                ++i;
            light.insert(light.begin() + static_cast<ptrdiff_t>(i), E{Quad(p, n), sum});
            light.pop_back();
        }
        if (nB && (!ub || !zero) && sum < dark.back().sum) {
            size_t i = 0;
            while (dark[i].sum <= sum)
                ++i;
            dark.insert(dark.begin() + static_cast<ptrdiff_t>(i), E{Quad(p, n), sum});
            dark.pop_back();
        }
    });
    for (auto it = light.rbegin(); it != light.rend(); ++it)
        if (it->sum != -1) {
            W = it->c;
            break;
        }
    for (auto it = dark.rbegin(); it != dark.rend(); ++it)
        if (it->sum != 255 * n + 1) {
            B = it->c;
            break;
        }
}

// Runs a check with each level of kernels the processor has; the portable loops everywhere.
class Measurements : public ::testing::TestWithParam<TKernelLevel> {
  protected:
    void SetUp() override {
        if (!ForceKernelLevel(GetParam()))
            GTEST_SKIP() << "the processor has no " << KernelLevelName(GetParam()) << " kernels";
    }
    void TearDown() override { UseBestKernels(); }
};
INSTANTIATE_TEST_SUITE_P(Kernels, Measurements,
                         ::testing::Values(TKernelLevel::Portable, TKernelLevel::Ssse3, TKernelLevel::Avx2,
                                           TKernelLevel::Avx512Vbmi),
                         [](const auto& info) { return std::string(KernelLevelName(info.param)); });

TEST(ChannelOrder, ClassesAndTies) {
    struct Case {
        uint8_t a, b, c;
        int cls;
    } cases[] = {{7, 7, 7, 1}, {3, 2, 1, 1}, {3, 1, 2, 2},    {2, 3, 1, 3}, {1, 3, 2, 4},
                 {2, 1, 3, 5}, {1, 2, 3, 6}, {2, 2, 1, 1},    {1, 2, 2, 4}, {2, 1, 2, 2},
                 {1, 1, 2, 5}, {2, 1, 1, 1}, {0, 255, 255, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ChannelOrderClass(c.a, c.b, c.c), c.cls) << int(c.a) << int(c.b) << int(c.c);
}

TEST(Histogram, MeanAndEdges) {
    THistogram h{};
    EXPECT_EQ(HistogramMean(h), 0);
    EXPECT_EQ(HistogramEdgeLevel(h, 50, true), 0);
    EXPECT_EQ(HistogramEdgeLevel(h, 50, false), 255);
    h[1] = 1;
    h[2] = 1;
    EXPECT_EQ(HistogramMean(h), 2); // 1.5
    h[1] = 0;
    h[3] = 1;
    EXPECT_EQ(HistogramMean(h), 2); // 2.5
    h = {};
    h[10] = 30;
    h[20] = 20;
    h[200] = 25;
    h[250] = 25;
    EXPECT_EQ(HistogramEdgeLevel(h, 50, true), 20);
    EXPECT_EQ(HistogramEdgeLevel(h, 51, true), 200);
    EXPECT_EQ(HistogramEdgeLevel(h, 50, false), 200);
    EXPECT_EQ(HistogramEdgeLevel(h, 101, false), 255);
    EXPECT_EQ(HistogramEdgeLevel(h, 101, true), 0);
    h = {};
    h[255] = 0xFFFFFFFFu;
    EXPECT_EQ(HistogramMean(h), 255);
}

TEST_P(Measurements, ExtremePixelTiesAndClipping) {
    // All sums equal: the first pixel in row order wins.
    TTestImage same =
        FromPixels(3, 2, {{10, 20, 30}, {30, 20, 10}, {20, 20, 20}, {0, 30, 30}, {5, 5, 50}, {60, 0, 0}});
    EXPECT_EQ(RegionExtremePixel(same.desc, std::nullopt, TExtremeMode::Lightest, false),
              (TColorQuad{10, 20, 30, 0}));
    EXPECT_EQ(RegionExtremePixel(same.desc, std::nullopt, TExtremeMode::Darkest, false),
              (TColorQuad{10, 20, 30, 0}));
    EXPECT_EQ(RegionExtremePixel(same.desc, TRect{1, 1, 3, 2}, TExtremeMode::Darkest, false),
              (TColorQuad{5, 5, 50, 0}));
    EXPECT_EQ(RegionExtremePixel(same.desc, TRect{0, 1, 3, 2}, TExtremeMode::Darkest, true),
              (TColorQuad{5, 5, 50, 0}));

    TTestImage clipped = FromPixels(2, 1, {{255, 255, 255}, {0, 0, 0}});
    EXPECT_EQ(RegionExtremePixel(clipped.desc, std::nullopt, TExtremeMode::Lightest, true),
              (TColorQuad{0, 0, 0, 0}));
    EXPECT_EQ(RegionExtremePixel(clipped.desc, std::nullopt, TExtremeMode::Darkest, true),
              (TColorQuad{255, 255, 255, 255}));
    EXPECT_EQ(RegionExtremePixel(clipped.desc, std::nullopt, TExtremeMode::Lightest, false),
              (TColorQuad{255, 255, 255, 0}));
    // A rectangle wholly outside the image measures no pixels.
    EXPECT_EQ(RegionExtremePixel(clipped.desc, TRect{5, 0, 9, 1}, TExtremeMode::Lightest, false),
              (TColorQuad{0, 0, 0, 0}));
}

TEST_P(Measurements, EqualClassCountsKeepTheLowerClass) {
    // Two pixels of class 3 (b >= a >= c) and two of class 1 (a >= b >= c).
    TTestImage img = FromPixels(4, 1, {{20, 30, 10}, {30, 20, 10}, {21, 31, 11}, {31, 21, 11}});
    THistograms h{};
    OrderFilteredHistogram(img.desc, std::nullopt, true, true, h);
    EXPECT_EQ(h[0][30], 1u);
    EXPECT_EQ(h[0][31], 1u);
    EXPECT_EQ(h[0][20] + h[0][21], 0u);
    EXPECT_EQ(RegionAverage(img.desc, std::nullopt), (TColorQuad{30, 20, 10, 0})); // 30.5, 20.5, 10.5 to even

    // Without clear the counts add up; without filter every pixel counts.
    OrderFilteredHistogram(img.desc, std::nullopt, false, false, h);
    EXPECT_EQ(h[0][30], 2u);
    EXPECT_EQ(h[0][20], 1u);
}

TEST_P(Measurements, AutoWhiteBlackWithFewCandidates) {
    // Four pixels are unclipped each way; asking for five takes the darkest (lightest) of those found.
    TTestImage img = FromPixels(
        3, 2, {{255, 255, 255}, {200, 200, 200}, {0, 5, 5}, {100, 100, 100}, {150, 150, 150}, {255, 0, 3}});
    TColorQuad W{1, 1, 1, 1}, B{2, 2, 2, 2};
    AutoWhiteBlack(img.desc, 5, 5, true, true, W, B);
    EXPECT_EQ(W, (TColorQuad{0, 5, 5, 0}));
    EXPECT_EQ(B, (TColorQuad{255, 255, 255, 0}));
    AutoWhiteBlack(img.desc, 2, 2, true, true, W, B);
    EXPECT_EQ(W, (TColorQuad{150, 150, 150, 0}));
    EXPECT_EQ(B, (TColorQuad{150, 150, 150, 0}));
    AutoWhiteBlack(img.desc, 1, 1, false, false, W, B);
    EXPECT_EQ(W, (TColorQuad{255, 255, 255, 0}));
    EXPECT_EQ(B, (TColorQuad{0, 5, 5, 0}));

    TTestImage none = FromPixels(2, 1, {{255, 0, 255}, {0, 255, 10}});
    W = {1, 2, 3, 4};
    B = {5, 6, 7, 8};
    AutoWhiteBlack(none.desc, 100, 100, true, true, W, B);
    EXPECT_EQ(W, (TColorQuad{1, 2, 3, 4}));
    EXPECT_EQ(B, (TColorQuad{5, 6, 7, 8}));
    AutoWhiteBlack(none.desc, 0, 0, false, false, W, B);
    EXPECT_EQ(W, (TColorQuad{1, 2, 3, 4}));
}

TEST_P(Measurements, LightDarkPointsNeedFiftyPixels) {
    TTestImage small = MakeImage(7, 7, 3, [](int x, int y, int c) { return uint8_t(x * 30 + y + c); });
    TColorQuad light, dark;
    ImageLightDarkPoints(small.desc, light, dark);
    EXPECT_EQ(light, (TColorQuad{255, 255, 255, 255}));
    EXPECT_EQ(dark, (TColorQuad{0, 0, 0, 0}));

    // 100 pixels: values 0..99 in channel 0, constant in the others.
    TTestImage ramp =
        MakeImage(10, 10, 3, [](int x, int y, int c) { return uint8_t(c == 0 ? y * 10 + x : 77); });
    ImageLightDarkPoints(ramp.desc, light, dark);
    EXPECT_EQ(light, (TColorQuad{50, 77, 77, 255}));
    EXPECT_EQ(dark, (TColorQuad{49, 77, 77, 0}));
}

// Random images of several kinds, rectangles inside, across and outside the image; every
// measurement must match the plain versions above.
TEST_P(Measurements, MatchPlainVersionsOnRandomImages) {
    std::mt19937 rng(12345);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const uint8_t fewValues[] = {0, 1, 2, 128, 254, 255};
    for (int round = 0; round < 300; ++round) {
        const int w = pick(1, round % 10 == 0 ? 150 : 45), h = pick(1, 30);
        const int channels = round % 7 == 6 ? 4 : 3;
        const int style = round % 4;
        std::vector<uint8_t> noise(static_cast<size_t>(w * h * channels));
        for (auto& v : noise) {
            switch (style) {
            case 0:
                v = static_cast<uint8_t>(pick(0, 255));
                break;
            case 1:
                v = fewValues[pick(0, 5)];
                break; // many ties
            case 2:
                v = pick(0, 9) < 8 ? 255 : static_cast<uint8_t>(pick(240, 255));
                break; // mostly clipped white
            default:
                v = pick(0, 9) < 8 ? 0 : static_cast<uint8_t>(pick(0, 12));
                break; // mostly clipped black
            }
        }
        TTestImage img = MakeImage(
            w, h, channels,
            [&](int x, int y, int c) { return noise[static_cast<size_t>((y * w + x) * channels + c)]; },
            round % 5 == 4, round % 3);
        const TImageDesc& d = img.desc;
        SCOPED_TRACE(::testing::Message() << "round " << round << " " << w << "x" << h);

        std::vector<std::optional<TRect>> rects = {std::nullopt};
        for (int i = 0; i < 4; ++i) {
            int l = pick(-20, w + 20), t = pick(-20, h + 20);
            rects.push_back(TRect{l, t, l + pick(0, w + 30), t + pick(0, h + 30)});
        }
        rects.push_back(TRect{w, 0, w + 5, h});
        for (const auto& r : rects) {
            for (bool darkest : {false, true})
                for (bool unclipped : {false, true})
                    EXPECT_EQ(RegionExtremePixel(
                                  d, r, darkest ? TExtremeMode::Darkest : TExtremeMode::Lightest, unclipped),
                              RefExtreme(d, r, darkest, unclipped));
            for (bool filter : {false, true}) {
                THistograms got{};
                got[0][0] = 5; // cleared
                OrderFilteredHistogram(d, r, filter, true, got);
                const THistograms want = RefHistogram(d, r, filter);
                for (int c = 0; c < channels; ++c)
                    EXPECT_EQ(got[c], want[c]) << "filter " << filter << " channel " << c;
            }
        }
        const int nW = pick(0, 3) == 0 ? 100 : pick(0, 12), nB = pick(0, 3) == 0 ? 100 : pick(0, 12);
        for (int uw = 0; uw < 2; ++uw)
            for (int ub = 0; ub < 2; ++ub) {
                TColorQuad W{9, 9, 9, 9}, B{8, 8, 8, 8}, RW = W, RB = B;
                AutoWhiteBlack(d, static_cast<uint16_t>(nW), static_cast<uint16_t>(nB), uw, ub, W, B);
                RefAuto(d, nW, nB, uw, ub, RW, RB);
                EXPECT_EQ(W, RW) << nW << " " << uw;
                EXPECT_EQ(B, RB) << nB << " " << ub;
            }
        TColorQuad light, dark;
        ImageLightDarkPoints(d, light, dark);
        const THistograms all = RefHistogram(d, std::nullopt, false);
        for (int c = 0; c < 4; ++c) {
            uint8_t wantDark = 0, wantLight = 255;
            if (c < channels) {
                long n = 0;
                for (int v = 0; v < 256 && (n += all[c][v]) < 50; ++v)
                    wantDark = static_cast<uint8_t>(v + 1);
                if (n < 50) wantDark = 0;
                n = 0;
                for (int v = 255; v >= 0 && (n += all[c][v]) < 50; --v)
                    wantLight = static_cast<uint8_t>(v - 1);
                if (n < 50) wantLight = 255;
            }
            EXPECT_EQ(dark[c], wantDark) << c;
            EXPECT_EQ(light[c], wantLight) << c;
        }
    }
}

// A photo-like image large enough for the thresholds to tighten many times during the scan.
TEST_P(Measurements, AutoWhiteBlackOnALargeImage) {
    std::mt19937 rng(99);
    const int w = 700, h = 500;
    TTestImage img = MakeImage(w, h, 3, [&](int x, int y, int c) {
        const int base = (x * 255 / w + y * 255 / h) / 2 + static_cast<int>(rng() % 41) - 20 + c * 7;
        return static_cast<uint8_t>(std::clamp(base, 0, 255));
    });
    for (int n : {1, 5, 50, 100}) {
        TColorQuad W{}, B{}, RW{}, RB{};
        AutoWhiteBlack(img.desc, uint16_t(n), uint16_t(n), true, true, W, B);
        RefAuto(img.desc, n, n, true, true, RW, RB);
        EXPECT_EQ(W, RW) << n;
        EXPECT_EQ(B, RB) << n;
    }
    THistograms got{};
    OrderFilteredHistogram(img.desc, TRect{-10, 100, 690, 900}, true, true, got);
    const THistograms want = RefHistogram(img.desc, TRect{-10, 100, 690, 900}, true);
    EXPECT_EQ(got, want);
}

// The light and dark points as they were first read: the full histogram and its edge levels.
void FullHistogramLightDark(const TImageDesc& d, TColorQuad& light, TColorQuad& dark) {
    light = {255, 255, 255, 255};
    dark = {0, 0, 0, 0};
    if (!d.pixels || d.width <= 0 || d.height <= 0) return;
    const THistograms h = RefHistogram(d, std::nullopt, false);
    for (int c = 0; c < std::min<int>(d.channels, 4); ++c) {
        dark[c] = HistogramEdgeLevel(h[c], 50, true);
        light[c] = HistogramEdgeLevel(h[c], 50, false);
    }
}

// Pixel values of the kinds the light and dark points meet. The ramps darken (lighten) on every row,
// which moves a bound of the tails again and again; "narrow" puts a few dozen pixels, around the
// fifty that decide, far out in both tails.
enum class TStyle {
    Noise,
    Photo,
    OneColour,
    FewValues,
    RampUp,
    RampDown,
    MostlyWhite,
    MostlyBlack,
    Narrow,
    Count
};

TTestImage StyledImage(TStyle style, int w, int h, int channels, std::mt19937& rng, bool bottomUp, int pad,
                       int lead = 0) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const uint8_t few[] = {0, 1, 2, 128, 254, 255};
    const uint8_t colour[4] = {uint8_t(pick(0, 3) == 0 ? 0 : pick(0, 255)),
                               uint8_t(pick(0, 3) == 0 ? 255 : pick(0, 255)), uint8_t(pick(0, 255)),
                               uint8_t(pick(0, 255))};
    const int outliers = pick(40, 60);
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * channels);
    const double n = static_cast<double>(w) * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const double t = (y * w + x) / n;
                int value = 0;
                switch (style) {
                case TStyle::Noise:
                    value = pick(0, 255);
                    break;
                case TStyle::Photo: {
                    value = 30 + x * 150 / w + y * 60 / h + c * 9 + pick(-12, 12);
                    if (x > w * 3 / 4 && y < h / 4) value = 255 - pick(0, 2);
                    if (x < w / 8 && y > h * 7 / 8) value = pick(0, 3);
                    break;
                }
                case TStyle::OneColour:
                    value = colour[c];
                    break;
                case TStyle::FewValues:
                    value = few[pick(0, 5)];
                    break;
                case TStyle::RampUp:
                    value = static_cast<int>(t * 256) + c;
                    break;
                case TStyle::RampDown:
                    value = 255 - static_cast<int>(t * 256) - c;
                    break;
                case TStyle::MostlyWhite:
                    value = pick(0, 9) < 8 ? 255 : pick(240, 255);
                    break;
                case TStyle::MostlyBlack:
                    value = pick(0, 9) < 8 ? 0 : pick(0, 12);
                    break;
                default: {
                    const int i = y * w + x;
                    value = i < outliers            ? pick(0, 20)
                            : i >= w * h - outliers ? pick(235, 255)
                                                    : pick(100, 110);
                    break;
                }
                }
                v[(static_cast<size_t>(y) * w + x) * channels + c] =
                    static_cast<uint8_t>(std::clamp(value, 0, 255));
            }
    return MakeImage(
        w, h, channels,
        [&](int x, int y, int c) { return v[(static_cast<size_t>(y) * w + x) * channels + c]; }, bottomUp,
        pad, lead);
}

TEST_P(Measurements, LightDarkPointsEqualTheFullHistogram) {
    std::mt19937 rng(2024);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Sizes around the fifty pixels that decide, single rows and columns, and rows of every length
    // modulo the kernels' 16-, 32-, 64- and 192-byte steps.
    std::vector<std::pair<int, int>> sizes = {{1, 1},  {7, 7},  {49, 1}, {50, 1}, {51, 1},  {1, 50}, {10, 5},
                                              {5, 10}, {25, 2}, {64, 1}, {65, 3}, {128, 2}, {300, 4}};
    for (int i = 0; i < 400; ++i)
        sizes.push_back({pick(1, i % 8 == 0 ? 400 : 90), pick(1, 40)});
    int round = 0;
    for (auto [w, h] : sizes)
        for (int st = 0; st < static_cast<int>(TStyle::Count); ++st, ++round) {
            const TStyle style = static_cast<TStyle>(st);
            const int channels = round % 9 == 8 ? 4 : 3;
            TTestImage img = StyledImage(style, w, h, channels, rng, round % 5 == 4, round % 4);
            SCOPED_TRACE(::testing::Message() << w << "x" << h << "x" << channels << " style " << st);
            TColorQuad light{1, 2, 3, 4}, dark{5, 6, 7, 8}, wantLight, wantDark;
            ImageLightDarkPoints(img.desc, light, dark);
            FullHistogramLightDark(img.desc, wantLight, wantDark);
            ASSERT_EQ(light, wantLight);
            ASSERT_EQ(dark, wantDark);
        }
}

// Images of photograph size, so the kernels' main loops and many moves of the bounds are covered.
TEST_P(Measurements, LightDarkPointsOfLargeImages) {
    std::mt19937 rng(77);
    for (int st = 0; st < static_cast<int>(TStyle::Count); ++st) {
        TTestImage img = StyledImage(static_cast<TStyle>(st), 1001, 300, 3, rng, st % 2 == 1, st % 3);
        TColorQuad light, dark, wantLight, wantDark;
        ImageLightDarkPoints(img.desc, light, dark);
        FullHistogramLightDark(img.desc, wantLight, wantDark);
        EXPECT_EQ(light, wantLight) << "style " << st;
        EXPECT_EQ(dark, wantDark) << "style " << st;
    }
}

// Every width up to two blocks of the widest kernel and then some, and rows long enough for the packed
// lists of several blocks; padded strides, starts at every offset within 16 bytes and bottom-up rows.
// Each level must give exactly what the plain versions give.
TEST_P(Measurements, KernelsMatchPlainVersionsAtEveryWidthAndPlacement) {
    std::mt19937 rng(4321);
    std::vector<int> widths;
    for (int w = 1; w <= 67; ++w)
        widths.push_back(w);
    widths.insert(widths.end(), {1056, 1057, 2200});
    int round = 0;
    for (int w : widths)
        for (int h : {1, 3}) {
            for (int st = 0; st < static_cast<int>(TStyle::Count); ++st, ++round) {
                const TStyle style = static_cast<TStyle>(st);
                const int pad = (round % 4) * 3, lead = round % 16;
                TTestImage img = StyledImage(style, w, h, 3, rng, round % 3 == 2, pad, lead);
                const TImageDesc& d = img.desc;
                SCOPED_TRACE(::testing::Message()
                             << w << "x" << h << " style " << st << " pad " << pad << " lead " << lead);
                for (bool filter : {false, true}) {
                    THistograms got{};
                    OrderFilteredHistogram(d, std::nullopt, filter, true, got);
                    const THistograms want = RefHistogram(d, std::nullopt, filter);
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(got[c], want[c]) << "filter " << filter << " channel " << c;
                }
                const TRect inner{1, 0, w - 1, h};
                THistograms got{}, want = RefHistogram(d, inner, true);
                OrderFilteredHistogram(d, inner, true, true, got);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(got[c], want[c]) << "inner, channel " << c;
                for (int n : {1, 7, 100})
                    for (int clip = 0; clip < 4; ++clip) {
                        const bool uw = clip & 1, ub = clip & 2;
                        TColorQuad W{9, 9, 9, 9}, B{8, 8, 8, 8}, RW = W, RB = B;
                        AutoWhiteBlack(d, uint16_t(n), uint16_t(n), uw, ub, W, B);
                        RefAuto(d, n, n, uw, ub, RW, RB);
                        ASSERT_EQ(W, RW) << n << " unclipped " << uw << ub;
                        ASSERT_EQ(B, RB) << n << " unclipped " << uw << ub;
                    }
                TColorQuad light, dark, wantLight, wantDark;
                ImageLightDarkPoints(d, light, dark);
                FullHistogramLightDark(d, wantLight, wantDark);
                ASSERT_EQ(light, wantLight);
                ASSERT_EQ(dark, wantDark);
            }
        }
}

// Large areas: the dominant class of every eighth row is one class or another than that of the whole,
// rectangles that start on other rows, and images of photograph noise.
TEST_P(Measurements, FilteredHistogramOfLargeAreasWhateverTheirRowsSuggest) {
    std::mt19937 rng(555);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int kind = 0; kind < 3; ++kind) {
        const int w = 301, h = 250;
        TTestImage img = MakeImage(
            w, h, 3,
            [&](int x, int y, int c) {
                const int base = 20 + (x + y) % 200;
                if (kind == 2) return static_cast<uint8_t>(std::clamp(base + pick(-40, 40), 0, 255));
                // Rows 0, 8, 16, ... fall, the others rise (or the other way round for kind 1).
                const bool falling = (y % 8 == 0) != (kind == 1);
                return static_cast<uint8_t>(base + (falling ? 2 - c : c) * 15);
            },
            kind == 1, kind, kind * 5);
        for (const std::optional<TRect>& r :
             {std::optional<TRect>{}, std::optional<TRect>{TRect{3, 1, 300, 249}},
              std::optional<TRect>{TRect{0, 5, 301, 250}}}) {
            THistograms got{};
            OrderFilteredHistogram(img.desc, r, true, true, got);
            const THistograms want = RefHistogram(img.desc, r, true);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(got[c], want[c]) << "kind " << kind << " channel " << c;
        }
    }
}

TEST(MeasurementsEmpty, NoPixelsMeansStartValues) {
    TImageDesc empty;
    TColorQuad W{1, 2, 3, 4}, B{4, 3, 2, 1}, light, dark;
    AutoWhiteBlack(empty, 5, 5, false, false, W, B);
    EXPECT_EQ(W, (TColorQuad{1, 2, 3, 4}));
    ImageLightDarkPoints(empty, light, dark);
    EXPECT_EQ(light, (TColorQuad{255, 255, 255, 255}));
    EXPECT_EQ(dark, (TColorQuad{0, 0, 0, 0}));
    EXPECT_EQ(RegionAverage(empty, std::nullopt), (TColorQuad{0, 0, 0, 0}));
    EXPECT_EQ(ChannelMax({1, 9, 3, 200}), 9);
    EXPECT_EQ(ChannelMin({1, 9, 0, 0}, 2), 1);
}

} // namespace
