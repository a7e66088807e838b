#include "workspace/PaneModel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TPaneModel MakeView(int32_t imageW, int32_t imageH, int32_t viewW, int32_t viewH, int scale = 1) {
    TPaneModel v;
    v.SetImageSize(imageW, imageH);
    v.SetViewSize(viewW, viewH);
    v.SetScale(scale);
    return v;
}

} // namespace

// --- Scale ----------------------------------------------------------------------------------

TEST(PaneScale, StepsSkipZeroAndMinusOneAndStopAtTheLimits) {
    TPaneModel v = MakeView(100, 100, 50, 50, -2);
    ASSERT_TRUE(v.ZoomIn());
    EXPECT_EQ(v.Scale(), 1);
    ASSERT_TRUE(v.ZoomOut());
    EXPECT_EQ(v.Scale(), -2);

    v.SetScale(-16);
    EXPECT_FALSE(v.CanZoomOut());
    EXPECT_FALSE(v.ZoomOut());
    EXPECT_EQ(v.Scale(), -16);
    std::vector<int> seen;
    while (v.ZoomIn())
        seen.push_back(v.Scale());
    EXPECT_EQ(v.Scale(), 16);
    EXPECT_FALSE(v.CanZoomIn());
    EXPECT_EQ(seen.size(), 30u); // -15..-2 and 1..16
    for (int s : seen) {
        EXPECT_NE(s, 0);
        EXPECT_NE(s, -1);
    }
}

TEST(PaneScale, SetScaleClampsAndNeverStoresZeroOrMinusOne) {
    const struct { int asked, stored; } cases[] = {{40, 16}, {-40, -16}, {0, 1}, {-1, 1}, {7, 7}, {-7, -7}};
    for (const auto& c : cases) {
        TPaneModel v = MakeView(100, 100, 50, 50);
        v.SetScale(c.asked);
        EXPECT_EQ(v.Scale(), c.stored) << c.asked;
    }
}

TEST(PaneScale, ButtonTextAndDisplaySize) {
    const struct {
        int scale;
        const char* text;
        int32_t dw, dh;
    } cases[] = {{1, "1:1", 101, 77}, {3, "3:1", 303, 231}, {16, "16:1", 1616, 1232},
                 {-2, "1:2", 50, 38}, {-3, "1:3", 33, 25},  {-16, "1:16", 6, 4}};
    for (const auto& c : cases) {
        TPaneModel v = MakeView(101, 77, 10, 10, c.scale);
        EXPECT_EQ(v.ScaleText(), c.text);
        EXPECT_EQ(v.DisplayWidth(), c.dw) << c.scale;
        EXPECT_EQ(v.DisplayHeight(), c.dh) << c.scale;
    }
}

// --- Scroll bars ----------------------------------------------------------------------------

TEST(PaneScroll, MaximaVisibilityAndSteps) {
    const struct {
        int scale;
        int32_t hmax, vmax, small;
    } cases[] = {
        {1, 0, 0, 5},      // image smaller than the pane: both bars hidden
        {2, 0, 10, 10},    // 200x160 in 200x150
        {4, 200, 170, 20}, // 400x320
        {-2, 0, 0, 5},
    };
    for (const auto& c : cases) {
        TPaneModel v = MakeView(100, 80, 200, 150, c.scale);
        EXPECT_EQ(v.HScroll().max, c.hmax) << c.scale;
        EXPECT_EQ(v.VScroll().max, c.vmax) << c.scale;
        EXPECT_EQ(v.HScroll().Visible(), c.hmax != 0);
        EXPECT_EQ(v.VScroll().Visible(), c.vmax != 0);
        EXPECT_EQ(v.HScroll().smallStep, c.small);
        EXPECT_EQ(v.VScroll().largeStep, 5 * c.small);
    }
}

TEST(PaneScroll, PositionsAreLimitedToTheMaximum) {
    TPaneModel v = MakeView(100, 100, 60, 60, 2); // maxima 140
    EXPECT_TRUE(v.SetScrollPositions(500, -3));
    EXPECT_EQ(v.HScroll().pos, 140);
    EXPECT_EQ(v.VScroll().pos, 0);
    EXPECT_FALSE(v.SetScrollPositions(140, 0));
}

