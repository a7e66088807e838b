#include "engine/CorrectionParams.h"

#include <utility>

TSpaceColor ToChannelOrder(const TSpaceColor& color) {
    TSpaceColor out = color;
    std::swap(out.c[0], out.c[2]);
    return out;
}

TCorrectionParams BuildCorrectionParams(const TCorrectionChoices& choices, const TImageDesc& image,
                                        const TColorQuad& lightPoint, const TColorQuad& darkPoint) {
    TCorrectionParams p;
    p.autoCorrection = choices.autoCorrection;
    p.whiteLevel = choices.whiteLevel;
    p.blackLevel = choices.blackLevel;
    p.whiteTarget = ToChannelOrder(choices.whiteTarget);
    p.blackTarget = ToChannelOrder(choices.blackTarget);
    p.whiteColorAndBrightness = choices.whiteColorAndBrightness;
    p.blackColorAndBrightness = choices.blackColorAndBrightness;
    p.colorOnly = choices.colorOnly;
    p.activeColor = ToChannelOrder(choices.activeColor);
    p.image = image;
    p.imageMode = kModeRGB;
    p.imageLightPoint = lightPoint;
    p.imageDarkPoint = darkPoint;
    return p;
}
