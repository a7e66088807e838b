#pragma once
// The main job's fixture, shared by the run through the editor's side (filterhost, Tintgate.8bf,
// Color.exe) and the run through colorcli: one generated photograph with a cool cast, the two
// regions a user draws on it, the levels chosen, and the correction one Start makes of them.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Lut16.h"
#include "engine/RefRegions.h"
#include "exchange/ExchangeFile.h"
#include "workspace/Settings.h"
#include "workspace/Workflow.h"

namespace mainjob {

inline constexpr int32_t kWidth = 180, kHeight = 120;

struct TDrag {
    int32_t x0, y0, x1, y1; // press and release, pane pixels = image pixels at 1:1
};
// A white point on the bright cup, a black point in the dark corner.
inline constexpr TDrag kWhiteDrag{118, 22, 150, 40};
inline constexpr TDrag kBlackDrag{6, 92, 30, 114};
inline constexpr TLevel kWhiteLevel = kLevelMean;
inline constexpr TLevel kBlackLevel = kLevelDeep;
inline constexpr const char* kWhiteLevelName = "mean";
inline constexpr const char* kBlackLevelName = "deep";

// Red, green, blue rows without padding, top row first.
inline std::vector<uint8_t> CastImageRgb() {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 16) % 9) - 4;
            int v = 40 + (x * 110) / kWidth + (y * 50) / kHeight + noise;
            if (x >= 110 && x < 160 && y >= 15 && y < 50) v = 215 + noise; // the cup
            if (x < 40 && y >= 85) v = 12 + noise / 2;                     // the shadow
            // The cast: red and green lose gain, blue gets an offset.
            uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
            p[0] = uint8_t(std::clamp(v * 82 / 100, 0, 255));
            p[1] = uint8_t(std::clamp(v * 94 / 100, 0, 255));
            p[2] = uint8_t(std::clamp(v + 15, 0, 255));
        }
    return rgb;
}

inline TBgrImage ToBgr(const std::vector<uint8_t>& rgb) {
    TBgrImage img;
    img.Allocate(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* s = &rgb[(size_t(y) * kWidth + x) * 3];
            uint8_t* d = img.pixels.data() + size_t(y) * img.stride + size_t(x) * 3;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return img;
}

inline std::vector<uint8_t> ToRgb(const TBgrImage& img) {
    std::vector<uint8_t> rgb(size_t(img.width) * img.height * 3);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const uint8_t* s = img.pixels.data() + size_t(y) * img.stride + size_t(x) * 3;
            uint8_t* d = &rgb[(size_t(y) * img.width + x) * 3];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return rgb;
}

// The window's first-run options (the first entries of the built-in point lists are pure white
// and black) and the two drawn regions.
inline void ChooseAsTheUserDoes(TWorkflow& w) {
    const TSettingsBlob defaults;
    w.WhiteLevel = kWhiteLevel;
    w.BlackLevel = kBlackLevel;
    w.AutoCorrection = defaults.Autocorrection;
    w.WhiteColorAndBrightness = defaults.WhiteColorBrightness;
    w.BlackColorAndBrightness = defaults.BlackColorBrightness;
    w.ColorOnly = defaults.ColorOnly;
    w.WhitePoints.Add(std::make_unique<TSpaceColor>(TSpaceColor{kModeRGB, {255, 255, 255, 0}}));
    w.BlackPoints.Add(std::make_unique<TSpaceColor>(TSpaceColor{kModeRGB, {0, 0, 0, 0}}));
    w.WhitePointIndex = 0;
    w.BlackPointIndex = 0;
    const TSpaceColor none{};
    CreateRegionFromRect(w.Regions, {kWhiteDrag.x0, kWhiteDrag.y0, kWhiteDrag.x1, kWhiteDrag.y1},
                         kRegionWhite, none);
    CreateRegionFromRect(w.Regions, {kBlackDrag.x0, kBlackDrag.y0, kBlackDrag.x1, kBlackDrag.y1},
                         kRegionBlack, none);
}

// One Start of the workspace on the fixture.
inline std::vector<uint8_t> ExpectedCorrectionRgb() {
    TWorkflow w;
    w.Begin(ToBgr(CastImageRgb()));
    ChooseAsTheUserDoes(w);
    if (w.Start().result != TStartResult::Done) return {};
    return ToRgb(w.Result);
}

// The same photograph at 16 bits, as an editor holds it: every sample on the editor's grid
// (0..32768 widened to 0..65535), so the host's samples are the file's exactly. Red, green, blue
// samples, rows without padding.
inline std::vector<uint16_t> CastImage16() {
    std::vector<uint16_t> rgb(size_t(kWidth) * kHeight * 3);
    uint32_t seed = 777;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 12) % 1153) - 576;
            int v = 5000 + (x * 14000) / kWidth + (y * 6000) / kHeight + noise;
            if (x >= 110 && x < 160 && y >= 15 && y < 50) v = 27500 + noise; // the cup
            if (x < 40 && y >= 85) v = 1500 + noise / 2;                     // the shadow
            uint16_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
            p[0] = WidenHostSample(uint16_t(std::clamp(v * 82 / 100, 0, 32768)));
            p[1] = WidenHostSample(uint16_t(std::clamp(v * 94 / 100, 0, 32768)));
            p[2] = WidenHostSample(uint16_t(std::clamp(v + 1900, 0, 32768)));
        }
    return rgb;
}

// The correction one Start makes of the 16-bit photograph: solved on its reduction to 8 bits,
// then the engine's 16-bit tables applied to its samples. Red, green, blue as CastImage16.
inline std::vector<uint16_t> ExpectedCorrection16() {
    const std::vector<uint16_t> rgb = CastImage16();
    TBgr16Image deep;
    deep.Allocate(kWidth, kHeight);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        deep.samples[i] = rgb[i + 2];
        deep.samples[i + 1] = rgb[i + 1];
        deep.samples[i + 2] = rgb[i];
    }
    TBgrImage reduced;
    ReduceTo8Bits(deep, reduced);
    TWorkflow w; // an 8-bit document holding the reduction solves the same correction
    w.Begin(reduced);
    ChooseAsTheUserDoes(w);
    if (w.Start().result != TStartResult::Done) return {};
    const TLut16Set luts = BuildCorrectionLut16(*w.History.Corrections()[0]);
    const TImageDesc16 d{deep.samples.data(), kWidth, kHeight, kWidth * 3, 3, 3};
    ApplyLut16(luts, d, d);
    std::vector<uint16_t> out(rgb.size());
    for (size_t i = 0; i < rgb.size(); i += 3) {
        out[i] = deep.samples[i + 2];
        out[i + 1] = deep.samples[i + 1];
        out[i + 2] = deep.samples[i];
    }
    return out;
}

} // namespace mainjob
