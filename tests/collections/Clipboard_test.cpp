// Both clipboard payloads as byte codecs, against payloads written from the stored layouts.

#include <gtest/gtest.h>

#include "ByteBuilder.h"
#include "collections/ColorClipboard.h"
#include "collections/XData.h"
#include "collections/XStream.h"

namespace {

// The tag's 4 bytes as written: "RGB" gives R, G, B and its terminating zero.
template <size_t N> TBytes& Chunk(TBytes& b, const char (&tag)[N], int32_t size) {
    static_assert(N == 4 || N == 5);
    return b.raw(std::string(tag, 4)).i32(size);
}
template <size_t N> TBytes& Open(TBytes& b, const char (&tag)[N]) {
    return Chunk(b, tag, -1);
}
template <size_t N> TBytes& Close(TBytes& b, const char (&tag)[N]) {
    return Chunk(b, tag, -2);
}

TPaletteColor Sample() {
    TPaletteColor e;
    e.Type = 1; // not carried by this format
    e.Color = 0x00332211;
    e.RealColor = 0x44332211;
    e.Comment = "two\r\nlines";
    e.DIB = {40, 0, 0, 0, 9, 9};
    return e;
}

} // namespace

TEST(QZClipboard, CopyWritesTheChunkLayout) {
    TBytes expected;
    Open(expected, "COLC");
    Open(expected, "COLR");
    Chunk(expected, "RGB", 4).u32(0x00332211);
    Chunk(expected, "TEXT", 10).raw("two\r\nlines");
    Chunk(expected, "HDIB", 6).raw({40, 0, 0, 0, 9, 9});
    Close(expected, "COLR");
    Close(expected, "COLC");
    EXPECT_EQ(EncodeQZColors(Sample()), expected.bytes());

    TPaletteColor plain;
    plain.Color = 7;
    TBytes noPicture;
    Open(noPicture, "COLC");
    Open(noPicture, "COLR");
    Chunk(noPicture, "RGB", 4).u32(7);
    Chunk(noPicture, "TEXT", 0);
    Chunk(noPicture, "HDIB", 0);
    Close(noPicture, "COLR");
    Close(noPicture, "COLC");
    EXPECT_EQ(EncodeQZColors(plain), noPicture.bytes());
}

TEST(QZClipboard, PasteTakesEveryColourOfTheFirstCollectionAndSkipsTheRest) {
    TBytes b;
    Chunk(b, "JUNK", 3).raw("abc");
    Open(b, "COLC");
    Chunk(b, "NOTE", 2).raw("hi");
    Open(b, "COLR");
    Chunk(b, "RGB", 4).u32(0x00010203);
    Chunk(b, "TEXT", 5).raw("first");
    Open(b, "MISC");
    Chunk(b, "RGB", 4).u32(0x00FFFFFF); // inside a nested group: ignored
    Close(b, "MISC");
    Chunk(b, "HDIB", 3).raw({1, 2, 3});
    Close(b, "COLR");
    Open(b, "COLR");
    Chunk(b, "RGB", 3).raw({9, 9, 9}); // not exactly 4 bytes: ignored
    Close(b, "COLR");
    Open(b, "OTHR");
    Open(b, "COLR");
    Close(b, "COLR");
    Close(b, "OTHR");
    Close(b, "COLC");
    Open(b, "COLC"); // only the first collection counts
    Open(b, "COLR");
    Close(b, "COLR");
    Close(b, "COLC");

    TPaletteEntries entries;
    ASSERT_TRUE(DecodeQZColors(b.bytes(), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->Type, 0u);
    EXPECT_EQ(entries[0]->Color, 0x00010203u);
    EXPECT_EQ(entries[0]->RealColor, 0u);
    EXPECT_EQ(entries[0]->Comment, "first");
    EXPECT_EQ(entries[0]->DIB, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(*entries[1], TPaletteColor{});

    // Copy then paste gives an RGB entry with the same colour, comment and picture.
    TPaletteEntries pasted;
    ASSERT_TRUE(DecodeQZColors(EncodeQZColors(Sample()), pasted));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->Type, 0u);
    EXPECT_EQ(pasted[0]->Color, Sample().Color);
    EXPECT_EQ(pasted[0]->RealColor, 0u);
    EXPECT_EQ(pasted[0]->Comment, Sample().Comment);
    EXPECT_EQ(pasted[0]->DIB, Sample().DIB);
}

TEST(QZClipboard, DamagedPayloadPastesNothing) {
    const std::vector<uint8_t> good = EncodeQZColors(Sample());
    TBytes oversized;
    Open(oversized, "COLC");
    Open(oversized, "COLR");
    Chunk(oversized, "TEXT", 0x7FFFFFFF).raw("abc");
    TBytes badSize;
    Open(badSize, "COLC");
    Chunk(badSize, "COLR", -3);
    TBytes wrongClose;
    Open(wrongClose, "COLC");
    Open(wrongClose, "COLR");
    Close(wrongClose, "COLC");
    TBytes noCollection;
    Chunk(noCollection, "RGB", 4).u32(1);
    TBytes deep;
    Open(deep, "COLC");
    Open(deep, "COLR");
    for (int i = 0; i < 100; ++i)
        Open(deep, "DEEP");
    for (int i = 0; i < 100; ++i)
        Close(deep, "DEEP");
    Close(deep, "COLR");
    Close(deep, "COLC");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"cut before the end", std::vector<uint8_t>(good.begin(), good.end() - 8)},
        {"cut inside a header", std::vector<uint8_t>(good.begin(), good.begin() + 13)},
        {"data beyond the payload", oversized},
        {"size below -2", badSize},
        {"closed with another tag", wrongClose},
        {"no collection", noCollection},
        {"groups nested too deeply", deep},
    };
    for (const Case& c : cases) {
        TPaletteEntries entries;
        entries.push_back(std::make_unique<TPaletteColor>());
        EXPECT_FALSE(DecodeQZColors(c.bytes, entries)) << c.name;
        EXPECT_EQ(entries.size(), 1u) << c.name;
    }
}

