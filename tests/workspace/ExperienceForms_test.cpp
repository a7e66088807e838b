// The experience dialogs and the example language chooser without their windows: their tables
// and layouts, saving the history, applying a stored experience, and the management dialog's
// selection, button states, Modify and Delete.
#include "workspace/ExperienceForms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ScratchFolder.h"
#include "engine/ApplyCorrection.h"
#include "localization/Language.h"
#include "workspace/Startup.h"
#include "workspace/Workflow.h"

namespace {

const std::string kLanguageDir = TINTGATE_LANGUAGE_SOURCE_DIR;

// One correction of one block whose green table is a fixed function of the seed.
TCorrection Correction(int seed) {
    TCorrection c;
    c.blocks.push_back(TLutBlock::Identity());
    for (int i = 0; i < 256; ++i)
        c.blocks[0].Table(1)[i] = static_cast<uint8_t>((i * (seed + 2) + seed * 17) & 0xFF);
    return c;
}

std::string SaveList(const TScratchFolder& folder, const std::string& name, const std::string& title,
                     const std::string& comment, int corrections, int firstSeed = 0) {
    TCorrectionList list;
    list.Title = title;
    list.Comment = comment;
    for (int i = 0; i < corrections; ++i)
        list.AddCopy(Correction(firstSeed + i));
    const std::string path = folder.File(name);
    EXPECT_TRUE(list.SaveToFile(path));
    return path;
}

TBgrImage Image(int w, int h) {
    TBgrImage img;
    img.Allocate(w, h);
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = static_cast<uint8_t>(i * 7);
    return img;
}

} // namespace

TEST(ExperienceForms, CaptionsComeFromTheMessagesTheDialogsName) {
    struct TCase {
        std::span<const TComponentRow> rows;
        const char* name;
        int message;
    };
    using S = TSaveExperienceFormId;
    using E = TEditExperienceFormId;
    const TCase cases[] = {
        {SaveExperienceFormRows(), "lbTitle", 113},      {SaveExperienceFormRows(), "lbComment", 38},
        {SaveExperienceFormRows(), "btSave", 112},       {SaveExperienceFormRows(), "btCancel", 35},
        {EditExperienceFormRows(), "lbTitle", 113},      {EditExperienceFormRows(), "lbComment", 38},
        {EditExperienceFormRows(), "lbExperience", 116}, {EditExperienceFormRows(), "btModify", 95},
        {EditExperienceFormRows(), "btDelete", 42},      {EditExperienceFormRows(), "btCancel", 35},
        {EditExperienceFormRows(), "btHelp", 36},
    };
    for (const TCase& c : cases) {
        bool found = false;
        for (const TComponentRow& row : c.rows)
            if (std::string(row.name) == c.name) {
                found = true;
                EXPECT_EQ(row.captionMessage, c.message) << c.name;
            }
        EXPECT_TRUE(found) << c.name;
    }
    EXPECT_EQ(kSaveExperienceCaptionMessage, 114);
    EXPECT_EQ(kEditExperienceCaptionMessage, 115);
    EXPECT_EQ(kEditExperienceHelpTopic, 9);
    // Help is built: it opens topic 9 when the workspace has a help file.
    EXPECT_FALSE(EditExperienceFormRows()[RowIndex(E::btHelp)].Has(kRowUnbuilt));
    EXPECT_FALSE(SaveExperienceFormRows()[RowIndex(S::btSave)].Has(kRowUnbuilt));
    // Every number is a text in both files, and only the damaged file's message takes its path.
    for (const char* file : {"English.ini", "Russian.ini"}) {
        TLanguage language;
        ASSERT_TRUE(language.LoadFromFile(kLanguageDir + "/" + file)) << file;
        for (const TCase& c : cases)
            EXPECT_FALSE(language.GetSectionMessage("Messages", c.message).empty())
                << file << " " << c.message;
        for (int n : {114, 115, 2})
            EXPECT_EQ(language.GetSectionMessage("Messages", n).find('%'), std::string::npos) << file << n;
        EXPECT_NE(language.GetSectionMessage("Messages", kExperienceOpenFailedMessage).find("%s"),
                  std::string::npos)
            << file;
    }
}

