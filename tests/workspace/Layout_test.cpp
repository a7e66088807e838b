#include "workspace/Layout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

int32_t W(const TRect& r) { return r.right - r.left; }
int32_t H(const TRect& r) { return r.bottom - r.top; }

// A drop-down list's rectangle includes its open list; only the closed box takes room.
TRect Footprint(const TLayoutItem& i) {
    TRect r = i.rect;
    if (i.name.rfind("cmb", 0) == 0) r.bottom = r.top + 24;
    return r;
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct TCase {
    int32_t width, height, scrollBar;
};

std::vector<TCase> Sizes() {
    const TSize m = MinimumWindowSize();
    // The minimum less a dialog frame and caption, the usual screens, odd sizes and both bar widths.
    return {{m.width - 6, m.height - 25, 17}, {m.width, m.height, 16}, {1024, 768, 17}, {1280, 1024, 17},
            {1281, 1023, 16},                 {1600, 1200, 17},       {1920, 1080, 16}, {2561, 1441, 21}};
}

const TRect& Rect(const std::vector<TLayoutItem>& items, const char* name) {
    const TLayoutItem* i = FindLayoutItem(items, name);
    if (!i) throw std::runtime_error(std::string("missing ") + name);
    return i->rect;
}

} // namespace

TEST(Layout, MinimumSizeFollowsTheBottomBlocks) {
    const TSize m = MinimumWindowSize();
    auto items = LayoutMainWindow(m.width, m.height, {});
    EXPECT_EQ(m.width, W(Rect(items, "OptionPanel")) + W(Rect(items, "pnlOkCancel")) + 10);
    EXPECT_EQ(m.height, H(Rect(items, "ToolPanel1")) + H(Rect(items, "BottomPanel")) + 200);
}

TEST(Layout, PanesShareTheWidthByTheRule) {
    for (const TCase& c : Sizes()) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " b=" << c.scrollBar);
        auto items = LayoutMainWindow(c.width, c.height, {c.scrollBar});
        const int32_t pw = (c.width - 32 - 2 * c.scrollBar) / 2;
        const TRect& p1 = Rect(items, "Panel1");
        const TRect& p2 = Rect(items, "Panel2");
        const TRect& v1 = Rect(items, "VScrollBar1");
        const TRect& h1 = Rect(items, "HScrollBar1");
        const TRect& v2 = Rect(items, "VScrollBar2");
        const TRect& h2 = Rect(items, "HScrollBar2");
        const TRect& bottom = Rect(items, "BottomPanel");
        EXPECT_EQ(p1.left, 8);
        EXPECT_EQ(W(p1), pw);
        EXPECT_EQ(p1.top, Rect(items, "ToolPanel1").bottom);
        EXPECT_EQ(p1.bottom, bottom.top - 8 - H(h1));
        EXPECT_EQ(H(h1), c.scrollBar);
        EXPECT_EQ(v1, (TRect{p1.right, p1.top, p1.right + c.scrollBar, p1.bottom}));
        EXPECT_EQ(h1, (TRect{p1.left, p1.bottom, p1.right, p1.bottom + c.scrollBar}));
        EXPECT_EQ(p2.left, v1.right + 8);
        EXPECT_EQ(W(p2), W(p1));
        EXPECT_EQ(p2.top, p1.top);
        EXPECT_EQ(p2.bottom, p1.bottom);
        EXPECT_EQ(v2, (TRect{p2.right, p2.top, p2.right + c.scrollBar, p2.bottom}));
        EXPECT_EQ(h2, (TRect{p2.left, p2.bottom, p2.right, p2.bottom + c.scrollBar}));
        EXPECT_EQ(Rect(items, "ToolPanel2").bottom, p2.top);
        EXPECT_EQ(Rect(items, "ToolPanel2").left, p2.left);
        EXPECT_EQ(Rect(items, "PaintBox1"), (TRect{0, 0, W(p1), H(p1)}));
        EXPECT_EQ(Rect(items, "PaintBox2"), (TRect{0, 0, W(p2), H(p2)}));
        EXPECT_EQ(bottom.bottom, c.height);
        EXPECT_LE(v2.right, c.width);
    }
}

