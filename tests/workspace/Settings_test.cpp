// The settings block and its registry values.

#include <gtest/gtest.h>

#include "ByteBuilder.h"
#include "workspace/Settings.h"

namespace {

// The record with every field away from its default.
TBytes Record() {
    TBytes r;
    r.u8(4).u8(1);                   // levels "deep", "supersoft"
    r.u8(1).u8(0).u8(1).u8(0);       // white and black: colour only
    r.u8(0).u8(1);                   // colour points: with brightness
    r.i32(5).i32(-1);                // list selections
    r.u8(1).u8(1).u8(0xAA).u8(0x55); // synchronize, autocorrection, reserved
    r.i32(20).i32(7);                // speed, experience
    return r;
}

TBytes Block(const TBytes& record, uint32_t length, const std::string& signature = "QZPLUGIN") {
    TBytes b;
    b.text(signature).u32(length).raw(record.bytes());
    return b;
}

TSettingsBlob Expected() {
    TSettingsBlob b;
    b.WhiteLevel = kLevelDeep;
    b.BlackLevel = kLevelSuperSoft;
    b.WhiteColor = true;
    b.WhiteColorBrightness = false;
    b.BlackColor = true;
    b.BlackColorBrightness = false;
    b.ColorOnly = false;
    b.ColorBrightness = true;
    b.WhitePoint = 5;
    b.BlackPoint = -1;
    b.Synchronize = true;
    b.Autocorrection = true;
    b.Reserved[0] = 0xAA;
    b.Reserved[1] = 0x55;
    b.PlaySpeed = 20;
    b.Experience = 7;
    return b;
}

void Store(TMemoryRegistry& registry, const std::vector<uint8_t>& bytes, int32_t size) {
    ASSERT_TRUE(registry.WriteInteger(kPluginRegistryKey, "ConfigSettingsSize", size));
    ASSERT_TRUE(registry.WriteBinary(kPluginRegistryKey, "ConfigSettings", bytes));
}

} // namespace

TEST(Settings, DefaultsAreThoseOfAFirstRun) {
    TBytes defaults;
    defaults.u8(2).u8(2).u8(0).u8(1).u8(0).u8(1).u8(1).u8(0).i32(0).i32(0).u8(0).u8(0).u8(0).u8(0).i32(3).i32(0);
    TMemoryStream s;
    WriteSettingsRecord(s, TSettingsBlob{});
    EXPECT_EQ(s.Bytes(), defaults.bytes());
}

TEST(Settings, LoadTakesTheStoredBlockAndSaveWritesItBack) {
    TMemoryRegistry registry;
    const TBytes block = Block(Record(), 28);
    ASSERT_EQ(block.size(), 44u);
    Store(registry, block, 44);
    TSettingsBlob blob;
    bool firstRun = true;
    EXPECT_TRUE(LoadSettings(registry, blob, firstRun));
    EXPECT_FALSE(firstRun);
    EXPECT_EQ(blob, Expected());

    TMemoryRegistry out;
    ASSERT_TRUE(SaveSettings(out, blob));
    int32_t size = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(out.ReadInteger(kPluginRegistryKey, "ConfigSettingsSize", size));
    ASSERT_TRUE(out.ReadBinary(kPluginRegistryKey, "ConfigSettings", 1000, bytes));
    EXPECT_EQ(size, 44);
    EXPECT_EQ(bytes, block.bytes());
}

