// The experience panel and its dialogs through the named controls: save after a Start, see the
// title in cmbExperience, apply it in a new run for the same image; modify and delete in the
// management dialog; the failure messages; the example language chooser; a new language taken
// at once by every open window; and every text fitting its control in both language files.
#include "workspace/win32/ExperienceForms.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ColorcliRun.h"
#include "MainWindowTest.h"
#include "ShownTexts.h"
#include "StepRun.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "collections/win32/PalettePanel.h"
#include "engine/Stream.h"
#include "examples/ExampleList.h"
#include "localization/LanguageChoice.h"
#include "workspace/LanguageForm.h"
#include "workspace/win32/LanguageForm.h"
#include "workspace/win32/MainForm.h"

namespace {

using I = TMainId;
using E = TEditExperienceFormId;

struct TFindForm {
    std::string name;
    HWND found = nullptr;
};

BOOL CALLBACK VisitForm(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<TFindForm*>(lp);
    if (IsWindowVisible(h) && SameName(NameOf(h), f->name)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK VisitBox(HWND h, LPARAM lp) {
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (IsWindowVisible(h) && std::string(cls) == "#32770") {
        *reinterpret_cast<HWND*>(lp) = h;
        return FALSE;
    }
    return TRUE;
}

// A message box of this thread still open.
HWND FindThreadMessageBox() {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), VisitBox, reinterpret_cast<LPARAM>(&box));
    return box;
}

// A visible top-level window of this thread carrying a form name.
HWND FindForm(const std::string& name) {
    TFindForm find{name};
    EnumThreadWindows(GetCurrentThreadId(), VisitForm, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

void Click(HWND button) {
    SendMessageA(button, BM_CLICK, 0, 0);
}

// A user's choice in a list box or drop-down list: the selection and its notification.
void ChooseRow(HWND list, int row, bool combo) {
    SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageA(GetParent(list), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(list), combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

// The caption part of a text by Tag as the language file holds it.
std::string TagCaption(const std::string& file, int tag) {
    char text[512] = {};
    GetPrivateProfileStringA("Common", std::to_string(tag).c_str(), "", text, sizeof text, file.c_str());
    const std::string entry = text;
    return entry.substr(0, entry.find('|'));
}

// The test image of ExchangeBytes as a binary PPM: pixel (x, y) = (x * 16, y * 16, 200).
std::string PpmOfExchangeImage(int w, int h) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s += static_cast<char>(x * 16);
            s += static_cast<char>(y * 16);
            s += static_cast<char>(200);
        }
    return s;
}

std::string ReadTitle(const std::string& path) {
    TCorrectionList header;
    return header.LoadHeaderFromFile(path) ? header.Title : "(unreadable)";
}

struct TExperienceWindowTest : TMainWindowTest {
    TExperienceWindowTest() : TMainWindowTest(IDOK) {}
    void SetUp() override {
        CopyLanguageFiles({"English.ini", "Russian.ini"});
        WriteImage();
        UseLanguage();
        StoreEarlierRun();
    }
    // Runs the steps once the window is up, each until it returns true, then closes the window.
    static void Run(TMainForm& form, std::vector<std::function<bool()>> steps) {
        TMainWindowTest::Run(form, std::move(steps), {3});
    }
    static std::vector<std::string> ExperienceItems(TMainForm& form) {
        std::vector<std::string> out;
        HWND box = form.Control(I::cmbExperience);
        for (int i = 0; i < ComboCount(box); ++i)
            out.push_back(ComboText(box, i));
        return out;
    }
    std::string Message(int n) { return Language().GetSectionMessage("Messages", n); }
    // Experience files with the given titles, one correction each.
    std::vector<std::string> StoredExperiences(std::initializer_list<const char*> titles) {
        std::vector<std::string> paths;
        int n = 0;
        for (const char* t : titles) {
            TCorrectionList list;
            list.Title = t;
            list.Comment = std::string("about ") + t;
            TCorrection c;
            c.blocks.push_back(TLutBlock::Identity());
            c.blocks[0].Table(0)[0] = static_cast<uint8_t>(n + 1);
            list.AddCopy(c);
            char name[32];
            std::snprintf(name, sizeof name, "exp%.5d.exp", n++);
            paths.push_back(folder.File(name));
            EXPECT_TRUE(list.SaveToFile(paths.back()));
        }
        return paths;
    }
};

} // namespace

TEST_F(TExperienceWindowTest, SavedAfterStartListedAndAppliedInANewRunGivesTheSameImage) {
    std::vector<uint8_t> started;
    std::vector<std::string> listed;
    std::string caption, titleLabel;
    int typed = 0;
    {
        TMainForm form(Options());
        EXPECT_FALSE(IsWindowEnabled(form.Control(I::btSaveExperience)));  // nothing to save yet
        EXPECT_FALSE(IsWindowEnabled(form.Control(I::btApplyExperience))); // nothing listed
        Run(form, {
                      [&] {
                          CreateRegionFromRect(form.Workflow().Regions, {20, 5, 30, 12}, kRegionWhite, {});
                          CreateRegionFromRect(form.Workflow().Regions, {1, 20, 8, 28}, kRegionBlack, {});
                          Click(form.Control(I::sbtStart));
                          started = form.Workflow().Result.pixels;
                          return true;
                      },
                      [&] {
                          // The dialog's loop holds the thread: the click is posted.
                          EXPECT_TRUE(IsWindowEnabled(form.Control(I::btSaveExperience)));
                          PostMessageA(form.Control(I::btSaveExperience), BM_CLICK, 0, 0);
                          return true;
                      },
                      [&] {
                          HWND dialog = FindForm(kSaveExperienceFormName);
                          if (!dialog) return false;
                          caption = TextOf(dialog);
                          titleLabel = TextOf(FindNamed(dialog, "lbTitle"));
                          HWND title = FindNamed(dialog, "edtTitle");
                          // Typed: 120 characters, of which the box takes 100.
                          for (int i = 0; i < 120; ++i)
                              SendMessageA(title, WM_CHAR, 'x', 0);
                          typed = GetWindowTextLengthA(title);
                          SetWindowTextA(title, "Coffee cup");
                          SetWindowTextA(FindNamed(dialog, "memComment"), "white lip\r\ndark corner");
                          Click(FindNamed(dialog, "btSave"));
                          return true;
                      },
                      [&] {
                          listed = ExperienceItems(form);
                          return true;
                      },
                  });
        ASSERT_EQ(form.ExperiencePaths().size(), 1u);
        EXPECT_EQ(std::filesystem::path(form.ExperiencePaths()[0]).filename(), "exp00000.exp");
    }
    EXPECT_EQ(caption, "Save experience");
    EXPECT_EQ(titleLabel, "Title:");
    EXPECT_EQ(typed, kExperienceTitleLimit);
    EXPECT_EQ(listed, (std::vector<std::string>{"Coffee cup"}));
    TCorrectionList stored;
    ASSERT_TRUE(stored.LoadFromFile(folder.File("exp00000.exp")));
    EXPECT_EQ(stored.Comment, "white lip\r\ndark corner");
    EXPECT_EQ(stored.Count(), 1);

    // A new run on the same image: the experience instead of the regions.
    TMainForm form(Options());
    std::vector<uint8_t> applied;
    std::string label;
    Run(form, {[&] {
            EXPECT_EQ(ExperienceItems(form), (std::vector<std::string>{"Coffee cup"}));
            EXPECT_EQ(ComboSelection(form.Control(I::cmbExperience)), 0);
            Click(form.Control(I::btApplyExperience));
            applied = form.Workflow().Result.pixels;
            label = TextOf(form.Control(I::lbSecondImage));
            return true;
        }});
    ASSERT_FALSE(started.empty());
    EXPECT_NE(started, form.Workflow().Initial.pixels); // the Start changed the image
    EXPECT_EQ(applied, started);
    EXPECT_EQ(label, "Processed image (step 1)");
    EXPECT_EQ(form.Workflow().History.Corrections().Count(), 1);
#ifdef TINTGATE_COLORCLI_EXE
    // The command line applies the same file to the same image: the same pixels.
    folder.Write("cli/in.ppm", PpmOfExchangeImage(40, 30));
    ASSERT_EQ(RunProgram("\"" TINTGATE_COLORCLI_EXE "\" apply --exp \"" + folder.File("exp00000.exp") +
                         "\" \"" + folder.File("cli/in.ppm") + "\" --out-dir \"" + folder.File("out") + "\""),
              0);
    EXPECT_EQ(PpmPixels(folder.File("out/in.ppm"), 40, 30), RgbOf(form.Workflow().Result));
#endif
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
}

TEST_F(TExperienceWindowTest, ManagementDialogModifiesAndDeletesOnlyOnOk) {
    const std::vector<std::string> paths = StoredExperiences({"Alpha", "Beta", "Gamma"});
    TMainForm form(Options());
    std::vector<std::string> rows, afterCancel, afterOk;
    bool modifyAtStart = true, deleteAtStart = false, modifyEdited = false, modifyBack = true,
         modifyAfter = true, helpEnabled = true;
    std::string shownTitle, shownComment, caption, secondTitle;
    int round = 0;
    auto openDialog = [&] {
        PostMessageA(form.Control(I::btEditExperience), BM_CLICK, 0, 0);
        return true;
    };
    Run(form, {
                  openDialog,
                  [&] {
                      HWND d = FindForm(kEditExperienceFormName);
                      if (!d) return false;
                      caption = TextOf(d);
                      HWND list = FindNamed(d, "lstExperience"), title = FindNamed(d, "edtTitle");
                      for (int i = 0; i < ListCount(list); ++i)
                          rows.push_back(ListText(list, i));
                      shownTitle = TextOf(title);
                      shownComment = TextOf(FindNamed(d, "memComment"));
                      modifyAtStart = IsWindowEnabled(FindNamed(d, "btModify"));
                      deleteAtStart = IsWindowEnabled(FindNamed(d, "btDelete"));
                      helpEnabled = IsWindowEnabled(FindNamed(d, "btHelp"));
                      SetWindowTextA(title, "Alpha 2");
                      modifyEdited = IsWindowEnabled(FindNamed(d, "btModify"));
                      SetWindowTextA(title, "Alpha");
                      modifyBack = IsWindowEnabled(FindNamed(d, "btModify"));
                      SetWindowTextA(title, "Alpha 2");
                      Click(FindNamed(d, "btModify"));
                      modifyAfter = IsWindowEnabled(FindNamed(d, "btModify"));
                      ChooseRow(list, 1, false);
                      secondTitle = TextOf(title);
                      Click(FindNamed(d, "btDelete"));
                      Click(FindNamed(d, "btCancel"));
                      return true;
                  },
                  [&] {
                      afterCancel = ExperienceItems(form);
                      return true;
                  },
                  openDialog,
                  [&] {
                      HWND d = FindForm(kEditExperienceFormName);
                      if (!d) return false;
                      ChooseRow(FindNamed(d, "lstExperience"), 2, false);
                      Click(FindNamed(d, "btDelete"));
                      ++round;
                      Click(FindNamed(d, "btOK"));
                      return true;
                  },
                  [&] {
                      afterOk = ExperienceItems(form);
                      return true;
                  },
              });
    EXPECT_EQ(caption, "Edit experiences");
    EXPECT_EQ(rows, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(shownTitle, "Alpha");
    EXPECT_EQ(shownComment, "about Alpha");
    EXPECT_FALSE(modifyAtStart);
    EXPECT_TRUE(deleteAtStart);
    EXPECT_FALSE(helpEnabled); // no help yet
    EXPECT_TRUE(modifyEdited);
    EXPECT_FALSE(modifyBack); // changed back: nothing to write
    EXPECT_FALSE(modifyAfter);
    EXPECT_EQ(secondTitle, "Beta");
    // Cancel: the modification stays written, the deleted file stays.
    EXPECT_EQ(afterCancel, (std::vector<std::string>{"Alpha 2", "Beta", "Gamma"}));
    EXPECT_TRUE(std::filesystem::exists(paths[1]));
    // OK: the file goes, and the item with it.
    EXPECT_EQ(round, 1);
    EXPECT_EQ(afterOk, (std::vector<std::string>{"Alpha 2", "Beta"}));
    EXPECT_FALSE(std::filesystem::exists(paths[2]));
    EXPECT_EQ(ReadTitle(paths[0]), "Alpha 2");
    // The corrections stayed as they were.
    TCorrectionList back;
    ASSERT_TRUE(back.LoadFromFile(paths[0]));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0]->blocks[0].Table(0)[0], 1);
}

TEST_F(TExperienceWindowTest, FailedSaveAndUnreadableExperienceAreReported) {
    StoredExperiences({"Good", ""}); // the untitled one is listed by its file name
    // A header that reads, a body cut short: listed, but it cannot be applied.
    std::string cut = std::string("EXPE\x01\0\0\0", 8) + std::string("\x03\0\0\0Cut", 7) +
                      std::string("\0\0\0\0", 4) + std::string("\x01\0\0\0", 4) + std::string(64, '\0');
    const std::string cutPath = folder.Write("exp00002.exp", cut);
    const std::string gone = folder.Path() + "-gone";
    TMainForm form(Options());
    std::vector<std::string> listed, afterSave;
    std::vector<uint8_t> processed;
    int cutItem = -1;
    bool renamed = false, back = false;
    Run(form, {
                  [&] {
                      listed = ExperienceItems(form);
                      for (size_t i = 0; i < form.ExperiencePaths().size(); ++i)
                          if (form.ExperiencePaths()[i] == cutPath) cutItem = static_cast<int>(i);
                      if (cutItem < 0) return true;
                      Click(form.Control(I::sbtStart));
                      processed = form.Workflow().Result.pixels;
                      ChooseRow(form.Control(I::cmbExperience), cutItem, true);
                      Click(form.Control(I::btApplyExperience)); // the box is answered on its thread
                      return true;
                  },
                  [&] {
                      PostMessageA(form.Control(I::btSaveExperience), BM_CLICK, 0, 0);
                      return true;
                  },
                  [&] {
                      HWND d = FindForm(kSaveExperienceFormName);
                      if (!d) return false;
                      SetWindowTextA(FindNamed(d, "edtTitle"), "Nowhere");
                      // The program folder is gone while the dialog is open: nothing can be written.
                      renamed = MoveFileA(folder.Path().c_str(), gone.c_str()) != FALSE;
                      Click(FindNamed(d, "btSave"));
                      return true;
                  },
                  [&] {
                      // Once message 2 was answered and the list refreshed.
                      if (boxes.Count() < 2 || FindThreadMessageBox()) return false;
                      afterSave = ExperienceItems(form);
                      back = MoveFileA(gone.c_str(), folder.Path().c_str()) != FALSE;
                      return true;
                  },
              });
    EXPECT_EQ(listed, (std::vector<std::string>{"Good", "exp00001.exp", "Cut"}));
    ASSERT_GE(cutItem, 0);
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(back);
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "The experience file " + cutPath + " is damaged or cannot be read.");
    EXPECT_EQ(texts[1], Message(2));
    // The list was refreshed from the folder that was not there.
    EXPECT_TRUE(afterSave.empty());
    // Apply changed nothing: the Start's step and its processed image are kept.
    EXPECT_EQ(form.Workflow().History.Corrections().Count(), 1);
    EXPECT_EQ(form.Workflow().Result.pixels, processed);
}