TEST(PaneScroll, ZoomStepsKeepTheRelativePosition) {
    TPaneModel v = MakeView(1000, 600, 200, 200); // maxima 800, 400
    v.SetScrollPositions(400, 100);               // 1/2 and 1/4
    v.ZoomIn();                                   // 2000x1200: maxima 1800, 1000
    EXPECT_EQ(v.HScroll().pos, 900);
    EXPECT_EQ(v.VScroll().pos, 250);
    v.ZoomOut();
    v.ZoomOut(); // 1:2, 500x300: maxima 300, 100
    EXPECT_EQ(v.HScroll().pos, 150);
    EXPECT_EQ(v.VScroll().pos, 25);
    // Rounded to nearest: 1/3 of 800 at 1:1 after 1:2 with 100 of 300.
    v.SetScrollPositions(100, 0);
    v.ZoomIn();
    EXPECT_EQ(v.HScroll().pos, 267);
}

// --- Coordinates ----------------------------------------------------------------------------

TEST(PaneCoordinates, ScreenToImageAndBack) {
    const struct {
        int scale;
        int32_t h, v;
        TPanePoint screen, image;
        TPanePoint back, backUp; // ImageToScreen(image) without and with rounding up
    } cases[] = {
        {1, 5, 7, {10, 20}, {15, 27}, {10, 20}, {11, 21}}, {3, 6, 9, {4, 5}, {3, 4}, {3, 3}, {3, 3}},
        {3, 6, 9, {5, 5}, {3, 4}, {3, 3}, {3, 3}},         {-2, 10, 4, {4, 5}, {28, 18}, {4, 5}, {5, 6}},
        {-4, 0, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, // x div |s| = 0 never rounds up
    };
    for (const auto& c : cases) {
        TPaneModel v = MakeView(10000, 10000, 100, 100, c.scale);
        v.SetScrollPositions(c.h, c.v);
        EXPECT_EQ(v.ScreenToImage(c.screen), c.image) << c.scale;
        EXPECT_EQ(v.ImageToScreen(c.image, false), c.back) << c.scale;
        EXPECT_EQ(v.ImageToScreen(c.image, true), c.backUp) << c.scale;
    }
    TPaneModel v = MakeView(100, 100, 50, 50, -2);
    EXPECT_EQ(v.ImageToScreen(TPanePoint{5, 4}, true), (TPanePoint{3, 3}));
}

TEST(PaneCoordinates, CenterOn) {
    const struct {
        int scale;
        TPanePoint center;
        int32_t h, v;
    } cases[] = {
        {2, {300, 300}, 500, 550},  {3, {301, 200}, 801, 549}, // 803 and 550 rounded down to multiples of 3
        {1, {10, 10}, 0, 0},                                   // negative targets become 0
        {-2, {400, 300}, 100, 100}, {4, {1000, 1000}, 3800, 3900}, // limited to the maxima
    };
    for (const auto& c : cases) {
        TPaneModel v = MakeView(1000, 1000, 200, 100, c.scale);
        v.CenterOn(c.center);
        EXPECT_EQ(v.HScroll().pos, c.h) << c.scale;
        EXPECT_EQ(v.VScroll().pos, c.v) << c.scale;
    }
}

TEST(PaneCoordinates, ZoomToRect) {
    const struct {
        int scale;
        TRect rect;
        int result;
    } cases[] = {
        {-3, {0, 0, 450, 450}, 1},    // half the view at 1:3 gives 1:1, never -1
        {-4, {0, 0, 600, 600}, -2},   // f = 2 < 4: -4 div 2
        {-2, {0, 0, 150, 150}, 2},    // f = 4 >= 2: 4 div 2
        {1, {100, 100, 200, 200}, 3}, // 300 div 100
        {2, {0, 0, 100, 100}, 4},     // f = 1 is taken as 2
        {8, {0, 0, 5, 5}, 16},        // limited to 16:1
        {1, {0, 0, 400, 400}, 1},     // larger than the view: the scale stays
    };
    for (const auto& c : cases) {
        TPaneModel v = MakeView(3000, 3000, 300, 300, c.scale);
        ASSERT_TRUE(v.ZoomToRect(c.rect));
        EXPECT_EQ(v.Scale(), c.result) << c.scale;
    }
    // The rectangle ends up in the middle of the view.
    TPaneModel v = MakeView(3000, 3000, 300, 300);
    ASSERT_TRUE(v.ZoomToRect({1000, 1000, 1100, 1100}));
    const TPanePoint mid = v.ScreenToImage(TPanePoint{150, 150});
    EXPECT_NEAR(mid.x, 1050, 1);
    EXPECT_NEAR(mid.y, 1050, 1);
    // No width or no height: no factor.
    EXPECT_FALSE(v.ZoomToRect({10, 10, 10, 50}));
    EXPECT_EQ(v.Scale(), 3);
}

// --- Painting -------------------------------------------------------------------------------

TEST(PanePaint, ReducedAndPlainScales) {
    TPaneModel v = MakeView(100, 80, 200, 150, -3); // display 33x26, no scrolling
    auto blit = v.PaintRects(std::nullopt);
    ASSERT_TRUE(blit);
    EXPECT_EQ(blit->src, (TRect{0, 0, 99, 78}));
    EXPECT_EQ(blit->dst, (TRect{0, 0, 33, 26}));
    EXPECT_FALSE(v.PaintRects(TRect{40, 0, 60, 10})); // right of the image

    TPaneModel w = MakeView(1000, 800, 200, 150, 1);
    w.SetScrollPositions(30, 40);
    blit = w.PaintRects(TRect{-5, 10, 50, 60});
    ASSERT_TRUE(blit);
    EXPECT_EQ(blit->src, (TRect{30, 50, 80, 100}));
    EXPECT_EQ(blit->dst, (TRect{0, 10, 50, 60}));
}

// Magnified painting copies whole image pixels that cover the asked rectangle; every scale and
// position maps the source onto the destination exactly.
TEST(PanePaint, BlitsCoverTheAskedRectangleAtEveryScale) {
    std::mt19937 rng(7);
    for (int scale = -16; scale <= 16; ++scale) {
        if (scale == 0 || scale == -1) continue;
        TPaneModel v = MakeView(173, 121, 160, 110, scale);
        for (int i = 0; i < 40; ++i) {
            v.SetScrollPositions(static_cast<int32_t>(rng() % 4000), static_cast<int32_t>(rng() % 4000));
            const int32_t l = rng() % 160, t = rng() % 110;
            const TRect asked{l, t, l + 1 + static_cast<int32_t>(rng() % 60),
                              t + 1 + static_cast<int32_t>(rng() % 60)};
            const auto blit = v.PaintRects(asked);
            const TRect area = v.ImageArea();
            const bool visible = std::min(asked.right, area.right) > asked.left &&
                                 std::min(asked.bottom, area.bottom) > asked.top;
            ASSERT_EQ(blit.has_value(), visible) << scale;
            if (!blit) continue;
            const TRect s = blit->src, d = blit->dst;
            ASSERT_TRUE(s.left >= 0 && s.top >= 0 && s.right <= 173 && s.bottom <= 121) << scale;
            if (scale >= 2) {
                EXPECT_EQ(d.right - d.left, (s.right - s.left) * scale);
                EXPECT_EQ(d.bottom - d.top, (s.bottom - s.top) * scale);
                EXPECT_EQ(v.ImageToScreen(TPanePoint{s.left, s.top}, false), (TPanePoint{d.left, d.top}));
                // Covers the asked rectangle as far as the image reaches.
                EXPECT_LE(d.left, asked.left);
                EXPECT_LE(d.top, asked.top);
                EXPECT_GE(d.right, std::min(asked.right, area.right));
                EXPECT_GE(d.bottom, std::min(asked.bottom, area.bottom));
            } else {
                const int f = scale == 1 ? 1 : -scale;
                EXPECT_EQ((s.right - s.left), (d.right - d.left) * f);
                EXPECT_EQ((s.bottom - s.top), (d.bottom - d.top) * f);
                EXPECT_EQ(s.left, (d.left + v.HScroll().pos) * f);
            }
        }
    }
}

TEST(PanePaint, SynchronizedViewCopiesScaleAndPositions) {
    TPaneModel left = MakeView(500, 500, 100, 100, 3);
    left.SetScrollPositions(120, 300);
    TPaneModel right = MakeView(500, 500, 100, 100, -2);
    right.CopyViewFrom(left);
    EXPECT_EQ(right.Scale(), 3);
    EXPECT_EQ(right.HScroll().pos, 120);
    EXPECT_EQ(right.VScroll().pos, 300);
}

// --- Labels and read-out --------------------------------------------------------------------

namespace {

struct RegionFixture : ::testing::Test {
    TRefRegionList regions;
    TSpaceColor active{kModeRGB, {10, 20, 30, 0}};
    TTextMeasure measure = [](const std::string& s) {
        return TPanePoint{8 * static_cast<int32_t>(s.size()), 13};
    };

    TRefRegion* Add(uint8_t kind, TRect r) { return CreateRegionFromRect(regions, r, kind, active).region; }
};

} // namespace

TEST_F(RegionFixture, LabelsAndHitTestFromTheLast) {
    Add(kRegionColor, {50, 50, 60, 60});
    Add(kRegionWhite, {0, 0, 10, 10});
    Add(kRegionColor, {1, 1, 20, 20});
    Add(kRegionGray, {30, 30, 40, 40});
    Add(kRegionBlack, {70, 70, 80, 80});
    // Kinds 0..2 go to the front: B, G, W, 1, 2.
    std::vector<std::string> labels;
    for (int i = 0; i < regions.Count(); ++i)
        labels.push_back(RegionLabel(regions, i));
    EXPECT_EQ(labels, (std::vector<std::string>{"B", "G", "W", "1", "2"}));

    TPaneModel v = MakeView(100, 100, 400, 400, 2);
    EXPECT_EQ(RegionScreenRect(v, *regions[2]), (TRect{0, 0, 20, 20}));
    EXPECT_EQ(LabelHitTest(v, regions, {1, 1}, measure), 2);   // W at (0,0)
    EXPECT_EQ(LabelHitTest(v, regions, {4, 4}, measure), 4);   // "2" at (2,2) lies over W's label
    EXPECT_EQ(LabelHitTest(v, regions, {12, 3}, measure), -1); // both labels are 8 wide
    EXPECT_EQ(LabelHitTest(v, regions, {100, 100}, measure), 3);
}

TEST(PaneReadout, WhiteAndOrdinaryPixels) {
    // Rows padded to 4 bytes: 2 pixels need 8 bytes.
    std::vector<uint8_t> px = {255, 255, 255, 10, 20, 30, 0, 0, /* row 1 */ 0, 0, 0, 128, 0, 0, 0, 0};
    TImageDesc image{px.data(), 2, 2, 8, 3};
    auto white = PixelReadout(image, {0, 0});
    ASSERT_TRUE(white);
    EXPECT_EQ(white->x, "0");
    EXPECT_EQ(white->r, "255");
    EXPECT_EQ(white->g, "255");
    EXPECT_EQ(white->b, "255");
    EXPECT_EQ(white->c, "0%");
    EXPECT_EQ(white->m, "0%");
    EXPECT_EQ(white->yellow, "0%");
    EXPECT_EQ(white->k, "100%");

    auto other = PixelReadout(image, {1, 0}); // bytes blue 10, green 20, red 30
    ASSERT_TRUE(other);
    EXPECT_EQ(other->r, "30");
    EXPECT_EQ(other->b, "10");
    EXPECT_EQ(other->c, "88%"); // 100 - round(11.76)
    EXPECT_EQ(other->m, "92%"); // 100 - round(7.84)
    EXPECT_EQ(other->yellow, "96%");
    auto second = PixelReadout(image, {1, 1});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->y, "1");
    EXPECT_EQ(second->r, "0");
    EXPECT_EQ(second->b, "128");
    EXPECT_EQ(second->yellow, "50%"); // 100 - round(50.2)

    for (TPanePoint p : {TPanePoint{2, 0}, TPanePoint{0, 2}, TPanePoint{-1, 0}})
        EXPECT_FALSE(PixelReadout(image, p));

    // A 16-bit document: the sample beside the value it shows; the inks stay the 8-bit ones.
    AddDeepValues(*other, 7710, 5140, 2570);
    EXPECT_EQ(other->r, "30 (7710)");
    EXPECT_EQ(other->g, "20 (5140)");
    EXPECT_EQ(other->b, "10 (2570)");
    EXPECT_EQ(other->c, "88%");
}