TEST(Settings, MissingOrUnreadableValuesGiveDefaultsAndAFirstRun) {
    const TBytes block = Block(Record(), 28);
    struct Case {
        const char* name;
        bool writeSize;
        int32_t size;
        bool writeBlob;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nothing stored", false, 0, false, {}},
        {"size 0", true, 0, true, block},
        {"negative size", true, -44, true, block},
        {"no blob", true, 44, false, {}},
        {"blob longer than its size", true, 43, true, block},
        {"record cut short", true, 40, true, std::vector<uint8_t>(block.bytes().begin(), block.bytes().end() - 4)},
        {"size word missing", true, 12, true, std::vector<uint8_t>(block.bytes().begin(), block.bytes().begin() + 12)},
        {"record size beyond the data", true, 44, true, Block(Record(), 29)},
        {"record size of 4 GB", true, 44, true, Block(Record(), 0xFFFFFFFFu)},
    };
    for (const Case& c : cases) {
        TMemoryRegistry registry;
        if (c.writeSize) {
            ASSERT_TRUE(registry.WriteInteger(kPluginRegistryKey, "ConfigSettingsSize", c.size));
        }
        if (c.writeBlob) {
            ASSERT_TRUE(registry.WriteBinary(kPluginRegistryKey, "ConfigSettings", c.bytes));
        }
        TSettingsBlob blob = Expected();
        bool firstRun = false;
        EXPECT_FALSE(LoadSettings(registry, blob, firstRun)) << c.name;
        EXPECT_TRUE(firstRun) << c.name;
        EXPECT_EQ(blob, TSettingsBlob{}) << c.name;
    }
    // A size value of another type counts as absent.
    TMemoryRegistry typed;
    ASSERT_TRUE(typed.WriteString(kPluginRegistryKey, "ConfigSettingsSize", "44"));
    ASSERT_TRUE(typed.WriteBinary(kPluginRegistryKey, "ConfigSettings", block.bytes()));
    TSettingsBlob blob;
    bool firstRun = false;
    EXPECT_FALSE(LoadSettings(typed, blob, firstRun));
    EXPECT_TRUE(firstRun);
}

TEST(Settings, OtherSignatureGivesDefaultsWithoutFirstRun) {
    for (const std::string& signature : {std::string("QZPLUGIM"), std::string("QZPLUGINX"), std::string()}) {
        TMemoryRegistry registry;
        TBytes block = Block(Record(), 28, signature);
        Store(registry, block, int32_t(block.size()));
        TSettingsBlob blob = Expected();
        bool firstRun = true;
        EXPECT_FALSE(LoadSettings(registry, blob, firstRun)) << signature;
        EXPECT_FALSE(firstRun) << signature;
        EXPECT_EQ(blob, TSettingsBlob{}) << signature;
    }
}

TEST(Settings, RecordOfAnotherSizeTakesAtMost28Bytes) {
    // Shorter: its bytes over the defaults.
    TBytes shortRecord;
    shortRecord.u8(0).u8(4).u8(1).u8(0);
    TMemoryRegistry registry;
    Store(registry, Block(shortRecord, 4), 20);
    TSettingsBlob blob;
    bool firstRun = true;
    EXPECT_TRUE(LoadSettings(registry, blob, firstRun));
    EXPECT_FALSE(firstRun);
    TSettingsBlob expected;
    expected.WhiteLevel = kLevelNone;
    expected.BlackLevel = kLevelDeep;
    expected.WhiteColor = true;
    expected.WhiteColorBrightness = false;
    EXPECT_EQ(blob, expected);

    // Longer: the first 28 bytes, the rest passed over so the next block can follow.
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

TEST(Settings, OutOfRangeLevelsAndSpeedFallBackToTheirDefaults) {
    TBytes r = Record();
    std::vector<uint8_t> bytes = Block(r, 28);
    bytes[16 + 0] = 5;   // white level
    bytes[16 + 1] = 255; // black level
    struct Speed {
        int32_t stored, taken;
    } speeds[] = {{0, 3}, {21, 3}, {-7, 3}, {1, 1}, {20, 20}};
    for (const Speed& sp : speeds) {
        uint32_t u = static_cast<uint32_t>(sp.stored);
        for (int i = 0; i < 4; ++i) bytes[16 + 20 + i] = uint8_t(u >> (8 * i));
        TMemoryStream s(bytes);
        TSettingsBlob blob;
        ASSERT_EQ(ReadSettingsBlock(s, blob), TSettingsRead::Ok);
        EXPECT_EQ(blob.WhiteLevel, kLevelSoft);
        EXPECT_EQ(blob.BlackLevel, kLevelSoft);
        EXPECT_EQ(blob.PlaySpeed, sp.taken) << sp.stored;
        EXPECT_EQ(blob.Experience, 7);
    }
}

TEST(Settings, StreamBlockForExampleShows) {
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

TEST(Settings, SaveReportsARegistryThatRefuses) {
    TMemoryRegistry registry;
    registry.SetReadOnly(true);
    EXPECT_FALSE(SaveSettings(registry, TSettingsBlob{}));
}
