// The example editor and the translation window through their named controls: a recorded
// example edited (rows, delays, notes, a new language), saved and read back byte for byte;
// Cancel; the delete walk and the enabling rules; the stopwatch; an example's notes translated
// into a new language and saved; the close question; files that are no example or have no notes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "ExampleFixtures.h"
#include "ScratchFolder.h"
#include "WindowDriver.h"
#include "examples/win32/ExampleEditorForm.h"
#include "examples/win32/TranslateExampleForm.h"
#include "localization/LanguageChoice.h"

namespace {

using E = TMasterEditFormId;
using T = TTranslateExampleFormId;

// The language file of the run: English unless TINTGATE_SCREENSHOT_LANGUAGE names another.
const char* LanguageFile() {
    const char* l = std::getenv("TINTGATE_SCREENSHOT_LANGUAGE");
    return l ? l : "English.ini";
}
bool English() {
    return std::string(LanguageFile()) == "English.ini";
}

// For screenshots (scripts/dialog-shots.sh): the window is held on the screen until the picture
// of the whole screen was taken.
void Shoot(HWND window, const std::string& name) {
    const char* dir = std::getenv("TINTGATE_SHOTS_DIR");
    if (!dir || !*dir) return;
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::filesystem::path base(dir);
    const std::string stem = name + "-" + std::string(LanguageFile()).substr(0, 2);
    std::ofstream(base / (stem + ".ready")) << stem;
    while (!std::filesystem::exists(base / (stem + ".done"))) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

struct TExampleForms : testing::Test {
    TScratchFolder dir;
    void SetUp() override {
        const std::string path = (std::filesystem::path(TINTGATE_LANGUAGE_DIR) / LanguageFile()).string();
        ASSERT_TRUE(LoadLanguageFile(path, Language(), XLanguage(TINTGATE_PROGRAM_DIR), LanguageName()));
    }
};

BOOL CALLBACK VisitThreadForm(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<std::pair<std::string, HWND>*>(lp);
    if (IsWindowVisible(h) && SameName(NameOf(h), f->first)) {
        f->second = h;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of this thread carrying a form name.
HWND ThreadForm(const std::string& name) {
    std::pair<std::string, HWND> find{name, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), VisitThreadForm, reinterpret_cast<LPARAM>(&find));
    return find.second;
}

void Press(HWND button) {
    SendMessageA(button, BM_CLICK, 0, 0);
}

bool Enabled(HWND h) {
    return IsWindowEnabled(h) != FALSE;
}

// The user types into a box (the text replaces what is there, and counts as typed).
void Type(HWND edit, const std::string& text) {
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// The same typed as characters, whatever the system's code page.
void Type(HWND edit, const std::wstring& text) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// A note with a letter outside ASCII, as typed, as stored and as the list of notes shows it (a
// line break read as a space). Notes are kept in the system's code page, as the player reads them,
// so the note is one that page holds: German on a Western system, Russian on a Cyrillic one.
struct TTypedNote {
    std::wstring typed;
    std::string stored;
    std::wstring row;
};
const TTypedNote& StartNote() {
    static const TTypedNote western{L"Start dr\u00FCcken",
                                    "Start dr\xFC"
                                    "cken",
                                    L"Start dr\u00FCcken"};
    static const TTypedNote cyrillic{L"\u041D\u0430\u0436\u043C\u0438 \u0441\u0442\u0430\u0440\u0442",
                                     "\xCD\xE0\xE6\xEC\xE8 \xF1\xF2\xE0\xF0\xF2",
                                     L"\u041D\u0430\u0436\u043C\u0438 \u0441\u0442\u0430\u0440\u0442"};
    return GetACP() == 1251 ? cyrillic : western;
}
const TTypedNote& TwoLineNote() {
    static const TTypedNote western{L"Jetzt OK\r\ndr\u00FCcken",
                                    "Jetzt OK\r\ndr\xFC"
                                    "cken",
                                    L"Jetzt OK dr\u00FCcken"};
    static const TTypedNote cyrillic{
        L"\u0422\u0435\u043F\u0435\u0440\u044C OK\r\n\u043D\u0430\u0436\u043C\u0438",
        "\xD2\xE5\xEF\xE5\xF0\xFC OK\r\n\xED\xE0\xE6\xEC\xE8",
        L"\u0422\u0435\u043F\u0435\u0440\u044C OK \u043D\u0430\u0436\u043C\u0438"};
    return GetACP() == 1251 ? cyrillic : western;
}

// A row of a list box as the screen shows it.
std::wstring ShownRow(HWND list, int index) {
    const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == LB_ERR || n < 0) return {};
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

// A spin box's own edit box.
HWND SpinEdit(HWND spin) {
    return FindNamed(spin, kIntEditBoxName);
}

// The user selects these rows of a multi-select list (the last one gets the focus rectangle).
void SelectRows(HWND list, const std::vector<int>& rows) {
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    for (int r : rows)
        SendMessageA(list, LB_SETSEL, TRUE, r);
    if (!rows.empty()) SendMessageA(list, LB_SETCARETINDEX, static_cast<WPARAM>(rows.back()), FALSE);
    SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

// A click on a row of a list box or drop-down list: the selection and its notification.
void Choose(HWND list, int row) {
    char cls[16] = {};
    GetClassNameA(list, cls, sizeof cls);
    const bool combo = std::string(cls) == "ComboBox";
    SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageA(GetParent(list), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(list), combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

std::vector<std::string> Rows(HWND list) {
    std::vector<std::string> rows;
    for (int i = 0; i < ListCount(list); ++i)
        rows.push_back(ListText(list, i));
    return rows;
}

std::vector<int> SelectedRowsOf(HWND list) {
    std::vector<int> rows;
    for (int i = 0; i < ListCount(list); ++i)
        if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) rows.push_back(i);
    return rows;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> StreamBytes(TPluginExample& ex) {
    TMemoryStream s;
    EXPECT_TRUE(ex.SaveToStream(s));
    return s.Bytes();
}

// The note of a command in a language, as the player reads it.
std::pair<int32_t, std::string> NoteOf(TPluginExample& ex, int command, int language) {
    ex.SetCurrentLanguage(language);
    std::pair<int32_t, std::string> n;
    ex.GetNote(ex[command], n.first, n.second);
    return n;
}

// Runs the editor on the example while `step` drives it from inside its loop; the step ends the
// dialog itself.
bool RunEditorWith(TPluginExample& example, const std::function<void(HWND form)>& step) {
    TScript script([&] {
        HWND form = ThreadForm(kMasterEditFormName);
        if (!form) return false;
        step(form);
        return true;
    });
    return RunExampleEditor(nullptr, example, TINTGATE_PROGRAM_DIR);
}

} // namespace

TEST_F(TExampleForms, EditorEditsARecordedExampleThatSavesAndReadsBackTheSame) {
    TPluginExample example;
    FillRecorded(example, {"English"}); // move, click, delay 1000, note, move, delay 250
    example.ImageInfo = {320, 200, 4242, "photo.jpg"};
    const bool ok = RunEditorWith(example, [&](HWND form) {
        auto C = [&](const char* name) { return FindNamed(form, name); };
        HWND list = C("lstCommands");
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"Mouse: MOUSEMOVE, snStartButton",
                                                        "Mouse: LBUTTONCLICK, snStartButton",
                                                        "Delay: 1000 ms", "Note: 1500 ms, English: hello",
                                                        "Mouse: MOUSEMOVE, snImage1", "Delay: 250 ms"}));
        EXPECT_EQ(Rows(C("lstLanguage")), std::vector<std::string>{"English"});
        EXPECT_EQ(ListSelection(C("lstLanguage")), 0);
        EXPECT_EQ(TextOf(C("edtImageName")), "photo.jpg");
        if (English()) {
            EXPECT_EQ(TextOf(form), "Edit Example");
        }

        // The note row fills the note fields; a changed text makes it modifiable.
        SelectRows(list, {3});
        EXPECT_EQ(TextOf(C("memNote")), "English: hello");
        EXPECT_EQ(TextOf(SpinEdit(C("NoteDelayEdit"))), "1500");
        EXPECT_FALSE(Enabled(C("btModifyNote")));
        Type(C("memNote"), "Press Start\r\nto correct");
        EXPECT_TRUE(Enabled(C("btModifyNote")));
        Press(C("btModifyNote"));
        EXPECT_EQ(ListText(list, 3), "Note: 1500 ms, Press Start to correct");
        EXPECT_FALSE(Enabled(C("btModifyNote"))) << "the modified mark is cleared";

        // The delay row fills the delay box; another number makes it modifiable.
        SelectRows(list, {2});
        EXPECT_EQ(TextOf(SpinEdit(C("DelayEdit"))), "1000");
        EXPECT_FALSE(Enabled(C("btModifyDelay")));
        SetWindowTextA(SpinEdit(C("DelayEdit")), "2500");
        EXPECT_TRUE(Enabled(C("btModifyDelay")));
        Press(C("btModifyDelay"));
        EXPECT_EQ(ListText(list, 2), "Delay: 2500 ms");

        // The spin box holds 0 to 32000 in steps of 500.
        Press(FindNamed(C("DelayEdit"), kIntEditUpName));
        EXPECT_EQ(TextOf(SpinEdit(C("DelayEdit"))), "3000");
        // Beyond the range the text stays as typed until the box is left.
        SetWindowTextA(SpinEdit(C("DelayEdit")), "40000");
        EXPECT_EQ(TextOf(SpinEdit(C("DelayEdit"))), "40000");
        // A text that is no number is refused: the box keeps the text it had.
        SetWindowTextA(SpinEdit(C("DelayEdit")), "2.5 s");
        EXPECT_EQ(TextOf(SpinEdit(C("DelayEdit"))), "40000");

        // A delay inserted at the first row is the one row selected, and moves down with the button.
        SetWindowTextA(SpinEdit(C("DelayEdit")), "500");
        SelectRows(list, {0});
        Press(C("btInsertDelay"));
        EXPECT_EQ(ListText(list, 0), "Delay: 500 ms");
        EXPECT_EQ(SelectedRowsOf(list), std::vector<int>{0});
        EXPECT_FALSE(Enabled(C("btMoveUp")));
        Press(C("btMoveDown"));
        EXPECT_EQ(ListText(list, 1), "Delay: 500 ms");
        EXPECT_EQ(ListText(list, 0), "Mouse: MOUSEMOVE, snStartButton");
        EXPECT_EQ(SelectedRowsOf(list), std::vector<int>{1});

        // A new language: every note gets an empty one in it, shown once the language is chosen.
        SetWindowTextA(C("edtLanguage"), "Deutsch");
        Press(C("btAddLanguage"));
        EXPECT_EQ(Rows(C("lstLanguage")), (std::vector<std::string>{"English", "Deutsch"}));
        EXPECT_EQ(TextOf(C("edtLanguage")), "");
        SelectRows(list, {4});
        Choose(C("lstLanguage"), 1);
        EXPECT_EQ(TextOf(C("edtLanguage")), "Deutsch");
        EXPECT_EQ(ListText(list, 4), "Note: 0 ms, ");
        EXPECT_EQ(TextOf(C("memNote")), "") << "the selected note shown again, in Deutsch";
        Type(C("memNote"), StartNote().typed);
        SetWindowTextA(SpinEdit(C("NoteDelayEdit")), "2000");
        Press(C("btModifyNote"));
        EXPECT_EQ(ShownRow(list, 4), L"Note: 2000 ms, " + StartNote().row);
        // A note added in Deutsch goes to the end, selected.
        Type(C("memNote"), "Ende");
        Press(C("btAddNote"));
        EXPECT_EQ(ListText(list, 7), "Note: 2000 ms, Ende");
        EXPECT_EQ(SelectedRowsOf(list), std::vector<int>{7});

        SetWindowTextA(C("edtImageName"), "edited.jpg");
        Shoot(form, "example-editor");
        Press(C("btOK"));
    });
    ASSERT_TRUE(ok);

    // What OK wrote back: the commands, both languages, the image name; the rest of the block stays.
    ASSERT_EQ(example.Count(), 8);
    EXPECT_EQ(example.Languages, (std::vector<std::string>{"English", "Deutsch"}));
    EXPECT_EQ(example.ImageInfo, (TExampleImageInfo{320, 200, 4242, "edited.jpg"}));
    EXPECT_EQ(static_cast<TDelayCommand*>(example[1])->Delay, 500);
    EXPECT_EQ(static_cast<TDelayCommand*>(example[3])->Delay, 2500);
    EXPECT_EQ(NoteOf(example, 4, 0), (std::pair<int32_t, std::string>{1500, "Press Start\r\nto correct"}));
    EXPECT_EQ(NoteOf(example, 4, 1), (std::pair<int32_t, std::string>{2000, StartNote().stored}));
    EXPECT_EQ(NoteOf(example, 7, 0), (std::pair<int32_t, std::string>{0, ""}));
    EXPECT_EQ(NoteOf(example, 7, 1), (std::pair<int32_t, std::string>{2000, "Ende"}));

    // Saved, read back and saved again: the same bytes.
    const std::string path = dir.File("edited.epf");
    ASSERT_TRUE(example.SaveToFile(path));
    TPluginExample back;
    ASSERT_TRUE(back.LoadFromFile(path));
    const std::string again = dir.File("again.epf");
    ASSERT_TRUE(back.SaveToFile(again));
    EXPECT_EQ(FileBytes(again), FileBytes(path));
    EXPECT_EQ(back.ImageInfo.ImageName, "edited.jpg");
    EXPECT_EQ(static_cast<TDelayCommand*>(back[3])->Delay, 2500);
    EXPECT_EQ(NoteOf(back, 4, 1), (std::pair<int32_t, std::string>{2000, StartNote().stored}));
}

TEST_F(TExampleForms, EditorCancelAndCloseLeaveTheExampleAsItWas) {
    TPluginExample example;
    FillRecorded(example, {});
    example.ImageInfo.ImageName = "photo.jpg";
    const std::vector<uint8_t> before = StreamBytes(example);
    for (bool closeBox : {false, true}) {
        const bool ok = RunEditorWith(example, [&](HWND form) {
            EXPECT_EQ(Rows(FindNamed(form, "lstLanguage")), std::vector<std::string>{"English"});
            SelectRows(FindNamed(form, "lstCommands"), {0, 1});
            Press(FindNamed(form, "btDeleteCommand"));
            SetWindowTextA(FindNamed(form, "edtImageName"), "other.jpg");
            if (closeBox)
                SendMessageA(form, WM_CLOSE, 0, 0);
            else
                Press(FindNamed(form, "btCancel"));
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(StreamBytes(example), before);
        EXPECT_EQ(example.ImageInfo.ImageName, "photo.jpg");
    }
    // OK without changes saves the English the editor gave the example.
    EXPECT_TRUE(RunEditorWith(example, [](HWND form) { Press(FindNamed(form, "btOK")); }));
    EXPECT_EQ(example.Languages, std::vector<std::string>{"English"});
    EXPECT_EQ(example.Count(), 5);
}

TEST_F(TExampleForms, EditorDeleteWalkAndEnablingRules) {
    TPluginExample example;
    FillRecorded(example, {"English"});
    TMasterEditForm form(nullptr, example, TINTGATE_PROGRAM_DIR);
    TScript script([&] {
        HWND list = form.Control(E::lstCommands);
        auto on = [&](E id) { return Enabled(form.Control(id)); };
        // Nothing selected: only what needs no row.
        EXPECT_FALSE(on(E::btDeleteCommand));
        EXPECT_FALSE(on(E::btInsertNote));
        EXPECT_FALSE(on(E::btAddNote)) << "no text";
        EXPECT_FALSE(on(E::btAddDelay)) << "delay 0";
        EXPECT_FALSE(on(E::btDeleteLanguage)) << "one language";
        EXPECT_FALSE(on(E::btAddLanguage));
        Type(form.Control(E::memNote), "x");
        EXPECT_TRUE(on(E::btAddNote));
        EXPECT_FALSE(on(E::btInsertNote));
        SelectRows(list, {1});
        EXPECT_TRUE(on(E::btInsertNote));
        EXPECT_TRUE(on(E::btMoveUp));
        EXPECT_TRUE(on(E::btMoveDown));

        // Three rows selected: no moving, and Delete removes exactly those three.
        SelectRows(list, {0, 2, 4});
        EXPECT_FALSE(on(E::btMoveUp));
        EXPECT_FALSE(on(E::btMoveDown));
        EXPECT_TRUE(on(E::btDeleteCommand));
        Press(form.Control(E::btDeleteCommand));
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"Mouse: LBUTTONCLICK, snStartButton",
                                                        "Note: 1500 ms, English: hello", "Delay: 250 ms"}));
        EXPECT_EQ(form.Editor().Copy().Count(), 3);
        EXPECT_FALSE(on(E::btDeleteCommand)) << "nothing left selected";

        // Languages: a second one can be deleted, the last but one leaves Delete disabled.
        SetWindowTextA(form.Control(E::edtLanguage), "Deutsch");
        EXPECT_TRUE(on(E::btAddLanguage));
        EXPECT_TRUE(on(E::btRenameLanguage));
        Press(form.Control(E::btAddLanguage));
        EXPECT_TRUE(on(E::btDeleteLanguage));
        // A name the example has already is chosen, not listed twice.
        SetWindowTextA(form.Control(E::edtLanguage), "DEUTSCH");
        Press(form.Control(E::btAddLanguage));
        EXPECT_EQ(Rows(form.Control(E::lstLanguage)), (std::vector<std::string>{"English", "Deutsch"}));
        EXPECT_EQ(ListSelection(form.Control(E::lstLanguage)), 1);
        // Renaming it after the other language would make two of one name.
        SetWindowTextA(form.Control(E::edtLanguage), "english");
        EXPECT_FALSE(on(E::btRenameLanguage));
        EXPECT_TRUE(on(E::btAddLanguage)) << "it chooses English";
        SetWindowTextA(form.Control(E::edtLanguage), "Schweizerdeutsch");
        Press(form.Control(E::btRenameLanguage));
        EXPECT_EQ(Rows(form.Control(E::lstLanguage)),
                  (std::vector<std::string>{"English", "Schweizerdeutsch"}));
        Choose(form.Control(E::lstLanguage), 0);
        Press(form.Control(E::btDeleteLanguage));
        EXPECT_EQ(Rows(form.Control(E::lstLanguage)), std::vector<std::string>{"Schweizerdeutsch"});
        EXPECT_EQ(ListSelection(form.Control(E::lstLanguage)), 0);
        EXPECT_FALSE(on(E::btDeleteLanguage));
        EXPECT_EQ(ListText(list, 1), "Note: 0 ms, ") << "the notes now read in the language left";
        form.EndModal(TModalResult::Cancel);
        return true;
    });
    TPluginExample target;
    EXPECT_EQ(form.Run(target), TModalResult::Cancel);
    EXPECT_EQ(target.Count(), 0);
}

TEST_F(TExampleForms, EditorStopwatchWritesTheMillisecondsBetweenItsPresses) {
    TPluginExample example;
    FillRecorded(example, {"English"});
    uint32_t now = 50'000'000;
    TMasterEditForm form(nullptr, example, TINTGATE_PROGRAM_DIR, [&] { return now; });
    TScript script([&] {
        HWND timer = form.Control(E::btNoteTimer);
        const std::string start = TextOf(timer);
        if (English()) {
            EXPECT_EQ(start, "Start Timer");
        }
        Press(timer);
        EXPECT_TRUE(form.Component(E::btNoteTimer).Down());
        if (English()) {
            EXPECT_EQ(TextOf(timer), "Stop Timer");
        }
        now += 2500;
        Press(timer);
        EXPECT_FALSE(form.Component(E::btNoteTimer).Down());
        EXPECT_EQ(TextOf(timer), start);
        EXPECT_EQ(TextOf(SpinEdit(form.Control(E::NoteDelayEdit))), "2500");
        // The other stopwatch fills the delay box; beyond the box's range it holds the maximum.
        Press(form.Control(E::btTimer));
        now += 45'000;
        Press(form.Control(E::btTimer));
        EXPECT_EQ(form.DelayBox().Value(), 32000);
        EXPECT_TRUE(Enabled(form.Control(E::btAddDelay)));
        Press(form.Control(E::btAddDelay));
        EXPECT_EQ(ListText(form.Control(E::lstCommands), 6), "Delay: 32000 ms");
        form.EndModal(TModalResult::Ok);
        return true;
    });
    TPluginExample target;
    ASSERT_EQ(form.Run(target), TModalResult::Ok);
    EXPECT_EQ(target.Count(), 7);
}

namespace {

void Keys(std::initializer_list<BYTE> keys) {
    for (BYTE k : keys) {
        keybd_event(k, 0, 0, 0);
        keybd_event(k, 0, KEYEVENTF_KEYUP, 0);
    }
}

void ClickAt(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    SetCursorPos(p.x, p.y);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
}

// A click at the end of an edit box's text.
void ClickAtEnd(HWND edit) {
    RECT r;
    GetClientRect(edit, &r);
    ClickAt(edit, r.right - 3, r.bottom / 2);
}

} // namespace

// The delay box typed into with the keyboard as any edit box: keys go where the caret is, the
// caret stays there, Backspace and Delete take one character, a letter is refused in place, and
// a number beyond the range is limited when the box is left.
TEST_F(TExampleForms, EditorNumberBoxesTakeTypedNumbersWhereTheCaretIs) {
    TPluginExample example;
    FillRecorded(example, {"English"});
    TMasterEditForm form(nullptr, example, TINTGATE_PROGRAM_DIR);
    HWND edit = SpinEdit(form.Control(E::DelayEdit));
    int stage = 0, wait = 0;
    std::vector<std::string> seen;
    std::vector<int32_t> values;
    auto note = [&] {
        seen.push_back(TextOf(edit));
        values.push_back(form.DelayBox().Value());
    };
    TScript script([&] {
        if (++wait < 4) return false; // the keys of the stage before are handled by now
        wait = 0;
        switch (stage++) {
        case 0:
            SetForegroundWindow(form.Handle());
            form.DelayBox().SetValue(0);
            return false;
        case 1:
            ClickAtEnd(edit);
            Keys({'4', '0', '0', '0'});
            return false;
        case 2:
            note(); // "04000"
            form.DelayBox().SetValue(32000);
            ClickAtEnd(edit);
            Keys({VK_BACK, VK_BACK, VK_BACK, VK_BACK, VK_BACK, '3', '0', '0', '0'});
            return false;
        case 3:
            note(); // "3000"
            Keys({VK_HOME, VK_RIGHT, 'X', '5'});
            return false;
        case 4:
            note(); // "35000": the letter refused, the 5 after the 3
            Keys({VK_HOME, VK_DELETE});
            return false;
        case 5:
            note(); // "5000"
            Keys({'9'});
            return false;
        case 6: {
            note(); // "95000", limited when the box is left for the Add button
            Shoot(form.Handle(), "editor-typed-delay");
            RECT r;
            GetClientRect(form.Control(E::btAddDelay), &r);
            ClickAt(form.Control(E::btAddDelay), r.right / 2, r.bottom / 2);
            return false;
        }
        default:
            note();
            form.EndModal(TModalResult::Ok);
            return true;
        }
    });
    TPluginExample target;
    ASSERT_EQ(form.Run(target), TModalResult::Ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"04000", "3000", "35000", "5000", "95000", "32000"}));
    EXPECT_EQ(values, (std::vector<int32_t>{4000, 3000, 32000, 5000, 32000, 32000}));
    ASSERT_EQ(target.Count(), example.Count() + 1);
    const auto* added = dynamic_cast<const TDelayCommand*>(target.Items(target.Count() - 1));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Delay, 32000);
}

