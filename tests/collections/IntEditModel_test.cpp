// The integer box with arrows: parsing, limits, steps, what a bad text does, and its layout.

#include <gtest/gtest.h>

#include "collections/IntEditModel.h"

TEST(IntEditModel, ParsesDecimalIntegersOnly) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"12", true, 12},
        {" 7 ", true, 7},
        {"-3", true, -3},
        {"+4", true, 4},
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"1a", false, 0},
        {"a1", false, 0},
        {"1 2", false, 0},
        {"0x10", false, 0},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"--1", false, 0},
        {"1.5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t v = 1234;
        EXPECT_EQ(ParseBoxInteger(c.text, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 1234);
    }
}

TEST(IntEditModel, Defaults) {
    TIntEditModel e;
    EXPECT_EQ(e.Value(), 5);
    EXPECT_EQ(e.Min(), -10);
    EXPECT_EQ(e.Max(), 10);
    EXPECT_EQ(e.Increment(), 1);
    EXPECT_EQ(e.ArrowWidth(), 16);
    EXPECT_FALSE(e.FlatArrow());
    EXPECT_TRUE(e.Enabled());
    EXPECT_EQ(e.Text(), "5");
}

TEST(IntEditModel, TranslationWindowBox) {
    TIntEditModel e;
    e.SetMin(0);
    e.SetMax(100000);
    e.SetIncrement(500);
    TIntEditActions a = e.SetValue(99800);
    EXPECT_TRUE(a.rewrite);
    EXPECT_TRUE(a.valueChanged);
    EXPECT_EQ(e.Text(), "99800");

    a = e.UpClick();
    EXPECT_EQ(e.Value(), 100000);
    EXPECT_EQ(e.Text(), "100000");
    EXPECT_TRUE(a.rewrite);
    EXPECT_TRUE(a.valueChanged);
    EXPECT_FALSE(a.beep);

    // At the limit the text stays as it is, so nothing changes and nothing fires.
    a = e.UpClick();
    EXPECT_EQ(e.Value(), 100000);
    EXPECT_FALSE(a.valueChanged);

    // A letter typed into the box: a beep, and the number comes back.
    a = e.TextChanged("100000x");
    EXPECT_TRUE(a.beep);
    EXPECT_TRUE(a.rewrite);
    EXPECT_TRUE(a.valueChanged);
    EXPECT_EQ(e.Text(), "100000");
    EXPECT_EQ(e.Value(), 100000);

    a = e.DownClick();
    EXPECT_EQ(e.Value(), 99500);
}

TEST(IntEditModel, TypedNumbersAreLimitedAndKeptAsTypedUntilTheBoxIsLeft) {
    struct Case {
        const char* text;
        int32_t value;
        const char* shown; // the text after typing
        bool beep, rewrite;
        const char* left; // the text after leaving the box
    };
    const Case cases[] = {
        {"7", 7, "7", false, false, "7"},       {"07", 7, "07", false, false, "7"},
        {"150", 10, "150", false, false, "10"}, {"-99", -10, "-99", false, false, "-10"},
        {"", 5, "", false, false, "5"},         {"-", 5, "-", false, false, "5"},
        {"abc", 5, "5", true, true, "5"},       {" 3", 3, " 3", false, false, "3"},
        {"4a", 5, "5", true, true, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIntEditModel e;
        const TIntEditActions a = e.TextChanged(c.text);
        EXPECT_EQ(e.Value(), c.value);
        EXPECT_EQ(e.Text(), c.shown);
        EXPECT_EQ(a.beep, c.beep);
        EXPECT_EQ(a.rewrite, c.rewrite);
        EXPECT_TRUE(a.valueChanged);
        // The control's own write comes back unchanged and is ignored.
        const TIntEditActions echo = e.TextChanged(e.Text());
        EXPECT_FALSE(echo.valueChanged);
        EXPECT_FALSE(echo.beep);
        const TIntEditActions leave = e.Exit();
        EXPECT_TRUE(leave.rewrite);
        EXPECT_EQ(e.Text(), c.left);
    }
    // Typed one key at a time from "0": each text stays, so the caret stays where the key went.
    TIntEditModel typed;
    typed.SetMax(32000);
    typed.SetValue(0);
    for (const char* t : {"04", "040", "0400", "04000"}) {
        EXPECT_FALSE(typed.TextChanged(t).rewrite) << t;
    }
    EXPECT_EQ(typed.Value(), 4000);
}

TEST(IntEditModel, StepsValueAndLimits) {
    TIntEditModel e;
    e.SetIncrement(0);
    EXPECT_EQ(e.Increment(), 1);
    e.SetIncrement(4);
    e.SetValue(-8);
    e.DownClick();
    EXPECT_EQ(e.Value(), -10);
    e.DownClick();
    EXPECT_EQ(e.Value(), -10);
    e.UpClick();
    EXPECT_EQ(e.Value(), -6);

    // Min and Max only store; reading the value limits it.
    TIntEditModel f;
    f.SetMax(3);
    EXPECT_EQ(f.Value(), 3);
    EXPECT_EQ(f.StoredValue(), 5);
    EXPECT_EQ(f.Text(), "5");
    const TIntEditActions leave = f.Exit();
    EXPECT_TRUE(leave.rewrite);
    EXPECT_EQ(f.Text(), "3");

    // An assignment beyond the limits shows the limited number, and the box's handler keeps it.
    TIntEditModel g;
    g.SetValue(50);
    EXPECT_EQ(g.Text(), "10");
    EXPECT_EQ(g.Value(), 10);
}

TEST(IntEditModel, LayoutAndGlyphs) {
    TIntEditModel e;
    TIntEditLayout l = e.Layout(100, 21);
    EXPECT_EQ(l.height, 21);
    EXPECT_EQ(l.edit, (TRect{0, 0, 84, 21}));
    EXPECT_EQ(l.up, (TRect{84, 0, 100, 10}));
    EXPECT_EQ(l.down, (TRect{84, 11, 100, 21}));
    // w 16, h 10: s = min(4, 5) = 4, m = 3; a bitmap of 8 x 5.
    EXPECT_EQ(l.upGlyph.width, 8);
    EXPECT_EQ(l.upGlyph.height, 5);
    using P = std::array<int32_t, 2>;
    EXPECT_EQ(l.upGlyph.corners[0], (P{3, 0}));
    EXPECT_EQ(l.upGlyph.corners[1], (P{6, 3}));
    EXPECT_EQ(l.upGlyph.corners[2], (P{0, 3}));
    EXPECT_EQ(l.downGlyph.corners[0], (P{3, 3}));
    EXPECT_EQ(l.downGlyph.corners[1], (P{6, 0}));
    EXPECT_EQ(l.downGlyph.corners[2], (P{0, 0}));

    e.SetArrowWidth(30);
    l = e.Layout(100, 40);
    EXPECT_EQ(l.edit, (TRect{0, 0, 70, 40}));
    EXPECT_EQ(l.up, (TRect{70, 0, 100, 20}));
    EXPECT_EQ(l.down, (TRect{70, 20, 100, 40}));
    // w 30, h 20: s = min(7, 10) = 7, m = 6.
    EXPECT_EQ(l.upGlyph.width, 14);
    EXPECT_EQ(l.upGlyph.height, 8);
    EXPECT_EQ(l.upGlyph.corners[1], (P{12, 6}));
}
