// Command-line parsing of colorcli.

#include <gtest/gtest.h>

#include "CliArgs.h"
#include "engine/CorrectionParams.h"

namespace {
TSolveOptions Parse(std::vector<std::string> args) {
    return ParseSolveOptions(args);
}
} // namespace

TEST(CliArgs, Numbers) {
    EXPECT_EQ(ParseInt32("0", "x"), 0);
    EXPECT_EQ(ParseInt32("-17", "x"), -17);
    EXPECT_EQ(ParseInt32("+5", "x"), 5);
    EXPECT_EQ(ParseInt32("2147483647", "x"), 2147483647);
    EXPECT_EQ(ParseInt32("-2147483648", "x"), INT32_MIN);
    for (const char* bad : {"", "-", "+", " 1", "1 ", "1.5", "0x10", "12a", "2147483648", "-2147483649",
                            "99999999999999999999", "--1"})
        EXPECT_THROW(ParseInt32(bad, "x"), EUsageError) << "'" << bad << "'";
}

TEST(CliArgs, Rectangles) {
    EXPECT_EQ(ParseRect("1,2,3,4", "--white"), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(ParseRect("-5,-6,10,0", "--white"), (TRect{-5, -6, 10, 0}));
    EXPECT_EQ(ParseRect("30,40,10,20", "--white"), (TRect{30, 40, 10, 20})); // normalised later, by the list
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,2,,4", "1;2;3;4", "a,b,c,d", "1,2,3,4,"})
        EXPECT_THROW(ParseRect(bad, "--white"), EUsageError) << bad;
}

TEST(CliArgs, Colours) {
    EXPECT_EQ(ParseColor("rgb:255,240,220", "c"), (TSpaceColor{kModeRGB, {255, 240, 220, 0}}));
    EXPECT_EQ(ParseColor("cmyk:0,255,128,255", "c"), (TSpaceColor{kModeCMYK, {0, 255, 128, 255}}));
    EXPECT_EQ(ParseColor("lab:128,108,158", "c"), (TSpaceColor{kModeLab, {128, 108, 158, 0}}));
    EXPECT_EQ(ParseColor("RGB:1,2,3", "c"), (TSpaceColor{kModeRGB, {1, 2, 3, 0}}));
    for (const char* bad : {"", "255,255,255", "rgb:", "rgb:1,2", "rgb:1,2,3,4", "cmyk:1,2,3", "lab:1,2,3,4",
                            "rgb:256,0,0", "rgb:-1,0,0", "hsv:1,2,3", "rgb:1,,3", "rgb 1,2,3"})
        EXPECT_THROW(ParseColor(bad, "c"), EUsageError) << bad;
}

TEST(CliArgs, LevelsModesAndChannelOrder) {
    const char* names[] = {"none", "supersoft", "soft", "mean", "deep"};
    for (uint8_t i = 0; i < 5; ++i)
        EXPECT_EQ(ParseLevel(names[i], "l"), i);
    EXPECT_THROW(ParseLevel("Soft", "l"), EUsageError);
    EXPECT_THROW(ParseLevel("2", "l"), EUsageError);
    EXPECT_FALSE(ParseColorAndBrightness("color", "m"));
    EXPECT_TRUE(ParseColorAndBrightness("color+brightness", "m"));
    EXPECT_THROW(ParseColorAndBrightness("brightness", "m"), EUsageError);
    EXPECT_EQ(ToChannelOrder(TSpaceColor{kModeCMYK, {1, 2, 3, 4}}), (TSpaceColor{kModeCMYK, {3, 2, 1, 4}}));
}

TEST(CliArgs, SolveDefaults) {
    const TSolveOptions o = Parse({"in.png"});
    EXPECT_EQ(o.image, "in.png");
    EXPECT_FALSE(o.white || o.black || o.gray);
    EXPECT_TRUE(o.colors.empty());
    EXPECT_EQ(o.whiteLevel, 2);
    EXPECT_EQ(o.blackLevel, 2);
    EXPECT_FALSE(o.autoCorrection);
    EXPECT_EQ(o.whiteTarget, (TSpaceColor{kModeRGB, {255, 255, 255, 0}}));
    EXPECT_EQ(o.blackTarget, (TSpaceColor{kModeRGB, {0, 0, 0, 0}}));
    EXPECT_TRUE(o.whiteColorAndBrightness);
    EXPECT_TRUE(o.blackColorAndBrightness);
    EXPECT_TRUE(o.colorOnly);
    EXPECT_FALSE(o.activeColor || o.lutPath || o.outPath);
    EXPECT_EQ(o.png, TPngCompression::Fast);
}

TEST(CliArgs, SolveOptions) {
    const TSolveOptions o = Parse({"--white",
                                   "1,1,2,2",
                                   "--white=-3,4,5,6",
                                   "in.png",
                                   "--color",
                                   "0,0,1,1",
                                   "--color=5,5,9,9",
                                   "--active-color",
                                   "rgb:10,20,30",
                                   "--black",
                                   "7,7,8,8",
                                   "--gray",
                                   "1,2,3,4",
                                   "--auto",
                                   "--white-level",
                                   "deep",
                                   "--black-level=none",
                                   "--white-target",
                                   "cmyk:1,2,3,4",
                                   "--black-target",
                                   "lab:5,6,7",
                                   "--white-mode",
                                   "color",
                                   "--black-mode",
                                   "color",
                                   "--color-mode",
                                   "color+brightness",
                                   "--lut",
                                   "-",
                                   "--out",
                                   "x.TIFF"});
    EXPECT_EQ(o.image, "in.png");
    EXPECT_EQ(*o.white, (TRect{-3, 4, 5, 6})); // the last one wins
    EXPECT_EQ(*o.black, (TRect{7, 7, 8, 8}));
    EXPECT_EQ(*o.gray, (TRect{1, 2, 3, 4}));
    ASSERT_EQ(o.colors.size(), 2u);
    EXPECT_EQ(o.colors[0], (TRect{0, 0, 1, 1}));
    EXPECT_EQ(o.colors[1], (TRect{5, 5, 9, 9}));
    EXPECT_EQ(*o.activeColor, (TSpaceColor{kModeRGB, {10, 20, 30, 0}}));
    EXPECT_TRUE(o.autoCorrection);
    EXPECT_EQ(o.whiteLevel, 4);
    EXPECT_EQ(o.blackLevel, 0);
    EXPECT_EQ(o.whiteTarget.kind, kModeCMYK);
    EXPECT_EQ(o.blackTarget.kind, kModeLab);
    EXPECT_FALSE(o.whiteColorAndBrightness);
    EXPECT_FALSE(o.blackColorAndBrightness);
    EXPECT_FALSE(o.colorOnly);
    EXPECT_EQ(*o.lutPath, "-");
    EXPECT_EQ(*o.outPath, "x.TIFF");
    EXPECT_EQ(Parse({"in.png", "--png-compression", "small"}).png, TPngCompression::Small);
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_EQ(Parse({"--", "-odd-name.png"}).image, "-odd-name.png");
}

TEST(CliArgs, SolveUsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"a.png", "b.png"},
        {"a.png", "--whit", "1,1,2,2"},
        {"a.png", "--white"},
        {"a.png", "--auto=1"},
        {"a.png", "--white", "1,1,2"},
        {"a.png", "--white-level", "hard"},
        {"a.png", "--color", "1,1,2,2"},
        {"a.png", "--active-color", "rgb:1,2"},
        {"a.png", "--out", "x.gif"},
        {"a.png", "--out", "noext"},
        {"a.png", "--lut="},
        {"a.png", "-x"},
        {"a.png", "--png-compression", "best"},
        {"a.png", "--png-compression="},
        {"a.png", "--jobs", "2"}, // apply's only
    };
    for (const auto& args : bad) {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_THROW(Parse(args), EUsageError) << joined;
    }
}