namespace {

// A chooser that answers the open dialog with `open` and the save dialog with `save` (empty:
// cancelled), and counts what it was asked.
struct TChooser {
    std::string open, save;
    int opens = 0, saves = 0;
    TExampleFileChooser Get() {
        return [this](HWND, bool s, std::filesystem::path& path) {
            ++(s ? saves : opens);
            path = std::filesystem::path(s ? save : open);
            return !path.empty();
        };
    }
};

// Two notes in English and a third command between them.
std::string WriteEnglishShow(const TScratchFolder& dir, const std::string& name) {
    TPluginExample ex;
    FillRecorded(ex, {"English"});
    ex.InsertNote(800, "Now press OK", ex.Count());
    const std::string path = dir.File(name);
    EXPECT_TRUE(ex.SaveToFile(path));
    return path;
}

} // namespace

TEST_F(TExampleForms, TranslationIntoANewLanguageIsSavedAsShw) {
    TChooser chooser{WriteEnglishShow(dir, "lesson.epf"), dir.File("lesson.shw")};
    const std::vector<uint8_t> original = FileBytes(chooser.open);
    TBoxAnswerer boxes(IDOK);
    TTranslateExampleForm form(nullptr, TINTGATE_PROGRAM_DIR, chooser.Get());
    EXPECT_EQ(NameOf(form.Handle()), kTranslateExampleFormName);
    TScript script([&] {
        if (chooser.opens == 0) return false; // the window opens its dialog once it runs
        auto C = [&](T id) { return form.Control(id); };
        if (English()) {
            EXPECT_EQ(TextOf(form.Handle()), "Translate Example: lesson.epf");
        }
        EXPECT_EQ(Rows(C(T::lstNotes)),
                  (std::vector<std::string>{"1) 1500 ms, English: hello", "2) 800 ms, Now press OK"}));
        EXPECT_EQ(ListSelection(C(T::lstNotes)), 0);
        EXPECT_EQ(ComboSelection(C(T::cmbFirstLanguage)), 0);
        EXPECT_EQ(ComboSelection(C(T::cmbSecondLanguage)), 0);
        EXPECT_EQ(TextOf(C(T::memFirstLanguage)), "English: hello");
        if (English()) {
            EXPECT_EQ(TextOf(C(T::lbDisplayTime1)), "Display time: 1500 ms");
        }
        EXPECT_FALSE(Enabled(C(T::btSave)));
        EXPECT_TRUE(Enabled(C(T::btModifySecond)));
        EXPECT_FALSE(Enabled(C(T::btHelp))) << "it has nothing to show";

        // A new language: both boxes keep English selected and list it.
        SetWindowTextA(C(T::edtLanguage), "Deutsch");
        Press(C(T::btAddLanguage));
        EXPECT_TRUE(Enabled(C(T::btSave)));
        EXPECT_EQ(ComboCount(C(T::cmbSecondLanguage)), 2);
        EXPECT_EQ(ComboSelection(C(T::cmbFirstLanguage)), 0);
        EXPECT_EQ(ComboSelection(C(T::cmbSecondLanguage)), 0);
        // Chosen as second language: the text is empty and the time is English's while its own is 0.
        Choose(C(T::cmbSecondLanguage), 1);
        EXPECT_EQ(TextOf(C(T::memSecondLanguage)), "");
        EXPECT_EQ(TextOf(SpinEdit(C(T::edtSecondTime))), "1500");
        Type(C(T::memSecondLanguage), "Hallo");
        Press(C(T::btModifySecond));
        Choose(C(T::lstNotes), 1);
        EXPECT_EQ(TextOf(C(T::memFirstLanguage)), "Now press OK");
        EXPECT_EQ(TextOf(SpinEdit(C(T::edtSecondTime))), "800");
        Type(C(T::memSecondLanguage), TwoLineNote().typed);
        // The time box holds 0 to 100000 in steps of 500 and refuses letters.
        SetWindowTextA(SpinEdit(C(T::edtSecondTime)), "99800");
        Press(FindNamed(C(T::edtSecondTime), kIntEditUpName));
        EXPECT_EQ(form.SecondTimeBox().Value(), 100000);
        SetWindowTextA(SpinEdit(C(T::edtSecondTime)), "abc");
        EXPECT_EQ(TextOf(SpinEdit(C(T::edtSecondTime))), "100000");
        SetWindowTextA(SpinEdit(C(T::edtSecondTime)), "3000");
        Press(C(T::btModifySecond));
        // The rows follow lstLanguage's language.
        Choose(C(T::lstLanguage), 1);
        EXPECT_EQ(ListCount(C(T::lstNotes)), 2);
        EXPECT_EQ(ShownRow(C(T::lstNotes), 0), L"1) 1500 ms, Hallo");
        EXPECT_EQ(ShownRow(C(T::lstNotes), 1), L"2) 3000 ms, " + TwoLineNote().row);
        EXPECT_EQ(TextOf(C(T::edtLanguage)), "Deutsch");
        Shoot(form.Handle(), "translate-example");

        Press(C(T::btSaveAs));
        EXPECT_EQ(chooser.saves, 1);
        if (English()) {
            EXPECT_EQ(TextOf(form.Handle()), "Translate Example: lesson.shw");
        }
        EXPECT_FALSE(Enabled(C(T::btSave)));
        Press(C(T::btExit)); // nothing unsaved: no question
        return true;
    });
    form.Run();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(FileBytes(chooser.open), original) << "the opened file is left alone";

    // The saved show, as the player reads it: the commands unchanged, the notes in both languages.
    TPluginExample saved;
    ASSERT_TRUE(saved.LoadFromFile(chooser.save));
    TPluginExample source;
    ASSERT_TRUE(source.LoadFromFile(chooser.open));
    ASSERT_EQ(saved.Count(), source.Count());
    EXPECT_EQ(saved.Languages, (std::vector<std::string>{"English", "Deutsch"}));
    EXPECT_EQ(NoteOf(saved, 3, 0), NoteOf(source, 3, 0));
    EXPECT_EQ(NoteOf(saved, 3, 1), (std::pair<int32_t, std::string>{1500, "Hallo"}));
    EXPECT_EQ(NoteOf(saved, 6, 1), (std::pair<int32_t, std::string>{3000, TwoLineNote().stored}));
    EXPECT_EQ(NoteOf(saved, 6, 0), (std::pair<int32_t, std::string>{800, "Now press OK"}));
}

