// The collection stream and ".col" file, against fixtures written from the stored layout.

#include <gtest/gtest.h>

#include <climits>

#include "ByteBuilder.h"
#include "TestSupport.h"
#include "collections/PaletteList.h"

namespace {

// Header: "QZPAL", 3 reserved, u32 version, 20 reserved.
TBytes Header(uint32_t version, uint8_t reservedFill = 0) {
    TBytes b;
    b.raw("QZPAL").raw({reservedFill, reservedFill, reservedFill}).u32(version);
    for (int i = 0; i < 20; ++i)
        b.u8(reservedFill);
    return b;
}

// Version 2 and 3 entry: 28 bytes, comment, picture (version 3 only).
void Entry3(TBytes& b, uint32_t type, uint32_t color, uint32_t real, const std::vector<uint8_t>& dib,
            uint32_t r1, uint32_t r2, const std::string& comment, uint32_t handle = 0) {
    b.u32(type)
        .u32(color)
        .u32(real)
        .i32(int32_t(dib.size()))
        .u32(handle)
        .u32(r1)
        .u32(r2)
        .text(comment)
        .raw(dib);
}

const std::vector<uint8_t> kPicture = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 9, 8, 7, 0};

TBytes TwoEntriesV3() {
    TBytes b = Header(3);
    b.i32(2);
    Entry3(b, 0, 0x00193755, 0x00193755, {}, 0, 0, "Grass\r\nearly");
    Entry3(b, 1, 0x00F7F7F2, 0xFFF7F7F2, kPicture, 0x11223344, 0x55667788, "Paper white");
    return b;
}

bool Load(const std::vector<uint8_t>& bytes, TPaletteList& list) {
    TMemoryStream s(bytes);
    return list.LoadFromStream(s);
}

} // namespace

TEST(CollectionFile, ReadsVersion3WithPicturesAndReservedWords) {
    TPaletteList list;
    ASSERT_TRUE(Load(TwoEntriesV3(), list));
    EXPECT_EQ(list.Status, kPaletteOk);
    ASSERT_EQ(list.Count(), 2);
    const TPaletteColor& a = *list[0];
    EXPECT_EQ(a.Type, 0u);
    EXPECT_EQ(a.Color, 0x00193755u);
    EXPECT_EQ(a.Comment, "Grass\r\nearly");
    EXPECT_TRUE(a.DIB.empty());
    const TPaletteColor& b = *list[1];
    EXPECT_EQ(b.Type, 1u);
    EXPECT_EQ(b.RealColor, 0xFFF7F7F2u);
    EXPECT_EQ(b.DIB, kPicture);
    EXPECT_EQ(b.DIBSize(), int32_t(kPicture.size()));
    EXPECT_EQ(b.Reserved1, 0x11223344u);
    EXPECT_EQ(b.Reserved2, 0x55667788u);
    EXPECT_EQ(b.Comment, "Paper white");
}

TEST(CollectionFile, WriterProducesTheStoredLayout) {
    TPaletteList list;
    ASSERT_TRUE(Load(TwoEntriesV3(), list));
    TMemoryStream out;
    ASSERT_TRUE(list.SaveToStream(out));
    EXPECT_EQ(out.Bytes(), TwoEntriesV3().bytes());

    // The main window's form adds 12 zero bytes.
    TMemoryStream withTrailer;
    ASSERT_TRUE(SaveCollectionWithTrailer(withTrailer, list));
    TBytes expected = TwoEntriesV3();
    expected.zeros(12);
    EXPECT_EQ(withTrailer.Bytes(), expected.bytes());
}

