// Reading the header of an entry's picture: where the rows start and which blocks are refused.

#include <gtest/gtest.h>

#include "PaletteFixtures.h"
#include "collections/PackedDib.h"

TEST(PackedDib, RowsStartAfterHeaderAndColourTable) {
    struct Case {
        const char* name;
        int32_t width, height;
        uint16_t bits;
        uint32_t clrUsed, tableEntries;
        uint32_t compression;
        uint32_t bitsOffset, stride;
    };
    const Case cases[] = {
        {"24 bits, no table", 3, 2, 24, 0, 0, 0, 40, 12},
        {"24 bits with a used-colour count", 3, 2, 24, 2, 2, 0, 48, 12},
        {"8 bits, full table", 5, 2, 8, 0, 256, 0, 40 + 1024, 8},
        {"8 bits, 16 colours used", 5, 2, 8, 16, 16, 0, 40 + 64, 8},
        {"4 bits, full table", 9, 1, 4, 0, 16, 0, 40 + 64, 8},
        {"1 bit, full table", 33, 1, 1, 0, 2, 0, 40 + 8, 8},
        {"32 bits, no table", 2, 2, 32, 0, 0, 0, 40, 8},
        {"16 bits with three masks", 3, 2, 16, 0, 3, 3, 52, 8},
        {"top-down rows", 3, -2, 24, 0, 0, 0, 40, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t rows = c.height < 0 ? -c.height : c.height;
        const auto dib = PackedDibBytes(c.width, c.height, c.bits, c.clrUsed, c.tableEntries,
                                        size_t(c.stride) * rows, c.compression);
        const auto info = ReadPackedDib(dib);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->BitsOffset, c.bitsOffset);
        EXPECT_EQ(info->Stride, c.stride);
        EXPECT_EQ(info->Width, c.width);
        EXPECT_EQ(info->Height, rows);
        EXPECT_EQ(info->BottomUp, c.height > 0);
    }
}

TEST(PackedDib, LongerHeaderIsSkipped) {
    const auto dib = PackedDibBytes(2, 2, 24, 0, 0, 16, 0, 124);
    const auto info = ReadPackedDib(dib);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->BitsOffset, 124u);
}

namespace {
std::vector<uint8_t> WithHeaderSize(std::vector<uint8_t> dib, uint8_t size) {
    dib[0] = size;
    return dib;
}
} // namespace

TEST(PackedDib, BlocksThatCannotBeDrawnSafelyAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
    };
    std::vector<uint8_t> cut = PackedDibBytes(3, 2, 24, 0, 0, 24);
    cut.pop_back();
    std::vector<uint8_t> header = PackedDibBytes(3, 2, 24, 0, 0, 24);
    header.resize(39);
    const Case cases[] = {
        {"empty", {}},
        {"header cut short", header},
        {"last row one byte short", cut},
        {"colour table beyond the block", PackedDibBytes(1, 1, 8, 0, 10, 4)},
        {"used-colour count far beyond the block", PackedDibBytes(1, 1, 8, 0xFFFFFFFFu, 0, 4)},
        {"huge width", PackedDibBytes(0x7FFFFFFF, 1, 32, 0, 0, 16)},
        {"huge height", PackedDibBytes(1, 0x7FFFFFFF, 24, 0, 0, 16)},
        {"zero width", PackedDibBytes(0, 2, 24, 0, 0, 16)},
        {"negative width", PackedDibBytes(-3, 2, 24, 0, 0, 24)},
        {"zero height", PackedDibBytes(3, 0, 24, 0, 0, 16)},
        {"lowest height", PackedDibBytes(1, INT32_MIN, 24, 0, 0, 16)},
        {"header size below 40", WithHeaderSize(PackedDibBytes(1, 1, 24, 0, 0, 4), 39)},
        {"header size beyond the block", WithHeaderSize(PackedDibBytes(1, 1, 24, 0, 0, 4), 200)},
        {"run-length compressed", PackedDibBytes(4, 4, 8, 0, 256, 64, 1)},
        {"2 bits per pixel", PackedDibBytes(4, 1, 2, 0, 4, 4)},
        {"24 bits with bitfields", PackedDibBytes(1, 1, 24, 0, 3, 4, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadPackedDib(c.dib));
    }
}

TEST(PackedDib, ColourTableEntries) {
    EXPECT_EQ(DibColorTableEntries(8, 0), 256u);
    EXPECT_EQ(DibColorTableEntries(4, 0), 16u);
    EXPECT_EQ(DibColorTableEntries(1, 0), 2u);
    EXPECT_EQ(DibColorTableEntries(8, 7), 7u);
    EXPECT_EQ(DibColorTableEntries(24, 0), 0u);
    EXPECT_EQ(DibColorTableEntries(24, 5), 5u);
    // No palette for 16 and 32 bits: a table of 2^16 or 2^32 entries cannot be meant.
    EXPECT_EQ(DibColorTableEntries(16, 0), 0u);
    EXPECT_EQ(DibColorTableEntries(32, 0), 0u);
}