// --- Mouse ----------------------------------------------------------------------------------

namespace {

struct MouseFixture : RegionFixture {
    std::vector<uint8_t> pixels;
    TImageDesc image;
    TPaneModel view;
    TPaneMouse mouse{true};
    TPaneContext ctx;

    MouseFixture() {
        // 40x30, stride 120; a uniform patch (r 200, g 100, b 50) at columns 10..19, rows 5..14.
        pixels.assign(120 * 30, 0);
        for (int y = 5; y < 15; ++y)
            for (int x = 10; x < 20; ++x) {
                uint8_t* p = &pixels[y * 120 + x * 3];
                p[0] = 50;
                p[1] = 100;
                p[2] = 200;
            }
        image = {pixels.data(), 40, 30, 120, 3};
        view.SetImageSize(40, 30);
        view.SetViewSize(200, 150);
        ctx.regions = &regions;
        ctx.activeColor = &active;
        ctx.image = &image;
        ctx.measure = measure;
    }

    TMouseActions Drag(TPanePoint from, TPanePoint to) {
        mouse.Down(view, ctx, from);
        mouse.Move(view, ctx, to);
        return mouse.Up(view, ctx, to);
    }
};

} // namespace

TEST_F(MouseFixture, RegionToolsDrawNormalisedRegionsOfTheirKind) {
    const struct {
        TPaneTool tool;
        uint8_t kind;
    } cases[] = {{kToolWhite, kRegionWhite},
                 {kToolBlack, kRegionBlack},
                 {kToolGray, kRegionGray},
                 {kToolRegion, kRegionColor}};
    for (const auto& c : cases) {
        regions.Clear();
        EXPECT_EQ(mouse.SetTool(c.tool), ToolCursor(c.tool, true));
        const TMouseActions down = mouse.Down(view, ctx, {30, 25});
        ASSERT_TRUE(down.confine);
        EXPECT_EQ(*down.confine, (TRect{0, 0, 40, 30}));
        EXPECT_EQ(down.band, TMouseActions::TBand::Begin);
        EXPECT_EQ(down.bandPenWidth, 1);
        EXPECT_EQ(mouse.Move(view, ctx, {10, 5}).band, TMouseActions::TBand::Track);
        const TMouseActions up = mouse.Up(view, ctx, {10, 5});
        EXPECT_TRUE(up.release);
        EXPECT_EQ(up.band, TMouseActions::TBand::End);
        ASSERT_TRUE(up.regionCreated);
        EXPECT_EQ(up.regionKind, c.kind);
        ASSERT_EQ(regions.Count(), 1);
        EXPECT_EQ(regions[0]->Rect(), (TRect{10, 5, 30, 25}));
        EXPECT_EQ(regions[0]->kind, c.kind);
        EXPECT_TRUE(regions[0]->active);
        EXPECT_FALSE(mouse.Pressed());
    }
    // The colour region carries the active colour in channel order.
    EXPECT_EQ(regions[0]->target[0], 30);
    EXPECT_EQ(regions[0]->target[2], 10);
}

