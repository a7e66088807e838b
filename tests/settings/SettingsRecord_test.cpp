// The settings record and the block it travels in, as the registry and example shows hold it.

#include <gtest/gtest.h>

#include "SettingsFixtures.h"

TEST(SettingsRecord, DefaultsAreThoseOfAFirstRun) {
    TBytes defaults;
    defaults.u8(2).u8(2).u8(0).u8(1).u8(0).u8(1).u8(1).u8(0).i32(0).i32(0).u8(0).u8(0).u8(0).u8(0).i32(3).i32(
        0);
    TMemoryStream s;
    WriteSettingsRecord(s, TSettingsBlob{});
    EXPECT_EQ(s.Bytes(), defaults.bytes());
}

TEST(SettingsRecord, OutOfRangeLevelsAndSpeedFallBackToTheirDefaults) {
    TBytes r = Record();
    std::vector<uint8_t> bytes = Block(r, 28);
    bytes[16 + 0] = 5;   // white level
    bytes[16 + 1] = 255; // black level
    struct Speed {
        int32_t stored, taken;
    } speeds[] = {{0, 3}, {21, 3}, {-7, 3}, {1, 1}, {20, 20}};
    for (const Speed& sp : speeds) {
        uint32_t u = static_cast<uint32_t>(sp.stored);
        for (int i = 0; i < 4; ++i)
            bytes[16 + 20 + i] = uint8_t(u >> (8 * i));
        TMemoryStream s(bytes);
        TSettingsBlob blob;
        ASSERT_EQ(ReadSettingsBlock(s, blob), TSettingsRead::Ok);
        EXPECT_EQ(blob.WhiteLevel, kLevelSoft);
        EXPECT_EQ(blob.BlackLevel, kLevelSoft);
        EXPECT_EQ(blob.PlaySpeed, sp.taken) << sp.stored;
        EXPECT_EQ(blob.Experience, 7);
    }
}

TEST(SettingsRecord, LongerRecordTakes28BytesAndPassesOverTheRest) {
    // The first 28 bytes, the rest passed over so the next block can follow.
    TBytes longRecord = Record();
    longRecord.zeros(12);
    TBytes stream = Block(longRecord, 40);
    stream.u32(0xFEEDF00Du);
    TMemoryStream s(stream.bytes());
    TSettingsBlob fromStream;
    EXPECT_EQ(ReadSettingsBlock(s, fromStream), TSettingsRead::OtherSize);
    EXPECT_EQ(fromStream, Expected());
    EXPECT_EQ(s.ReadU32(), 0xFEEDF00Du);
}

TEST(SettingsRecord, StreamBlockForExampleShows) {
    TMemoryStream s;
    WriteSettingsBlock(s, Expected());
    s.WriteU8(0x77);
    EXPECT_EQ(std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end() - 1), Block(Record(), 28).bytes());
    s.Seek(0);
    TSettingsBlob blob;
    ASSERT_EQ(ReadSettingsBlock(s, blob), TSettingsRead::Ok);
    EXPECT_EQ(blob, Expected());
    EXPECT_EQ(s.ReadU8(), 0x77);

    TMemoryStream other(Block(Record(), 28, "QZPLUGIX").bytes());
    TSettingsBlob untouched = Expected();
    EXPECT_EQ(ReadSettingsBlock(other, untouched), TSettingsRead::BadSignature);
    EXPECT_EQ(untouched, Expected());
    const std::vector<uint8_t> whole = Block(Record(), 28);
    TMemoryStream cut(std::vector<uint8_t>(whole.begin(), whole.begin() + 30));
    EXPECT_EQ(ReadSettingsBlock(cut, untouched), TSettingsRead::ReadError);
    EXPECT_EQ(untouched, Expected());
}
