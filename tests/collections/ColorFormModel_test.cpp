// The colour dialog's model: start, kind changes, component boxes and sliders, brightness, OK.

#include <gtest/gtest.h>

#include "collections/ColorFormModel.h"

namespace {

using TMode = TColorFormModel::TMode;

TSpaceColor Rgb(int r, int g, int b) {
    return TSpaceColor{kModeRGB, {uint16_t(r), uint16_t(g), uint16_t(b), 0}};
}

// Display components 0..n-1 and the box texts that show them.
void ExpectShown(const TColorControlsModel& m, std::initializer_list<int> values) {
    int i = 0;
    for (int v : values) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.Current().Signed(i), v);
        EXPECT_EQ(m.Component(i).text, std::to_string(v));
        EXPECT_EQ(m.Component(i).pos, v);
        ++i;
    }
}

} // namespace

TEST(ColorFormModel, StartShowsTheColourInItsOwnModel) {
    TColorFormModel m(TMode::Add, "note", Rgb(10, 20, 30));
    EXPECT_EQ(m.ItemIndex(), 0);
    EXPECT_EQ(m.Current().kind, kModeRGB);
    ExpectShown(m, {10, 20, 30});
    const char* letters[] = {"R", "G", "B", ""};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.Component(i).letter, letters[i]);
        EXPECT_EQ(m.Component(i).visible, i < 3);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.Component(i).min, 0);
        EXPECT_EQ(m.Component(i).max, 255);
    }
    EXPECT_TRUE(m.ItemEnabled(0));
    EXPECT_TRUE(m.ItemEnabled(1));
    EXPECT_EQ(m.Comment(), "note");
    EXPECT_EQ(m.BrightnessText(), "30");
    EXPECT_EQ(m.BrightnessPosition(), 30);
    EXPECT_EQ(m.PaintColor(), 0x001E140Au);
}