TEST_F(TExampleForms, TranslationCloseQuestionAndLanguageBoxes) {
    TChooser chooser{WriteEnglishShow(dir, "close.epf"), ""};
    const std::vector<uint8_t> original = FileBytes(chooser.open);
    {
        TBoxAnswerer boxes(IDCANCEL);
        TTranslateExampleForm form(nullptr, TINTGATE_PROGRAM_DIR, chooser.Get());
        TScript script([&] {
            if (chooser.opens == 0) return false;
            auto C = [&](T id) { return form.Control(id); };
            for (const char* l : {"Deutsch", "Suomi"}) {
                SetWindowTextA(C(T::edtLanguage), l);
                Press(C(T::btAddLanguage));
            }
            Choose(C(T::cmbFirstLanguage), 1);  // Deutsch
            Choose(C(T::cmbSecondLanguage), 2); // Suomi
            // Renaming keeps both selections.
            Choose(C(T::lstLanguage), 1);
            SetWindowTextA(C(T::edtLanguage), "SUOMI");
            EXPECT_FALSE(Enabled(C(T::btRenameLanguage))) << "another language has the name";
            SetWindowTextA(C(T::edtLanguage), "Deutsch (CH)");
            Press(C(T::btRenameLanguage));
            EXPECT_EQ(ComboText(C(T::cmbFirstLanguage), ComboSelection(C(T::cmbFirstLanguage))),
                      "Deutsch (CH)");
            EXPECT_EQ(ComboSelection(C(T::cmbSecondLanguage)), 2);
            // Deleting English: the boxes select their names again where they now stand.
            Choose(C(T::lstLanguage), 0);
            Press(C(T::btDeleteLanguage));
            EXPECT_EQ(ComboSelection(C(T::cmbFirstLanguage)), 0);
            EXPECT_EQ(ComboSelection(C(T::cmbSecondLanguage)), 1);
            // Deleting the language the second box shows: it falls back to the first.
            Choose(C(T::lstLanguage), 1);
            Press(C(T::btDeleteLanguage));
            EXPECT_EQ(ComboSelection(C(T::cmbFirstLanguage)), 0);
            EXPECT_EQ(ComboSelection(C(T::cmbSecondLanguage)), 0);
            EXPECT_FALSE(Enabled(C(T::btDeleteLanguage)));

            // Cancel keeps the window open.
            Press(C(T::btExit));
            EXPECT_EQ(boxes.Count(), 1u);
            if (English()) {
                EXPECT_EQ(boxes.Texts().back(), "Example was modified. Save it?");
            }
            EXPECT_TRUE(IsWindowVisible(form.Handle()));
            // Yes saves into the opened file (Save with a file name) and closes.
            boxes.SetButton(IDYES);
            Press(C(T::btExit));
            return true;
        });
        form.Run();
        EXPECT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(chooser.saves, 0) << "Save had a file name";
    }
    TPluginExample saved;
    ASSERT_TRUE(saved.LoadFromFile(chooser.open));
    EXPECT_EQ(saved.Languages, std::vector<std::string>{"Deutsch (CH)"});
    EXPECT_NE(FileBytes(chooser.open), original);

    // No closes and leaves the file as it was.
    const std::vector<uint8_t> before = FileBytes(chooser.open);
    {
        TBoxAnswerer boxes(IDNO);
        TTranslateExampleForm form(nullptr, TINTGATE_PROGRAM_DIR, chooser.Get());
        TScript script([&] {
            if (chooser.opens < 2) return false;
            SetWindowTextA(form.Control(T::edtLanguage), "Suomi");
            Press(form.Control(T::btAddLanguage));
            SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
            return true;
        });
        form.Run();
        EXPECT_EQ(boxes.Count(), 1u);
    }
    EXPECT_EQ(FileBytes(chooser.open), before);
}

