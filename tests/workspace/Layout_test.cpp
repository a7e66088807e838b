#include "workspace/Layout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

int32_t W(const TRect& r) {
    return r.right - r.left;
}
int32_t H(const TRect& r) {
    return r.bottom - r.top;
}

// A drop-down list's rectangle includes its open list; only the closed box takes room.
TRect Footprint(const TFormLayout& layout, const TComponentRow& row) {
    TRect r = layout.RectAt(row.id);
    if (row.kind == TComponentKind::Combo) r.bottom = r.top + 24;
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
    return {{m.width - 6, m.height - 25, 17},
            {m.width, m.height, 16},
            {1024, 768, 17},
            {1280, 1024, 17},
            {1281, 1023, 16},
            {1600, 1200, 17},
            {1920, 1080, 16},
            {2561, 1441, 21}};
}

const TRect& Rect(const TFormLayout& items, TMainId id) {
    if (!items.Placed(id)) throw std::runtime_error(std::string("missing ") + MainRow(id).name);
    return items.Rect(id);
}

} // namespace

TEST(Layout, MinimumSizeFollowsTheBottomBlocks) {
    const TSize m = MinimumWindowSize();
    auto items = LayoutMainWindow(m.width, m.height, {});
    EXPECT_EQ(m.width, W(Rect(items, TMainId::OptionPanel)) + W(Rect(items, TMainId::pnlOkCancel)) + 10);
    EXPECT_EQ(m.height, H(Rect(items, TMainId::ToolPanel1)) + H(Rect(items, TMainId::BottomPanel)) + 200);
}

TEST(Layout, PanesShareTheWidthByTheRule) {
    for (const TCase& c : Sizes()) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " b=" << c.scrollBar);
        auto items = LayoutMainWindow(c.width, c.height, {c.scrollBar});
        const int32_t pw = (c.width - 32 - 2 * c.scrollBar) / 2;
        const TRect& p1 = Rect(items, TMainId::Panel1);
        const TRect& p2 = Rect(items, TMainId::Panel2);
        const TRect& v1 = Rect(items, TMainId::VScrollBar1);
        const TRect& h1 = Rect(items, TMainId::HScrollBar1);
        const TRect& v2 = Rect(items, TMainId::VScrollBar2);
        const TRect& h2 = Rect(items, TMainId::HScrollBar2);
        const TRect& bottom = Rect(items, TMainId::BottomPanel);
        EXPECT_EQ(p1.left, 8);
        EXPECT_EQ(W(p1), pw);
        EXPECT_EQ(p1.top, Rect(items, TMainId::ToolPanel1).bottom);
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
        EXPECT_EQ(Rect(items, TMainId::ToolPanel2).bottom, p2.top);
        EXPECT_EQ(Rect(items, TMainId::ToolPanel2).left, p2.left);
        EXPECT_EQ(Rect(items, TMainId::PaintBox1), (TRect{0, 0, W(p1), H(p1)}));
        EXPECT_EQ(Rect(items, TMainId::PaintBox2), (TRect{0, 0, W(p2), H(p2)}));
        EXPECT_EQ(bottom.bottom, c.height);
        EXPECT_LE(v2.right, c.width);
    }
}

