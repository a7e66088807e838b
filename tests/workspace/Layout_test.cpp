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