TEST_F(MouseFixture, ClickGivesOnePixelRegionAtEveryScale) {
    const struct {
        int scale;
        TPanePoint click, wobble;
        TRect rect;
    } cases[] = {
        {1, {5, 7}, {5, 7}, {5, 7, 6, 8}},
        {4, {21, 22}, {23, 23}, {5, 5, 6, 6}}, // start snapped to (20,20); the wobble stays in the pixel
        {-2, {3, 4}, {3, 4}, {6, 8, 7, 9}},
    };
    mouse.SetTool(kToolRegion);
    for (const auto& c : cases) {
        regions.Clear();
        view.SetScale(c.scale);
        const TMouseActions down = mouse.Down(view, ctx, c.click);
        if (c.scale == 4) {
            EXPECT_EQ(down.bandPoint, (TPanePoint{20, 20}));
        }
        mouse.Move(view, ctx, c.wobble);
        const TMouseActions up = mouse.Up(view, ctx, c.wobble);
        ASSERT_TRUE(up.regionCreated) << c.scale;
        EXPECT_EQ(up.regionRect, c.rect) << c.scale;
    }
}

TEST_F(MouseFixture, ClickOnALabelOnlySelects) {
    mouse.SetTool(kToolWhite);
    Drag({2, 2}, {12, 12});
    mouse.SetTool(kToolRegion);
    Drag({20, 15}, {30, 25});
    ASSERT_EQ(regions.Count(), 2);
    TRefRegion* white = regions[0];
    TRefRegion* colour = regions[1];
    ASSERT_TRUE(colour->active);

    // Resting on the white region's label shows the arrow; off it the tool's cursor.
    EXPECT_EQ(mouse.Move(view, ctx, {4, 4}).cursor, kCursorDefault);
    EXPECT_TRUE(mouse.OverLabel());
    EXPECT_EQ(mouse.Move(view, ctx, {6, 20}).cursor, kCursorCrossRect);

    const TMouseActions down = mouse.Down(view, ctx, {4, 4});
    EXPECT_EQ(down.band, TMouseActions::TBand::None);
    EXPECT_EQ(down.repaintRegion, white);
    EXPECT_EQ(down.repaintPrevious, colour);
    EXPECT_EQ(mouse.Move(view, ctx, {9, 9}).band, TMouseActions::TBand::None);
    const TMouseActions up = mouse.Up(view, ctx, {9, 9});
    EXPECT_FALSE(up.regionCreated);
    EXPECT_TRUE(up.release);
    EXPECT_EQ(regions.Count(), 2);
    EXPECT_TRUE(white->active);
    EXPECT_FALSE(colour->active);
}

