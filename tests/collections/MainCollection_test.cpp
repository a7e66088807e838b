// The main window's collection operations on real files in a scratch program folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "ByteBuilder.h"
#include "TestSupport.h"
#include "collections/MainCollection.h"
#include "localization/LanguageChoice.h"
#include "platform/Registry.h"

namespace {

TBytes Header3() {
    TBytes b;
    b.raw("QZPAL").zeros(3).u32(3).zeros(20);
    return b;
}

void RgbEntry(TBytes& b, uint8_t r, uint8_t g, uint8_t bl, const std::string& comment) {
    uint32_t packed = uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(bl) << 16);
    b.u32(0).u32(packed).u32(packed).i32(0).u32(0).u32(0).u32(0).text(comment);
}

// "default.col" as a first run leaves it: version 3, the two grass colours, 12 zero bytes.
std::vector<uint8_t> DefaultCollectionFile() {
    TBytes b = Header3();
    b.i32(2);
    RgbEntry(b, 55, 92, 25, "\xD2\xF0\xE0\xE2\xE0 \xF0\xE0\xED\xEE \xF3\xF2\xF0\xEE\xEC");
    RgbEntry(b, 95, 117, 73, "\xD2\xF0\xE0\xE2\xE0 \xE8\xE7 PIC38");
    b.zeros(12);
    return b;
}

std::vector<uint8_t> OneColorFile(const std::string& comment, bool trailer) {
    TBytes b = Header3();
    b.i32(1);
    RgbEntry(b, 1, 2, 3, comment);
    if (trailer) b.zeros(12);
    return b;
}

} // namespace

// The grass colours are named in the interface language, so that they read well in it; the Russian
// file gives the 1251 names a collection without a language file gets.
TEST(MainCollection, GrassColoursTakeTheirNamesFromTheInterfaceLanguage) {
    struct TCase {
        const char* file;
        std::string first, second;
    };
    const std::string russianFirst = "\xD2\xF0\xE0\xE2\xE0 \xF0\xE0\xED\xEE \xF3\xF2\xF0\xEE\xEC";
    const std::string russianSecond = "\xD2\xF0\xE0\xE2\xE0 \xE8\xE7 PIC38";
    for (const TCase& c :
         {TCase{"English.ini", "Early morning grass", "Grass from PIC38"},
          TCase{"Russian.ini", russianFirst, russianSecond}, TCase{nullptr, russianFirst, russianSecond}}) {
        if (c.file)
            ASSERT_TRUE(Language().LoadFromFile(std::string(TINTGATE_LANGUAGE_SOURCE_DIR "/") + c.file));
        else
            ASSERT_TRUE(Language().LoadFromText("[Messages]\r\n0=x\r\n"));
        TPaletteList list;
        AddGrassColors(list);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list[0]->Comment, c.first) << (c.file ? c.file : "none");
        EXPECT_EQ(list[1]->Comment, c.second) << (c.file ? c.file : "none");
    }
    Language().LoadFromText("[Messages]\r\n0=x\r\n");
}

TEST(MainCollection, MissingFileCreatesDefaultCollectionWithTheGrassColours) {
    TScratchFolder folder;
    for (const std::string& configured : {std::string(), folder.File("gone.col")}) {
        std::filesystem::remove(folder.File("default.col"));
        TPaletteList list;
        TMainCollection collection(list, folder.Folder());
        EXPECT_EQ(collection.LoadCollection(configured), TCollectionMessage::None);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list[0]->Color, 0x00195C37u);
        EXPECT_EQ(list[1]->Color, 0x0049755Fu);
        EXPECT_EQ(FileBytes(folder.File("default.col")), DefaultCollectionFile());
        EXPECT_EQ(collection.FileName(), folder.File("default.col"));
        EXPECT_EQ(collection.Hint(), "default.col");
    }
}

TEST(MainCollection, MissingFileLoadsAnExistingDefaultCollectionInsteadOfOverwritingIt) {
    TScratchFolder folder;
    const auto mine = OneColorFile("my colours", true);
    WriteFileBytes(folder.File("default.col"), mine);
    TPaletteList list;
    TMainCollection collection(list, folder.Folder());
    EXPECT_EQ(collection.LoadCollection(folder.File("moved-away.col")), TCollectionMessage::None);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->Comment, "my colours");
    EXPECT_EQ(FileBytes(folder.File("default.col")), mine);
    EXPECT_EQ(collection.FileName(), folder.File("default.col"));
}

TEST(MainCollection, LoadsWithAndWithoutTrailer) {
    TScratchFolder folder;
    for (bool trailer : {true, false}) {
        WriteFileBytes(folder.File("c.col"), OneColorFile("c", trailer));
        TPaletteList list;
        TMainCollection collection(list, folder.Folder());
        EXPECT_EQ(collection.LoadCollection(folder.File("c.col")), TCollectionMessage::None) << trailer;
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list[0]->Comment, "c");
        EXPECT_EQ(collection.Hint(), "c.col");
        EXPECT_FALSE(std::filesystem::exists(folder.File("default.col")));
    }
}

