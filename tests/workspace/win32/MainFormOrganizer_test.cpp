// The collection organizer from the main window: Manager opens it over the strip's collection
// with the Tags' texts, its changes show on the strip, and the file it saved to becomes the main
// window's collection file through the main window's own save dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>

#include "MainWindowTest.h"
#include "ShownTexts.h"
#include "StepRun.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "collections/CollectionOrganizer.h"
#include "collections/ColorClipboard.h"
#include "collections/PaletteList.h"
#include "engine/Stream.h"
#include "localization/ProfileFile.h"
#include "workspace/win32/MainForm.h"

namespace {

using I = TMainId;

TPaletteColor Entry(uint8_t r, const std::string& comment) {
    TPaletteColor e;
    e.Color = r | (40 << 8) | (80 << 16);
    e.Comment = comment;
    return e;
}

struct TFind {
    std::string name;
    HWND found = nullptr;
};
BOOL CALLBACK FindNamed(HWND h, LPARAM lp) {
    auto* t = reinterpret_cast<TFind*>(lp);
    if (IsWindowVisible(h) && NameOf(h) == t->name) {
        t->found = h;
        return FALSE;
    }
    return TRUE;
}
HWND Organizer() {
    TFind t{kCollectionOrganizerName};
    EnumThreadWindows(GetCurrentThreadId(), FindNamed, reinterpret_cast<LPARAM>(&t));
    return t.found;
}
HWND Part(HWND root, const char* name) {
    for (const auto& [n, h] : NamedDescendants(root))
        if (n == name) return h;
    return nullptr;
}
BOOL CALLBACK FindFileDialog(HWND h, LPARAM lp) {
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (IsWindowVisible(h) && std::string(cls) == "#32770" && TextOf(h) != "Chromira Plugin" &&
        TextOf(h) != "Error") {
        *reinterpret_cast<HWND*>(lp) = h;
        return FALSE;
    }
    return TRUE;
}

struct TOrganizerWindowTest : TMainWindowTest {
    void SetUp() override {
        CopyLanguageFiles({"English.ini"});
        WriteImage();
        UseLanguage();
        TPaletteList list;
        for (const TPaletteColor& e : {Entry(10, "first"), Entry(20, "second"), Entry(30, "third")})
            list.Add(std::make_unique<TPaletteColor>(e));
        TFileStream f(folder.File("mine.col"), TFileStream::Mode::Create);
        EXPECT_TRUE(SaveCollectionWithTrailer(f, list));
        f.Close();
        registry.WriteString(kPluginRegistryKey, "PaletteFileName", folder.File("mine.col"));
    }
    static bool Available(const char* format) {
        return IsClipboardFormatAvailable(RegisterClipboardFormatA(format)) != FALSE;
    }
};

} // namespace

TEST_F(TOrganizerWindowTest, ManagerOrganizesTheStripsCollectionAndSaveAsGivesItsFileBack) {
    TMainForm form(Options());
    ASSERT_EQ(form.Strip().Model().Count(), 3);
    ASSERT_TRUE(IsWindowEnabled(form.Control(I::CollectionManagerSpeedButton)));
    HWND organizer = nullptr;
    const std::string saved = folder.File("saved.col");
    std::unique_ptr<TPopupChooser> chooser;
    Run(form, {
                  [&] {
                      // Posted: the organizer's loop must not run inside this step.
                      PostMessageA(form.Control(I::CollectionManagerSpeedButton), BM_CLICK, 0, 0);
                      return true;
                  },
                  [&] {
                      organizer = Organizer();
                      if (!organizer) return false;
                      EXPECT_EQ(TextOf(organizer), "mine - Collection Organizer");
                      EXPECT_EQ(TextOf(Part(organizer, "OpenToolButton")), "Open"); // Tag 2001
                      EXPECT_FALSE(IsWindowEnabled(form.Handle()));
                      HWND list = Part(organizer, "ColorListView");
                      EXPECT_EQ(ListView_GetItemCount(list), 3);
                      ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
                      SendMessageA(Part(organizer, "DeleteToolButton"), BM_CLICK, 0, 0);
                      // The strip shows the change at once.
                      EXPECT_EQ(ListView_GetItemCount(list), 2);
                      EXPECT_EQ(form.Strip().Model().Count(), 2);
                      EXPECT_TRUE(form.Strip().Model().Modified);
                      chooser = std::make_unique<TPopupChooser>(0, 2); // "Save As..."
                      PostMessageA(Part(organizer, "SaveDropButton"), BM_CLICK, 0, 0);
                      return true;
                  },
                  [&] {
                      HWND dialog = nullptr;
                      EnumWindows(FindFileDialog, reinterpret_cast<LPARAM>(&dialog));
                      if (!dialog) return false;
                      chooser.reset();
                      // The file name box of the common dialog (cmb13, or edt1 in the old style).
                      HWND name = GetDlgItem(dialog, 0x47C);
                      if (!name) name = GetDlgItem(dialog, 0x480);
                      EXPECT_TRUE(name);
                      SetWindowTextA(name, saved.c_str());
                      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
                      return true;
                  },
                  [&] {
                      if (!std::filesystem::exists(saved)) return false;
                      EXPECT_EQ(TextOf(organizer), "saved - Collection Organizer");
                      PostMessageA(organizer, WM_CLOSE, 0, 0);
                      return true;
                  },
                  [&] {
                      if (Organizer()) return false;
                      EXPECT_TRUE(IsWindowEnabled(form.Handle()));
                      return true;
                  },
              });
    // The organizer's file is the main window's now; its collection holds the two colours.
    EXPECT_EQ(form.Strip().HintOf(form.Strip().PaintBox()), L"saved.col");
    EXPECT_FALSE(form.Strip().Model().Modified);
    TPaletteList written;
    TFileStream f(saved, TFileStream::Mode::Read);
    ASSERT_TRUE(written.LoadFromStream(f));
    ASSERT_EQ(written.Count(), 2);
    EXPECT_EQ(written[0]->Comment, "first");
    EXPECT_EQ(written[1]->Comment, "third");
    EXPECT_EQ(f.Remaining(), 0u); // the organizer writes no trailer
    // No question and no error on the way (the first run's welcome aside).
    for (const std::string& t : boxes.Texts())
        if (t.find("Welcome") == std::string::npos) ADD_FAILURE() << t;
}