TEST_F(MouseFixture, PressOutsideTheImageBeeps) {
    mouse.SetTool(kToolRegion);
    for (TPanePoint p : {TPanePoint{41, 5}, TPanePoint{5, 31}}) {
        const TMouseActions a = mouse.Down(view, ctx, p);
        EXPECT_TRUE(a.beep);
        EXPECT_FALSE(mouse.Pressed());
        EXPECT_FALSE(mouse.Up(view, ctx, p).handled);
    }
    // The far edge itself still counts.
    EXPECT_FALSE(mouse.Down(view, ctx, {40, 30}).beep);
    EXPECT_TRUE(mouse.Pressed());
}

TEST_F(MouseFixture, ZoomClickOrDragByThreshold) {
    const struct {
        int scale;
        int32_t dx, dy;
        bool click;
    } cases[] = {{1, 2, 2, true}, {1, 3, 1, false}, {-2, 2, 2, true}, {-2, 3, 3, false},
                 {3, 6, 6, true}, {3, 7, 7, false}, {2, 9, 0, true}}; // one axis only counts as a click
    for (const auto& c : cases) {
        TPaneModel big;
        big.SetImageSize(3000, 3000);
        big.SetViewSize(200, 150);
        big.SetScale(c.scale);
        big.SetScrollPositions(60, 60);
        mouse.SetTool(kToolZoom);
        const TMouseActions down = mouse.Down(big, ctx, {96, 72}); // on the pixel grid of 2:1 and 3:1
        EXPECT_EQ(down.bandPenWidth, 2);
        const TPanePoint end{96 + c.dx, 72 + c.dy};
        const TPanePoint at = big.ScreenToImage(end);
        mouse.Move(big, ctx, end);
        const TMouseActions up = mouse.Up(big, ctx, end);
        EXPECT_TRUE(up.repaintAll);
        if (c.click) {
            EXPECT_EQ(big.Scale(), c.scale == -2 ? 1 : c.scale + 1) << c.scale << " " << c.dx;
            // Centred on the released point.
            const TPanePoint mid = big.ScreenToImage(TPanePoint{100, 75});
            EXPECT_NEAR(mid.x, at.x, 1);
            EXPECT_NEAR(mid.y, at.y, 1);
        } else {
            EXPECT_GT(big.Scale(), c.scale == -2 ? 1 : c.scale + 1) << c.scale << " " << c.dx;
        }
    }
}

