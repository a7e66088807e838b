// The palette strip's model: properties and their setter rules, layout, enabled buttons, mouse,
// scrolling, moving, the operations on the selection and the painting plan.

#include <gtest/gtest.h>

#include <map>

#include "PaletteFixtures.h"
#include "collections/PalettePanelModel.h"

namespace {

std::vector<int> Reds(const TPalettePanelModel& strip) {
    std::vector<int> reds;
    for (int i = 0; i < strip.Count(); ++i)
        reds.push_back(int(strip.List()[i]->Color & 0xFF));
    return reds;
}

// Carries out a paint plan the way GDI would, on a small canvas: lines without their end point,
// the pattern brush aligned to the paint box, the plain fills; pictures mark their rectangle.
class TCanvas {
  public:
    static constexpr uint32_t kSystem = 0x80000000u; // + TStripColor
    static constexpr uint32_t kPicture = 0x40000000u;

    TCanvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h, 0xFFFFFFFFu) {}
    uint32_t At(int x, int y) const { return px_[size_t(y) * w_ + x]; }
    static uint32_t Sys(TStripColor c) { return kSystem + uint32_t(c); }

    void Draw(const TPalettePaintPlan& plan) {
        Frame(plan.box, true);
        for (const TButtonPaint& b : plan.buttons) {
            if (b.pressed) {
                for (int y = b.rect.top; y < b.rect.bottom; ++y)
                    for (int x = b.rect.left; x < b.rect.right; ++x)
                        Set(x, y, Sys(PatternColor(x % 8, y % 8)));
            }
            Frame(b.rect, b.pressed);
            if (b.picture)
                Fill(b.picture->dst, kPicture);
            else
                Fill(b.inner, b.color);
        }
    }

  private:
    void Set(int x, int y, uint32_t v) {
        ASSERT_TRUE(x >= 0 && y >= 0 && x < w_ && y < h_) << x << "," << y;
        px_[size_t(y) * w_ + x] = v;
    }
    void Fill(const TRect& r, uint32_t v) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Set(x, y, v);
    }
    void Frame(const TRect& r, bool sunken) {
        for (const TStripLine& l : FrameLines(r, sunken)) {
            const int dx = (l.to.x > l.from.x) - (l.to.x < l.from.x),
                      dy = (l.to.y > l.from.y) - (l.to.y < l.from.y);
            for (TStripPoint p = l.from; !(p == l.to); p.x += dx, p.y += dy)
                Set(p.x, p.y, Sys(l.color));
        }
    }

    int w_, h_;
    std::vector<uint32_t> px_;
};

} // namespace

TEST(PalettePanelModel, StartsEmptyWithTheDefaults) {
    TPalettePanelModel strip;
    EXPECT_EQ(strip.Buttons(), 5);
    EXPECT_EQ(strip.ButtonWidth(), 32);
    EXPECT_EQ(strip.ButtonHeight(), 32);
    EXPECT_EQ(strip.PressedButton(), -1);
    EXPECT_EQ(strip.Position(), 0);
    EXPECT_TRUE(strip.MoveVisible());
    EXPECT_FALSE(strip.MoveLeft());
    EXPECT_FALSE(strip.DrawPictures());
    EXPECT_FALSE(strip.DragEnabled());
    EXPECT_EQ(strip.PictureWidth(), 24);
    EXPECT_EQ(strip.PictureHeight(), 22);
    EXPECT_FALSE(strip.Modified);
    EXPECT_TRUE(strip.IsEmpty());
    EXPECT_FALSE(strip.ScrollLeftEnabled());
    EXPECT_FALSE(strip.ScrollRightEnabled());
    EXPECT_FALSE(strip.MoveLeftEnabled());
    EXPECT_FALSE(strip.MoveRightEnabled());
    TPaletteColor entry;
    EXPECT_FALSE(strip.GetSelected(entry));
}