TEST_F(TExperienceWindowTest, ExampleLanguageChooserSelectsTheCurrentOneAndCancelKeepsIt) {
    TPluginExample example;
    for (const char* l : {"English", "Russian", "Deutsch"})
        example.AddLanguage(l);
    example.SetCurrentLanguage(2);
    {
        TSelectLanguageForm form(nullptr, example);
        EXPECT_EQ(NameOf(form.Handle()), kSelectLanguageFormName);
        EXPECT_EQ(TextOf(form.Handle()), "Language of the example");
        HWND list = form.Control(TSelectLanguageFormId::lstLanguages);
        ASSERT_EQ(ListCount(list), 3);
        EXPECT_EQ(ListText(list, 1), "Russian");
        EXPECT_EQ(ListSelection(list), 2);
        TScript script([&] {
            ChooseRow(list, 0, false);
            Click(form.Control(TSelectLanguageFormId::btCancel));
            return true;
        });
        EXPECT_EQ(form.ShowModal(), TModalResult::Cancel);
        EXPECT_EQ(example.CurrentLanguage(), 2);
    }
    TSelectLanguageForm form(nullptr, example);
    TScript script([&] {
        ChooseRow(form.Control(TSelectLanguageFormId::lstLanguages), 0, false);
        Click(form.Control(TSelectLanguageFormId::btOK));
        return true;
    });
    EXPECT_EQ(form.ShowModal(), TModalResult::Ok);
    EXPECT_EQ(example.CurrentLanguage(), 0);
}

