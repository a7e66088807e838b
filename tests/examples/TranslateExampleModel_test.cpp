#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "ExampleFixtures.h"
#include "ScratchFolder.h"
#include "examples/TranslateExampleModel.h"

namespace {

// Two notes in English and Deutsch between mouse commands, saved to a file of the folder.
std::string WriteTwoNotes(const TScratchFolder& dir, const std::string& name) {
    TPluginExample ex;
    FillRecorded(ex, {"English", "Deutsch"});
    ex.SetCurrentLanguage(0);
    const int n = ex.InsertNote(800, "second", ex.Count());
    ex.SetCurrentLanguage(1);
    ex.SetNote(ex[n], 600, "zweite");
    const std::string path = dir.File(name);
    EXPECT_TRUE(ex.SaveToFile(path));
    return path;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(TranslateExample, OpeningCollectsTheNotesAndBuildsTheirRows) {
    TScratchFolder dir;
    const std::string path = WriteTwoNotes(dir, "two.epf");
    TExampleTranslator t;
    ASSERT_TRUE(t.Open(path));
    EXPECT_EQ(t.NoteIndex(), (std::vector<int>{3, 6}));
    EXPECT_EQ(t.NoteRows(0), (std::vector<std::string>{"1) 1500 ms, English: hello", "2) 800 ms, second"}));
    EXPECT_EQ(t.NoteRows(1), (std::vector<std::string>{"1) 0 ms, Deutsch: hello", "2) 600 ms, zweite"}));
    EXPECT_EQ(t.Caption("Translate Example", kTranslateCaptionFormat), "Translate Example: two.epf");
    EXPECT_FALSE(t.Modified());
}

TEST(TranslateExample, ANewLanguageShowsTheFirstLanguagesTimeWhileItsOwnIsZero) {
    TScratchFolder dir;
    TExampleTranslator t;
    ASSERT_TRUE(t.Open(WriteTwoNotes(dir, "two.epf")));
    bool added = false;
    EXPECT_EQ(t.AddLanguage("Suomi", added), 2);
    EXPECT_TRUE(added);
    EXPECT_TRUE(t.Modified());
    for (int i : t.NoteIndex())
        EXPECT_EQ(static_cast<const TNoteCommand*>(t.Example()[i])->Notes.Count(), 3);
    EXPECT_EQ(t.ShowNote(0, 0, 2),
              (TNoteView{true, true, "English: hello", "Display time: 1500 ms", "", 1500}));
    EXPECT_EQ(t.ShowNote(1, 0, 2).secondTime, 800);
    // Deutsch has 0 for the first note and 600 for the second: only the 0 falls back.
    EXPECT_EQ(t.ShowNote(0, 0, 1).secondTime, 1500);
    EXPECT_EQ(t.ShowNote(1, 0, 1).secondTime, 600);
    EXPECT_EQ(t.ShowNote(1, -1, 1), (TNoteView{false, true, "", "", "zweite", 600}))
        << "no first language: no fallback";
    EXPECT_EQ(t.ShowNote(1, 1, -1), (TNoteView{true, false, "zweite", "Display time: 600 ms", "", 0}));
    EXPECT_EQ(t.ShowNote(7, 0, 1), TNoteView{});
    EXPECT_EQ(t.ShowNote(0, 0, 2, "%s %x %d ms (%d)").firstTimeLabel, "%s %x 1500 ms (%d)");
}

TEST(TranslateExample, TranslatedNotesSurviveSavingAndReading) {
    TScratchFolder dir;
    TExampleTranslator t;
    ASSERT_TRUE(t.Open(WriteTwoNotes(dir, "two.epf")));
    bool added;
    t.AddLanguage("Suomi", added);
    EXPECT_TRUE(t.ModifySecond(0, 2, 1200, "moi\r\nmaailma"));
    EXPECT_TRUE(t.ModifySecond(1, 2, 700, "toinen"));
    EXPECT_FALSE(t.ModifySecond(2, 2, 1, "no such note"));
    EXPECT_FALSE(t.ModifySecond(0, 3, 1, "no such language"));
    EXPECT_EQ(t.NoteRows(2), (std::vector<std::string>{"1) 1200 ms, moi maailma", "2) 700 ms, toinen"}));
    const std::string saved = dir.File("two.shw");
    ASSERT_TRUE(t.SaveTo(saved));
    EXPECT_FALSE(t.Modified());
    EXPECT_EQ(t.Caption("Translate Example", kTranslateCaptionFormat), "Translate Example: two.shw");

    TExampleTranslator again;
    ASSERT_TRUE(again.Open(saved));
    EXPECT_EQ(again.Languages(), (std::vector<std::string>{"English", "Deutsch", "Suomi"}));
    EXPECT_EQ(again.NoteRows(2), t.NoteRows(2));
    EXPECT_EQ(again.NoteRows(0),
              (std::vector<std::string>{"1) 1500 ms, English: hello", "2) 800 ms, second"}));
    const std::string copy = dir.File("copy.shw");
    ASSERT_TRUE(again.SaveTo(copy));
    EXPECT_EQ(FileBytes(copy), FileBytes(saved));
}

TEST(TranslateExample, FailuresKeepTheWindowHonest) {
    TScratchFolder dir;
    TExampleTranslator t;
    ASSERT_TRUE(t.Open(WriteTwoNotes(dir, "two.epf")));
    bool added;
    t.AddLanguage("Suomi", added);
    // A save that fails keeps the changes marked, so that closing still asks.
    EXPECT_FALSE(t.SaveTo(dir.File("no-such-folder/x.shw")));
    EXPECT_TRUE(t.Modified());
    EXPECT_EQ(t.Example().LastError.Message, 25);

    // A file that is no example: empty lists, the plain caption, nothing modified.
    const std::string junk = dir.Write("junk.epf", "not a show at all");
    EXPECT_FALSE(t.Open(junk));
    EXPECT_EQ(t.NoteCount(), 0);
    EXPECT_FALSE(t.Modified());
    EXPECT_EQ(t.Example().LastError.Message, 22);
    EXPECT_EQ(t.Caption("Translate Example", kTranslateCaptionFormat), "Translate Example");
    EXPECT_FALSE(t.Enabled(0, true, 0).modifySecond);

    // An example without notes opens, with nothing to modify.
    TPluginExample plain;
    plain.AddLanguage("English");
    plain.AddDelay(100);
    const std::string none = dir.File("none.epf");
    ASSERT_TRUE(plain.SaveToFile(none));
    ASSERT_TRUE(t.Open(none));
    EXPECT_EQ(t.NoteCount(), 0);
    EXPECT_TRUE(t.NoteRows(0).empty());
    EXPECT_FALSE(t.Enabled(0, true, 0).modifySecond);
}

TEST(TranslateExample, LanguagesAndEnabling) {
    TScratchFolder dir;
    TExampleTranslator t;
    ASSERT_TRUE(t.Open(WriteTwoNotes(dir, "two.epf")));
    using E = TExampleTranslator::TEnabling;
    EXPECT_EQ(t.Enabled(-1, true, -1), (E{false, false, false, false, false}));
    EXPECT_EQ(t.Enabled(1, false, 0), (E{false, true, true, true, true}));
    EXPECT_EQ(t.Enabled(2, false, 2), (E{false, false, true, false, false}));
    EXPECT_FALSE(t.Enabled(0, false, 1, true).renameLanguage) << "the name of another language";
    bool added;
    EXPECT_EQ(t.AddLanguage("english", added), 0);
    EXPECT_FALSE(added);
    EXPECT_FALSE(t.Modified()) << "nothing was added";
    EXPECT_FALSE(t.RenameLanguage(1, "ENGLISH"));
    EXPECT_TRUE(t.RenameLanguage(1, "Deutsch (CH)"));
    EXPECT_TRUE(t.Enabled(-1, true, -1).save);
    EXPECT_TRUE(t.DeleteLanguage(0));
    EXPECT_EQ(t.Languages(), std::vector<std::string>{"Deutsch (CH)"});
    EXPECT_EQ(t.NoteRows(0), (std::vector<std::string>{"1) 0 ms, Deutsch: hello", "2) 600 ms, zweite"}));
    EXPECT_FALSE(t.DeleteLanguage(0)) << "the last language stays";
    EXPECT_FALSE(t.Enabled(0, true, 0).deleteLanguage);
}

TEST(TranslateExample, RefreshedSelectionOfALanguageBox) {
    const std::vector<std::string> three{"English", "Deutsch", "Suomi"};
    const std::vector<std::string> renamed{"English", "Swiss", "Suomi"};
    const std::vector<std::string> two{"English", "Suomi"};
    struct Case {
        const char* what;
        int oldCount, oldIndex;
        std::string oldText;
        const std::vector<std::string>& items;
        int expect;
    } cases[] = {
        {"rename keeps the index", 3, 1, "Deutsch", renamed, 1},
        {"add finds the name again", 2, 1, "Suomi", three, 2},
        {"delete of another finds the name", 3, 2, "suomi", two, 1},
        {"delete of the selected one takes the first", 3, 1, "Deutsch", two, 0},
        {"no selection stays none", 2, -1, "", three, -1},
        {"no items, no selection", 1, 0, "English", {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefreshedSelection(c.oldCount, c.oldIndex, c.oldText, c.items), c.expect) << c.what;
}

TEST(TranslateExample, CloseQuestion) {
    EXPECT_EQ(CloseStep(false, TCloseAnswer::Cancel), TCloseStep::Close) << "nothing to ask";
    EXPECT_EQ(CloseStep(true, TCloseAnswer::Yes), TCloseStep::SaveThenClose);
    EXPECT_EQ(CloseStep(true, TCloseAnswer::No), TCloseStep::Close);
    EXPECT_EQ(CloseStep(true, TCloseAnswer::Cancel), TCloseStep::Stay);
}