TEST_F(TOrganizerWindowTest, StripAndOrganizerEachPasteOnlyTheirOwnFormat) {
    TMainForm form(Options());
    HWND organizer = nullptr;
    Run(form, {
                  [&] {
                      PressColour(form, 0);
                      Command(form, I::CopyColorMenuItem);
                      EXPECT_TRUE(Available(kQZClipboardFormat));
                      PostMessageA(form.Control(I::CollectionManagerSpeedButton), BM_CLICK, 0, 0);
                      return true;
                  },
                  [&] {
                      organizer = Organizer();
                      if (!organizer) return false;
                      // The strip's colour is not the organizer's to paste.
                      EXPECT_FALSE(IsWindowEnabled(Part(organizer, "PasteToolButton")));
                      HWND list = Part(organizer, "ColorListView");
                      ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
                      ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
                      SendMessageA(Part(organizer, "CopyToolButton"), BM_CLICK, 0, 0);
                      // Each Copy leaves the other's format where it was.
                      EXPECT_TRUE(Available(kQZClipboardFormat));
                      EXPECT_TRUE(Available(kChromiraClipboardFormat));
                      return true;
                  },
                  [&] {
                      // Enabled once the window has seen the clipboard change.
                      if (!IsWindowEnabled(Part(organizer, "PasteToolButton"))) return false;
                      SendMessageA(Part(organizer, "PasteToolButton"), BM_CLICK, 0, 0);
                      EXPECT_EQ(ListView_GetItemCount(Part(organizer, "ColorListView")), 4);
                      EXPECT_EQ(form.Strip().Model().Count(), 4);
                      PostMessageA(organizer, WM_CLOSE, 0, 0);
                      return true;
                  },
                  [&] {
                      if (Organizer()) return false;
                      // The strip pastes its own copy ("first"), not the organizer's.
                      Command(form, I::PasteColorMenuItem);
                      EXPECT_EQ(form.Strip().Model().Count(), 5);
                      PressColour(form, 1);
                      Command(form, I::CopyColorMenuItem);
                      EXPECT_TRUE(Available(kChromiraClipboardFormat));
                      Command(form, I::PasteColorMenuItem);
                      return true;
                  },
              });
    const TPaletteList& list = form.Strip().Model().List();
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list[3]->Comment, "third");
    EXPECT_EQ(list[4]->Comment, "first");
    EXPECT_EQ(list[5]->Comment, "second");
    EXPECT_TRUE(form.Strip().Model().Modified);
}

// The organizer speaks the chosen file's language, also when the form localizer started in another
// one: its caption, and the Tags after its own texts. That they fit is checked with every window's
// texts (DialogTexts_test.cpp).
TEST_F(TOrganizerWindowTest, TheChosenLanguageGivesTheOrganizerItsTexts) {
    std::filesystem::copy_file(std::filesystem::path(TINTGATE_LANGUAGE_DIR) / "Russian.ini",
                               folder.File("Language/Russian.ini"));
    for (const auto& [file, codePage] : {std::pair{"Russian.ini", 1251u}, std::pair{"English.ini", 1252u}}) {
        SCOPED_TRACE(file);
        registry.WriteString(kPluginRegistryKey, "LanguageFileName", file);
        const std::optional<TProfileFile> ini =
            TProfileFile::FromFile(folder.File(std::string("Language/") + file));
        ASSERT_TRUE(ini);
        const auto caption = [&](int32_t tag) {
            const std::string v = ini->ReadString("Common", std::to_string(tag));
            return v.substr(0, v.find('|'));
        };
        TMainForm form(Options());
        Run(form,
            {
                [&] {
                    PostMessageA(form.Control(I::CollectionManagerSpeedButton), BM_CLICK, 0, 0);
                    return true;
                },
                [&] {
                    HWND organizer = Organizer();
                    if (!organizer) return false;
                    EXPECT_EQ(Utf8(ShownText(organizer)),
                              Utf8(InCodePage("mine - " + ini->ReadString("Common", "600"), codePage)));
                    int tagged = 0;
                    for (const TComponentRow& row : CollectionOrganizerRows()) {
                        if (row.kind != TComponentKind::ToolButton) continue;
                        HWND button = Part(organizer, row.name);
                        if (row.tag) {
                            EXPECT_EQ(Utf8(ShownText(button)), Utf8(InCodePage(caption(row.tag), codePage)))
                                << row.name;
                            ++tagged;
                        }
                    }
                    EXPECT_GE(tagged, 6);
                    PostMessageA(organizer, WM_CLOSE, 0, 0);
                    return true;
                },
                [&] { return !Organizer(); },
            });
    }
}