// Every text a form takes from the language file that it does not show as the file means it
// (converted with the code page the test names for the file): captions and hints by message
// number, captions by Tag, the form's own caption.
std::vector<std::string> TextsNotShown(const TForm& form, const std::string& file, UINT codePage,
                                       int16_t captionMessage) {
    const TLanguage& l = Language();
    std::vector<std::string> out;
    auto expect = [&](const char* what, const std::wstring& shown, const std::string& text) {
        if (shown != InCodePage(text, codePage))
            out.push_back(std::string(what) + ": \"" + Utf8(shown) + "\" for \"" +
                          Utf8(InCodePage(text, codePage)) + "\"");
    };
    if (captionMessage)
        expect("caption", ShownText(form.Handle()), l.GetSectionMessage("Messages", captionMessage));
    for (const TComponentRow& row : form.Rows()) {
        const TFormComponent& c = form.ComponentAt(row.id);
        const bool menu = row.kind == TComponentKind::MenuItem;
        const bool shows = menu || row.kind == TComponentKind::Button ||
                           row.kind == TComponentKind::ToolButton || row.kind == TComponentKind::CheckBox ||
                           row.kind == TComponentKind::Radio || row.kind == TComponentKind::GroupBox ||
                           row.kind == TComponentKind::Label;
        if (menu && row.Has(kRowNotInMenu)) continue;
        const std::wstring shown = menu ? ShownMenuText(c.Menu(), c.CommandId()) : ShownText(c.Handle());
        std::string caption;
        if (row.captionMessage > 0) caption = l.GetSectionMessage("Messages", row.captionMessage);
        if (row.tag > 0) caption = TagCaption(file, row.tag);
        if (shows && !caption.empty()) expect(row.name, shown, caption);
        if (row.hintMessage > 0)
            expect((std::string(row.name) + " hint").c_str(), c.ShownHint(),
                   l.GetSectionMessage("Messages", row.hintMessage));
    }
    return out;
}