TEST(CollectionFile, NewListWritesZeroReservedBytesAndKeepsThoseItRead) {
    TPaletteList fresh;
    fresh.Add(std::make_unique<TPaletteColor>());
    TMemoryStream out;
    ASSERT_TRUE(fresh.SaveToStream(out));
    TBytes expected = Header(3);
    expected.i32(1);
    Entry3(expected, 0, 0, 0, {}, 0, 0, "");
    EXPECT_EQ(out.Bytes(), expected.bytes());

    TBytes dirty = Header(2, 0xAB);
    dirty.i32(0);
    TPaletteList loaded;
    ASSERT_TRUE(Load(dirty, loaded));
    TMemoryStream again;
    ASSERT_TRUE(loaded.SaveToStream(again));
    TBytes rewritten = Header(3, 0xAB);
    rewritten.i32(0);
    EXPECT_EQ(again.Bytes(), rewritten.bytes());
}

TEST(CollectionFile, TrailerIsOptionalForTheMainWindowAndLeftForTheOrganizer) {
    TBytes withTrailer = TwoEntriesV3();
    withTrailer.zeros(12);
    const size_t streamEnd = TwoEntriesV3().size();
    struct Case {
        std::vector<uint8_t> bytes;
        uint64_t positionAfter;
    } cases[] = {
        {withTrailer, streamEnd + 12},
        {TwoEntriesV3(), streamEnd},
    };
    for (const Case& c : cases) {
        TMemoryStream s(c.bytes);
        TPaletteList list;
        ASSERT_TRUE(LoadCollectionWithTrailer(s, list));
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(s.Position(), c.positionAfter);
    }
    // The organizer's reader stops after the last entry.
    TMemoryStream s(withTrailer.bytes());
    TPaletteList list;
    ASSERT_TRUE(list.LoadFromStream(s));
    EXPECT_EQ(s.Position(), streamEnd);
}

TEST(CollectionFile, Version1EntriesAreCompletedAndSavedBackAsVersion3) {
    TBytes v1 = Header(1);
    v1.i32(2);
    v1.u32(0).u32(0x00112233).u32(0xDEADBEEF).u32(0xCAFEBABE).text("first");
    v1.u32(2).u32(0x00445566).zeros(8).text("");
    TPaletteList list;
    ASSERT_TRUE(Load(v1, list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Version(), 1u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i]->RealColor, list[i]->Color);
        EXPECT_TRUE(list[i]->DIB.empty());
        EXPECT_EQ(list[i]->Reserved1, 0u);
        EXPECT_EQ(list[i]->Reserved2, 0u);
    }
    EXPECT_EQ(list[0]->Comment, "first");
    EXPECT_EQ(list[1]->Type, 2u);

    TMemoryStream out;
    ASSERT_TRUE(list.SaveToStream(out));
    TBytes v3 = Header(3);
    v3.i32(2);
    Entry3(v3, 0, 0x00112233, 0x00112233, {}, 0, 0, "first");
    Entry3(v3, 2, 0x00445566, 0x00445566, {}, 0, 0, "");
    EXPECT_EQ(out.Bytes(), v3.bytes());
}

TEST(CollectionFile, Version2IgnoresPictureSizeAndReadsNoPictureBytes) {
    TBytes v2 = Header(2);
    v2.i32(2);
    // A picture size with no picture behind it; the next entry follows at once.
    v2.u32(0).u32(0x010203).u32(0x010203).i32(5000).u32(0x12345678).u32(7).u32(8).text("a");
    v2.u32(1).u32(0x040506).u32(0x07080910).i32(-3).u32(0).u32(0).u32(0).text("b");
    TPaletteList list;
    ASSERT_TRUE(Load(v2, list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list[0]->DIB.empty());
    EXPECT_EQ(list[0]->Reserved1, 7u);
    EXPECT_EQ(list[0]->Reserved2, 8u);
    EXPECT_EQ(list[1]->Comment, "b");
    EXPECT_EQ(list[1]->RealColor, 0x07080910u);
}

TEST(CollectionFile, ZeroAndNegativeCountsGiveAnEmptyCollection) {
    for (int32_t count : {0, -1, INT_MIN}) {
        TBytes b = Header(3);
        b.i32(count).zeros(12);
        TMemoryStream s(b.bytes());
        TPaletteList list;
        list.Add(std::make_unique<TPaletteColor>());
        EXPECT_TRUE(LoadCollectionWithTrailer(s, list)) << count;
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Status, kPaletteOk);
        EXPECT_EQ(s.Remaining(), 0u);
    }
}