TEST(ExperienceForms, SavingTwiceWritesTwoNumberedFilesWithTitleAndComment) {
    TScratchFolder folder;
    TCorrectionList history;
    history.AddCopy(Correction(1));
    history.AddCopy(Correction(2));
    std::string path1, path2;
    uint8_t status = 0xFF;
    ASSERT_TRUE(
        SaveHistoryAsExperience(history, folder.Folder(), "First", "line 1\r\nline 2", path1, status));
    EXPECT_EQ(status, kExpOk);
    ASSERT_TRUE(SaveHistoryAsExperience(history, folder.Folder(), "Second", "", path2, status));
    EXPECT_EQ(std::filesystem::path(path1).filename(), "exp00000.exp");
    EXPECT_EQ(std::filesystem::path(path2).filename(), "exp00001.exp");
    TCorrectionList back;
    ASSERT_TRUE(back.LoadFromFile(path1));
    EXPECT_EQ(back.Title, "First");
    EXPECT_EQ(back.Comment, "line 1\r\nline 2");
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[1]->blocks, Correction(2).blocks);
    ASSERT_TRUE(back.LoadHeaderFromFile(path2));
    EXPECT_EQ(back.Title, "Second");
    // A folder that is not there: the write fails with its status.
    EXPECT_FALSE(SaveHistoryAsExperience(history, folder.File("gone"), "T", "", path1, status));
    EXPECT_EQ(status, kExpWriteError);
}

struct TApplyTest : testing::Test {
    TScratchFolder folder;
    TWorkflow wf;
    TBgrImage host = Image(9, 5);

    void SetUp() override {
        wf.History.SetReload(ImageReload([this](TBgrImage& into) {
            into = host;
            return true;
        }));
        wf.History.SetEntryText([](int i) { return "Step " + std::to_string(i); });
        wf.Begin(host);
    }
    // Five Starts, each taken as the new initial image, then back to step `at`.
    void FiveStepsThenBackTo(int at) {
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(wf.Start().result, TStartResult::Done);
            ASSERT_EQ(wf.ReplaceImage(), TStepMove::Moved);
        }
        ASSERT_EQ(wf.History.Corrections().Count(), 5);
        ASSERT_EQ(wf.GoToStep(at), TStepMove::Moved);
    }
};

TEST_F(TApplyTest, ThreeCorrectionsAtStepTwoOfFiveKeepTwoAndAppendThree) {
    FiveStepsThenBackTo(2);
    const std::string path = SaveList(folder, "exp00000.exp", "three", "", 3, 10);
    const TBgrImage initial = wf.Initial;
    EXPECT_EQ(ApplyStoredExperience(wf, path), kExpOk);
    const TCorrectionList& h = wf.History.Corrections();
    ASSERT_EQ(h.Count(), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h[2 + i]->blocks, Correction(10 + i).blocks) << i;
    const std::vector<std::string>& entries = wf.History.Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[3], "Step 3");
    EXPECT_EQ(entries[5], "Step 5");
    EXPECT_EQ(wf.ShownStep(), 5);
    // The three in one pass over the initial image of step 2.
    TBgrImage expected = initial;
    TCorrection all;
    for (int i = 0; i < 3; ++i)
        all.blocks.push_back(Correction(10 + i).blocks[0]);
    ApplyCorrection(initial.Desc(), expected.Desc(), all);
    EXPECT_EQ(wf.Result.pixels, expected.pixels);
    EXPECT_TRUE(wf.Processed);
}