TEST_F(TExampleForms, TranslationOfFilesThatAreNoExampleOrHaveNoNotes) {
    TPluginExample plain;
    plain.AddLanguage("English");
    plain.AddDelay(100);
    const std::string none = dir.File("none.epf");
    ASSERT_TRUE(plain.SaveToFile(none));
    const std::string junk =
        dir.Write("junk.epf", "QZPSHOX and more bytes than a header would need............");
    for (const std::string& path : {junk, none}) {
        TChooser chooser{path, ""};
        TBoxAnswerer boxes(IDOK);
        TTranslateExampleForm form(nullptr, TINTGATE_PROGRAM_DIR, chooser.Get());
        TScript script([&] {
            // The open has run to its end once its message box is answered and gone.
            if (chooser.opens == 0 || boxes.Count() == 0 || FindMessageBox(GetCurrentProcessId()))
                return false;
            auto C = [&](T id) { return form.Control(id); };
            EXPECT_EQ(ListCount(C(T::lstNotes)), 0);
            EXPECT_FALSE(Enabled(C(T::btModifySecond)));
            EXPECT_FALSE(Enabled(C(T::btSave)));
            if (path == junk) {
                EXPECT_EQ(ListCount(C(T::lstLanguage)), 0);
                EXPECT_EQ(ComboCount(C(T::cmbFirstLanguage)), 0);
                if (English()) {
                    EXPECT_EQ(TextOf(form.Handle()), "Translate Example");
                    EXPECT_EQ(boxes.Texts().front(), "The file " + path + " is not an example.");
                }
            } else {
                EXPECT_EQ(Rows(C(T::lstLanguage)), std::vector<std::string>{"English"});
                if (English()) {
                    EXPECT_EQ(TextOf(form.Handle()), "Translate Example: none.epf");
                    EXPECT_EQ(boxes.Texts().front(), "Example has no notes.");
                }
            }
            Press(C(T::btExit));
            return true;
        });
        form.Run();
        EXPECT_EQ(boxes.Count(), 1u) << path;
    }
}

