#include <gtest/gtest.h>

#include "ByteBuilder.h"
#include "collections/PointList.h"
#include "examples/ExampleList.h"
#include "examples/ExampleSnapshot.h"

namespace {

TBytes u16(TBytes b, uint16_t v) {
    return b.u8(uint8_t(v)).u8(uint8_t(v >> 8));
}

TBytes SettingsBlock(uint32_t size = 28) {
    TBytes r;
    r.u8(3).u8(1).u8(1).u8(0).u8(1).u8(0).u8(0).u8(1); // levels and the six radio buttons
    r.i32(5).i32(6);                                   // point list selections
    r.u8(1).u8(1).fill(2, 0);                          // synchronize, autocorrection, reserved
    r.i32(7).i32(2);                                   // playback speed, experience
    TBytes b;
    b.u32(8).raw("QZPLUGIN").u32(size);
    for (size_t i = 0; i < size; ++i)
        b.u8(i < r.size() ? r.bytes()[i] : 0);
    return b;
}

TBytes Point(uint32_t kind, uint16_t c0, uint16_t c1, uint16_t c2, uint16_t c3) {
    TBytes b;
    b.u32(kind);
    for (uint16_t c : {c0, c1, c2, c3})
        b = u16(b, c);
    return b;
}

TBytes PointList(const std::vector<TBytes>& points, const std::string& marker = "FCPOINT01.00") {
    TBytes b;
    b.text(marker).fill(12, 0).u32(uint32_t(points.size()));
    for (const auto& p : points)
        b.add(p);
    return b;
}

TBytes Collection(const std::string& magic = "QZPAL") {
    TBytes b;
    b.raw(magic).fill(3, 0).u32(3).fill(20, 0).i32(1);
    b.u32(0).u32(0x00332211).u32(0x00332211).i32(3).u32(0).u32(0).u32(0).text("grass").u8(9).u8(8).u8(7);
    b.fill(12, 0); // trailer
    return b;
}

TBytes Snapshot() {
    return SettingsBlock()
        .add(PointList({Point(3, 255, 255, 255, 0), Point(4, 242, 247, 247, 255)}))
        .add(PointList({Point(3, 1, 2, 3, 0)}))
        .add(Collection());
}

TSnapshotRead Read(const TBytes& bytes, TWorkspaceSnapshot& out) {
    TMemoryStream s(bytes.bytes());
    return ReadSnapshot(s, out);
}

} // namespace

TEST(ExampleSnapshot, ReadsHandBuiltBlocksAndWritesThemBack) {
    TWorkspaceSnapshot snap;
    ASSERT_EQ(Read(Snapshot(), snap), TSnapshotRead::Ok);
    EXPECT_EQ(snap.Blocks, 4);
    EXPECT_EQ(snap.Settings.WhiteLevel, 3);
    EXPECT_TRUE(snap.Settings.WhiteColor);
    EXPECT_TRUE(snap.Settings.ColorBrightness);
    EXPECT_EQ(snap.Settings.BlackPoint, 6);
    EXPECT_TRUE(snap.Settings.Autocorrection);
    EXPECT_EQ(snap.Settings.PlaySpeed, 7);
    EXPECT_EQ(snap.Settings.Experience, 2);
    ASSERT_EQ(snap.WhitePoints.Count(), 2);
    EXPECT_EQ(snap.WhitePoints[1]->kind, kModeCMYK);
    EXPECT_EQ(snap.WhitePoints[1]->c[0], 242);
    ASSERT_EQ(snap.BlackPoints.Count(), 1);
    EXPECT_EQ(snap.BlackPoints[0]->c[2], 3);
    ASSERT_EQ(snap.Collection.Count(), 1);
    EXPECT_EQ(snap.Collection[0]->Comment, "grass");
    EXPECT_EQ(snap.Collection[0]->DIB, (std::vector<uint8_t>{9, 8, 7}));

    TMemoryStream out;
    WriteSnapshot(out, snap.Settings, snap.WhitePoints, snap.BlackPoints, snap.Collection);
    EXPECT_EQ(out.Bytes(), Snapshot().bytes());
}