TEST(CliArgs, ApplyJobsAndCompression) {
    auto apply = [](std::vector<std::string> args) { return ParseApplyOptions(args); };
    const TApplyOptions d = apply({"--exp", "e.exp", "a.png", "--out-dir", "out"});
    EXPECT_EQ(d.jobs, 0); // one per core
    EXPECT_EQ(d.png, TPngCompression::Fast);
    const TApplyOptions o = apply({"--exp", "e.exp", "a.png", "--jobs", "1", "b.tif", "--jobs=7", "--out-dir",
                                   "out", "--png-compression=small"});
    EXPECT_EQ(o.jobs, 7);
    EXPECT_EQ(o.png, TPngCompression::Small);
    EXPECT_EQ(o.images, (std::vector<std::string>{"a.png", "b.tif"}));
    EXPECT_EQ(apply({"--exp", "e", "--jobs", "1024", "a.png", "--out-dir", "o"}).jobs, kMaxJobs);
    for (const char* bad : {"0", "-1", "1025", "", "two", "3.0", "+", "99999999999"})
        EXPECT_THROW(apply({"--exp", "e", "--jobs", bad, "a.png", "--out-dir", "o"}), EUsageError) << bad;
    EXPECT_THROW(apply({"--exp", "e", "a.png", "--out-dir", "o", "--jobs"}), EUsageError);
    EXPECT_THROW(apply({"--exp", "e", "a.png", "--out-dir", "o", "--png-compression", "fastest"}),
                 EUsageError);
}
