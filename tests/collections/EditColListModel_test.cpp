// The point-list dialog's model: the list shown, selection, Add, Delete, the sum and OK.

#include <gtest/gtest.h>

#include "collections/EditColListModel.h"
#include "collections/PointList.h"

namespace {

const std::string kPrefix = "(fixed)";

std::vector<TSpaceColor> Points(const TSpaceColorList& list) {
    std::vector<TSpaceColor> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(*list[i]);
    return out;
}

TSpaceColor Rgb(int r, int g, int b) {
    return TSpaceColor{kModeRGB, {uint16_t(r), uint16_t(g), uint16_t(b), 0}};
}

} // namespace

TEST(EditColListModel, StartListsThePointsAndShowsTheFirst) {
    TSpaceColorList white;
    SetDefaultWhitePoints(white);
    TEditColListModel m(white, kModeRGB, kPrefix);
    EXPECT_EQ(m.Items(), (std::vector<std::string>{"(fixed) R:255, G:255, B:255", "C:5, M:3, Y:3, K:0"}));
    EXPECT_EQ(m.Selected(), 0);
    EXPECT_EQ(m.ItemIndex(), 0);
    EXPECT_EQ(m.Current(), Rgb(255, 255, 255));
    EXPECT_EQ(m.Component(0).text, "255");
    EXPECT_EQ(m.SumText(), "765");
    EXPECT_EQ(m.PaintColor(), 0x00FFFFFFu);
}

TEST(EditColListModel, SelectingAPointShowsItInItsModel) {
    TSpaceColorList white;
    SetDefaultWhitePoints(white);
    TEditColListModel m(white, kModeRGB, kPrefix);
    const TDialogActions a = m.SelectPoint(1);
    EXPECT_TRUE(a.repaintColor);
    EXPECT_EQ(m.ItemIndex(), 1);
    EXPECT_EQ(m.Current(), (TSpaceColor{kModeCMYK, {5, 3, 3, 0}}));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m.Component(i).visible);
    EXPECT_EQ(m.Component(3).text, "0");
    EXPECT_EQ(m.Sum(), 11);
    m.SelectPoint(0);
    EXPECT_EQ(m.ItemIndex(), 0);
    // The hidden fourth component keeps what the CMYK point left; only three are shown.
    EXPECT_TRUE(SamePoint(m.Current(), Rgb(255, 255, 255)));
    EXPECT_EQ(m.CurrentStored(), Rgb(255, 255, 255));
    EXPECT_FALSE(m.Component(3).visible);
    // Back to CMYK the black is still there.
    m.ItemClicked(1);
    EXPECT_EQ(m.Current(), (TSpaceColor{kModeCMYK, {0, 0, 0, 0}}));
}

