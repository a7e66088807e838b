#include <gtest/gtest.h>

#include "engine/RefRegions.h"

namespace {

TSpaceColor Target(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    TSpaceColor s;
    s.c[0] = a;
    s.c[1] = b;
    s.c[2] = c;
    s.c[3] = d;
    return s;
}

TEST(RefRegions, RectangleRules) {
    struct Case {
        TRect drawn, stored;
    } cases[] = {
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
        {{30, 40, 10, 20}, {10, 20, 30, 40}}, // dragged from bottom right to top left
        {{5, 7, 5, 7}, {5, 7, 6, 8}},         // click without drag: one pixel
        {{5, 7, 9, 7}, {5, 7, 10, 8}},        // a flat rectangle grows in both directions
        {{-3, -4, -8, 2}, {-8, -4, -3, 2}},
        {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX}},
    };
    for (const auto& c : cases) {
        TRefRegionList list;
        TRegionCreation r = CreateRegionFromRect(list, c.drawn, kRegionGray, {});
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list[0]->Rect(), c.stored);
        EXPECT_EQ(r.region, list[0]);
        EXPECT_TRUE(r.region->active);
    }
}

TEST(RefRegions, SingleKindsAreReplacedAtTheFront) {
    TRefRegionList list;
    CreateRegionFromRect(list, {0, 0, 4, 4}, kRegionColor, {});
    CreateRegionFromRect(list, {1, 1, 2, 2}, kRegionWhite, {});
    CreateRegionFromRect(list, {3, 3, 5, 5}, kRegionBlack, {});
    TRegionCreation r = CreateRegionFromRect(list, {7, 8, 9, 10}, kRegionWhite, {});
    EXPECT_TRUE(r.replaced);
    EXPECT_EQ(r.oldRect, (TRect{1, 1, 2, 2}));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], r.region);
    EXPECT_EQ(list.FindKind(kRegionWhite), r.region);
    EXPECT_EQ(list[1]->kind, kRegionBlack);
    EXPECT_EQ(list[2]->kind, kRegionColor);
    int whites = 0;
    for (int i = 0; i < list.Count(); ++i)
        whites += list[i]->kind == kRegionWhite;
    EXPECT_EQ(whites, 1);

    TRect untouched{-1, -1, -1, -1};
    EXPECT_FALSE(list.AddSingle(std::make_unique<TRefRegion>(TRefRegion{0, 0, 1, 1, kRegionGray, {}, false}),
                                untouched));
    EXPECT_EQ(untouched, (TRect{-1, -1, -1, -1}));
    EXPECT_EQ(list[0]->kind, kRegionGray);
    EXPECT_EQ(list.FindKind(kRegionColor), list[3]);
}

TEST(RefRegions, ColourPointsKeepDrawingOrderAndTarget) {
    TRefRegionList list;
    TRegionCreation a = CreateRegionFromRect(list, {0, 0, 2, 2}, kRegionColor, Target(10, 20, 30, 40));
    CreateRegionFromRect(list, {0, 0, 3, 3}, kRegionWhite, Target(1, 1, 1, 1));
    TRegionCreation b = CreateRegionFromRect(list, {5, 5, 6, 6}, kRegionColor, Target(50, 60, 70, 80));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1], a.region);
    EXPECT_EQ(list[2], b.region);
    const uint16_t ta[4] = {30, 20, 10, 40}, tb[4] = {70, 60, 50, 80};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.region->target[i], ta[i]);
        EXPECT_EQ(b.region->target[i], tb[i]);
    }
    // Targets belong to colour points only.
    for (uint16_t t : list[0]->target)
        EXPECT_EQ(t, 0);
}

TEST(RefRegions, ActiveRegion) {
    TRefRegionList list;
    TRegionCreation first = CreateRegionFromRect(list, {0, 0, 1, 1}, kRegionColor, {});
    EXPECT_EQ(first.previousActive, nullptr);
    TRegionCreation second = CreateRegionFromRect(list, {2, 2, 3, 3}, kRegionColor, {});
    EXPECT_EQ(second.previousActive, first.region);
    EXPECT_FALSE(first.region->active);
    EXPECT_EQ(list.GetActive(), second.region);

    EXPECT_EQ(list.SetActive(second.region), nullptr);
    EXPECT_TRUE(second.region->active);
    EXPECT_EQ(list.SetActive(first.region), second.region);

    // With several flags set, clearing reports the last and getting reports the first.
    second.region->active = true;
    EXPECT_EQ(list.GetActive(), first.region);
    EXPECT_EQ(list.ClearActive(), second.region);
    EXPECT_EQ(list.GetActive(), nullptr);
    EXPECT_EQ(list.ClearActive(), nullptr);
    EXPECT_EQ(list.SetActive(nullptr), nullptr);
}

TEST(RefRegions, ListIsNotStreamed) {
    TRefRegionList list;
    CreateRegionFromRect(list, {0, 0, 1, 1}, kRegionColor, {});
    TMemoryStream s;
    EXPECT_FALSE(list.SaveToStream(s));
    TMemoryStream in(std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(list.LoadFromStream(in));
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