TEST_F(TApplyTest, AFileThatCannotBeReadKeepsTheHistoryAndTheProcessedImage) {
    struct TCase {
        const char* name;
        std::string bytes;
        uint8_t status;
    };
    std::string header = std::string("EXPE") + std::string("\x01\0\0\0", 4) + std::string("\x01\0\0\0t", 5) +
                         std::string("\0\0\0\0", 4);
    const TCase cases[] = {
        {"another kind", "PNG.....", kExpNotExperience},
        {"version 2", std::string("EXPE\x02\0\0\0", 8) + std::string(8, '\0'), kExpBadVersion},
        // One correction announced, its reserved block cut short.
        {"cut short", header + std::string("\x01\0\0\0", 4) + std::string(100, '\0'), kExpReadError},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        wf.History.Corrections().Clear();
        wf.Begin(host);
        FiveStepsThenBackTo(3);
        wf.Result.pixels[0] ^= 0xFF; // a processed image unlike the initial one
        const std::vector<uint8_t> processed = wf.Result.pixels;
        const int shown = wf.ShownStep();
        const std::string path = folder.Write(std::string(c.name) + ".exp", c.bytes);
        EXPECT_EQ(ApplyStoredExperience(wf, path), c.status);
        EXPECT_EQ(wf.History.Corrections().Count(), 5);
        EXPECT_EQ(wf.History.Entries().size(), 6u);
        EXPECT_EQ(wf.Result.pixels, processed);
        EXPECT_EQ(wf.ShownStep(), shown);
    }
    // Message 30 names the path and says the file is damaged, for every failed read.
    TLanguage english;
    ASSERT_TRUE(english.LoadFromFile(kLanguageDir + "/English.ini"));
    for (uint8_t s : {kExpReadError, kExpNotExperience, kExpBadVersion})
        EXPECT_EQ(ApplyFailureText(english, s, "C:\\p\\exp00003.exp"),
                  "The experience file C:\\p\\exp00003.exp is damaged or cannot be read.")
            << int(s);
    EXPECT_EQ(ApplyFailureText(english, kExpOk, "x"), "");
}

struct TEditorTest : testing::Test {
    TScratchFolder folder;
    std::vector<std::string> paths;
    void SetUp() override {
        paths.push_back(SaveList(folder, "exp00000.exp", "Alpha", "first", 2, 0));
        paths.push_back(SaveList(folder, "exp00001.exp", "Beta", "second", 1, 5));
        paths.push_back(SaveList(folder, "exp00002.exp", "Gamma", "", 3, 7));
    }
};

TEST_F(TEditorTest, ListsTitlesSelectsTheFirstAndModifyFollowsTheTexts) {
    TExperienceEditor e(paths);
    EXPECT_EQ(e.Titles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(e.Selected(), 0);
    EXPECT_EQ(e.Title(), "Alpha");
    EXPECT_EQ(e.Comment(), "first");
    struct TCase {
        const char* title;
        const char* comment;
        bool modify;
    };
    const TCase cases[] = {
        {"Alpha", "first", false}, // as read
        {"Alpha!", "first", true}, {"Alpha", "first\r\n", true}, {"", "", true},
        {"Alpha", "first", false}, // changed back
    };
    for (const TCase& c : cases)
        EXPECT_EQ(e.ModifyEnabled(c.title, c.comment), c.modify) << c.title << "|" << c.comment;
    EXPECT_TRUE(e.DeleteEnabled());
    e.Select(2);
    EXPECT_EQ(e.Title(), "Gamma");
    EXPECT_FALSE(e.ModifyEnabled("Gamma", ""));
    e.Select(-1);
    EXPECT_FALSE(e.DeleteEnabled());
    EXPECT_FALSE(e.ModifyEnabled("x", "y"));
}

TEST_F(TEditorTest, ModifyRewritesTitleAndCommentAndKeepsTheCorrections) {
    TExperienceEditor e(paths);
    e.Select(2);
    uint8_t status = 0xFF;
    ASSERT_TRUE(e.Modify("Gamma 2", "now with a comment", status));
    EXPECT_EQ(status, kExpOk);
    EXPECT_EQ(e.Titles()[2], "Gamma 2");
    EXPECT_FALSE(e.ModifyEnabled("Gamma 2", "now with a comment"));
    TCorrectionList back;
    ASSERT_TRUE(back.LoadFromFile(paths[2]));
    EXPECT_EQ(back.Title, "Gamma 2");
    EXPECT_EQ(back.Comment, "now with a comment");
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back[i]->blocks, Correction(7 + i).blocks);
    // The caller's list is a copy: a new editor reads the new title.
    EXPECT_EQ(TExperienceEditor(paths).Titles()[2], "Gamma 2");
    // A file gone meanwhile: not written, nothing remembered.
    std::filesystem::remove(paths[0]);
    e.Select(0);
    EXPECT_FALSE(e.Modify("x", "y", status));
    EXPECT_EQ(status, kExpReadError);
    EXPECT_EQ(e.Titles()[0], "Alpha"); // the list keeps what it showed
    EXPECT_FALSE(std::filesystem::exists(paths[0]));
}