TEST(Layout, EveryComponentInsideItsParentAndClearOfItsSiblings) {
    const auto rows = MainFormRows();
    for (const bool deep : {false, true})
        for (const TCase& c : Sizes()) {
            SCOPED_TRACE(testing::Message()
                         << c.width << "x" << c.height << " b=" << c.scrollBar << " deep " << deep);
            auto items = LayoutMainWindow(c.width, c.height, {c.scrollBar, deep});
            for (const TComponentRow& i : rows) {
                // Every window of the table is placed, and only they are.
                EXPECT_EQ(items.PlacedAt(i.id), i.Windowed()) << i.name;
                if (!i.Windowed()) continue;
                EXPECT_GE(W(items.RectAt(i.id)), 0) << i.name;
                EXPECT_GE(H(items.RectAt(i.id)), 0) << i.name;
            }
            for (const TComponentRow& i : rows) {
                if (!i.Windowed() || !items.VisibleAt(i.id)) continue;
                const TRect r = Footprint(items, i);
                TRect parent{0, 0, c.width, c.height};
                if (i.parent != kFormParent) {
                    ASSERT_TRUE(items.PlacedAt(i.parent)) << i.name << " in unplaced " << rows[i.parent].name;
                    const TRect& p = items.RectAt(i.parent);
                    parent = {0, 0, W(p), H(p)};
                }
                EXPECT_TRUE(r.left >= parent.left && r.top >= parent.top && r.right <= parent.right &&
                            r.bottom <= parent.bottom)
                    << i.name << " leaves " << (i.parent == kFormParent ? "the form" : rows[i.parent].name);
                for (const TComponentRow& j : rows) {
                    if (j.id < i.id && j.Windowed() && items.VisibleAt(j.id) && j.parent == i.parent) {
                        EXPECT_FALSE(Overlap(r, Footprint(items, j))) << i.name << " overlaps " << j.name;
                    }
                }
            }
        }
}

TEST(Layout, OnlyTheRegionToolTwinsAreHidden) {
    auto items = LayoutMainWindow(1280, 1024, {});
    // The region tools' twins are there for their handlers, not to be seen.
    const std::set<TMainId> twins{TMainId::sbtRefWhite, TMainId::sbtRefBlack, TMainId::sbtRefGray,
                                  TMainId::sbtRefRegion};
    for (const TComponentRow& row : MainFormRows()) {
        if (!row.Windowed()) continue;
        EXPECT_EQ(items.VisibleAt(row.id), !twins.count(static_cast<TMainId>(row.id))) << row.name;
    }
}

TEST(Layout, BottomBlocksAlignWithThePanes) {
    auto items = LayoutMainWindow(1280, 1024, {17});
    const TRect& bottom = Rect(items, TMainId::BottomPanel);
    // Read-out under the left pane, Synchronize under the right one, OK/Cancel at the right pane's edge.
    EXPECT_EQ(Rect(items, TMainId::lbXPos).left, Rect(items, TMainId::Panel1).left);
    EXPECT_EQ(Rect(items, TMainId::chbSynchronize).left, Rect(items, TMainId::Panel2).left);
    EXPECT_EQ(Rect(items, TMainId::OptionPanel).left, Rect(items, TMainId::Panel1).left);
    EXPECT_EQ(Rect(items, TMainId::pnlOkCancel).right, Rect(items, TMainId::VScrollBar2).right);
    EXPECT_LE(Rect(items, TMainId::lbKValue).right, Rect(items, TMainId::chbSynchronize).left);
    EXPECT_EQ(bottom.left, 0);
}

// A 16-bit document's read-out is wider where the window has the room, and as before where not.
TEST(Layout, DeepReadoutWidensTheColourValuesWhereThereIsRoom) {
    const TFormLayout narrow = LayoutMainWindow(1000, 700, {17, true});
    EXPECT_EQ(W(Rect(narrow, TMainId::lbRValue)), 26);
    EXPECT_EQ(Rect(narrow, TMainId::lbKValue),
              Rect(LayoutMainWindow(1000, 700, {17, false}), TMainId::lbKValue));
    const TFormLayout wide = LayoutMainWindow(1600, 900, {17, true});
    for (TMainId id : {TMainId::lbRValue, TMainId::lbGValue, TMainId::lbBValue})
        EXPECT_EQ(W(Rect(wide, id)), kDeepValueWidth);
    EXPECT_EQ(W(Rect(wide, TMainId::lbCValue)), 32);
    EXPECT_LE(Rect(wide, TMainId::lbKValue).right, Rect(wide, TMainId::chbSynchronize).left);
}
