#pragma once
// The solver's parameters for one Start, built the same way by the workspace and by colorcli.

#include <cstdint>

#include "engine/ImageDesc.h"
#include "engine/Solver.h"
#include "engine/SpaceColor.h"

// What the user chose: the workspace's controls or colorcli's options. Colours in record order
// (red first), as the point lists and the command line hold them.
struct TCorrectionChoices {
    bool autoCorrection = false;
    uint8_t whiteLevel = kLevelSoft;
    uint8_t blackLevel = kLevelSoft;
    TSpaceColor whiteTarget{kModeRGB, {255, 255, 255, 0}};
    TSpaceColor blackTarget{kModeRGB, {0, 0, 0, 0}};
    bool whiteColorAndBrightness = true;
    bool blackColorAndBrightness = true;
    bool colorOnly = true;
    TSpaceColor activeColor;
};

// Record order (red first) to the image's channel order (blue first): components 0 and 2 swap.
TSpaceColor ToChannelOrder(const TSpaceColor& color);

// The choices over an RGB image with its measured light and dark points; the colours go to the
// engine in channel order.
TCorrectionParams BuildCorrectionParams(const TCorrectionChoices& choices, const TImageDesc& image,
                                        const TColorQuad& lightPoint, const TColorQuad& darkPoint);