TEST(PalettePanelModel, SizeSettersKeepTheirMinimumsAndLayOutAgain) {
    struct Case {
        int value, buttons, width, height;
    };
    const Case cases[] = {{0, 1, 10, 10},   {1, 1, 10, 10},   {2, 2, 10, 10},  {5, 5, 10, 10},
                          {10, 10, 10, 10}, {11, 11, 11, 11}, {-7, 1, 10, 10}, {40, 40, 40, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TPalettePanelModel strip;
        EXPECT_TRUE(strip.SetButtons(c.value).layout);
        EXPECT_TRUE(strip.SetButtonWidth(c.value).layout);
        EXPECT_TRUE(strip.SetButtonHeight(c.value).layout);
        EXPECT_EQ(strip.Buttons(), c.buttons);
        EXPECT_EQ(strip.ButtonWidth(), c.width);
        EXPECT_EQ(strip.ButtonHeight(), c.height);
    }
    TPalettePanelModel strip;
    EXPECT_TRUE(strip.SetMoveVisible(false).layout);
    EXPECT_TRUE(strip.SetMoveLeft(true).layout);
    const TPaletteActions pictures = strip.SetDrawPictures(true);
    EXPECT_TRUE(pictures.repaint);
    EXPECT_FALSE(pictures.layout);
    EXPECT_TRUE(strip.DrawPictures());
}

TEST(PalettePanelModel, MainWindowStripIs301PixelsWide) {
    TPalettePanelModel strip;
    strip.SetButtons(10);
    strip.SetButtonWidth(25);
    strip.SetButtonHeight(25);
    const TPaletteLayout l = strip.Layout();
    EXPECT_EQ(l.width, 301);
    EXPECT_EQ(l.height, 25);
    EXPECT_EQ(l.scrollLeft, (TRect{0, 0, 12, 25}));
    EXPECT_EQ(l.paintBox, (TRect{12, 0, 264, 25}));
    EXPECT_EQ(l.scrollRight, (TRect{264, 0, 276, 25}));
    EXPECT_TRUE(l.moveVisible);
    EXPECT_EQ(l.moveLeft, (TRect{276, 0, 288, 25}));
    EXPECT_EQ(l.moveRight, (TRect{288, 0, 300, 25}));
}

TEST(PalettePanelModel, MoveButtonsAtTheLeftOrHidden) {
    TPalettePanelModel strip;
    strip.SetButtons(10);
    strip.SetButtonWidth(25);
    strip.SetButtonHeight(25);
    strip.SetMoveLeft(true);
    TPaletteLayout l = strip.Layout();
    EXPECT_EQ(l.moveLeft, (TRect{0, 0, 12, 25}));
    EXPECT_EQ(l.moveRight, (TRect{12, 0, 24, 25}));
    EXPECT_EQ(l.scrollLeft, (TRect{25, 0, 37, 25}));
    EXPECT_EQ(l.paintBox, (TRect{37, 0, 289, 25}));
    EXPECT_EQ(l.scrollRight, (TRect{289, 0, 301, 25}));
    EXPECT_EQ(l.width, 301);

    // Hidden move buttons take no room, wherever they would be.
    for (bool left : {false, true}) {
        strip.SetMoveLeft(left);
        strip.SetMoveVisible(false);
        l = strip.Layout();
        EXPECT_FALSE(l.moveVisible);
        EXPECT_EQ(l.scrollLeft.left, 0);
        EXPECT_EQ(l.scrollRight, (TRect{264, 0, 276, 25}));
        EXPECT_EQ(l.width, 276);
        strip.SetMoveVisible(true);
    }
}

TEST(PalettePanelModel, ArrowGlyphs) {
    struct Case {
        int32_t w, h;
        int32_t s;
    };
    // s = min((h / 2) / 2, w / 2)
    const Case cases[] = {{12, 25, 6}, {16, 32, 8}, {5, 10, 2}, {12, 10, 2}, {3, 40, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const int32_t s = c.s;
        const TArrowGlyph left = ArrowGlyph(c.w, c.h, true);
        const TArrowGlyph right = ArrowGlyph(c.w, c.h, false);
        for (const TArrowGlyph& g : {left, right}) {
            EXPECT_EQ(g.width, s + 2);
            EXPECT_EQ(g.height, 2 * s - 1);
        }
        EXPECT_EQ(left.corners[0], (TStripPoint{1, s - 1}));
        EXPECT_EQ(left.corners[1], (TStripPoint{s, 0}));
        EXPECT_EQ(left.corners[2], (TStripPoint{s, 2 * s - 2}));
        EXPECT_EQ(right.corners[0], (TStripPoint{s, s - 1}));
        EXPECT_EQ(right.corners[1], (TStripPoint{1, 0}));
        EXPECT_EQ(right.corners[2], (TStripPoint{1, 2 * s - 2}));
    }
    TPalettePanelModel strip;
    strip.SetButtonWidth(25);
    strip.SetButtonHeight(25);
    EXPECT_EQ(strip.Layout().leftGlyph, ArrowGlyph(12, 25, true));
    EXPECT_EQ(strip.Layout().rightGlyph, ArrowGlyph(12, 25, false));
}

TEST(PalettePanelModel, PressedButtonIsClampedAndAlwaysReported) {
    struct Case {
        int count, value, pressed;
        bool moveLeft, moveRight;
    };
    const Case cases[] = {
        {0, 0, -1, false, false}, {0, 3, -1, false, false}, {3, -5, 0, false, true}, {3, 0, 0, false, true},
        {3, 1, 1, true, true},    {3, 2, 2, true, false},   {3, 7, 2, true, false},  {1, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries, " << c.value);
        TPalettePanelModel strip;
        FillStrip(strip, c.count);
        const TPaletteActions a = strip.SetPressedButton(c.value);
        EXPECT_TRUE(a.colorChanged);
        EXPECT_TRUE(a.repaint);
        EXPECT_EQ(strip.PressedButton(), c.pressed);
        EXPECT_EQ(strip.MoveLeftEnabled(), c.moveLeft);
        EXPECT_EQ(strip.MoveRightEnabled(), c.moveRight);
        // Assigning the same value again still fires OnColorChanged.
        EXPECT_TRUE(strip.SetPressedButton(strip.PressedButton()).colorChanged);
    }
}

TEST(PalettePanelModel, PositionIsClampedAndDrivesTheScrollButtons) {
    TPalettePanelModel few;
    FillStrip(few, 3);
    few.SetPosition(1);
    EXPECT_EQ(few.Position(), 0);
    EXPECT_FALSE(few.ScrollLeftEnabled());
    EXPECT_FALSE(few.ScrollRightEnabled());
    few.ScrollRightClick();
    EXPECT_EQ(few.Position(), 0);

    TPalettePanelModel many;
    FillStrip(many, 12);
    EXPECT_TRUE(many.ScrollRightEnabled());
    const bool expectedRight[] = {true, true, false};
    for (int pos = 0; pos <= 2; ++pos) {
        EXPECT_EQ(many.Position(), pos);
        EXPECT_EQ(many.ScrollLeftEnabled(), pos >= 1);
        EXPECT_EQ(many.ScrollRightEnabled(), expectedRight[pos]);
        EXPECT_TRUE(many.ScrollRightClick().repaint);
    }
    EXPECT_EQ(many.Position(), 2);
    many.SetPosition(-4);
    EXPECT_EQ(many.Position(), 0);
    many.SetPosition(99);
    EXPECT_EQ(many.Position(), 2);
    many.ScrollLeftClick();
    EXPECT_EQ(many.Position(), 1);
}

TEST(PalettePanelModel, AddMakesTheNewColourTheLastVisibleSelection) {
    struct Case {
        int count, pressed, position;
    };
    const Case cases[] = {{0, 0, 0}, {3, 3, 0}, {9, 9, 0}, {10, 10, 1}, {15, 15, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TPalettePanelModel strip;
        FillStrip(strip, c.count);
        const TPaletteActions a = strip.AddColor(RgbEntry(200, 1, 2, "new"));
        EXPECT_TRUE(a.colorChanged);
        EXPECT_EQ(strip.Count(), c.count + 1);
        EXPECT_EQ(strip.PressedButton(), c.pressed);
        EXPECT_EQ(strip.Position(), c.position);
        EXPECT_TRUE(strip.Modified);
        TPaletteColor selected;
        ASSERT_TRUE(strip.GetSelected(selected));
        EXPECT_EQ(selected, RgbEntry(200, 1, 2, "new"));
    }
}

TEST(PalettePanelModel, ReplaceKeepsThePlaceAndTheGivenPicture) {
    TPalettePanelModel strip;
    FillStrip(strip, 4);
    strip.SetPressedButton(2);
    TPaletteColor edited = RgbEntry(9, 9, 9, "edited");
    edited.DIB = PackedDibBytes(2, 2, 24, 0, 0, 16);
    edited.Reserved1 = 7;
    const TPaletteActions a = strip.ReplaceColor(edited);
    EXPECT_TRUE(a.colorChanged);
    EXPECT_EQ(strip.Count(), 4);
    EXPECT_EQ(strip.PressedButton(), 2);
    EXPECT_EQ(*strip.List()[2], edited);
    EXPECT_EQ(Reds(strip), (std::vector<int>{0, 1, 9, 3}));
    EXPECT_TRUE(strip.Modified);
}

TEST(PalettePanelModel, OperationsWithoutASelectionDoNothing) {
    TPalettePanelModel strip;
    const TPaletteActions replace = strip.ReplaceColor(RgbEntry(1, 2, 3));
    const TPaletteActions del = strip.DeleteColor();
    const TPaletteActions left = strip.MoveLeftClick();
    const TPaletteActions right = strip.MoveRightClick();
    for (const TPaletteActions& a : {replace, del, left, right}) {
        EXPECT_FALSE(a.colorChanged);
        EXPECT_FALSE(a.repaint);
    }
    EXPECT_TRUE(strip.IsEmpty());
    EXPECT_FALSE(strip.Modified);
}

TEST(PalettePanelModel, DeleteSelectsTheNeighbourAndReclampsThePosition) {
    TPalettePanelModel strip;
    FillStrip(strip, 12);
    strip.SetPosition(2);
    strip.SetPressedButton(11);
    TPaletteActions a = strip.DeleteColor();
    EXPECT_TRUE(a.colorChanged);
    EXPECT_EQ(strip.Count(), 11);
    EXPECT_EQ(strip.PressedButton(), 10); // the new last entry
    EXPECT_EQ(strip.Position(), 1);
    EXPECT_TRUE(strip.Modified);

    strip.SetPressedButton(4);
    strip.DeleteColor();
    EXPECT_EQ(strip.PressedButton(), 4);
    EXPECT_EQ(Reds(strip), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(strip.Position(), 0);

    TPalettePanelModel one;
    FillStrip(one, 1);
    a = one.DeleteColor();
    EXPECT_TRUE(a.colorChanged);
    EXPECT_EQ(one.PressedButton(), -1);
    EXPECT_TRUE(one.IsEmpty());
}

TEST(PalettePanelModel, MoveButtonsExchangeNeighboursAndKeepTheSelectionVisible) {
    TPalettePanelModel strip;
    FillStrip(strip, 12);

    // At the ends nothing happens, Modified included.
    strip.SetPressedButton(0);
    EXPECT_FALSE(strip.MoveLeftClick().colorChanged);
    strip.SetPressedButton(11);
    EXPECT_FALSE(strip.MoveRightClick().colorChanged);
    EXPECT_FALSE(strip.Modified);
    EXPECT_EQ(Reds(strip), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // Entry 9 is the last visible one at position 0: moving it right scrolls by one.
    strip.SetPosition(0);
    strip.SetPressedButton(9);
    EXPECT_TRUE(strip.MoveRightClick().colorChanged);
    EXPECT_EQ(strip.PressedButton(), 10);
    EXPECT_EQ(strip.Position(), 1);
    EXPECT_EQ(Reds(strip), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11}));
    EXPECT_TRUE(strip.Modified);

    // Entry 2 is the first visible one at position 2: moving it left scrolls back.
    strip.SetPosition(2);
    strip.SetPressedButton(2);
    strip.MoveLeftClick();
    EXPECT_EQ(strip.PressedButton(), 1);
    EXPECT_EQ(strip.Position(), 1);
    EXPECT_EQ(Reds(strip), (std::vector<int>{0, 2, 1, 3, 4, 5, 6, 7, 8, 10, 9, 11}));

    // A move inside the visible range does not scroll.
    strip.SetPressedButton(5);
    strip.MoveRightClick();
    EXPECT_EQ(strip.PressedButton(), 6);
    EXPECT_EQ(strip.Position(), 1);
}

TEST(PalettePanelModel, PressesHitOnlyVisibleColourButtons) {
    TPalettePanelModel strip;
    FillStrip(strip, 12);
    strip.SetPosition(2);
    struct Case {
        int x, index;
    };
    // Buttons start at x = 1 and are 25 pixels wide; the frame belongs to none.
    const Case cases[] = {{0, -1}, {1, 2},    {25, 2},   {26, 3},  {50, 3},
                          {51, 4}, {250, 11}, {251, -1}, {252, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(strip.HitTest({c.x, 10}), c.index) << c.x;

    TPalettePanelModel few;
    FillStrip(few, 3);
    EXPECT_EQ(few.HitTest({76, 10}), -1); // beyond the last entry
    EXPECT_EQ(few.HitTest({75, 10}), 2);
}

TEST(PalettePanelModel, LeftPressSelectsClicksAndDrags) {
    TPalettePanelModel strip;
    FillStrip(strip, 3);
    TPaletteActions a = strip.LeftButtonDown({30, 10});
    EXPECT_EQ(strip.PressedButton(), 1);
    EXPECT_TRUE(a.colorChanged);
    EXPECT_TRUE(a.colorClick);
    EXPECT_FALSE(a.beginDrag);

    // The selected colour again: a click, no change.
    a = strip.LeftButtonDown({40, 3});
    EXPECT_FALSE(a.colorChanged);
    EXPECT_TRUE(a.colorClick);

    a = strip.LeftButtonDown({200, 10});
    EXPECT_FALSE(a.colorClick);
    EXPECT_FALSE(a.colorChanged);
    EXPECT_EQ(strip.PressedButton(), 1);

    strip.SetDragEnabled(true);
    a = strip.LeftButtonDown({5, 10});
    EXPECT_TRUE(a.beginDrag);
    EXPECT_EQ(strip.PressedButton(), 0);
    EXPECT_FALSE(strip.Modified);

    EXPECT_TRUE(strip.DoubleClick().dblClick);
}

TEST(PalettePanelModel, HintsOfTheParts) {
    TPalettePanelModel strip;
    strip.SetHint("default.col");
    strip.SetScrollHint("Scroll");
    strip.SetMoveHint("Move");
    EXPECT_EQ(strip.Hint(), "default.col");
    EXPECT_EQ(strip.ScrollHint(), "Scroll");
    EXPECT_EQ(strip.MoveHint(), "Move");
    EXPECT_EQ(kMsgScrollHint, 97);
    EXPECT_EQ(kMsgMoveHint, 98);
}

TEST(PalettePanelModel, PaintPlanOfTheVisibleButtons) {
    TPalettePanelModel strip;
    FillStrip(strip, 12);
    strip.SetPosition(2);
    strip.SetPressedButton(3);
    const TPalettePaintPlan plan = strip.Paint();
    EXPECT_EQ(plan.box, (TRect{0, 0, 252, 25}));
    ASSERT_EQ(plan.buttons.size(), 10u);
    for (size_t k = 0; k < plan.buttons.size(); ++k) {
        const TButtonPaint& b = plan.buttons[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(b.index, int(k) + 2);
        EXPECT_EQ(b.rect, (TRect{int32_t(k) * 25 + 1, 1, int32_t(k) * 25 + 26, 24}));
        EXPECT_EQ(b.pressed, b.index == 3);
        const int32_t shift = b.pressed ? 1 : 0;
        EXPECT_EQ(b.inner, (TRect{b.rect.left + 4 + shift, 5 + shift, b.rect.right - 4 + shift, 20 + shift}));
        EXPECT_EQ(b.color, uint32_t(b.index));
        EXPECT_FALSE(b.picture);
    }
    EXPECT_EQ(strip.PictureWidth(), 17);
    EXPECT_EQ(strip.PictureHeight(), 15);

    TPalettePanelModel few;
    FillStrip(few, 3);
    EXPECT_EQ(few.Paint().buttons.size(), 3u);
    TPalettePanelModel none;
    EXPECT_TRUE(none.Paint().buttons.empty());
}

TEST(PalettePanelModel, PaintedPixelsOfFramesAndPattern) {
    TPalettePanelModel strip;
    FillStrip(strip, 3);
    strip.List()[0]->Color = 0x00336699u;
    strip.SetPressedButton(1);
    TCanvas canvas(252, 25);
    canvas.Draw(strip.Paint());
    const uint32_t shadow = TCanvas::Sys(TStripColor::ButtonShadow), white = TCanvas::Sys(TStripColor::White);
    const uint32_t face = TCanvas::Sys(TStripColor::ButtonFace),
                   light = TCanvas::Sys(TStripColor::ButtonHighlight);

    // The sunken frame of the whole box; each line stops one pixel short.
    EXPECT_EQ(canvas.At(251, 0), shadow);
    EXPECT_EQ(canvas.At(0, 0), shadow);
    EXPECT_EQ(canvas.At(0, 23), shadow);
    EXPECT_EQ(canvas.At(0, 24), white);
    EXPECT_EQ(canvas.At(250, 24), white);
    EXPECT_EQ(canvas.At(251, 24), white);
    EXPECT_EQ(canvas.At(251, 1), white);

    // Button 0 is raised: white at its top and left, shadow at its bottom and right.
    EXPECT_EQ(canvas.At(1, 1), white);
    EXPECT_EQ(canvas.At(1, 22), white);
    EXPECT_EQ(canvas.At(1, 23), shadow);
    EXPECT_EQ(canvas.At(25, 23), shadow);
    EXPECT_EQ(canvas.At(25, 2), shadow);
    // Its colour fills the rectangle shrunk by 4.
    EXPECT_EQ(canvas.At(5, 5), 0x00336699u);
    EXPECT_EQ(canvas.At(21, 19), 0x00336699u);
    EXPECT_EQ(canvas.At(4, 5), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(22, 19), 0xFFFFFFFFu);

    // Button 1 is pressed: sunken, the pattern between frame and colour, the colour one pixel
    // further right and down.
    EXPECT_EQ(canvas.At(26, 1), shadow);
    EXPECT_EQ(canvas.At(26, 23), white);
    EXPECT_EQ(canvas.At(50, 2), white);
    EXPECT_EQ(canvas.At(28, 2), light); // x and y even
    EXPECT_EQ(canvas.At(29, 2), face);
    EXPECT_EQ(canvas.At(29, 3), light); // both odd
    EXPECT_EQ(canvas.At(30, 5), face);
    EXPECT_EQ(canvas.At(30, 6), light);
    EXPECT_EQ(canvas.At(31, 6), 1u);
    EXPECT_EQ(canvas.At(47, 20), 1u);
    EXPECT_EQ(canvas.At(48, 21), face);

    // Nothing is painted beyond the last entry.
    EXPECT_EQ(canvas.At(100, 10), 0xFFFFFFFFu);
}

TEST(PalettePanelModel, PicturesAreCentredAndCutToTheirLargestSize) {
    struct Case {
        const char* name;
        int32_t width, height;
        TRect dst; // button 0, not pressed: inner rectangle starts at (5, 5); 17 x 15 at most
    };
    const Case cases[] = {
        {"small", 4, 3, {5 + 6, 5 + 6, 5 + 6 + 4, 5 + 6 + 3}},
        {"odd remainder rounds toward zero", 6, 4, {5 + 5, 5 + 5, 5 + 5 + 6, 5 + 5 + 4}},
        {"larger than the button", 40, 30, {5, 5, 22, 20}},
        {"top-down", 4, -3, {5 + 6, 5 + 6, 5 + 6 + 4, 5 + 6 + 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPalettePanelModel strip;
        FillStrip(strip, 2);
        const int32_t rows = c.height < 0 ? -c.height : c.height;
        strip.List()[0]->DIB =
            PackedDibBytes(c.width, c.height, 24, 0, 0, size_t((c.width * 3 + 3) / 4 * 4) * rows);
        strip.SetPressedButton(1);
        EXPECT_FALSE(strip.Paint().buttons[0].picture);
        strip.SetDrawPictures(true);
        const TPalettePaintPlan plan = strip.Paint();
        ASSERT_TRUE(plan.buttons[0].picture);
        const TPictureBlit& blit = *plan.buttons[0].picture;
        EXPECT_EQ(blit.dst, c.dst);
        EXPECT_EQ(blit.srcX, 0);
        EXPECT_EQ(blit.srcY, 0);
        EXPECT_EQ(blit.dib.BitsOffset, 40u);
        EXPECT_FALSE(plan.buttons[1].picture); // no picture: the plain colour
    }
}

TEST(PalettePanelModel, PressedPictureShiftsAndAnUnreadablePictureShowsTheColour) {
    TPalettePanelModel strip;
    FillStrip(strip, 2);
    strip.SetDrawPictures(true);
    strip.List()[0]->DIB = PackedDibBytes(4, 3, 8, 0, 256, 12);
    strip.List()[1]->DIB = PackedDibBytes(4, 3, 24, 0, 0, 35); // one byte short
    strip.SetPressedButton(0);
    const TPalettePaintPlan plan = strip.Paint();
    ASSERT_TRUE(plan.buttons[0].picture);
    EXPECT_EQ(plan.buttons[0].picture->dst, (TRect{12, 12, 16, 15}));
    EXPECT_EQ(plan.buttons[0].picture->dib.BitsOffset, 40u + 1024u);
    EXPECT_FALSE(plan.buttons[1].picture);
    EXPECT_EQ(plan.buttons[1].color, 1u);
}
