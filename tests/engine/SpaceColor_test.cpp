#include <gtest/gtest.h>

#include "engine/SpaceColor.h"
#include "engine/Stream.h"

namespace {

TSpaceColor Make(uint32_t kind, int c0, int c1, int c2, int c3 = 0) {
    TSpaceColor s;
    s.kind = kind;
    s.SetSigned(0, c0);
    s.SetSigned(1, c1);
    s.SetSigned(2, c2);
    s.SetSigned(3, c3);
    return s;
}

TEST(SpaceColor, FormatsInDisplayForm) {
    struct Case {
        TSpaceColor stored;
        const char* text;
    } cases[] = {
        {Make(kModeRGB, 255, 0, 17), "R:255, G:0, B:17"},
        {Make(kModeCMYK, 0, 255, 128, 255), "C:100, M:0, Y:50, K:0"},
        {Make(kModeLab, 128, 108, 158), "L:50, a:-20, b:30"},
        {Make(kModeLab, 255, 0, 255), "L:100, a:-128, b:127"},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        EXPECT_TRUE(FormatSpaceColor(c.stored, text));
        EXPECT_EQ(text, c.text);
    }
    std::string text = "kept";
    EXPECT_FALSE(FormatSpaceColor(Make(7, 1, 2, 3), text));
    EXPECT_EQ(text, "kept");
}

TEST(SpaceColor, DisplayAndStoredForms) {
    const TSpaceColor lab = ColorToInternal(Make(kModeLab, 50, -20, 30));
    EXPECT_EQ(lab, Make(kModeLab, 128, 108, 158));
    EXPECT_EQ(ColorToDisplay(lab), Make(kModeLab, 50, -20, 30));

    // (100 - 90) * 2.55 = 25.5 and (100 - 70) * 2.55 = 76.5: ties go to the even neighbour.
    EXPECT_EQ(ColorToInternal(Make(kModeCMYK, 90, 70, 0, 100)), Make(kModeCMYK, 26, 76, 255, 0));
    EXPECT_EQ(ColorToInternal(Make(kModeRGB, 1, 2, 3, 4)), Make(kModeRGB, 1, 2, 3, 4));
    EXPECT_EQ(ColorToDisplay(Make(kModeRGB, 1, 2, 3, 4)), Make(kModeRGB, 1, 2, 3, 4));
    // Unknown kinds keep only the kind.
    EXPECT_EQ(ColorToInternal(Make(5, 1, 2, 3, 4)), Make(5, 0, 0, 0, 0));
    EXPECT_EQ(ColorToDisplay(Make(5, 1, 2, 3, 4)), Make(5, 0, 0, 0, 0));
}

TEST(SpaceColor, CmykPercentSurvivesRoundTrip) {
    for (int p = 0; p <= 100; ++p) {
        const TSpaceColor back = ColorToDisplay(ColorToInternal(Make(kModeCMYK, p, 100 - p, p, p / 2)));
        EXPECT_EQ(back, Make(kModeCMYK, p, 100 - p, p, p / 2)) << p;
    }
}

TEST(SpaceColor, PaletteEntryMapping) {
    TPaletteEntryColor rgb = SpaceColorToEntry(Make(kModeRGB, 0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(rgb.Type, 0u);
    EXPECT_EQ(rgb.RealColor, 0x00332211u);
    EXPECT_EQ(rgb.Color, rgb.RealColor);

    TPaletteEntryColor cmyk = SpaceColorToEntry(Make(kModeCMYK, 0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(cmyk.Type, 1u);
    EXPECT_EQ(cmyk.RealColor, 0x44332211u);
    EXPECT_EQ(cmyk.Color, 0x00332211u);

    TPaletteEntryColor lab = SpaceColorToEntry(Make(kModeLab, 0x11, 0x22, 0x33));
    EXPECT_EQ(lab.Type, 2u);
    EXPECT_EQ(lab.RealColor, 0x33221100u);
    EXPECT_EQ(lab.Color, 0x00332211u);

    // Only the low byte of a component is kept.
    EXPECT_EQ(SpaceColorToEntry(Make(kModeRGB, 0x1234, 0, 0)).RealColor, 0x34u);

    for (const TSpaceColor& c :
         {Make(kModeRGB, 1, 2, 3), Make(kModeCMYK, 4, 5, 6, 7), Make(kModeLab, 8, 9, 10)}) {
        const TPaletteEntryColor e = SpaceColorToEntry(c);
        EXPECT_EQ(EntryToSpaceColor(e.Type, e.Color, e.RealColor), c);
    }
}

TEST(SpaceColor, RgbEntryIsReadWithItsScreenColour) {
    EXPECT_EQ(EntryToSpaceColor(0, 0x00030201u, 0x00FFFFFFu), Make(kModeRGB, 1, 2, 3));
    // The other types read the packed components and ignore the screen colour.
    EXPECT_EQ(EntryToSpaceColor(1, 0x00030201u, 0x40302010u), Make(kModeCMYK, 0x10, 0x20, 0x30, 0x40));
    EXPECT_EQ(EntryToSpaceColor(2, 0x00030201u, 0x40302010u), Make(kModeLab, 0x20, 0x30, 0x40));
}

TEST(SpaceColor, ConversionLeavesComponents) {
    uint16_t c[4] = {1, 2, 3, 4};
    EXPECT_TRUE(ConvertSpaceColor(kModeCMYK, kModeRGB, c));
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[3], 4);
}

TEST(SpaceColor, StoredRecordLayout) {
    TMemoryStream s;
    WriteSpaceColor(s, Make(kModeCMYK, 0x0102, 0x0304, 0x0506, 0x0708));
    const std::vector<uint8_t> expected = {4, 0, 0, 0, 2, 1, 4, 3, 6, 5, 8, 7};
    EXPECT_EQ(s.Bytes(), expected);
    s.Seek(0);
    TSpaceColor back;
    ReadSpaceColor(s, back);
    EXPECT_EQ(back, Make(kModeCMYK, 0x0102, 0x0304, 0x0506, 0x0708));

    TMemoryStream shortStream(expected.data(), 11);
    EXPECT_THROW(ReadSpaceColor(shortStream, back), EStreamError);
}

} // namespace