TEST_F(MouseFixture, ReducingZoomAndAltKey) {
    mouse.SetTool(kToolZoom);
    EXPECT_TRUE(mouse.SetAltHeld(true));
    EXPECT_EQ(mouse.Tool(), kToolZoomOut);
    EXPECT_EQ(mouse.CurrentCursor(), kCursorZoomOut);
    view.SetScale(4);
    const TMouseActions a = mouse.Down(view, ctx, {80, 60}); // image (20, 15)
    EXPECT_TRUE(a.repaintAll);
    EXPECT_FALSE(a.confine);
    EXPECT_EQ(view.Scale(), 3);
    EXPECT_TRUE(mouse.SetAltHeld(false));
    EXPECT_EQ(mouse.Tool(), kToolZoom);
    mouse.SetTool(kToolHand);
    EXPECT_FALSE(mouse.SetAltHeld(true));
    EXPECT_EQ(mouse.Tool(), kToolHand);
}

TEST_F(MouseFixture, HandDragScrollsWithinTheMaxima) {
    view.SetScale(16); // 640x480 in 200x150: maxima 440, 330
    mouse.SetTool(kToolHand);
    mouse.Down(view, ctx, {100, 100});
    TMouseActions a = mouse.Move(view, ctx, {70, 90});
    EXPECT_TRUE(a.repaintAll);
    EXPECT_EQ(view.HScroll().pos, 30);
    EXPECT_EQ(view.VScroll().pos, 10);
    mouse.Move(view, ctx, {-1000, 150}); // origin is now (70, 90)
    EXPECT_EQ(view.HScroll().pos, 440);
    EXPECT_EQ(view.VScroll().pos, 0);
    mouse.Up(view, ctx, {0, 0});
    EXPECT_FALSE(mouse.DragOrigin());
}