TEST(ChromiraClipboard, ElementRecordAsStored) {
    TXData type("Type", {0, 0, 0, 0});
    EXPECT_EQ(SerializeXData(type), (std::vector<uint8_t>{0x15, 0x04, 'T', 'y', 'p', 'e', 0x04, 0, 0, 0, 0}));
    // Empty name and data: no fields at all; a node without children is an element.
    EXPECT_EQ(SerializeXData(TXData()), (std::vector<uint8_t>{0x10}));
    // Field widths grow with the value: 2 bytes above 255, 4 bytes above 65535.
    TXData wide(std::string(300, 'n'), std::vector<uint8_t>(70000, 7));
    std::vector<uint8_t> bytes = SerializeXData(wide);
    ASSERT_EQ(bytes.size(), 1 + 2 + 300 + 4 + 70000u);
    EXPECT_EQ(bytes[0], 0x1B); // size width 4, name width 2, element
    EXPECT_EQ(bytes[1], 300 & 0xFF);
    EXPECT_EQ(bytes[2], 300 >> 8);
    EXPECT_EQ(bytes[303], uint8_t(70000 & 0xFF));
    EXPECT_EQ(bytes[305], uint8_t(70000 >> 16));
    TXData back;
    ASSERT_TRUE(DeserializeXData(bytes, back));
    EXPECT_EQ(back.Name, wide.Name);
    EXPECT_EQ(back.Data, wide.Data);
}

namespace {

// One "Color" node with its five elements, as the organizer copies it.
TBytes& ColorNode(TBytes& b, uint32_t type, uint32_t color, uint32_t real, const std::string& comment,
                  const std::vector<uint8_t>& dib) {
    b.u8(0x24).u8(5).raw("Color"); // node, 1-byte name length, no data
    b.u8(0x15).u8(4).raw("Type").u8(4).u32(type);
    b.u8(0x15).u8(5).raw("Color").u8(4).u32(color);
    b.u8(0x15).u8(9).raw("RealColor").u8(4).u32(real);
    if (comment.empty())
        b.u8(0x14).u8(7).raw("Comment");
    else
        b.u8(0x15).u8(7).raw("Comment").u8(uint8_t(comment.size())).raw(comment);
    if (dib.empty())
        b.u8(0x14).u8(3).raw("DIB"); // no data: no size field
    else
        b.u8(0x15).u8(3).raw("DIB").u8(uint8_t(dib.size())).raw(dib);
    return b.u8(0); // end of the colour's children
}

} // namespace

TEST(ChromiraClipboard, CopyWritesTheTree) {
    TPaletteColor sky;
    sky.Type = 2;
    sky.Color = 0x00030201;
    sky.RealColor = 0x0A0B0C00;
    sky.Comment = "Sky";
    TPaletteColor picture = Sample();
    TBytes expected;
    expected.u8(0x24).u8(6).raw("Colors");
    ColorNode(expected, 2, 0x00030201, 0x0A0B0C00, "Sky", {});
    ColorNode(expected, 1, 0x00332211, 0x44332211, "two\r\nlines", {40, 0, 0, 0, 9, 9});
    expected.u8(0); // end of the root's children
    const TPaletteColor* entries[] = {&sky, &picture};
    EXPECT_EQ(EncodeChromiraColors(entries), expected.bytes());

    TPaletteEntries pasted;
    ASSERT_TRUE(DecodeChromiraColors(expected.bytes(), pasted));
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(*pasted[0], sky);
    EXPECT_EQ(*pasted[1], picture);

    // Nothing selected: a root without children is written as an element.
    EXPECT_EQ(EncodeChromiraColors({}), TBytes().u8(0x14).u8(6).raw("Colors").bytes());
}

