#include "workspace/Startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "WorkspaceFixtures.h"
#include "collections/PointList.h"
#include "engine/Stream.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "localization/PathUtil.h"

namespace {

bool Exists(const std::string& p) {
    return std::filesystem::exists(p);
}

// A program folder with both language files and an exchange file of 5 x 3 pixels.
struct TStartupFixture : testing::Test {
    TProgramFolder folder;
    TMemoryRegistry registry;
    TWorkspaceState state;

    void SetUp() override {
        folder.Write("Language/Russian.ini", LanguageFileText("ru", 1049));
        folder.Write("Language/English.ini", LanguageFileText("en", 1033));
        folder.WriteBytes("image.tmp", ExchangeBytes(5, 3));
        state.ProgramFolder = folder.Path();
    }
    std::vector<uint8_t> Block(const char* signature, uint8_t whiteLevel) {
        TMemoryStream s;
        s.WriteU32(8);
        s.Write(signature, 8);
        s.WriteU32(28);
        TSettingsBlob blob;
        blob.WhiteLevel = whiteLevel;
        blob.Synchronize = true;
        WriteSettingsRecord(s, blob);
        return {s.Bytes().begin(), s.Bytes().end()};
    }
    void StoreBlock(const std::vector<uint8_t>& block) {
        registry.WriteInteger(kPluginRegistryKey, kConfigSettingsSizeValue,
                              static_cast<int32_t>(block.size()));
        registry.WriteBinary(kPluginRegistryKey, kConfigSettingsValue, block);
    }
};

} // namespace

TEST(MainRoutine, ExitStatusFollowsHowTheWindowEnded) {
    EXPECT_EQ(RunMainRoutine([] { return TModalResult::Ok; }), 0u);
    EXPECT_EQ(RunMainRoutine([] { return TModalResult::Cancel; }), 1u);
    EXPECT_EQ(RunMainRoutine([] { return TModalResult::None; }), 1u);
    EXPECT_EQ(RunMainRoutine([]() -> TModalResult { throw EStartupError("x", TExchangeStatus::BadMagic); }),
              0x8007000Eu);
    EXPECT_EQ(RunMainRoutine([]() -> TModalResult { throw std::bad_alloc(); }), 0x8007000Eu);
    EXPECT_EQ(RunMainRoutine([]() -> TModalResult { throw 5; }), 0x8007000Eu);
}

TEST(MainRoutine, ProgramFolder) {
    EXPECT_EQ(ProgramFolderOf("C:\\Program Files\\Chromira\\Color.exe"), "C:\\Program Files\\Chromira");
    EXPECT_EQ(ProgramFolderOf("/opt/chromira/Color"), "/opt/chromira");
    EXPECT_EQ(ProgramFolderOf("C:\\Color.exe"), "C:");
    EXPECT_EQ(ProgramFolderOf("Color.exe"), "");
    EXPECT_EQ(ProgramFolderOf(""), "");
    EXPECT_EQ(MissingFilesText("X.exe"),
              "Can't run the plugin because of loss of some files. Please reinstall "
              "Chromira Plugin or remove the file \"X.exe\" manually.");
}

TEST(MainRoutine, PlacementOverTheHostWindow) {
    const TSize minimum{948, 458};
    const TRect screen{0, 0, 1280, 1024};
    // Larger host: its rectangle. Smaller host: its corner with the minimum size.
    EXPECT_EQ(PlaceOverHost(TRect{10, 20, 1210, 920}, screen, minimum), (TPlacement{10, 20, 1200, 900}));
    EXPECT_EQ(PlaceOverHost(TRect{100, 50, 500, 350}, screen, minimum), (TPlacement{100, 50, 948, 458}));
    EXPECT_EQ(PlaceOverHost(TRect{-4, -4, 2000, 300}, screen, minimum), (TPlacement{-4, -4, 2004, 458}));
    // No host (or an empty rectangle): the work area.
    EXPECT_EQ(PlaceOverHost(std::nullopt, screen, minimum), (TPlacement{0, 0, 1280, 1024}));
    EXPECT_EQ(PlaceOverHost(TRect{5, 5, 5, 5}, screen, minimum), (TPlacement{0, 0, 1280, 1024}));
}