TEST_F(TExperienceWindowTest, ANewLanguageReachesEveryOpenWindowAtOnce) {
    TMainForm form(Options());
    // Another window open beside the main one.
    std::unique_ptr<TSaveExperienceForm> other;
    struct TSeen {
        std::vector<std::string> mainNotShown, otherNotShown;
        std::wstring level, step, undo, firstWhite, stripHint, stripHintOfFile;
        std::string stored;
    };
    // What the strip's tooltip shows over its scroll arrow.
    auto stripHint = [&] {
        HWND arrow = FindNamed(form.Handle(), kScrollLeftName);
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = nullptr;
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(arrow);
        info.hdr.code = TTN_GETDISPINFOW;
        SendMessageW(GetParent(arrow), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return std::wstring(info.lpszText ? info.lpszText : L"");
    };
    std::vector<TSeen> seen;
    auto look = [&](const char* file, UINT codePage) {
        return [&, file, codePage] {
            const std::string path = folder.File(std::string("Language/") + file);
            HWND white = form.Control(I::cmbWhitePoints);
            seen.push_back(
                {TextsNotShown(form, path, codePage, 0),
                 TextsNotShown(*other, path, codePage, kSaveExperienceCaptionMessage),
                 ShownText(form.Control(I::btWhiteLevel)), ShownText(form.Control(I::lbSecondImage)),
                 ShownComboText(form.Control(I::cmbUndo), ComboCount(form.Control(I::cmbUndo)) - 1),
                 ShownComboText(white, 0), stripHint(),
                 InCodePage(Language().GetSectionMessage("Messages", 97), codePage), ""});
            registry.ReadString(kPluginRegistryKey, kLanguageFileNameValue, seen.back().stored);
            return true;
        };
    };
    auto choose = [&](const char* file) {
        return [&, file] {
            HWND d = FindForm(kLanguageFormName);
            if (!d) return false;
            HWND files = FindNamed(d, "cbLanguageFiles");
            const int row = static_cast<int>(SendMessageA(files, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                          reinterpret_cast<LPARAM>(file)));
            EXPECT_GE(row, 0) << file;
            ChooseRow(files, row, true);
            Click(FindNamed(d, "btOK"));
            return true;
        };
    };
    auto openLanguage = [&] {
        PostMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(form.Component(I::mnLanguage).CommandId(), 0), 0);
        return true;
    };
    Run(form, {
                  [&] {
                      Click(form.Control(I::sbtStart));
                      other =
                          std::make_unique<TSaveExperienceForm>(form.Handle(), form.State().ProgramFolder);
                      return look("English.ini", 1252)();
                  },
                  openLanguage,
                  choose("Russian.ini"),
                  look("Russian.ini", 1251),
                  openLanguage,
                  choose("English.ini"),
                  look("English.ini", 1252),
              });
    ASSERT_EQ(seen.size(), 3u);
    // What the window makes from the file's texts follows as well: the level button shows its
    // level's name, the step label and the undo list their messages, the point list its default.
    const std::vector<std::vector<std::wstring>> made = {
        {L"soft", L"Processed image (step 1)", L"Step 0", L"Default:"},
        {L"мягкий", L"Обработанное изображение (шаг 1)", L"Шаг 0", L"По умолчанию:"},
        {L"soft", L"Processed image (step 1)", L"Step 0", L"Default:"},
    };
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].mainNotShown, std::vector<std::string>{});
        EXPECT_EQ(seen[i].otherNotShown, std::vector<std::string>{});
        EXPECT_EQ(Utf8(seen[i].level), Utf8(made[i][0]));
        EXPECT_EQ(Utf8(seen[i].step), Utf8(made[i][1]));
        EXPECT_EQ(Utf8(seen[i].undo), Utf8(made[i][2]));
        EXPECT_EQ(Utf8(seen[i].firstWhite.substr(0, made[i][3].size())), Utf8(made[i][3]));
        EXPECT_EQ(Utf8(seen[i].stripHint), Utf8(seen[i].stripHintOfFile)) << "the strip's scroll hint";
        EXPECT_FALSE(seen[i].stripHint.empty());
    }
    EXPECT_EQ(seen[1].stored, "Russian.ini");
    EXPECT_EQ(seen[2].stored, "English.ini");
}