TEST(ChromiraClipboard, PasteSkipsColoursThatLackAnElement) {
    TBytes b;
    b.u8(0x24).u8(4).raw("Root"); // the root's name is not checked
    ColorNode(b, 0, 1, 1, "one", {});
    b.u8(0x14).u8(5).raw("Other");
    // Missing "DIB".
    b.u8(0x24).u8(5).raw("Color");
    b.u8(0x15).u8(4).raw("Type").u8(4).u32(0);
    b.u8(0x15).u8(5).raw("Color").u8(4).u32(2);
    b.u8(0x15).u8(9).raw("RealColor").u8(4).u32(2);
    b.u8(0x14).u8(7).raw("Comment");
    b.u8(0);
    // "Color" of 3 bytes.
    b.u8(0x24).u8(5).raw("Color");
    b.u8(0x15).u8(4).raw("Type").u8(4).u32(0);
    b.u8(0x15).u8(5).raw("Color").u8(3).raw({3, 3, 3});
    b.u8(0x15).u8(9).raw("RealColor").u8(4).u32(3);
    b.u8(0x14).u8(7).raw("Comment");
    b.u8(0x14).u8(3).raw("DIB");
    b.u8(0);
    // Elements in another order, with an extra one and a 2-byte name length field: still taken.
    b.u8(0x24).u8(5).raw("Color");
    b.u8(0x14).u8(3).raw("DIB");
    b.u8(0x19).u16(7).raw("Comment").u8(4).raw("four");
    b.u8(0x14).u8(5).raw("Extra");
    b.u8(0x15).u8(9).raw("RealColor").u8(4).u32(4);
    b.u8(0x15).u8(5).raw("Color").u8(4).u32(4);
    b.u8(0x15).u8(4).raw("Type").u8(4).u32(1);
    b.u8(0);
    b.u8(0);
    TPaletteEntries pasted;
    ASSERT_TRUE(DecodeChromiraColors(b.bytes(), pasted));
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->Comment, "one");
    EXPECT_EQ(pasted[1]->Comment, "four");
    EXPECT_EQ(pasted[1]->Type, 1u);
    EXPECT_EQ(pasted[1]->Color, 4u);
}

TEST(ChromiraClipboard, DamagedTreePastesNothingAndRewindsTheStream) {
    TPaletteColor e = Sample();
    const TPaletteColor* one[] = {&e};
    const std::vector<uint8_t> good = EncodeChromiraColors(one);
    TBytes nameBeyond;
    nameBeyond.u8(0x1C).u32(0xFFFFFFF0u).raw("Colors");
    TBytes dataBeyond;
    dataBeyond.u8(0x17).u8(1).raw("x").u32(100).zeros(99);
    TBytes kind3;
    kind3.u8(0x34).u8(1).raw("x");
    TBytes kind0Root;
    kind0Root.u8(0x04).u8(1).raw("x");
    TBytes deep;
    for (int i = 0; i < 100; ++i)
        deep.u8(0x20);
    for (int i = 0; i < 100; ++i)
        deep.u8(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"without the final end byte", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"cut inside the data", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"name beyond the payload", nameBeyond},
        {"data beyond the payload", dataBeyond},
        {"kind 3", kind3},
        {"root of kind 0", kind0Root},
        {"nested too deeply", deep},
    };
    for (const Case& c : cases) {
        TPaletteEntries entries;
        EXPECT_FALSE(DecodeChromiraColors(c.bytes, entries)) << c.name;
        EXPECT_TRUE(entries.empty()) << c.name;
        TMemoryStream s(c.bytes);
        TXData root("kept");
        EXPECT_FALSE(root.Read(s)) << c.name;
        EXPECT_EQ(s.Position(), 0u) << c.name;
        EXPECT_EQ(root.Name, "kept") << c.name;
    }
    // Nesting within the limit reads.
    TBytes nested;
    for (int i = 0; i < 10; ++i)
        nested.u8(0x20);
    nested.u8(0x10);
    for (int i = 0; i < 10; ++i)
        nested.u8(0);
    TXData root;
    EXPECT_TRUE(DeserializeXData(nested.bytes(), root));
}