// That every text fits is checked with every window's texts (DialogTexts_test.cpp).
TEST_F(TExampleForms, TheEditorsCaptionComesFromTheChosenLanguageFile) {
    struct TCase {
        const char* file;
        const char* editCaption;
    } cases[] = {{"English.ini", "Edit Example"},
                 {"Russian.ini",
                  "\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5 \xEF\xF0\xE8\xEC\xE5\xF0\xE0"}};
    for (const TCase& c : cases) {
        const std::string path = (std::filesystem::path(TINTGATE_LANGUAGE_DIR) / c.file).string();
        ASSERT_TRUE(LoadLanguageFile(path, Language(), XLanguage(TINTGATE_PROGRAM_DIR), LanguageName()));
        TPluginExample example;
        FillRecorded(example, {"English"});
        TMasterEditForm editor(nullptr, example, TINTGATE_PROGRAM_DIR);
        EXPECT_EQ(TextOf(editor.Handle()), c.editCaption) << c.file;
    }
    SetUp();
}

namespace {

BOOL CALLBACK VisitFileDialog(HWND h, LPARAM lp) {
    DWORD process = 0;
    GetWindowThreadProcessId(h, &process);
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (process == GetCurrentProcessId() && IsWindowVisible(h) && std::string(cls) == "#32770" &&
        TextOf(h) != "Chromira Plugin") {
        *reinterpret_cast<HWND*>(lp) = h;
        return FALSE;
    }
    return TRUE;
}

// Answers the next open or save dialog of the process from a second thread: notes the filter it
// shows, types the file name and presses its OK button.
class TFileDialogAnswer {
  public:
    explicit TFileDialogAnswer(std::string name) : name_(std::move(name)) {
        thread_ = std::thread([this] {
            HWND dialog = nullptr;
            if (!WaitFor([&] {
                    EnumWindows(VisitFileDialog, reinterpret_cast<LPARAM>(&dialog));
                    return dialog != nullptr;
                }))
                return;
            filter_ = TextOf(GetDlgItem(dialog, 0x470)); // the file type box
            // The file name box: an extended combo box whose combo box holds the edit box.
            HWND nameBox = GetDlgItem(dialog, 0x47C);
            HWND combo = FindWindowExA(nameBox, nullptr, "ComboBox", nullptr);
            HWND edit = FindWindowExA(combo ? combo : nameBox, nullptr, "Edit", nullptr);
            SetWindowTextA(edit ? edit : nameBox, name_.c_str());
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            if (WaitFor([&] { return !IsWindow(dialog); })) return;
            // Refused (a box of its own, most likely): closed from here, so that the test fails
            // instead of waiting for ever.
            for (int i = 0; i < 5 && IsWindow(dialog); ++i) {
                HWND top = nullptr;
                EnumWindows(VisitFileDialog, reinterpret_cast<LPARAM>(&top));
                if (top) PostMessageA(top, WM_CLOSE, 0, 0);
                WaitFor([&] { return top == nullptr || !IsWindow(top); }, 2000);
            }
        });
    }
    ~TFileDialogAnswer() { thread_.join(); }
    std::string Filter() {
        thread_.join();
        thread_ = std::thread([] {});
        return filter_;
    }

