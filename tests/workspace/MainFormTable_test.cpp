// The main window's definition table and the decisions taken on it: the rows themselves against
// the layout and the shipped language files, the enabling rules and the tool buttons by id, the
// undo box and the list of stored experiences.
#include "workspace/MainFormTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "ScratchFolder.h"
#include "experiences/CorrectionList.h"
#include "localization/Component.h"
#include "localization/Language.h"
#include "workspace/Layout.h"
#include "workspace/Startup.h"

namespace {

using I = TMainId;
using K = TComponentKind;

const std::string kLanguageDir = TINTGATE_LANGUAGE_SOURCE_DIR;

} // namespace

// The rows' own texts are checked with every window's (WindowTables_test.cpp); these are the
// main window's texts beside its rows.
TEST(MainFormTable, ExtraTextsAreInBothLanguageFilesAsTheyStand) {
    for (const char* file : {"English.ini", "Russian.ini"}) {
        SCOPED_TRACE(file);
        TLanguage language;
        ASSERT_TRUE(language.LoadFromFile(kLanguageDir + "/" + file));
        language.SelectSection("Messages");
        for (const TExtraText& t : MainFormExtraTexts()) {
            const std::string text = language.GetMessage(t.message);
            EXPECT_FALSE(text.empty()) << t.property << " Messages " << t.message;
            EXPECT_EQ(text.find('%'), std::string::npos) << t.property << " Messages " << t.message;
        }
    }
}

TEST(MainFormTable, TextsAreAppliedFromTheRowsAndEmptiedWithoutAFile) {
    TMemoryComponent root(kMainFormName, 0);
    std::vector<TMemoryComponent*> byId(kMainIdCount, nullptr);
    for (const TComponentRow& row : MainFormRows())
        byId[row.id] = &root.Add(std::make_unique<TMemoryComponent>(
            row.name, row.tag, std::vector<std::string>{"Caption", "Hint", "ScrollHint", "MoveHint"}));
    auto find = [&](uint16_t i) -> TLocalizableComponent* { return byId[i]; };

    TLanguage english;
    ASSERT_TRUE(english.LoadFromFile(kLanguageDir + "/English.ini"));
    ApplyRowTexts(english, MainFormRows(), MainFormExtraTexts(), find);
    EXPECT_EQ(english.SectionName(), "Messages");
    auto property = [&](I id, const char* p) { return byId[RowIndex(id)]->Property(p); };
    EXPECT_EQ(property(I::sbtStart, "Caption"), "Start");
    EXPECT_EQ(property(I::sbtStart, "Hint"), "Start processing");
    EXPECT_EQ(property(I::btEditExperience, "Caption"), english.GetMessage(37));
    EXPECT_EQ(property(I::cmpPalette, "MoveHint"), english.GetMessage(98));
    // A row without a message number keeps what it had.
    EXPECT_EQ(property(I::btOK, "Caption"), "");

    // Without a language file every text with a number becomes empty.
    for (TMemoryComponent* c : byId) {
        c->SetTextProperty("Caption", "x");
        c->SetTextProperty("Hint", "x");
    }
    TLanguage none;
    ApplyRowTexts(none, MainFormRows(), MainFormExtraTexts(), find);
    for (const TComponentRow& row : MainFormRows()) {
        EXPECT_EQ(byId[row.id]->Property("Caption"), row.captionMessage ? "" : "x") << row.name;
        EXPECT_EQ(byId[row.id]->Property("Hint"), row.hintMessage ? "" : "x") << row.name;
    }
}

