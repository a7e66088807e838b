#pragma once
// Turns reference regions, targets and levels into one block of channel tables.

#include <cstdint>

#include "engine/CorrectionData.h"
#include "engine/ImageDesc.h"
#include "engine/RefRegions.h"
#include "engine/SpaceColor.h"

enum TLevel : uint8_t { kLevelNone = 0, kLevelSuperSoft = 1, kLevelSoft = 2, kLevelMean = 3, kLevelDeep = 4 };

struct TCorrectionParams {
    bool autoCorrection = false;
    uint8_t whiteLevel = kLevelSoft;
    uint8_t blackLevel = kLevelSoft;
    TSpaceColor whiteTarget{kModeRGB, {255, 255, 255, 0}}; // channel order
    TSpaceColor blackTarget{kModeRGB, {0, 0, 0, 0}};       // channel order
    bool whiteColorAndBrightness = true;
    bool blackColorAndBrightness = true;
    bool colorOnly = true;
    TSpaceColor activeColor; // channel order
    TImageDesc image;
    int32_t imageMode = kModeRGB;
    TColorQuad imageLightPoint{255, 255, 255, 255};
    TColorQuad imageDarkPoint{0, 0, 0, 0};
};

// Pixel count N of the automatic search for a level code.
uint16_t AutoLevelCount(uint8_t level);

bool SolveCorrection(const TRefRegionList& regions, const TCorrectionParams& params, TCorrection& correction);
void SolveWhite(const TColorQuad& measured, const TColorQuad& target, bool colorAndBrightness, int channels,
                TColorQuad& source, TColorQuad& destination);
void SolveBlack(const TColorQuad& measured, const TColorQuad& target, bool colorAndBrightness, int channels,
                TColorQuad& source, TColorQuad& destination);
bool SolveColorPoints(const TRefRegionList& regions, const TCorrectionParams& params,
                      const TColorQuad& sourceBlack, const TColorQuad& targetBlack,
                      const TColorQuad& sourceWhite, const TColorQuad& targetWhite, TCorrection& correction);
void BuildLinearLut(uint8_t table[256], uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1);
// The line BuildLinearLut samples, with its single-precision slope and offset.
TChannelCurve LinearCurve(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1);
