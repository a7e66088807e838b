#include <gtest/gtest.h>

#include <set>

#include "ExampleFixtures.h"
#include "ScratchFolder.h"
#include "examples/ExampleEditorModel.h"

namespace {

using I = TMasterEditFormId;

std::vector<uint8_t> Bytes(TPluginExample& ex) {
    TMemoryStream s;
    EXPECT_TRUE(ex.SaveToStream(s));
    return s.Bytes();
}

std::vector<uint8_t> KindsOf(const TExampleList& ex) {
    std::vector<uint8_t> k;
    for (int i = 0; i < ex.Count(); ++i)
        k.push_back(ex[i]->Kind);
    return k;
}

bool StateOf(const std::vector<TStateOf<I>>& states, I id) {
    for (const auto& s : states)
        if (s.id == id) return s.on;
    ADD_FAILURE() << "no state for row " << RowIndex(id);
    return false;
}

} // namespace

TEST(ExampleEditor, RowsOfTheFourKindsInTheCurrentLanguage) {
    TPluginExample ex;
    FillRecorded(ex, {"English", "Deutsch"});
    auto open = std::make_unique<TShowCmdOpenFile>();
    open->FileName = "C:\\shows\\pic.jpg";
    ex.Insert(0, std::move(open));
    TExampleEditor ed(ex);
    EXPECT_EQ(ed.Rows(), (std::vector<std::string>{"Open file: pic.jpg", "Mouse: MOUSEMOVE, snStartButton",
                                                   "Mouse: LBUTTONCLICK, snStartButton", "Delay: 1000 ms",
                                                   "Note: 1500 ms, English: hello",
                                                   "Mouse: MOUSEMOVE, snImage1", "Delay: 250 ms"}));
    ed.SelectLanguage(1);
    EXPECT_EQ(ed.Row(4), "Note: 0 ms, Deutsch: hello");
    // Codes outside the tables still give a row, with empty names.
    TPluginExample odd;
    odd.AddLanguage("English");
    odd.AddAction(RecordedMouse(200, 77, 0, 0));
    EXPECT_EQ(CommandRow(odd, 0), "Mouse: , ");
    EXPECT_EQ(CommandRow(odd, 1), "");
    // A row has one line: each line break of a note, of whatever kind, is one blank.
    for (const auto& [text, row] : {std::pair<std::string, std::string>{"a\r\nb", "a b"},
                                    {"a\nb\rc", "a b c"},
                                    {"a\r\n\r\nb\r\n", "a  b "},
                                    {"\r", " "}})
        EXPECT_EQ(OneLine(text), row) << text;
}

TEST(ExampleEditor, ConstructionAddsEnglishAndOkSavesItWithTheImageName) {
    TPluginExample source;
    FillRecorded(source, {});
    source.ImageInfo = {640, 480, 777, "old.jpg"};
    source.FileName = "C:\\x.epf";
    TExampleEditor ed(source);
    EXPECT_EQ(ed.Copy().Languages, std::vector<std::string>{"English"});
    EXPECT_EQ(ed.Copy().CurrentLanguage(), 0);
    EXPECT_EQ(ed.ImageName(), "old.jpg");
    EXPECT_TRUE(source.Languages.empty()) << "the source is untouched until OK";

    ed.Accept(source, "a-very-long-image-name-of-forty-chars.jpg");
    EXPECT_EQ(source.Languages, std::vector<std::string>{"English"});
    EXPECT_EQ(source.ImageInfo.ImageName,
              std::string("a-very-long-image-name-of-forty-chars.jpg").substr(0, 30));
    EXPECT_EQ(source.ImageInfo.Width, 640) << "the image block other than the name stays";
    EXPECT_EQ(source.ImageInfo.Checksum, 777);
    EXPECT_EQ(source.FileName, "C:\\x.epf");
}

TEST(ExampleEditor, CancelAfterAnyChangesLeavesTheExampleAsItWas) {
    TPluginExample source;
    FillRecorded(source, {"English", "Deutsch"});
    source.ImageInfo.ImageName = "photo.jpg";
    const std::vector<uint8_t> before = Bytes(source);
    {
        TExampleEditor ed(source);
        ed.AddNote(500, "new");
        ed.InsertDelay(3000, 0);
        ed.ModifyDelay(0, 10);
        ed.DeleteSelected({false, true, true});
        ed.Move(0, 1);
        bool added;
        ed.AddLanguage("Suomi", added);
        ed.RenameLanguage(0, "British");
        ed.DeleteLanguage(1);
    }
    EXPECT_EQ(Bytes(source), before);
}