// The language dialog and the example language chooser speak the interface's language, on a
// Western system too; note 1 says what the dialog does now: the windows change at once.
TEST_F(TExperienceWindowTest, LanguageDialogAndChooserShowTheLanguageFilesTexts) {
    TPluginExample example;
    example.AddLanguage("English");
    for (const auto& [file, codePage] : {std::pair{"Russian.ini", 1251u}, {"English.ini", 1252u}}) {
        SCOPED_TRACE(file);
        const std::string path = folder.File(std::string("Language/") + file);
        ASSERT_TRUE(Language().LoadFromFile(path));
        TLanguageForm dialog(nullptr, folder.Folder(), registry, nullptr);
        EXPECT_EQ(TextsNotShown(dialog, path, codePage, kMsgLanguageCaption), std::vector<std::string>{});
        EXPECT_EQ(Utf8(ShownText(dialog.Control(TLanguageFormId::lbLanguage))),
                  Utf8(InCodePage(Language().GetSectionMessage("Messages", kMsgLanguageLabel) + " English",
                                  codePage)));
        TSelectLanguageForm chooser(nullptr, example);
        EXPECT_EQ(TextsNotShown(chooser, path, codePage, kSelectLanguageCaptionMessage),
                  std::vector<std::string>{});
    }
    const std::string note1 = Language().GetSectionMessage("Messages", kMsgLanguageNote1);
    EXPECT_EQ(note1.find("restart"), std::string::npos) << note1;
    EXPECT_NE(note1.find("at once"), std::string::npos) << note1;
}