TEST_F(TStartupFixture, InitialImageFromTheExchangeFile) {
    LoadInitialImage(state, {folder.File("image.tmp"), "ignored"});
    EXPECT_EQ(state.ExchangeFileName, folder.File("image.tmp"));
    ASSERT_EQ(state.Workflow.Initial.width, 5);
    ASSERT_EQ(state.Workflow.Initial.height, 3);
    EXPECT_EQ(state.Workflow.Initial.stride, 16);
    EXPECT_EQ(state.ImageRect(), (TRect{0, 0, 5, 3}));
    // Blue, green, red in memory: pixel (4, 2) was red 64, green 32, blue 200.
    const uint8_t* p = state.Workflow.Initial.pixels.data() + 2 * 16 + 4 * 3;
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 32);
    EXPECT_EQ(p[2], 64);
    EXPECT_EQ(state.Workflow.Result.pixels, state.Workflow.Initial.pixels);
    EXPECT_EQ(state.Workflow.Result.stride, state.Workflow.Initial.stride);
    EXPECT_NE(state.Workflow.Result.pixels.data(), state.Workflow.Initial.pixels.data());
    EXPECT_EQ(WindowCaption(state), "Chromira Plugin 3.2.0, RGB");
}

TEST_F(TStartupFixture, NoImageNoStartup) {
    folder.WriteBytes("magic.tmp", ExchangeBytes(5, 3, 3, "PSPX"));
    folder.WriteBytes("cmyk.tmp", ExchangeBytes(5, 3, 4));
    auto cut = ExchangeBytes(5, 3);
    cut.resize(cut.size() - 1);
    folder.WriteBytes("cut.tmp", cut);
    const struct {
        std::vector<std::string> args;
        TExchangeStatus status;
    } cases[] = {
        {{}, TExchangeStatus::NoView},
        {{folder.File("missing.tmp")}, TExchangeStatus::NoView},
        {{folder.File("magic.tmp")}, TExchangeStatus::BadMagic},
        {{folder.File("cmyk.tmp")}, TExchangeStatus::BadMode},
        {{folder.File("cut.tmp")}, TExchangeStatus::Truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
        TWorkspaceState s;
        try {
            LoadInitialImage(s, c.args);
            ADD_FAILURE() << "started without an image";
        } catch (const EStartupError& e) {
            EXPECT_EQ(e.Status(), c.status);
        }
        EXPECT_EQ(s.Workflow.Initial.width, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing.tmp")));
}

TEST_F(TStartupFixture, FirstRunTakesTheDefaultsAndTheRussianFile) {
    auto r = LoadConfiguration(state, registry, Exists);
    EXPECT_EQ(r.languageFile, folder.File("Language") + tgpath::kSeparator + "Russian.ini");
    EXPECT_EQ(Language().GetSectionMessage("Messages", 21), "ru 21");
    EXPECT_EQ(LanguageName(), "ru");
    EXPECT_FALSE(r.settingsTaken);
    EXPECT_TRUE(state.FirstRun);
    EXPECT_EQ(state.Settings, TSettingsBlob{});
    EXPECT_EQ(state.Workflow.WhiteLevel, kLevelSoft);
    EXPECT_EQ(state.Workflow.BlackLevel, kLevelSoft);
    // Point lists from no files: two built-in entries each.
    EXPECT_EQ(state.Workflow.WhitePoints.Count(), 2);
    EXPECT_EQ(state.Workflow.BlackPoints.Count(), 2);
    EXPECT_EQ(state.Workflow.ActiveColor.kind, kModeRGB);
    ASSERT_NE(state.Collection, nullptr);
    EXPECT_EQ(r.collection, TCollectionMessage::None);
    EXPECT_EQ(FirstRunQuestion(Language()), "ru 32\n\nru 34");
}

TEST_F(TStartupFixture, AnotherSignatureGivesDefaultsWithoutTheIntroduction) {
    StoreBlock(Block("QZPLUGIX", kLevelDeep));
    LoadConfiguration(state, registry, Exists);
    EXPECT_FALSE(state.FirstRun);
    EXPECT_EQ(state.Settings, TSettingsBlob{});
}

TEST_F(TStartupFixture, StoredSettingsAndLanguageAreTaken) {
    StoreBlock(Block("QZPLUGIN", kLevelDeep));
    registry.WriteString(kPluginRegistryKey, "LanguageFileName", "English.ini");
    auto r = LoadConfiguration(state, registry, Exists);
    EXPECT_TRUE(r.settingsTaken);
    EXPECT_FALSE(state.FirstRun);
    EXPECT_EQ(state.Settings.WhiteLevel, kLevelDeep);
    EXPECT_EQ(state.Workflow.WhiteLevel, kLevelDeep);
    EXPECT_TRUE(state.Settings.Synchronize);
    EXPECT_EQ(Language().GetSectionMessage("Messages", 0), "en 0");
}

TEST_F(TStartupFixture, MissingLanguageFileFallsBackToRussian) {
    registry.WriteString(kPluginRegistryKey, "LanguageFileName", "Klingon.ini");
    auto r = LoadConfiguration(state, registry, Exists);
    EXPECT_EQ(tgpath::ExtractFileName(r.languageFile), "Russian.ini");
    EXPECT_EQ(Language().GetSectionMessage("Messages", 5), "ru 5");
}

TEST_F(TStartupFixture, ShutdownPersistsOnlyWhenAsked) {
    LoadConfiguration(state, registry, Exists);
    StartHistory(state);
    EXPECT_TRUE(state.SaveOnExit);
    EXPECT_EQ(state.Workflow.History.EntryCount(), 1);
    EXPECT_EQ(state.Workflow.CurrentStep(), 0);
    EXPECT_EQ(state.Workflow.ShownStep(), -1);

    state.SaveOnExit = false; // an example run
    SaveConfiguration(state, registry);
    EXPECT_FALSE(registry.Contains(kPluginRegistryKey, kConfigSettingsValue));
    EXPECT_FALSE(folder.Exists("PointsWhite.pcl"));

    state.SaveOnExit = true;
    state.Settings.BlackLevel = kLevelMean;
    auto r = SaveConfiguration(state, registry);
    EXPECT_TRUE(r.settingsSaved);
    EXPECT_TRUE(r.pointsSaved);
    int32_t size = 0;
    ASSERT_TRUE(registry.ReadInteger(kPluginRegistryKey, kConfigSettingsSizeValue, size));
    EXPECT_EQ(size, 44);
    EXPECT_TRUE(folder.Exists("PointsWhite.pcl"));
    EXPECT_TRUE(folder.Exists("PointsBlack.pcl"));
    EXPECT_TRUE(registry.Contains(kPluginRegistryKey, "PaletteFileName"));

    // The next run takes them back.
    TWorkspaceState next;
    next.ProgramFolder = folder.Path();
    LoadConfiguration(next, registry, Exists);
    EXPECT_FALSE(next.FirstRun);
    EXPECT_EQ(next.Settings.BlackLevel, kLevelMean);

    registry.SetReadOnly(true);
    EXPECT_FALSE(SaveConfiguration(state, registry).settingsSaved);
}

TEST(Messages, UndoEntriesTakeTheirNumber) {
    TLanguage language;
    ASSERT_TRUE(language.LoadFromText("[Messages]\r\na=x\r\n"));
    EXPECT_EQ(UndoEntryText(language, 4), ""); // no message 21
    std::string text = "[Messages]\r\n";
    for (int n = 0; n < 21; ++n)
        text += "m=x\r\n";
    ASSERT_TRUE(language.LoadFromText(text + "21=Step %d of %d\r\n")); // the 22nd line is message 21
    EXPECT_EQ(UndoEntryText(language, 4), "Step 4 of %d");
}

TEST(Messages, PointBoxItemsMarkTheFirstPoint) {
    TSpaceColorList points;
    SetDefaultWhitePoints(points);
    auto items = PointBoxItems(points, "Default:");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].rfind("Default: R:", 0), 0u) << items[0];
    std::string second;
    ASSERT_TRUE(FormatSpaceColor(*points[1], second));
    EXPECT_EQ(items[1], second);
}