TEST(ExampleEditor, NoteAddedInLanguageOneIsEmptyInTheOthers) {
    TPluginExample source;
    FillRecorded(source, {"English", "Deutsch", "Suomi"});
    TExampleEditor ed(source);
    ed.SelectLanguage(1);
    const int at = ed.InsertNote(2500, "Zweite\r\nZeile", 2);
    ASSERT_EQ(at, 2);
    const auto& notes = static_cast<const TNoteCommand*>(ed.Copy()[2])->Notes;
    ASSERT_EQ(notes.Count(), 3);
    EXPECT_EQ(notes[0]->Time, 0);
    EXPECT_EQ(notes[0]->Text, "");
    EXPECT_EQ(notes[1]->Time, 2500);
    EXPECT_EQ(notes[1]->Text, "Zweite\r\nZeile");
    EXPECT_EQ(notes[2]->Text, "");
    EXPECT_EQ(ed.Row(2), "Note: 2500 ms, Zweite Zeile") << "the row on one line";
    const int last = ed.AddNote(100, "last");
    EXPECT_EQ(last, ed.Copy().Count() - 1);
}

TEST(ExampleEditor, ModifyNoteAndDelayOnlyOnTheirOwnKind) {
    TPluginExample source;
    FillRecorded(source, {"English"}); // 0 move, 1 click, 2 delay, 3 note, 4 move, 5 delay
    TExampleEditor ed(source);
    EXPECT_FALSE(ed.ModifyNote(2, 1, "x"));
    EXPECT_FALSE(ed.ModifyDelay(3, 1));
    EXPECT_FALSE(ed.ModifyDelay(99, 1));
    EXPECT_TRUE(ed.ModifyNote(3, 4000, "changed"));
    EXPECT_TRUE(ed.ModifyDelay(2, 1500));
    EXPECT_EQ(ed.Row(3), "Note: 4000 ms, changed");
    EXPECT_EQ(ed.Row(2), "Delay: 1500 ms");
}

TEST(ExampleEditor, ModifyingANoteReadWithTooFewNotesGivesEveryLanguageItsNote) {
    TPluginExample source;
    source.AddLanguage("English");
    source.InsertNote(100, "one", 0);
    source.AddLanguage("Deutsch");                          // pads
    static_cast<TNoteCommand*>(source[0])->Notes.Delete(1); // as a file written elsewhere might hold it
    TExampleEditor ed(source);
    ed.SelectLanguage(1);
    EXPECT_EQ(ed.RowClicked(0), (TRowFill{true, false, "", 0}));
    ASSERT_TRUE(ed.ModifyNote(0, 700, "eins"));
    const auto& notes = static_cast<const TNoteCommand*>(ed.Copy()[0])->Notes;
    ASSERT_EQ(notes.Count(), 2);
    EXPECT_EQ(notes[0]->Text, "one");
    EXPECT_EQ(notes[1]->Text, "eins");
}

TEST(ExampleEditor, ClickingARowFillsTheFieldsOfItsKind) {
    TPluginExample source;
    FillRecorded(source, {"English", "Deutsch"});
    TExampleEditor ed(source);
    struct Case {
        int row, language;
        TRowFill fill;
    } cases[] = {
        {0, 0, {false, false, "", 0}},                 // mouse: nothing
        {2, 0, {false, true, "", 1000}},               // delay: its pause
        {3, 0, {true, false, "English: hello", 1500}}, // note: text and time
        {3, 1, {true, false, "Deutsch: hello", 0}},    // in the current language
        {42, 0, {false, false, "", 0}},
    };
    for (const Case& c : cases) {
        ed.SelectLanguage(c.language);
        EXPECT_EQ(ed.RowClicked(c.row), c.fill) << c.row << "/" << c.language;
    }
}