TEST_F(MouseFixture, ColourFromImageAveragesTheArea) {
    TPaneMouse right(false);
    right.SetTool(kToolFromImage);
    right.Down(view, ctx, {12, 6});
    right.Move(view, ctx, {18, 13});
    TMouseActions up = right.Up(view, ctx, {18, 13});
    ASSERT_TRUE(up.color);
    EXPECT_EQ(*up.colorRect, (TRect{12, 6, 18, 13}));
    EXPECT_EQ(up.color->kind, kModeRGB);
    EXPECT_EQ(up.color->c[0], 200); // red first
    EXPECT_EQ(up.color->c[1], 100);
    EXPECT_EQ(up.color->c[2], 50);
    // A click takes the pixel under it.
    right.Down(view, ctx, {0, 0});
    up = right.Up(view, ctx, {0, 0});
    EXPECT_EQ(*up.colorRect, (TRect{0, 0, 1, 1}));
    EXPECT_EQ(up.color->c[0], 0);
    EXPECT_EQ(regions.Count(), 0);
}

TEST_F(MouseFixture, RightPaneHasNoRegionToolsAndReadsOut) {
    TPaneMouse right(false);
    EXPECT_EQ(right.SetTool(kToolWhite), kCursorDefault);
    const TMouseActions down = right.Down(view, ctx, {5, 5});
    EXPECT_EQ(down.band, TMouseActions::TBand::None);
    EXPECT_FALSE(down.confine);
    const TMouseActions move = right.Move(view, ctx, {7, 8});
    ASSERT_TRUE(move.readout);
    EXPECT_EQ(*move.readout, (TPanePoint{7, 8}));
    EXPECT_FALSE(right.Up(view, ctx, {7, 8}).regionCreated);
    EXPECT_EQ(regions.Count(), 0);
}