TEST(CollectionFile, EveryReadFailureHasItsStatusAndLeavesTheListEmpty) {
    auto entryWithComment = [](uint32_t commentLength) {
        TBytes b = Header(3);
        b.i32(1).u32(0).u32(0).u32(0).i32(0).u32(0).u32(0).u32(0).u32(commentLength).raw("abc");
        return b;
    };
    auto entryWithPicture = [](int32_t size, size_t present) {
        TBytes b = Header(3);
        b.i32(1).u32(0).u32(0).u32(0).i32(size).u32(0).u32(0).u32(0).text("x").zeros(present);
        return b;
    };
    TBytes notCollection;
    notCollection.raw("QZPAX").zeros(3).u32(3).zeros(20).i32(0);
    TBytes shortHeader;
    shortHeader.raw("QZPAL").zeros(10);
    TBytes noCount = Header(3);
    TBytes countTooLarge = Header(3);
    countTooLarge.i32(1000);
    Entry3(countTooLarge, 0, 1, 1, {}, 0, 0, "only one");
    TBytes cutInFixedFields = Header(2);
    cutInFixedFields.i32(1).u32(0).u32(0);
    TBytes v1CutInSkippedWords = Header(1);
    v1CutInSkippedWords.i32(1).u32(0).u32(0).u32(0);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t status;
    } cases[] = {
        {"empty", {}, kPaletteReadError},
        {"not QZPAL", notCollection, kPaletteNotCollection},
        {"version 0", TBytes(Header(0)).i32(0), kPaletteBadVersion},
        {"version 4", TBytes(Header(4)).i32(0), kPaletteBadVersion},
        {"version 256", TBytes(Header(256)).i32(0), kPaletteBadVersion},
        {"version 259", TBytes(Header(259)).i32(0), kPaletteBadVersion},
        {"short header", shortHeader, kPaletteReadError},
        {"no count", noCount, kPaletteReadError},
        {"comment of 4 GB", entryWithComment(0xFFFFFFFFu), kPaletteReadError},
        {"comment of 1 GB", entryWithComment(1u << 30), kPaletteReadError},
        {"picture of 2 GB", entryWithPicture(INT32_MAX, 4), kPaletteReadError},
    };
    for (const Case& c : cases) {
        TPaletteList list;
        list.Add(std::make_unique<TPaletteColor>());
        TMemoryStream s(c.bytes);
        EXPECT_FALSE(LoadCollectionWithTrailer(s, list)) << c.name;
        EXPECT_EQ(list.Status, c.status) << c.name;
        EXPECT_EQ(list.Count(), 0) << c.name;
    }
    // Exactly enough bytes for the comment and the picture loads.
    TPaletteList list;
    ASSERT_TRUE(Load(entryWithComment(3), list));
    EXPECT_EQ(list[0]->Comment, "abc");
    ASSERT_TRUE(Load(entryWithPicture(100, 100), list));
    EXPECT_EQ(list[0]->DIB.size(), 100u);
    // A negative picture size means no picture.
    ASSERT_TRUE(Load(entryWithPicture(-5, 0), list));
    EXPECT_TRUE(list[0]->DIB.empty());

    // A stream that ends inside an entry is no error: the entries before it stay, the cut one
    // keeps what was there, and no entry is made of nothing.
    struct TCut {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> comments;
        uint32_t lastColor;
    } cuts[] = {
        {"no entry at all", TBytes(Header(3)).i32(3), {}, 0},
        {"count beyond the entries", countTooLarge, {"only one"}, 1},
        {"inside the fixed fields", cutInFixedFields, {""}, 0},
        {"version 1 in the ignored words", v1CutInSkippedWords, {""}, 0},
        {"inside the comment", entryWithComment(4), {"abc"}, 0},
        {"inside the picture", entryWithPicture(100, 99), {"x"}, 0},
    };
    for (const TCut& c : cuts) {
        TMemoryStream s(c.bytes);
        EXPECT_TRUE(LoadCollectionWithTrailer(s, list)) << c.name;
        EXPECT_EQ(list.Status, kPaletteOk) << c.name;
        ASSERT_EQ(list.Count(), static_cast<int>(c.comments.size())) << c.name;
        for (size_t i = 0; i < c.comments.size(); ++i)
            EXPECT_EQ(list[static_cast<int>(i)]->Comment, c.comments[i]) << c.name;
        if (!c.comments.empty()) {
            EXPECT_EQ(list[list.Count() - 1]->Color, c.lastColor) << c.name;
            EXPECT_TRUE(list[list.Count() - 1]->DIB.empty()) << c.name; // a picture cut short is none
        }
    }
    // Cut in the middle of the second of two entries: the first whole, the second's colour.
    TBytes firstAndCut = Header(3);
    firstAndCut.i32(2);
    Entry3(firstAndCut, 0, 0x112233, 0x112233, {}, 0, 0, "first");
    firstAndCut.u32(0).u32(0x445566).u32(0x445566).i32(0).u32(0).u32(0).u32(0).u32(10).raw("sec");
    TMemoryStream s(firstAndCut.bytes());
    ASSERT_TRUE(LoadCollectionWithTrailer(s, list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->Comment, "first");
    EXPECT_EQ(list[1]->Color, 0x445566u);
    EXPECT_EQ(list[1]->Comment, "sec");
}