  private:
    std::string name_, filter_;
    std::thread thread_;
};

} // namespace

TEST_F(TExampleForms, SystemDialogsOpenEpfAndSaveShwUnlessAnotherExtensionIsTyped) {
    const std::string lesson = WriteEnglishShow(dir, "lesson.epf");
    const TExampleFileChooser choose = SystemExampleFileChooser(dir.Folder());
    std::filesystem::path path;
    {
        TFileDialogAnswer answer("lesson.epf");
        ASSERT_TRUE(choose(nullptr, false, path));
        EXPECT_EQ(answer.Filter(), "Example (*.epf)");
    }
    EXPECT_TRUE(std::filesystem::equivalent(path, lesson)) << path;
    {
        TFileDialogAnswer answer("translated");
        ASSERT_TRUE(choose(nullptr, true, path));
        EXPECT_EQ(answer.Filter(), "Example (*.shw)");
    }
    EXPECT_EQ(path.filename().string(), "translated.shw");
    EXPECT_EQ(path.parent_path(), std::filesystem::path(dir.Folder()));
    {
        TFileDialogAnswer answer("translated.epf");
        ASSERT_TRUE(choose(nullptr, true, path));
    }
    EXPECT_EQ(path.filename().string(), "translated.epf");
}

namespace {

// A real click on a row of a list box.
void ClickRow(HWND list, int row) {
    RECT r{};
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    ClickAt(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void ClickMiddle(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    ClickAt(w, r.right / 2, r.bottom / 2);
}

bool Wraps(HWND edit) {
    return (GetWindowLongA(edit, GWL_STYLE) & ES_AUTOHSCROLL) == 0;
}

} // namespace

// A 1 MB note (CR LF, lone LF and CR, long lines) selected with the mouse: the window answers
// another thread while the note is shown, and the note typed into and saved comes back byte for
// byte; a short note after it is word-wrapped again and kept as it was.
TEST_F(TExampleForms, EditorWithAMegabyteNoteAnswersAndKeepsTheNotesBytes) {
    std::string big;
    for (int i = 0; big.size() < 1000000; ++i) {
        big += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
        if (i % 1000 == 0) big += std::string(60000, 'w'); // a paragraph too long to wrap
    }
    const std::string little = "one\r\ntwo\nthree\rfour";
    TPluginExample example;
    FillRecorded(example, {"English"});
    const int bigRow = example.InsertNote(700, big, example.Count());
    const int littleRow = example.InsertNote(800, little, example.Count());
    TMasterEditForm form(nullptr, example, TINTGATE_PROGRAM_DIR);
    HWND list = form.Control(E::lstCommands);

    // Waits in a thread of its own for the note box to hold the note, each question answered
    // within 30 s (the box that word-wrapped it took many minutes).
    std::atomic<int> answer{0}; // 0 waiting, 1 shown, -1 no answer
    std::thread watcher;
    const auto watch = [&] {
        watcher = std::thread([&] {
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < 120000) {
                DWORD_PTR length = 0;
                // The box is made again when the note is too long to wrap: a gone box is asked again.
                HWND box = FindNamed(form.Handle(), "memNote");
                SetLastError(0);
                if (box && !SendMessageTimeoutA(box, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 30000, &length) &&
                    GetLastError() == ERROR_TIMEOUT) {
                    answer = -1;
                    return;
                }
                if (length == big.size()) {
                    answer = 1;
                    return;
                }
                Sleep(10);
            }
            answer = -1;
        });
    };
    int stage = 0, wait = 0;
    bool bigUnwrapped = false, littleWrapped = false;
    std::string littleShown;
    TScript script([&] {
        if (++wait < 4) return false;
        wait = 0;
        switch (stage++) {
        case 0:
            SetForegroundWindow(form.Handle());
            ClickRow(list, bigRow);
            watch();
            return false;
        case 1:
            if (answer == 0) {
                --stage; // still waiting
                return false;
            }
            if (answer < 0) {
                form.EndModal(TModalResult::Cancel);
                return true;
            }
            bigUnwrapped = !Wraps(form.Control(E::memNote));
            ClickMiddle(form.Control(E::memNote));
            keybd_event(VK_CONTROL, 0, 0, 0);
            Keys({VK_END});
            keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
            Keys({'Z'});
            return false;
        case 2:
            ClickMiddle(form.Control(E::btModifyNote));
            return false;
        case 3:
            ClickRow(list, littleRow);
            return false;
        case 4:
            littleShown = TextOf(form.Control(E::memNote));
            littleWrapped = Wraps(form.Control(E::memNote));
            ClickMiddle(form.Control(E::btOK));
            return false;
        default:
            form.EndModal(TModalResult::Cancel); // OK was not taken
            return true;
        }
    });
    TPluginExample target;
    const TModalResult result = form.Run(target);
    if (watcher.joinable()) watcher.join();
    ASSERT_EQ(answer, 1) << "the window did not answer while the 1 MB note was shown";
    ASSERT_EQ(result, TModalResult::Ok);
    EXPECT_TRUE(bigUnwrapped);
    EXPECT_TRUE(littleWrapped);
    EXPECT_EQ(littleShown, little);

    // Saved and read again.
    TMemoryStream s;
    ASSERT_TRUE(target.SaveToStream(s));
    TPluginExample back;
    TMemoryStream in(s.Bytes());
    ASSERT_TRUE(back.LoadFromStream(in));
    const auto shownBig = NoteOf(back, bigRow, 0);
    EXPECT_EQ(shownBig.first, 700);
    EXPECT_TRUE(shownBig.second == big + "z")
        << "the 1 MB note came back changed, " << shownBig.second.size() << " bytes for " << big.size() + 1;
    EXPECT_EQ(NoteOf(back, littleRow, 0), std::make_pair(int32_t(800), little));
}