TEST(MainCollection, FailedLoadChangesNothing) {
    TScratchFolder folder;
    WriteFileBytes(folder.File("good.col"), OneColorFile("good", true));
    std::vector<uint8_t> badVersion = Header3();
    badVersion[8] = 4;
    WriteFileBytes(folder.File("damaged.col"),
                   TBytes(Header3()).i32(1).u32(0).u32(0).u32(0).i32(0).zeros(12).u32(0xFFFFFFF0u));
    WriteFileBytes(folder.File("notcol.col"), TBytes().raw("Hello, world, this is no collection").bytes());
    WriteFileBytes(folder.File("v4.col"), badVersion);

    TPaletteList list;
    TMainCollection collection(list, folder.Folder());
    ASSERT_EQ(collection.LoadCollection(folder.File("good.col")), TCollectionMessage::None);
    struct Case {
        const char* file;
        uint8_t status;
    } cases[] = {{"damaged.col", kPaletteReadError},
                 {"notcol.col", kPaletteNotCollection},
                 {"v4.col", kPaletteBadVersion}};
    for (const Case& c : cases) {
        EXPECT_EQ(collection.LoadCollection(folder.File(c.file)), TCollectionMessage::LoadFailed) << c.file;
        EXPECT_EQ(collection.LastStatus(), c.status) << c.file;
        ASSERT_EQ(list.Count(), 1) << c.file;
        EXPECT_EQ(list[0]->Comment, "good");
        EXPECT_EQ(collection.FileName(), folder.File("good.col"));
    }
}

TEST(MainCollection, SaveWritesTrailerAndAFailedSaveKeepsTheOldFile) {
    TScratchFolder folder;
    TPaletteList list;
    list.Add(std::make_unique<TPaletteColor>(MakePaletteColor(TSpaceColor{kModeRGB, {1, 2, 3, 0}}, "c")));
    TMainCollection collection(list, folder.Folder());
    ASSERT_EQ(collection.SaveCollection(folder.File("a.col")), TCollectionMessage::None);
    EXPECT_EQ(FileBytes(folder.File("a.col")), OneColorFile("c", true));
    EXPECT_EQ(collection.FileName(), folder.File("a.col"));

    // Saving over an existing file replaces it.
    list[0]->Comment = "d";
    ASSERT_EQ(collection.SaveCollection(folder.File("a.col")), TCollectionMessage::None);
    EXPECT_EQ(FileBytes(folder.File("a.col")), OneColorFile("d", true));

    // A read-only file: the save fails and the old file stays.
    using std::filesystem::perms;
    std::filesystem::permissions(folder.File("a.col"),
                                 perms::owner_read | perms::group_read | perms::others_read);
    list[0]->Comment = "e";
    EXPECT_EQ(collection.SaveCollection(folder.File("a.col")), TCollectionMessage::SaveFailed);
    EXPECT_EQ(list.Status, kPaletteWriteError);
    EXPECT_EQ(FileBytes(folder.File("a.col")), OneColorFile("d", true));
    std::filesystem::permissions(folder.File("a.col"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);

    EXPECT_EQ(collection.SaveCollection(folder.File("no-such-folder/b.col")), TCollectionMessage::SaveFailed);
    EXPECT_EQ(collection.FileName(), folder.File("a.col"));
}

TEST(MainCollection, StartupAndExitUseThePaletteFileNameSetting) {
    TScratchFolder folder;
    WriteFileBytes(folder.File("mine.col"), OneColorFile("mine", false));
    TMemoryRegistry registry;
    ASSERT_TRUE(registry.WriteString(kPluginRegistryKey, "PaletteFileName", folder.File("mine.col")));
    TPaletteList list;
    TMainCollection collection(list, folder.Folder());
    EXPECT_EQ(collection.LoadAtStartup(registry), TCollectionMessage::None);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->Comment, "mine");

    collection.SetFileName(folder.File("other.col"));
    ASSERT_TRUE(collection.StoreFileName(registry));
    std::string stored;
    ASSERT_TRUE(registry.ReadString("SOFTWARE\\Chromira Plugin", "PaletteFileName", stored));
    EXPECT_EQ(stored, folder.File("other.col"));

    // Absent setting: the default collection.
    TMemoryRegistry empty;
    TPaletteList list2;
    TMainCollection fresh(list2, folder.Folder());
    EXPECT_EQ(fresh.LoadAtStartup(empty), TCollectionMessage::None);
    EXPECT_EQ(list2.Count(), 2);
    EXPECT_TRUE(std::filesystem::exists(folder.File("default.col")));
}
