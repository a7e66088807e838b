#include "engine/CorrectionParams.h"

#include <gtest/gtest.h>

#include <vector>

// The workspace and colorcli hand their choices over in record order; the solver works in the
// image's channel order, whatever the colour's space.
TEST(CorrectionParams, ChoicesReachTheSolverInChannelOrder) {
    struct TCase {
        const char* name;
        TCorrectionChoices choices;
    };
    TCorrectionChoices everyOption;
    everyOption.autoCorrection = true;
    everyOption.whiteLevel = kLevelDeep;
    everyOption.blackLevel = kLevelNone;
    everyOption.whiteTarget = {kModeCMYK, {1, 2, 3, 4}};
    everyOption.blackTarget = {kModeLab, {10, 20, 30, 40}};
    everyOption.whiteColorAndBrightness = false;
    everyOption.blackColorAndBrightness = false;
    everyOption.colorOnly = false;
    everyOption.activeColor = {kModeRGB, {250, 128, 5, 0}};
    const TCase cases[] = {{"defaults", TCorrectionChoices{}}, {"every option changed", everyOption}};

    std::vector<uint8_t> pixels(12 * 3, 7);
    const TImageDesc image{pixels.data(), 3, 4, 12, 3};
    const TColorQuad light{200, 210, 220, 0}, dark{3, 2, 1, 0};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TCorrectionChoices& in = c.choices;
        const TCorrectionParams p = BuildCorrectionParams(in, image, light, dark);
        for (auto [out, from] :
             {std::pair{p.whiteTarget, in.whiteTarget}, std::pair{p.blackTarget, in.blackTarget},
              std::pair{p.activeColor, in.activeColor}}) {
            EXPECT_EQ(out.kind, from.kind);
            EXPECT_EQ(out.c[0], from.c[2]);
            EXPECT_EQ(out.c[1], from.c[1]);
            EXPECT_EQ(out.c[2], from.c[0]);
            EXPECT_EQ(out.c[3], from.c[3]);
        }
        EXPECT_EQ(p.autoCorrection, in.autoCorrection);
        EXPECT_EQ(p.whiteLevel, in.whiteLevel);
        EXPECT_EQ(p.blackLevel, in.blackLevel);
        EXPECT_EQ(p.whiteColorAndBrightness, in.whiteColorAndBrightness);
        EXPECT_EQ(p.blackColorAndBrightness, in.blackColorAndBrightness);
        EXPECT_EQ(p.colorOnly, in.colorOnly);
        EXPECT_EQ(p.image.pixels, pixels.data());
        EXPECT_EQ(p.image.width, 3);
        EXPECT_EQ(p.image.height, 4);
        EXPECT_EQ(p.image.stride, 12);
        EXPECT_EQ(p.imageMode, int32_t(kModeRGB));
        EXPECT_EQ(p.imageLightPoint, light);
        EXPECT_EQ(p.imageDarkPoint, dark);
    }
    // The defaults are those of a first Start: pure white and black, soft levels.
    const TCorrectionParams d = BuildCorrectionParams({}, image, light, dark);
    EXPECT_EQ(d.whiteTarget, (TSpaceColor{kModeRGB, {255, 255, 255, 0}}));
    EXPECT_EQ(d.blackTarget, (TSpaceColor{kModeRGB, {0, 0, 0, 0}}));
    EXPECT_EQ(d.whiteLevel, kLevelSoft);
    EXPECT_EQ(d.blackLevel, kLevelSoft);
}
