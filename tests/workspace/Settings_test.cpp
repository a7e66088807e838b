// The settings block in its registry values.

#include <gtest/gtest.h>

#include "SettingsFixtures.h"
#include "workspace/Settings.h"

namespace {

void Store(TMemoryRegistry& registry, const std::vector<uint8_t>& bytes, int32_t size) {
    ASSERT_TRUE(registry.WriteInteger(kPluginRegistryKey, "ConfigSettingsSize", size));
    ASSERT_TRUE(registry.WriteBinary(kPluginRegistryKey, "ConfigSettings", bytes));
}

} // namespace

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
        {"record cut short", true, 40, true,
         std::vector<uint8_t>(block.bytes().begin(), block.bytes().end() - 4)},
        {"size word missing", true, 12, true,
         std::vector<uint8_t>(block.bytes().begin(), block.bytes().begin() + 12)},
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
    // Shorter: its bytes over the defaults (the longer one: SettingsRecord_test.cpp).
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
}

TEST(Settings, SaveReportsARegistryThatRefuses) {
    TMemoryRegistry registry;
    registry.SetReadOnly(true);
    EXPECT_FALSE(SaveSettings(registry, TSettingsBlob{}));
}