TEST(Layout, EveryComponentInsideItsParentAndClearOfItsSiblings) {
    for (const TCase& c : Sizes()) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " b=" << c.scrollBar);
        auto items = LayoutMainWindow(c.width, c.height, {c.scrollBar});
        std::map<std::string, const TLayoutItem*> byName;
        for (const TLayoutItem& i : items) {
            EXPECT_TRUE(byName.emplace(i.name, &i).second) << "placed twice: " << i.name;
            EXPECT_GE(W(i.rect), 0) << i.name;
            EXPECT_GE(H(i.rect), 0) << i.name;
        }
        for (const TLayoutItem& i : items) {
            if (!i.visible) continue;
            const TRect r = Footprint(i);
            TRect parent{0, 0, c.width, c.height};
            if (!i.parent.empty()) {
                ASSERT_TRUE(byName.count(i.parent)) << i.name << " in unknown " << i.parent;
                const TRect& p = byName[i.parent]->rect;
                parent = {0, 0, W(p), H(p)};
            }
            EXPECT_TRUE(r.left >= parent.left && r.top >= parent.top && r.right <= parent.right &&
                        r.bottom <= parent.bottom)
                << i.name << " leaves " << (i.parent.empty() ? "the form" : i.parent);
            for (const TLayoutItem& j : items) {
                if (&j < &i && j.visible && j.parent == i.parent) {
                    EXPECT_FALSE(Overlap(r, Footprint(j))) << i.name << " overlaps " << j.name;
                }
            }
        }
    }
}

TEST(Layout, NamedComponentsArePlaced) {
    auto items = LayoutMainWindow(1280, 1024, {});
    for (const char* name :
         {"ToolPanel1",        "ToolPanel2",       "Panel1",          "Panel2",           "PaintBox1",
          "PaintBox2",         "HScrollBar1",      "VScrollBar1",     "HScrollBar2",      "VScrollBar2",
          "BottomPanel",       "OptionPanel",      "pnlOkCancel",     "pnlUndo",          "pnlExperience",
          "pnlScale1",         "pnlScale2",        "sbtHand1",        "sbtHand2",         "btZoom1",
          "btZoom2",           "sbtEyeDropper1",   "sbtEyeDropper2",  "sbtZoomIn1",       "sbtZoomOut1",
          "sbtScale1",         "sbtZoomIn2",       "sbtZoomOut2",     "sbtScale2",        "sbtFromImage1",
          "sbtFromImage2",     "sbtRefWhite",      "sbtRefBlack",     "sbtRefGray",       "sbtRefRegion",
          "sbtDeleteActive",   "sbtDeleteAll",     "cmbUndo",         "btBack",           "btForward",
          "lbSecondImage",     "grbWhitePoint",    "sbtRefWhiteV",    "cmbWhitePoints",   "btEditWhiteSheet",
          "rbtWhiteColor",     "rbtWhiteColorBrightness",             "grbBlackPoint",    "sbtRefBlackV",
          "cmbBlackPoints",    "btEditBlackPaint", "rbtBlackColor",   "rbtBlackColorBrightness",
          "grbGray",           "sbtRefGrayV",      "grbColorPoint",   "sbtRefRegionV",    "rbtColor",
          "rbtColorBrightness", "lbActiveColor",   "grbColCorLevel",  "btWhiteLevel",     "btBlackLevel",
          "lbWhiteHues",       "lbBlackHues",      "chbAutocorrection", "chbSynchronize", "sbtFromImage",
          "sbtStart",          "sbtReplaceImage",  "sbtMoveImageRight", "btOK",           "btCancel",
          "btExamples",        "btHelp",           "cmbExperience",   "btApplyExperience", "btSaveExperience",
          "btEditExperience",  "cmpPalette",       "btAddColor",      "btEditColor",      "btDeleteColor",
          "btOpenCollection",  "btSaveCollectionAs", "CollectionManagerSpeedButton", "lbXPosValue",
          "lbYPosValue",       "lbRValue",         "lbGValue",        "lbBValue",         "lbCValue",
          "lbMValue",          "lbYValue",         "lbKValue"})
        EXPECT_NE(FindLayoutItem(items, name), nullptr) << name;
    // The region tools' twins are there for their handlers, not to be seen.
    for (const char* twin : {"sbtRefWhite", "sbtRefBlack", "sbtRefGray", "sbtRefRegion"})
        EXPECT_FALSE(FindLayoutItem(items, twin)->visible) << twin;
}

TEST(Layout, BottomBlocksAlignWithThePanes) {
    auto items = LayoutMainWindow(1280, 1024, {17});
    const TRect& bottom = Rect(items, "BottomPanel");
    // Read-out under the left pane, Synchronize under the right one, OK/Cancel at the right pane's edge.
    EXPECT_EQ(Rect(items, "lbXPos").left, Rect(items, "Panel1").left);
    EXPECT_EQ(Rect(items, "chbSynchronize").left, Rect(items, "Panel2").left);
    EXPECT_EQ(Rect(items, "OptionPanel").left, Rect(items, "Panel1").left);
    EXPECT_EQ(Rect(items, "pnlOkCancel").right, Rect(items, "VScrollBar2").right);
    EXPECT_LE(Rect(items, "lbKValue").right, Rect(items, "chbSynchronize").left);
    EXPECT_EQ(bottom.left, 0);
}
