#pragma once
// The main job's fixture, shared by the run through the editor's side (filterhost, Tintgate.8bf,
// Color.exe) and the run through colorcli: one generated photograph with a cool cast, the two
// regions a user draws on it, the levels chosen, and the correction one Start makes of them.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/RefRegions.h"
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

// One Start of the workspace on the fixture with the window's first-run options (the first
// entries of the built-in point lists are pure white and black) and the two drawn regions.
inline std::vector<uint8_t> ExpectedCorrectionRgb() {
    TWorkflow w;
    w.Begin(ToBgr(CastImageRgb()));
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
    if (w.Start().result != TStartResult::Done) return {};
    return ToRgb(w.Result);
}

} // namespace mainjob
