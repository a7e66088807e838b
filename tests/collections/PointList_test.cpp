// Point-list files and the stream form the example show embeds.

#include <gtest/gtest.h>

#include <climits>

#include "ByteBuilder.h"
#include "TestSupport.h"
#include "collections/PointList.h"

namespace {

TBytes Envelope(const std::string& magic = "FCPOINT01.00") {
    TBytes b;
    b.text(magic).raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}); // reserved bytes are ignored on reading
    return b;
}

void Point(TBytes& b, uint32_t kind, uint16_t c0, uint16_t c1, uint16_t c2, uint16_t c3) {
    b.u32(kind).u16(c0).u16(c1).u16(c2).u16(c3);
}

TBytes ThreePoints() {
    TBytes b = Envelope();
    b.i32(3);
    Point(b, 3, 250, 251, 252, 0);
    Point(b, 4, 242, 247, 247, 255);
    Point(b, 9, 0x1234, 0xFFFF, 0, 0x8000);
    return b;
}

} // namespace

TEST(PointList, ReadsAndWritesTheStoredLayout) {
    TScratchFolder folder;
    WriteFileBytes(folder.File("PointsWhite.pcl"), ThreePoints());
    TSpaceColorList list;
    ASSERT_TRUE(LoadWhitePoints(folder.Folder(), list));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(*list[0], (TSpaceColor{3, {250, 251, 252, 0}}));
    EXPECT_EQ(*list[2], (TSpaceColor{9, {0x1234, 0xFFFF, 0, 0x8000}}));

    ASSERT_TRUE(SaveBlackPoints(folder.Folder(), list));
    TBytes expected;
    expected.text("FCPOINT01.00").zeros(12).i32(3);
    Point(expected, 3, 250, 251, 252, 0);
    Point(expected, 4, 242, 247, 247, 255);
    Point(expected, 9, 0x1234, 0xFFFF, 0, 0x8000);
    EXPECT_EQ(FileBytes(folder.File("PointsBlack.pcl")), expected.bytes());
}

TEST(PointList, UnreadableEnvelopeGivesTheDefaults) {
    TScratchFolder folder;
    TBytes shortMagic;
    shortMagic.u32(12).raw("FCPOINT");
    TBytes lengthTooLarge;
    lengthTooLarge.u32(0xFFFFFFF0u).raw("FCPOINT01.00");
    TBytes noReserved;
    noReserved.text("FCPOINT01.00").zeros(11);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"other magic", TBytes(Envelope("FCPOINT02.00")).i32(0)},
        {"other length", TBytes(Envelope("FCPOINT01.000")).i32(0)},
        {"empty file", {}},
        {"magic cut short", shortMagic},
        {"length beyond the file", lengthTooLarge},
        {"reserved bytes cut short", noReserved},
    };
    for (const Case& c : cases) {
        WriteFileBytes(folder.File("PointsWhite.pcl"), c.bytes);
        WriteFileBytes(folder.File("PointsBlack.pcl"), c.bytes);
        TSpaceColorList white, black;
        EXPECT_FALSE(LoadWhitePoints(folder.Folder(), white)) << c.name;
        EXPECT_FALSE(LoadBlackPoints(folder.Folder(), black)) << c.name;
        ASSERT_EQ(white.Count(), 2) << c.name;
        EXPECT_EQ(*white[0], (TSpaceColor{kModeRGB, {255, 255, 255, 0}}));
        EXPECT_EQ(*white[1], (TSpaceColor{kModeCMYK, {242, 247, 247, 255}}));
        ASSERT_EQ(black.Count(), 2) << c.name;
        EXPECT_EQ(*black[0], (TSpaceColor{kModeRGB, {0, 0, 0, 0}}));
        EXPECT_EQ(*black[1], (TSpaceColor{kModeCMYK, {38, 64, 64, 64}}));
    }
    // Missing files and an empty path.
    TScratchFolder empty;
    TSpaceColorList white;
    EXPECT_FALSE(LoadWhitePoints(empty.Folder(), white));
    EXPECT_EQ(white.Count(), 2);
    TSpaceColorList untouched;
    untouched.Add(std::make_unique<TSpaceColor>());
    EXPECT_FALSE(LoadPointList("", untouched));
    EXPECT_EQ(untouched.Count(), 1);
}

TEST(PointList, BodyWithZeroNegativeOrTooLargeCountLoadsEmpty) {
    TScratchFolder folder;
    TBytes cut = Envelope();
    cut.i32(3);
    Point(cut, 3, 1, 2, 3, 0);
    Point(cut, 3, 1, 2, 3, 0);
    TBytes noCount = Envelope();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        TPointListRead read;
    } cases[] = {
        {"count 0", TBytes(Envelope()).i32(0), TPointListRead::Ok},
        {"count -1", TBytes(Envelope()).i32(-1), TPointListRead::Ok},
        {"count INT_MIN", TBytes(Envelope()).i32(INT_MIN), TPointListRead::Ok},
        {"count beyond the points", cut, TPointListRead::BadBody},
        {"no count", noCount, TPointListRead::BadBody},
    };
    for (const Case& c : cases) {
        WriteFileBytes(folder.File("p.pcl"), c.bytes);
        TSpaceColorList list;
        list.Add(std::make_unique<TSpaceColor>());
        // The file counts as loaded; only its body is lost.
        EXPECT_TRUE(LoadPointList(folder.File("p.pcl"), list)) << c.name;
        EXPECT_EQ(list.Count(), 0) << c.name;
        TMemoryStream s(c.bytes);
        TSpaceColorList streamed;
        EXPECT_EQ(ReadPointList(s, streamed), c.read) << c.name;
        EXPECT_EQ(streamed.Count(), 0) << c.name;
    }
}

TEST(PointList, StreamFormStandsBehindItselfForTheNextBlock) {
    TSpaceColorList white, black;
    SetDefaultWhitePoints(white);
    SetDefaultBlackPoints(black);
    TMemoryStream s;
    WritePointList(s, white);
    WritePointList(s, black);
    s.WriteU32(0xA5A5A5A5u);
    EXPECT_EQ(s.Size(), 2 * (4 + 12 + 12 + 4 + 2 * 12) + 4u);
    s.Seek(0);
    TSpaceColorList w, b;
    ASSERT_EQ(ReadPointList(s, w), TPointListRead::Ok);
    ASSERT_EQ(ReadPointList(s, b), TPointListRead::Ok);
    EXPECT_EQ(s.ReadU32(), 0xA5A5A5A5u);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(*b[1], *black[1]);
    EXPECT_EQ(*w[1], *white[1]);

    // A wrong marker leaves the target list alone.
    TMemoryStream bad(TBytes(Envelope("FCPOINT01.0X")).i32(0).bytes());
    EXPECT_EQ(ReadPointList(bad, w), TPointListRead::BadMarker);
    EXPECT_EQ(w.Count(), 2);
}

TEST(PointList, FailedSaveKeepsTheOldFile) {
    TScratchFolder folder;
    WriteFileBytes(folder.File("PointsWhite.pcl"), ThreePoints());
    // A read-only file is not replaced.
    using std::filesystem::perms;
    std::filesystem::permissions(folder.File("PointsWhite.pcl"),
                                 perms::owner_read | perms::group_read | perms::others_read);
    TSpaceColorList list;
    SetDefaultWhitePoints(list);
    EXPECT_FALSE(SaveWhitePoints(folder.Folder(), list));
    EXPECT_EQ(FileBytes(folder.File("PointsWhite.pcl")), ThreePoints().bytes());
    std::filesystem::permissions(folder.File("PointsWhite.pcl"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_FALSE(SavePointList("", list));
}