TEST(ExampleEditor, DeleteWalkRemovesExactlyTheSelectedRows) {
    TPluginExample source;
    FillRecorded(source, {"English"}); // kinds 0 0 2 1 0 2
    struct Case {
        std::vector<bool> selected;
        std::vector<int> gone;
        std::vector<uint8_t> left;
    } cases[] = {
        {{false, true, true, false, true, false}, {1, 1, 2}, {0, 1, 2}},
        {{true, true, true, true, true, true}, {0, 0, 0, 0, 0, 0}, {}},
        {{false, false, false, false, false, true}, {5}, {0, 0, 2, 1, 0}},
        {{}, {}, {0, 0, 2, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        TExampleEditor ed(source);
        EXPECT_EQ(ed.DeleteSelected(c.selected), c.gone);
        EXPECT_EQ(KindsOf(ed.Copy()), c.left);
    }
}

TEST(ExampleEditor, MoveExchangesWithTheNeighbourAndStopsAtTheEnds) {
    TPluginExample source;
    FillRecorded(source, {"English"});
    TExampleEditor ed(source);
    EXPECT_EQ(ed.Move(3, -1), 2);
    EXPECT_EQ(KindsOf(ed.Copy()), (std::vector<uint8_t>{0, 0, 1, 2, 0, 2}));
    EXPECT_EQ(ed.Move(2, +1), 3);
    EXPECT_EQ(KindsOf(ed.Copy()), (std::vector<uint8_t>{0, 0, 2, 1, 0, 2}));
    EXPECT_EQ(ed.Move(0, -1), -1);
    EXPECT_EQ(ed.Move(5, +1), -1);
    EXPECT_EQ(ed.Move(-1, +1), -1);
    EXPECT_EQ(KindsOf(ed.Copy()), (std::vector<uint8_t>{0, 0, 2, 1, 0, 2}));
}

TEST(ExampleEditor, LanguagesStayInStepWithTheList) {
    TPluginExample source;
    FillRecorded(source, {"English"});
    TExampleEditor ed(source);
    bool added = false;
    EXPECT_EQ(ed.AddLanguage("Deutsch", added), 1);
    EXPECT_TRUE(added);
    EXPECT_EQ(ed.AddLanguage("DEUTSCH", added), 1) << "the one already there";
    EXPECT_FALSE(added);
    EXPECT_EQ(ed.AddLanguage("", added), -1);
    EXPECT_EQ(ed.Copy().Languages, (std::vector<std::string>{"English", "Deutsch"}));
    EXPECT_EQ(static_cast<const TNoteCommand*>(ed.Copy()[3])->Notes.Count(), 2);

    EXPECT_FALSE(ed.RenameLanguage(1, "english")) << "a second English would be ambiguous";
    EXPECT_TRUE(ed.RenameLanguage(1, "deutsch")) << "its own name in other letters is fine";
    EXPECT_FALSE(ed.RenameLanguage(5, "X"));
    EXPECT_TRUE(LanguageNameTaken(ed.Copy().Languages, "ENGLISH", 1));
    EXPECT_FALSE(LanguageNameTaken(ed.Copy().Languages, "ENGLISH", 0)) << "its own name";
    EXPECT_FALSE(LanguageNameTaken(ed.Copy().Languages, "Suomi", -1));

    ed.SelectLanguage(1);
    EXPECT_EQ(ed.DeleteLanguage(1), 0) << "the language before it is selected";
    EXPECT_EQ(ed.Copy().CurrentLanguage(), 0);
    EXPECT_EQ(ed.Row(3), "Note: 1500 ms, English: hello");
    EXPECT_EQ(ed.DeleteLanguage(0), -1) << "the last language stays";
    EXPECT_FALSE(StateOf(ed.EnabledStates({true, 0, 1}), I::btDeleteLanguage));
}

TEST(ExampleEditor, EnablingRules) {
    TPluginExample source;
    FillRecorded(source, {"English", "Deutsch"}); // 2 delay 1000, 3 note 1500 "English: hello"
    TExampleEditor ed(source);
    struct Case {
        const char* what;
        TEditorView v;
        std::vector<std::pair<I, bool>> expect;
    } cases[] = {
        {"nothing selected, memo empty",
         {false, -1, 0, true, false, 0, 0, true},
         {{I::btAddNote, false},
          {I::btInsertNote, false},
          {I::btModifyNote, false},
          {I::btAddDelay, false},
          {I::btDeleteCommand, false},
          {I::btMoveUp, false},
          {I::btAddLanguage, false},
          {I::btDeleteLanguage, false}}},
        {"memo text but no language",
         {false, 0, 1, false, true, 0, 0, true},
         {{I::btAddNote, false}, {I::btInsertNote, false}}},
        {"memo text and a language, no row",
         {true, -1, 0, false, false, 0, 0, true},
         {{I::btAddNote, true}, {I::btInsertNote, false}, {I::btDeleteLanguage, true}}},
        {"note row, unchanged",
         {true, 3, 1, false, false, 1500, 0, true},
         {{I::btInsertNote, true}, {I::btModifyNote, false}, {I::btModifyDelay, false}}},
        {"note row, memo modified", {true, 3, 1, false, true, 1500, 0, true}, {{I::btModifyNote, true}}},
        {"note row, other time",
         {true, 3, 1, true, false, 2000, 0, true},
         {{I::btModifyNote, true}, {I::btAddNote, false}}},
        {"note row, other time, no language",
         {false, 3, 1, true, false, 2000, 0, true},
         {{I::btModifyNote, false}}},
        {"delay row, same pause",
         {true, 2, 1, true, false, 0, 1000, true},
         {{I::btModifyDelay, false},
          {I::btAddDelay, true},
          {I::btInsertDelay, true},
          {I::btModifyNote, false}}},
        {"delay row, other pause", {true, 2, 1, true, false, 0, 1500, true}, {{I::btModifyDelay, true}}},
        {"delay 0",
         {true, 2, 1, true, false, 0, 0, true},
         {{I::btAddDelay, false}, {I::btInsertDelay, false}, {I::btModifyDelay, true}}},
        {"first row",
         {true, 0, 1, true, false, 0, 0, true},
         {{I::btMoveUp, false}, {I::btMoveDown, true}, {I::btDeleteCommand, true}}},
        {"last row", {true, 5, 1, true, false, 0, 0, true}, {{I::btMoveUp, true}, {I::btMoveDown, false}}},
        {"two rows",
         {true, 3, 2, true, false, 0, 0, true},
         {{I::btMoveUp, false}, {I::btMoveDown, false}, {I::btDeleteCommand, true}}},
        {"language text, no language selected",
         {false, -1, 0, true, false, 0, 0, false},
         {{I::btAddLanguage, true}, {I::btRenameLanguage, false}, {I::btDeleteLanguage, false}}},
        {"language text and selection",
         {true, -1, 0, true, false, 0, 0, false},
         {{I::btAddLanguage, true}, {I::btRenameLanguage, true}, {I::btDeleteLanguage, true}}},
        {"language text naming another language",
         {true, -1, 0, true, false, 0, 0, false, true},
         {{I::btAddLanguage, true}, {I::btRenameLanguage, false}}},
    };
    for (const Case& c : cases)
        for (const auto& [id, on] : c.expect)
            EXPECT_EQ(StateOf(ed.EnabledStates(c.v), id), on) << c.what << ", row " << RowIndex(id);

    TPluginExample empty;
    TExampleEditor none(empty);
    EXPECT_FALSE(StateOf(none.EnabledStates({true, 0, 0, false, false, 0, 500, true}), I::btInsertNote))
        << "an empty example has no selected command";
    EXPECT_FALSE(StateOf(none.EnabledStates({true, 0, 0, false, false, 0, 500, true}), I::btInsertDelay));
    EXPECT_TRUE(StateOf(none.EnabledStates({true, 0, 0, false, false, 0, 500, true}), I::btAddDelay));
}

TEST(ExampleEditor, StopwatchGivesTheAbsoluteMilliseconds) {
    TStopwatch w;
    EXPECT_FALSE(w.Running());
    w.Start(36'000'000);
    EXPECT_TRUE(w.Running());
    EXPECT_EQ(w.Stop(36'002'500), 2500);
    EXPECT_FALSE(w.Running());
    // Past midnight the time of day starts again: the difference is taken as it stands.
    w.Start(86'399'000);
    EXPECT_EQ(w.Stop(500), 86'398'500);
}

TEST(ExampleEditor, EditedExampleSavedAndLoadedIsTheSame) {
    TScratchFolder dir;
    TPluginExample source;
    FillRecorded(source, {"English"});
    TExampleEditor ed(source);
    ed.InsertDelay(2000, 1);
    bool added;
    ed.AddLanguage("Deutsch", added);
    ed.SelectLanguage(1);
    ed.ModifyNote(4, 900, "Hallo");
    ed.Accept(source, "photo.jpg");
    const std::string path = dir.File("edited.epf");
    ASSERT_TRUE(source.SaveToFile(path));
    TPluginExample back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(Bytes(back), Bytes(source));
    EXPECT_EQ(back.ImageInfo.ImageName, "photo.jpg");
    EXPECT_EQ(CommandRow(back, 1), "Delay: 2000 ms");
    back.SetCurrentLanguage(1);
    EXPECT_EQ(CommandRow(back, 4), "Note: 900 ms, Hallo");
}

// A note wraps in the box unless one of its lines (only CR LF ends one) is longer than the limit.
TEST(ExampleEditor, NoteWrapsUnlessALineIsTooLong) {
    const std::string atLimit(kNoteWrapLimit, 'a');
    const struct {
        std::string text;
        bool wraps;
    } cases[] = {
        {"", true},
        {"short\r\nnote", true},
        {atLimit, true},
        {atLimit + "b", false},
        {atLimit + "\r\n" + atLimit, true},
        {"x\r\n" + atLimit + "b\r\ny", false},
        {atLimit.substr(1) + "\n" + "bc", false},  // a lone LF ends no line
        {atLimit.substr(1) + "\r" + "bc", false},  // nor a lone CR
        {atLimit.substr(2) + "\r\n" + "bc", true}, // CR LF does
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteWraps(c.text), c.wraps) << c.text.size() << " bytes";
}