TEST(ColorFormModel, EditModeKeepsOnlyTheEntrysModelEnabled) {
    struct Case {
        const char* name;
        TSpaceColor start;
        int item;
    };
    const Case cases[] = {
        {"RGB", Rgb(1, 2, 3), 0},
        {"CMYK", TSpaceColor{kModeCMYK, {242, 247, 247, 255}}, 1},
        {"Lab shows as CMYK", TSpaceColor{kModeLab, {128, 108, 158, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TColorFormModel edit(TMode::Edit, "", c.start);
        EXPECT_EQ(edit.ItemIndex(), c.item);
        EXPECT_TRUE(edit.ItemEnabled(c.item));
        EXPECT_FALSE(edit.ItemEnabled(1 - c.item));
        TColorFormModel add(TMode::Add, "", c.start);
        EXPECT_TRUE(add.ItemEnabled(0));
        EXPECT_TRUE(add.ItemEnabled(1));
    }
}

TEST(ColorFormModel, LabColourShowsAsCmyk) {
    // Lab (50, -20, 30) is stored as (128, 108, 158); read as CMYK paper shares that is
    // 50 %, 58 %, 38 % and, with no fourth component, 100 % black.
    TColorFormModel m(TMode::Edit, "", TSpaceColor{kModeLab, {128, 108, 158, 0}});
    EXPECT_EQ(m.Current().kind, kModeCMYK);
    ExpectShown(m, {50, 58, 38, 100});
    const char* letters[] = {"C", "M", "Y", "K"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.Component(i).letter, letters[i]);
        EXPECT_TRUE(m.Component(i).visible);
        EXPECT_EQ(m.Component(i).max, 100);
    }
    EXPECT_EQ(m.Ok("").color.kind, kModeCMYK);
}

TEST(ColorFormModel, KindChangesKeepTheStoredComponents) {
    TColorFormModel m(TMode::Add, "", Rgb(255, 0, 128));
    TDialogActions a = m.ItemClicked(1);
    EXPECT_TRUE(a.repaintColor);
    EXPECT_EQ(m.Current().kind, kModeCMYK);
    ExpectShown(m, {0, 100, 50, 100});
    EXPECT_TRUE(m.Component(3).visible);
    EXPECT_EQ(m.PaintColor(), 0x008000FFu);

    m.ItemClicked(0);
    EXPECT_EQ(m.Current().kind, kModeRGB);
    ExpectShown(m, {255, 0, 128});
    EXPECT_FALSE(m.Component(3).visible);

    // The same item again, and an item beyond the last, change nothing more.
    EXPECT_FALSE(m.ItemClicked(0).repaintColor);
    m.ItemClicked(1);
    EXPECT_FALSE(m.ItemClicked(5).repaintColor);
    EXPECT_EQ(m.ItemIndex(), 1);
}

TEST(ColorFormModel, ComponentBoxesBeepRestoreAndLimit) {
    struct Case {
        const char* text;
        bool beep;
        int stored; // component 1 afterwards
        const char* shown;
    };
    const Case cases[] = {
        {"", true, 20, "20"},  {"x", true, 20, "20"},   {"12a", true, 20, "20"}, {"300", false, 255, "255"},
        {"-5", false, 0, "0"}, {"77", false, 77, "77"}, {"0", false, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TColorFormModel m(TMode::Add, "", Rgb(10, 20, 30));
        const TDialogActions a = m.ComponentTextChanged(1, c.text);
        EXPECT_EQ(a.beep, c.beep);
        EXPECT_EQ(a.repaintColor, !c.beep);
        EXPECT_EQ(m.Current().Signed(1), c.stored);
        EXPECT_EQ(m.Component(1).pos, c.stored);
        EXPECT_EQ(m.Component(1).text, c.shown);
        EXPECT_EQ(m.Current().Signed(0), 10);
        EXPECT_EQ(m.Current().Signed(2), 30);
    }
    // The dialog's own write coming back changes nothing.
    TColorFormModel m(TMode::Add, "", Rgb(10, 20, 30));
    const TDialogActions echo = m.ComponentTextChanged(0, "10");
    EXPECT_FALSE(echo.beep);
    EXPECT_FALSE(echo.repaintColor);
    // The hidden fourth box of an RGB colour takes nothing.
    EXPECT_FALSE(m.ComponentTextChanged(3, "5").repaintColor);
    EXPECT_EQ(m.Current().c[3], 0);
}

TEST(ColorFormModel, CmykBoxesStayWithinPercent) {
    TColorFormModel m(TMode::Add, "", TSpaceColor{kModeCMYK, {255, 255, 255, 255}});
    ExpectShown(m, {0, 0, 0, 0});
    m.ComponentTextChanged(3, "250");
    EXPECT_EQ(m.Current().Signed(3), 100);
    m.SliderMoved(0, 40);
    EXPECT_EQ(m.Component(0).text, "40");
    EXPECT_EQ(m.Ok("").color.c[0], 153); // round(60 * 2.55)
    EXPECT_EQ(m.Ok("").color.c[3], 0);
}

TEST(ColorFormModel, SlidersWriteTheirBoxes) {
    TColorFormModel m(TMode::Add, "", Rgb(10, 20, 30));
    TDialogActions a = m.SliderMoved(2, 200);
    EXPECT_TRUE(a.repaintColor);
    EXPECT_EQ(m.Component(2).text, "200");
    EXPECT_EQ(m.Current().Signed(2), 200);
    EXPECT_EQ(m.BrightnessText(), "200");
    EXPECT_EQ(m.BrightnessPosition(), 200);
    EXPECT_EQ(m.PaintColor(), 0x00C8140Au);
    EXPECT_FALSE(m.SliderMoved(2, 200).repaintColor);
}

TEST(ColorFormModel, BrightnessScalesTheColour) {
    struct Case {
        const char* name;
        TSpaceColor start;
        const char* text;
        TSpaceColor result;
    };
    const Case cases[] = {
        {"to 200", Rgb(100, 50, 0), "200", Rgb(200, 100, 0)},
        {"black becomes grey", Rgb(0, 0, 0), "80", Rgb(80, 80, 80)},
        {"halves go to the even neighbour", Rgb(4, 3, 1), "2", Rgb(2, 2, 0)},
        {"limited to 255", Rgb(100, 50, 10), "400", Rgb(255, 128, 26)},
        {"to zero", Rgb(90, 60, 30), "0", Rgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TColorFormModel m(TMode::Add, "", c.start);
        const TDialogActions a = m.BrightnessTextChanged(c.text);
        EXPECT_TRUE(a.repaintColor);
        EXPECT_EQ(m.Ok("").color, c.result);
        const int v = std::max({c.result.c[0], c.result.c[1], c.result.c[2]});
        EXPECT_EQ(m.BrightnessPosition(), v);
        EXPECT_EQ(m.BrightnessText(), std::to_string(v));
        ExpectShown(m, {c.result.c[0], c.result.c[1], c.result.c[2]});
    }
    EXPECT_EQ(Brightness(Rgb(3, 9, 4)), 9);
    EXPECT_EQ(ScaleBrightness(Rgb(5, 10, 15), 255), Rgb(85, 170, 255));
}

TEST(ColorFormModel, BrightnessBoxBeepsOnBadTextAndTheSliderDrivesIt) {
    TColorFormModel m(TMode::Add, "", Rgb(100, 50, 0));
    TDialogActions a = m.BrightnessTextChanged("");
    EXPECT_TRUE(a.beep);
    EXPECT_EQ(m.BrightnessText(), "100");
    EXPECT_EQ(m.Ok("").color, Rgb(100, 50, 0));

    a = m.BrightnessSliderMoved(200);
    EXPECT_TRUE(a.repaintColor);
    EXPECT_EQ(m.BrightnessText(), "200");
    EXPECT_EQ(m.Ok("").color, Rgb(200, 100, 0));
    EXPECT_FALSE(m.BrightnessTextChanged("200").repaintColor); // echo
}

TEST(ColorFormModel, BrightnessDownToBlackAndBackKeepsTheHue) {
    TColorFormModel m(TMode::Add, "", Rgb(200, 100, 40));
    for (int v = 199; v >= 0; --v)
        m.BrightnessSliderMoved(v);
    EXPECT_EQ(m.Ok("").color, Rgb(0, 0, 0));
    m.BrightnessSliderMoved(200);
    EXPECT_EQ(m.Ok("").color, Rgb(200, 100, 40));

    // Typing digit by digit ends where typing the whole number at once does.
    TColorFormModel typed(TMode::Add, "", Rgb(100, 50, 1));
    for (const char* t : {"2", "20", "200"})
        typed.BrightnessTextChanged(t);
    EXPECT_EQ(typed.Ok("").color, Rgb(200, 100, 2));

    // After a component is edited the brightness works from the new colour.
    m.ComponentTextChanged(0, "50");
    EXPECT_EQ(m.BrightnessText(), "100");
    m.BrightnessSliderMoved(50);
    EXPECT_EQ(m.Ok("").color, Rgb(25, 50, 20));
}

TEST(ColorFormModel, BrightnessOfACmykColour) {
    // CMYK 10/20/30/40 is stored (230, 204, 178, 153): brightness 230, black stays.
    TColorFormModel m(TMode::Add, "", TSpaceColor{kModeCMYK, {230, 204, 178, 153}});
    ExpectShown(m, {10, 20, 30, 40});
    EXPECT_EQ(m.BrightnessText(), "230");
    m.BrightnessTextChanged("115");
    ExpectShown(m, {55, 60, 65, 40});
    EXPECT_EQ(m.BrightnessPosition(), 115);
    EXPECT_EQ(m.Current().kind, kModeCMYK);
}

TEST(ColorFormModel, OkHandsBackStoredFormAndMemo) {
    TColorFormModel m(TMode::Add, "", TSpaceColor{kModeCMYK, {242, 247, 247, 255}});
    ExpectShown(m, {5, 3, 3, 0});
    const TColorFormResult r = m.Ok("Paper\r\nwhite");
    EXPECT_EQ(r.color, (TSpaceColor{kModeCMYK, {242, 247, 247, 255}}));
    EXPECT_EQ(r.comment, "Paper\r\nwhite");
}

TEST(ColorFormModel, CaptionsAndHelp) {
    auto messageOf = [](TMode mode, const std::string& control) {
        for (const TControlText& t : TColorFormModel::Texts(mode))
            if (control == t.control) return t.message;
        return 0;
    };
    EXPECT_EQ(messageOf(TMode::Add, "Caption"), 11);
    EXPECT_EQ(messageOf(TMode::Edit, "Caption"), 12);
    for (TMode mode : {TMode::Add, TMode::Edit}) {
        EXPECT_EQ(messageOf(mode, "lbComment"), 38);
        EXPECT_EQ(messageOf(mode, "rgColorSpace"), 39);
        EXPECT_EQ(messageOf(mode, "lbBrightness"), 40);
        EXPECT_EQ(messageOf(mode, "btCancel"), 35);
        EXPECT_EQ(messageOf(mode, "btHelp"), 36);
    }
    EXPECT_EQ(TColorFormModel::HelpContext(), 1);
    EXPECT_STREQ(kColorSpaceItemTexts[0], "RGB");
    EXPECT_STREQ(kColorSpaceItemTexts[1], "CMYK");
}