TEST_F(TEditorTest, DeleteWaitsForOkAndSelectsTheNextItem) {
    {
        TExperienceEditor e(paths);
        e.Select(1);
        e.Delete();
        EXPECT_EQ(e.Titles(), (std::vector<std::string>{"Alpha", "Gamma"}));
        EXPECT_EQ(e.Paths(), (std::vector<std::string>{paths[0], paths[2]}));
        EXPECT_EQ(e.Selected(), 1);
        EXPECT_EQ(e.Title(), "Gamma");
        e.Delete(); // the last one: the one before takes over
        EXPECT_EQ(e.Selected(), 0);
        EXPECT_EQ(e.Title(), "Alpha");
        // Cancel: the editor goes without Commit.
    }
    for (const std::string& p : paths)
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
    TExperienceEditor e(paths);
    e.Select(0);
    e.Delete();
    e.Delete();
    e.Delete();
    EXPECT_EQ(e.Selected(), -1);
    EXPECT_FALSE(e.DeleteEnabled());
    e.Delete(); // nothing selected: nothing happens
    EXPECT_EQ(e.ToDelete().size(), 3u);
    EXPECT_EQ(e.Commit(), 0);
    for (const std::string& p : paths)
        EXPECT_FALSE(std::filesystem::exists(p)) << p;
}

TEST(ExperienceForms, AnEmptyListOrAnUnreadableHeader) {
    TScratchFolder folder;
    TExperienceEditor none({});
    EXPECT_EQ(none.Selected(), -1);
    EXPECT_FALSE(none.DeleteEnabled());
    uint8_t status = 0;
    EXPECT_FALSE(none.Modify("a", "b", status));
    const std::string bad = folder.Write("bad.exp", "not an experience");
    TExperienceEditor one({bad});
    ASSERT_EQ(one.Titles().size(), 1u);    // the list stays parallel to the paths
    EXPECT_EQ(one.Titles()[0], "bad.exp"); // listed by its file name, not as a blank row
    EXPECT_EQ(one.Title(), "");
    EXPECT_FALSE(one.Modify("a", "b", status));
    EXPECT_EQ(status, kExpNotExperience);
}

TEST(SelectLanguageForm, SelectsTheCurrentLanguageWhenItIsARow) {
    struct TCase {
        int count, current, expected;
    };
    const TCase cases[] = {{3, 2, 2}, {3, 0, 0}, {3, 3, -1}, {3, -1, -1}, {0, 0, -1}, {1, 0, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(SelectedLanguageRow(c.count, c.current), c.expected) << c.count << " " << c.current;
}

TEST(ExperienceForms, BlankTitlesAreListedByTheirFileNames) {
    TScratchFolder folder;
    SaveList(folder, "exp00000.exp", "", "", 1);
    SaveList(folder, "exp00001.exp", " \r\n", "", 1);
    SaveList(folder, "exp00002.exp", "Named", "", 1);
    const TExperienceListing listing =
        ListStoredExperiences(folder.Folder(), {"exp00000.exp", "exp00001.exp", "exp00002.exp"});
    EXPECT_EQ(listing.titles, (std::vector<std::string>{"exp00000.exp", "exp00001.exp", "Named"}));

    // The management dialog lists them the same way; its title box shows the stored title, and a
    // title modified to nothing is listed by the file name again.
    TExperienceEditor e(listing.paths);
    EXPECT_EQ(e.Titles(), listing.titles);
    EXPECT_EQ(e.Title(), "");
    e.Select(2);
    uint8_t status = 0;
    ASSERT_TRUE(e.Modify("", "no title now", status));
    EXPECT_EQ(e.Titles()[2], "exp00002.exp");
    EXPECT_EQ(e.Title(), "");
}