TEST(CollectionFile, WriteErrorsSetStatus4) {
    TPaletteList list;
    ASSERT_TRUE(Load(TwoEntriesV3(), list));
    const size_t full = TwoEntriesV3().size();
    for (size_t capacity : {size_t(0), size_t(20), size_t(40), full - 1}) {
        TFailingStream s(capacity);
        EXPECT_FALSE(list.SaveToStream(s)) << capacity;
        EXPECT_EQ(list.Status, kPaletteWriteError) << capacity;
    }
    TFailingStream noRoomForTrailer(full + 11);
    EXPECT_FALSE(SaveCollectionWithTrailer(noRoomForTrailer, list));
    EXPECT_EQ(list.Status, kPaletteWriteError);
    TFailingStream enough(full + 12);
    EXPECT_TRUE(SaveCollectionWithTrailer(enough, list));
    EXPECT_EQ(list.Status, kPaletteOk);
}

TEST(CollectionFile, RoundTripKeepsEveryField) {
    TPaletteList list;
    for (uint32_t i = 0; i < 40; ++i) {
        auto e = std::make_unique<TPaletteColor>();
        e->Type = i % 3;
        e->Color = i * 0x010305u;
        e->RealColor = ~e->Color;
        e->Reserved1 = i;
        e->Reserved2 = i * 7;
        e->Comment = std::string(i * 13, char('a' + i % 26));
        if (i % 4 == 0) e->DIB.assign(i * 31 + 1, uint8_t(i));
        list.Add(std::move(e));
    }
    TMemoryStream s;
    ASSERT_TRUE(SaveCollectionWithTrailer(s, list));
    s.Seek(0);
    TPaletteList back;
    ASSERT_TRUE(LoadCollectionWithTrailer(s, back));
    ASSERT_EQ(back.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(*back[i], *list[i]) << i;
}

TEST(CollectionFile, GrassEntriesComeFromTheStripsAddOperation) {
    TPaletteColor lab = MakePaletteColor(TSpaceColor{kModeLab, {128, 108, 158, 0}}, "lab");
    EXPECT_EQ(lab.Type, 2u);
    EXPECT_EQ(lab.RealColor, 0x9E6C8000u);
    EXPECT_EQ(lab.Comment, "lab");
    EXPECT_EQ(lab.Reserved1, 0u);
    EXPECT_TRUE(lab.DIB.empty());
    EXPECT_EQ(PaletteColorToSpaceColor(lab), (TSpaceColor{kModeLab, {128, 108, 158, 0}}));
}