TEST(ExampleSnapshot, ABadBlockStopsTheReadAndLeavesThatBlockUntouched) {
    struct Case {
        const char* name;
        TBytes bytes;
        TSnapshotRead result;
        int blocks;
    };
    const TBytes white = PointList({Point(3, 9, 9, 9, 0)});
    const std::vector<Case> cases = {
        {"empty snapshot", TBytes(), TSnapshotRead::BadSettings, 0},
        {"settings size 27", SettingsBlock(27).add(white).add(white).add(Collection()),
         TSnapshotRead::BadSettings, 0},
        {"settings size 29", SettingsBlock(29).add(white).add(white).add(Collection()),
         TSnapshotRead::BadSettings, 0},
        {"other settings signature", TBytes().u32(8).raw("QZPLUGIX").u32(28).fill(28, 0),
         TSnapshotRead::BadSettings, 0},
        {"white list marker", SettingsBlock().add(PointList({}, "FCPOINT01.01")),
         TSnapshotRead::BadWhitePoints, 1},
        {"white list cut short",
         SettingsBlock().text("FCPOINT01.00").fill(12, 0).u32(5).add(Point(3, 1, 1, 1, 0)),
         TSnapshotRead::BadWhitePoints, 1},
        {"black list marker", SettingsBlock().add(white).add(PointList({}, "XX")),
         TSnapshotRead::BadBlackPoints, 2},
        {"collection magic", SettingsBlock().add(white).add(white).add(Collection("QZPAX")),
         TSnapshotRead::BadCollection, 3},
        {"no collection", SettingsBlock().add(white).add(white), TSnapshotRead::BadCollection, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWorkspaceSnapshot snap;
        snap.Settings.PlaySpeed = 11;
        snap.BlackPoints.Add(std::make_unique<TSpaceColor>(TSpaceColor{kModeLab, {4, 4, 4, 0}}));
        EXPECT_EQ(Read(c.bytes, snap), c.result);
        EXPECT_EQ(snap.Blocks, c.blocks);
        if (c.blocks == 0) {
            EXPECT_EQ(snap.Settings.PlaySpeed, 11);
        }
        if (c.blocks >= 2) {
            ASSERT_EQ(snap.WhitePoints.Count(), 1);
            EXPECT_EQ(snap.WhitePoints[0]->c[0], 9);
        }
        if (c.blocks < 3) {
            ASSERT_EQ(snap.BlackPoints.Count(), 1);
            EXPECT_EQ(snap.BlackPoints[0]->kind, kModeLab);
        }
        EXPECT_EQ(snap.Collection.Count(), 0);
    }
    TWorkspaceSnapshot snap;
    Read(SettingsBlock().add(white).add(white).add(Collection("QZPAX")), snap);
    EXPECT_EQ(snap.Collection.Status, kPaletteNotCollection);
}

TEST(ExampleSnapshot, TravelsInsideAnExampleFile) {
    TSettingsBlob settings;
    settings.PlaySpeed = 20;
    TSpaceColorList white, black;
    SetDefaultWhitePoints(white);
    SetDefaultBlackPoints(black);
    TPaletteList collection;
    collection.Add(
        std::make_unique<TPaletteColor>(MakePaletteColor(TSpaceColor{kModeRGB, {55, 92, 25, 0}}, "g")));

    TPluginExample ex;
    ASSERT_TRUE(WriteExampleSnapshot(ex, settings, white, black, collection));
    TMemoryStream file;
    ASSERT_TRUE(ex.SaveToStream(file));
    file.Seek(0);
    TPluginExample back;
    ASSERT_TRUE(back.LoadFromStream(file));

    TWorkspaceSnapshot snap;
    ASSERT_EQ(ReadExampleSnapshot(back, snap), TSnapshotRead::Ok);
    EXPECT_EQ(snap.Settings, settings);
    ASSERT_EQ(snap.WhitePoints.Count(), 2);
    EXPECT_EQ(*snap.WhitePoints[1], *white[1]);
    ASSERT_EQ(snap.BlackPoints.Count(), 2);
    EXPECT_EQ(*snap.BlackPoints[1], *black[1]);
    ASSERT_EQ(snap.Collection.Count(), 1);
    EXPECT_EQ(*snap.Collection[0], *collection[0]);
}