TEST(EditColListModel, OkAppendsOnlyAColourThatIsNotThereYet) {
    struct Case {
        const char* name;
        int select;
        int red; // typed into box 0 when not negative
        bool appended;
    };
    const Case cases[] = {
        {"unchanged first point", 0, -1, false},
        {"unchanged second point", 1, -1, false},
        {"changed first point", 0, 200, true},
        {"changed second point", 1, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpaceColorList white;
        SetDefaultWhitePoints(white);
        const std::vector<TSpaceColor> before = Points(white);
        TEditColListModel m(white, kModeRGB, kPrefix);
        m.SelectPoint(c.select);
        if (c.red >= 0) m.ComponentTextChanged(0, std::to_string(c.red));
        const TSpaceColor shown = m.CurrentStored();
        EXPECT_EQ(Points(white), before); // nothing reaches the list before OK
        m.Ok(white);
        std::vector<TSpaceColor> expected = before;
        if (c.appended) expected.push_back(shown);
        EXPECT_EQ(Points(white), expected);
    }
}

TEST(EditColListModel, CmykPointsMatchOnAllFourComponents) {
    TSpaceColorList list;
    list.Add(std::make_unique<TSpaceColor>(TSpaceColor{kModeCMYK, {38, 64, 64, 64}}));
    TEditColListModel m(list, kModeRGB, kPrefix);
    EXPECT_EQ(m.Current(), (TSpaceColor{kModeCMYK, {85, 75, 75, 75}}));
    m.ComponentTextChanged(3, "70");
    m.Ok(list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(*list[1], (TSpaceColor{kModeCMYK, {38, 64, 64, 76}}));

    EXPECT_TRUE(SamePoint(Rgb(1, 2, 3), TSpaceColor{kModeRGB, {1, 2, 3, 9}}));
    EXPECT_FALSE(SamePoint(Rgb(1, 2, 3), TSpaceColor{kModeCMYK, {1, 2, 3, 0}}));
    EXPECT_FALSE(SamePoint(TSpaceColor{kModeCMYK, {1, 2, 3, 4}}, TSpaceColor{kModeCMYK, {1, 2, 3, 5}}));
}

TEST(EditColListModel, AddAppendsWithoutMovingTheSelection) {
    TSpaceColorList black;
    SetDefaultBlackPoints(black);
    TEditColListModel m(black, kModeRGB, kPrefix);
    m.SelectPoint(1);
    m.SliderMoved(0, 90);
    const TDialogActions a = m.Add();
    EXPECT_TRUE(a.listChanged);
    EXPECT_EQ(m.Selected(), 1);
    ASSERT_EQ(m.Items().size(), 3u);
    EXPECT_EQ(m.Items()[2], "C:90, M:75, Y:75, K:75");
    // OK does not add the same colour a second time.
    m.Ok(black);
    ASSERT_EQ(black.Count(), 3);
    EXPECT_EQ(*black[2], (TSpaceColor{kModeCMYK, {26, 64, 64, 64}}));
}

TEST(EditColListModel, DeleteProtectsTheFirstPoint) {
    TSpaceColorList white;
    SetDefaultWhitePoints(white);
    white.Add(std::make_unique<TSpaceColor>(Rgb(250, 250, 240)));
    TEditColListModel m(white, kModeRGB, kPrefix);

    TDialogActions a = m.Delete();
    EXPECT_EQ(a.warning, kMsgFirstPointProtected);
    EXPECT_FALSE(a.beep);
    EXPECT_EQ(m.Items().size(), 3u);

    m.SelectPoint(-1);
    a = m.Delete();
    EXPECT_TRUE(a.beep);
    EXPECT_EQ(a.warning, 0);
    EXPECT_EQ(m.Items().size(), 3u);

    m.SelectPoint(1);
    a = m.Delete();
    EXPECT_TRUE(a.listChanged);
    EXPECT_EQ(m.Items(), (std::vector<std::string>{"(fixed) R:255, G:255, B:255", "R:250, G:250, B:240"}));
    EXPECT_EQ(m.Selected(), 0);
    EXPECT_EQ(m.ItemIndex(), 0);
    EXPECT_TRUE(SamePoint(m.Current(), Rgb(255, 255, 255)));
    m.Ok(white);
    EXPECT_EQ(Points(white), (std::vector<TSpaceColor>{Rgb(255, 255, 255), Rgb(250, 250, 240)}));
}

TEST(EditColListModel, SumOfTheDisplayComponents) {
    struct Case {
        TSpaceColor point;
        int sum;
    };
    const Case cases[] = {
        {Rgb(255, 255, 255), 765},
        {Rgb(0, 0, 0), 0},
        {TSpaceColor{kModeCMYK, {230, 204, 178, 153}}, 100}, // 10/20/30/40
        {TSpaceColor{kModeCMYK, {255, 255, 255, 255}}, 0},
    };
    for (const Case& c : cases) {
        TSpaceColorList list;
        list.Add(std::make_unique<TSpaceColor>(c.point));
        TEditColListModel m(list, kModeRGB, kPrefix);
        EXPECT_EQ(m.Sum(), c.sum);
        EXPECT_EQ(m.SumText(), std::to_string(c.sum));
    }
}

TEST(EditColListModel, EmptyListStartsFromTheImageKind) {
    struct Case {
        uint32_t kind;
        int item;
    };
    for (const Case& c : {Case{kModeRGB, 0}, Case{kModeCMYK, 1}, Case{kModeLab, 1}}) {
        TSpaceColorList list;
        TEditColListModel m(list, c.kind, kPrefix);
        EXPECT_TRUE(m.Items().empty());
        EXPECT_EQ(m.Selected(), -1);
        EXPECT_EQ(m.ItemIndex(), c.item);
        m.Ok(list);
        EXPECT_EQ(list.Count(), 1);
    }
    TSpaceColorList list;
    TEditColListModel m(list, kModeRGB, kPrefix);
    m.Ok(list);
    EXPECT_EQ(Points(list), (std::vector<TSpaceColor>{Rgb(0, 0, 0)}));
}

TEST(EditColListModel, CaptionsHelpAndPointBoxHints) {
    auto messageOf = [](const std::string& control) {
        for (const TControlText& t : TEditColListModel::Texts())
            if (control == t.control) return t.message;
        return 0;
    };
    EXPECT_EQ(messageOf("btAdd"), 41);
    EXPECT_EQ(messageOf("btDelete"), 42);
    EXPECT_EQ(messageOf("rgColorSpace"), 43);
    EXPECT_EQ(messageOf("lbSumName"), 44);
    EXPECT_EQ(messageOf("btCancel"), 35);
    EXPECT_EQ(messageOf("btHelp"), 36);
    EXPECT_EQ(kMsgWhitePointsCaption, 13);
    EXPECT_EQ(kMsgBlackPointsCaption, 14);
    EXPECT_EQ(kMsgFirstPointPrefix, 16);
    EXPECT_EQ(TEditColListModel::HelpContext(), 2);

    const std::vector<std::string> items = {"(fixed) R:0, G:0, B:0", "C:85, M:75, Y:75, K:75"};
    EXPECT_EQ(PointBoxHint(items, 0), items[0]);
    EXPECT_EQ(PointBoxHint(items, 1), items[1]);
    EXPECT_EQ(PointBoxHint(items, -1), "");
    EXPECT_EQ(PointBoxHint(items, 2), "");
}