// Each rule reaches the window under its own component's id, and no other.
TEST(MainFormTable, EnablingRulesByIdKeepUnbuiltPartsOff) {
    using S = TControlStates;
    const std::pair<bool S::*, I> fields[] = {
        {&S::btOK, I::btOK},
        {&S::sbtScale2, I::sbtScale2},
        {&S::btZoom2, I::btZoom2},
        {&S::sbtHand2, I::sbtHand2},
        {&S::sbtEyeDropper2, I::sbtEyeDropper2},
        {&S::sbtZoomIn2, I::sbtZoomIn2},
        {&S::sbtZoomOut2, I::sbtZoomOut2},
        {&S::sbtReplaceImage, I::sbtReplaceImage},
        {&S::sbtMoveImageRight, I::sbtMoveImageRight},
        {&S::btBack, I::btBack},
        {&S::btForward, I::btForward},
        {&S::btApplyExperience, I::btApplyExperience},
        {&S::btSaveExperience, I::btSaveExperience},
        {&S::btEditExperience, I::btEditExperience},
    };
    for (const auto& [field, id] : fields) {
        S s;
        s.*field = true;
        const auto states = EnabledStates(s);
        ASSERT_EQ(states.size(), std::size(fields));
        for (const TMainState& e : states) {
            const bool unbuilt = MainRow(e.id).Has(kRowUnbuilt);
            EXPECT_EQ(e.on, e.id == id && !unbuilt) << MainRow(id).name << " / " << MainRow(e.id).name;
        }
    }
    using R = TRegionControlStates;
    const std::pair<bool R::*, std::set<I>> region[] = {
        {&R::sbtDeleteActive, {I::sbtDeleteActive, I::mnDeleteActive}},
        {&R::sbtDeleteAll, {I::sbtDeleteAll, I::mnDeleteAll}},
        {&R::chbAutocorrection, {I::chbAutocorrection}}};
    for (const auto& [field, ids] : region) {
        R s;
        s.*field = true;
        for (const TMainState& e : EnabledStates(s))
            EXPECT_EQ(e.on, ids.count(e.id) == 1) << MainRow(e.id).name;
    }
    for (bool present : {false, true})
        for (const TMainState& e : HelpEnabledStates(present)) {
            EXPECT_EQ(MainRow(e.id).parent, RowIndex(I::HelpPopupMenu)) << MainRow(e.id).name;
            EXPECT_EQ(e.on, present) << MainRow(e.id).name;
        }
}

// Every window behind the main window's commands is built: none stays disabled for want of one.
TEST(MainFormTable, NoPartIsLeftUnbuilt) {
    for (I id : UnbuiltComponents())
        ADD_FAILURE() << MainRow(id).name;
}

TEST(MainFormTable, ToolButtonsFollowTheChosenTools) {
    struct TCase {
        TPaneTool left, right;
        bool fromImage;
        TToolChange change;
        std::map<I, bool> expected; // every state returned, by id
    };
    const TCase cases[] = {
        {kToolHand,
         kToolNone,
         false,
         {true, false},
         {{I::sbtFromImage, false},
          {I::sbtRefWhiteV, false},
          {I::sbtRefBlackV, false},
          {I::sbtRefGrayV, false},
          {I::sbtRefRegionV, false},
          {I::sbtHand1, true},
          {I::btZoom1, false},
          {I::sbtEyeDropper1, false},
          {I::sbtFromImage1, false},
          {I::sbtRefWhite, false},
          {I::sbtRefBlack, false},
          {I::sbtRefGray, false},
          {I::sbtRefRegion, false}}},
        // A region tool presses its option panel button and its hidden twin.
        {kToolGray,
         kToolNone,
         false,
         {true, false},
         {{I::sbtFromImage, false},
          {I::sbtRefWhiteV, false},
          {I::sbtRefBlackV, false},
          {I::sbtRefGrayV, true},
          {I::sbtRefRegionV, false},
          {I::sbtHand1, false},
          {I::btZoom1, false},
          {I::sbtEyeDropper1, false},
          {I::sbtFromImage1, false},
          {I::sbtRefWhite, false},
          {I::sbtRefBlack, false},
          {I::sbtRefGray, true},
          {I::sbtRefRegion, false}}},
        // The reducing zoom keeps the zoom button down; only the right row is touched.
        {kToolWhite,
         kToolZoomOut,
         false,
         {false, true},
         {{I::sbtFromImage, false},
          {I::sbtHand2, false},
          {I::btZoom2, true},
          {I::sbtEyeDropper2, false},
          {I::sbtFromImage2, false}}},
        {kToolFromImage,
         kToolFromImage,
         true,
         {true, true},
         {{I::sbtFromImage, true},
          {I::sbtRefWhiteV, false},
          {I::sbtRefBlackV, false},
          {I::sbtRefGrayV, false},
          {I::sbtRefRegionV, false},
          {I::sbtHand1, false},
          {I::btZoom1, false},
          {I::sbtEyeDropper1, false},
          {I::sbtFromImage1, true},
          {I::sbtRefWhite, false},
          {I::sbtRefBlack, false},
          {I::sbtRefGray, false},
          {I::sbtRefRegion, false},
          {I::sbtHand2, false},
          {I::btZoom2, false},
          {I::sbtEyeDropper2, false},
          {I::sbtFromImage2, true}}},
    };
    for (const TCase& c : cases) {
        TWorkflow w;
        w.LeftTool = c.left;
        w.RightTool = c.right;
        w.FromImageDown = c.fromImage;
        std::map<I, bool> got;
        for (const TMainState& s : ToolButtonStates(w, c.change))
            EXPECT_TRUE(got.emplace(s.id, s.on).second) << "twice: " << MainRow(s.id).name;
        EXPECT_EQ(got, c.expected) << c.left << "/" << c.right;
    }
    // Every tool button of the rows chooses a tool of its own pane, and every one is a tool button.
    std::set<std::pair<bool, int>> chosen;
    for (const TToolButton& b : ToolButtons()) {
        EXPECT_EQ(MainRow(b.id).kind, K::ToolButton) << MainRow(b.id).name;
        EXPECT_TRUE(chosen.insert({b.leftPane, b.tool}).second) << MainRow(b.id).name;
    }
}

