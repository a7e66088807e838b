// colorcli solve on the main job's fixture gives byte for byte the image of one Start of the
// workspace with the same regions and levels; the Windows run checks the editor's side against
// the same Start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ImageIO.h"
#include "MainJobFixture.h"
#include "ScratchFolder.h"

namespace {

std::string RectArg(const mainjob::TDrag& d) {
    return std::to_string(d.x0) + "," + std::to_string(d.y0) + "," + std::to_string(d.x1) + "," +
           std::to_string(d.y1);
}

} // namespace

TEST(MainJobCli, SolveMatchesOneStartOfTheWorkspace) {
    using namespace mainjob;
    TScratchFolder folder;
    const std::string in = folder.Path("cast.ppm").string(), out = folder.Path("corrected.ppm").string();
    const TBgrImage source = ToBgr(CastImageRgb());
    TCliImage image;
    image.Allocate(source.width, source.height, false);
    for (int32_t y = 0; y < source.height; ++y)
        std::copy_n(source.pixels.data() + size_t(y) * source.stride, size_t(source.width) * 3, image.Row(y));
    SaveImageFile(in, image, TImageFormat::Ppm);

    const std::string cmd = std::string("\"") + COLORCLI_PATH + "\" solve \"" + in + "\" --white " +
                            RectArg(kWhiteDrag) + " --black " + RectArg(kBlackDrag) + " --white-level " +
                            kWhiteLevelName + " --black-level " + kBlackLevelName + " --out \"" + out + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    TCliImage corrected;
    LoadImageFile(out, corrected);
    ASSERT_EQ(corrected.width, kWidth);
    ASSERT_EQ(corrected.height, kHeight);
    TBgrImage got;
    got.Allocate(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        std::copy_n(corrected.Row(y), size_t(kWidth) * 3, got.pixels.data() + size_t(y) * got.stride);

    const std::vector<uint8_t> expected = ExpectedCorrectionRgb();
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(expected, CastImageRgb()); // the regions do correct the cast
    EXPECT_EQ(ToRgb(got), expected);
}

// The 16-bit photograph: colorcli solve gives, sample for sample, the correction the workspace's
// Start makes of it (solved on the reduction, the engine's 16-bit tables on the samples), which the
// Windows run checks the editor's side against.
TEST(MainJobCli, SolveAtSixteenBitsMatchesTheWorkspacesStart) {
    using namespace mainjob;
    TScratchFolder folder;
    const std::string in = folder.Path("cast16.png").string(), out = folder.Path("corrected16.png").string();
    const std::vector<uint16_t> rgb = CastImage16();
    TCliImage image;
    image.Allocate(kWidth, kHeight, false);
    image.depth = 16;
    image.pixels16.resize(rgb.size());
    for (size_t i = 0; i < rgb.size(); i += 3) {
        image.pixels16[i] = rgb[i + 2];
        image.pixels16[i + 1] = rgb[i + 1];
        image.pixels16[i + 2] = rgb[i];
    }
    ReduceImage16(image);
    SaveImageFile(in, image, TImageFormat::Png);

    const std::string cmd = std::string("\"") + COLORCLI_PATH + "\" solve \"" + in + "\" --white " +
                            RectArg(kWhiteDrag) + " --black " + RectArg(kBlackDrag) + " --white-level " +
                            kWhiteLevelName + " --black-level " + kBlackLevelName + " --out \"" + out + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    TCliImage corrected;
    LoadImageFile(out, corrected);
    ASSERT_EQ(corrected.depth, 16);
    ASSERT_EQ(corrected.width, kWidth);
    ASSERT_EQ(corrected.height, kHeight);
    ASSERT_EQ(corrected.Channels16(), 3);
    std::vector<uint16_t> got(rgb.size());
    for (size_t i = 0; i < got.size(); i += 3) {
        got[i] = corrected.pixels16[i + 2];
        got[i + 1] = corrected.pixels16[i + 1];
        got[i + 2] = corrected.pixels16[i];
    }
    const std::vector<uint16_t> expected = ExpectedCorrection16();
    ASSERT_EQ(expected.size(), rgb.size());
    EXPECT_NE(expected, rgb);
    EXPECT_TRUE(got == expected) << "colorcli's 16-bit result is not the workspace's";
}