TEST(MainFormTable, LevelEntriesStandForTheirPositions) {
    for (size_t i = 0; i < std::size(kLevelEntries); ++i) {
        TLevel level = kLevelNone;
        ASSERT_TRUE(LevelOfEntry(kLevelEntries[i], level));
        EXPECT_EQ(level, static_cast<TLevel>(i));
        EXPECT_EQ(MainRow(kLevelEntries[i]).parent, RowIndex(I::LevelPopupMenu));
    }
    TLevel level = kLevelMean;
    EXPECT_FALSE(LevelOfEntry(I::mnDeleteAll, level));
    EXPECT_EQ(level, kLevelMean);
    EXPECT_EQ(StoredLevel(4), kLevelDeep);
    EXPECT_EQ(StoredLevel(5), kLevelSoft);
    EXPECT_EQ(StoredLevel(255), kLevelSoft);
}

TEST(MainFormTable, UndoBoxKeepsTheEntriesThatStillAgree) {
    using V = std::vector<std::string>;
    struct TCase {
        V shown, entries;
        int current;
        TUndoBoxUpdate expected;
    };
    const TCase cases[] = {
        {{}, {"Step 0"}, 0, {0, {"Step 0"}, 0}},
        {{"Step 0"}, {"Step 0", "Step 1"}, 1, {1, {"Step 1"}, 1}},
        // A Start at step 0 trimmed the history: the later entries go.
        {{"Step 0", "Step 1", "Step 2"}, {"Step 0"}, 0, {1, {}, 0}},
        // Texts added in another language stay as they were added; a changed one is replaced.
        {{"Step 0", "old 1", "Step 2"}, {"Step 0", "Step 1", "Step 2"}, 2, {1, {"Step 1", "Step 2"}, 2}},
        {{"Step 0", "Step 1"}, {"Step 0", "Step 1"}, 0, {2, {}, 0}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(UndoBoxUpdate(c.shown, c.entries, c.current), c.expected)
            << c.shown.size() << "/" << c.entries.size();
}

TEST(MainFormTable, StoredExperiencesInSearchOrderWithReadableHeaders) {
    TScratchFolder folder;
    auto store = [&](const std::string& name, const std::string& title) {
        TCorrectionList list;
        list.Title = title;
        list.Comment = "c";
        ASSERT_TRUE(list.SaveToFile(folder.File(name)));
    };
    store("exp00002.exp", "Second");
    store("exp00001.exp", "First");
    {
        std::ofstream bad(folder.Path("exp00003.exp"), std::ios::binary);
        bad << "EXPX not an experience";
    }
    const TExperienceListing l = ListStoredExperiences(
        folder.Folder(), {"exp00002.exp", "exp00003.exp", "missing.exp", "exp00001.exp"});
    EXPECT_EQ(l.titles, (std::vector<std::string>{"Second", "First"}));
    ASSERT_EQ(l.paths.size(), 2u);
    EXPECT_EQ(std::filesystem::path(l.paths[1]).filename(), "exp00001.exp");
    EXPECT_TRUE(ListStoredExperiences(folder.Folder(), {}).titles.empty());
}
