// Every text of every window fits its control in both language files: each caption is measured as
// shown (UTF-16) with its control's own font and the margins of its kind, against the control's
// client size. A text that does not fit is reported with its window, control, language and
// shortfall in pixels. With TINTGATE_SHOTS_DIR set, each window is held on the screen until a
// screenshot of it was taken (the file "<form>-<language>.done" appears there).
//
// Every window of the program is a row of kForms below; a new window is one more row: its name and
// a function that makes the window (its owner nullptr, or opened as the program opens it) and hands
// it to `check` once it is laid out, again in each state that shows other texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "ShownTexts.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "collections/CollectionOrganizer.h"
#include "collections/ColorForms.h"
#include "collections/EditColListModel.h"
#include "collections/win32/ColorForm.h"
#include "collections/win32/EditColListForm.h"
#include "examples/ExampleList.h"
#include "examples/win32/ExampleEditorForm.h"
#include "examples/win32/TranslateExampleForm.h"
#include "localization/LanguageChoice.h"
#include "workspace/win32/ExperienceForms.h"
#include "workspace/win32/LanguageForm.h"
#include "workspace/win32/MainForm.h"
#include "workspace/win32/MasterForm.h"

namespace {

struct TLanguageCase {
    const char* file;
    UINT codePage; // of the file's language
};
constexpr TLanguageCase kLanguages[] = {{"English.ini", 1252}, {"Russian.ini", 1251}};

struct TShortfall {
    std::string control;
    std::wstring text;
    int pixels; // wider (or, with `tall`, taller) than the control shows
    bool tall;
};

// The bold caption font of the owner-drawn tool buttons (the main window's, a little taller).
TFont BoldOf(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    lf.lfHeight = lf.lfHeight < 0 ? lf.lfHeight - 3 : lf.lfHeight + 3;
    return TFont(CreateFontIndirectW(&lf));
}

SIZE Extent(HDC dc, const std::wstring& text, bool prefix) {
    // An ampersand marks the next letter and takes no room itself.
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (prefix && text[i] == L'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    SIZE s{0, 0};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &s);
    return s;
}

// Shown once the form is: the control and its containers up to the form are visible.
bool Placed(HWND h, HWND form) {
    for (; h && h != form; h = GetParent(h))
        if (!(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE)) return false;
    return h == form;
}

// What does not fit in one window.
std::vector<TShortfall> Shortfalls(const TForm& form) {
    std::vector<TShortfall> out;
    const int edge = GetSystemMetrics(SM_CXEDGE);
    for (const TComponentRow& row : form.Rows()) {
        const TComponentKind k = row.kind;
        if (!row.Windowed()) continue;
        HWND h = form.ControlAt(row.id);
        if (!Placed(h, form.Handle())) continue;
        RECT client;
        GetClientRect(h, &client);
        TWindowDC dc(h);
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
        TFont bold;
        if (k == TComponentKind::ToolButton && row.Has(kRowBoldCaption)) {
            bold = BoldOf(font);
            font = bold.Get();
        }
        TSelection useFont(dc.Get(), font);
        auto report = [&](const std::wstring& text, int need, int have, bool tall) {
            if (need > have) out.push_back({row.name, text, need - have, tall});
        };
        const std::wstring text = ShownText(h);
        switch (k) {
        case TComponentKind::Button:
        case TComponentKind::ToolButton: {
            if (text.empty() || row.glyph != TGlyph::None) break;
            // Two edges each side and the focus rectangle's gap.
            const SIZE s = Extent(dc.Get(), text, true);
            report(text, s.cx + 2 * (2 * edge + 2), client.right, false);
            report(text, s.cy + 2 * edge, client.bottom, true);
            break;
        }
        case TComponentKind::CheckBox:
        case TComponentKind::Radio: {
            if (text.empty()) break;
            // The box or circle and the gap after it.
            const SIZE s = Extent(dc.Get(), text, true);
            report(text, s.cx + GetSystemMetrics(SM_CXMENUCHECK) + 4, client.right, false);
            report(text, s.cy, client.bottom, true);
            break;
        }
        case TComponentKind::GroupBox: {
            if (text.empty()) break;
            // The caption sits on the frame between two short ends of it; the children below it.
            const SIZE s = Extent(dc.Get(), text, true);
            report(text, s.cx + 2 * 10, client.right, false);
            for (const TComponentRow& child : form.Rows()) {
                if (child.parent != row.id || !child.Windowed()) continue;
                HWND c = form.ControlAt(child.id);
                if (!Placed(c, form.Handle())) continue;
                RECT r;
                GetWindowRect(c, &r);
                MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&r), 2);
                if (r.top < s.cy + 2)
                    out.push_back({row.name + std::string(" over ") + child.name, text,
                                   s.cy + 2 - static_cast<int>(r.top), true});
            }
            break;
        }
        case TComponentKind::Label:
        case TComponentKind::ValueLabel: {
            if (text.empty()) break;
            // Labels wrap at blanks: a word wider than the label, or more lines than it is high.
            RECT need{0, 0, client.right, 0};
            const UINT prefix = k == TComponentKind::ValueLabel ? DT_NOPREFIX : 0;
            DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &need,
                      DT_CALCRECT | DT_WORDBREAK | prefix);
            report(text, need.right, client.right, false);
            report(text, need.bottom, client.bottom, true);
            break;
        }
        case TComponentKind::Combo: {
            // Each entry beside the arrow, inside the frame.
            RECT r;
            GetWindowRect(h, &r);
            const int room = (r.right - r.left) - GetSystemMetrics(SM_CXVSCROLL) - 2 * edge - 2 * 2;
            const int n = static_cast<int>(SendMessageW(h, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                const std::wstring item = ShownComboText(h, i);
                report(item, Extent(dc.Get(), item, false).cx, room, false);
            }
            break;
        }
        case TComponentKind::ListBox: {
            // Each row inside the frame and beside the scroll bar.
            const int room = client.right - 2 * 2;
            const int n = static_cast<int>(SendMessageW(h, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                wchar_t item[512] = {};
                if (SendMessageW(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= 512) continue;
                SendMessageW(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
                report(item, Extent(dc.Get(), item, false).cx, room, false);
            }
            break;
        }
        default:
            break; // edit boxes hold the user's texts; menus size themselves
        }
    }
    return out;
}

std::vector<std::string> Described(const std::vector<TShortfall>& all, const std::string& form,
                                   const std::string& language) {
    std::vector<std::string> out;
    for (const TShortfall& s : all)
        out.push_back(form + "." + s.control + " (" + language + "): \"" + Utf8(s.text) + "\" " +
                      std::to_string(s.pixels) + " px too " + (s.tall ? "tall" : "wide"));
    return out;
}

// Holds the window on the screen until the screenshot of it was taken, when shots are asked for.
void Screenshot(TForm& form, const std::string& name) {
    const char* dir = std::getenv("TINTGATE_SHOTS_DIR");
    if (!dir || !*dir) return;
    ShowWindow(form.Handle(), SW_SHOW);
    SetForegroundWindow(form.Handle());
    UpdateWindow(form.Handle());
    const std::filesystem::path base(dir);
    std::ofstream(base / (name + ".ready")) << name;
    while (!std::filesystem::exists(base / (name + ".done"))) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    ShowWindow(form.Handle(), SW_HIDE);
}

struct TDialogTextsTest;
using TCheck = std::function<void(TForm& form)>;
struct TFormCase {
    const char* name;
    std::function<void(TDialogTextsTest& t, const TCheck& check)> open;
};

struct TDialogTextsTest : testing::TestWithParam<TLanguageCase> {
    TProgramFolder folder;
    TMemoryRegistry registry;
    std::string language;

    void SetUp() override {
        for (const TLanguageCase& l : kLanguages)
            std::filesystem::copy_file(std::filesystem::path(TINTGATE_LANGUAGE_DIR) / l.file,
                                       folder.File(std::string("Language/") + l.file));
        registry.WriteString(kPluginRegistryKey, kLanguageFileNameValue, GetParam().file);
        ASSERT_TRUE(SaveSettings(registry, TSettingsBlob{})); // no introduction
        std::string name;
        ASSERT_TRUE(LoadLanguageFile(folder.File(std::string("Language/") + GetParam().file), Language(),
                                     XLanguage(folder.Path()), name));
        language = std::filesystem::path(GetParam().file).stem().string();
        // Two stored experiences, so that the lists show titles.
        for (const char* title : {"Coffee cup", "Evening light"}) {
            TCorrectionList list;
            list.Title = title;
            list.Comment = "White lip of the cup, dark table corner.";
            std::string path;
            uint8_t status = 0;
            ASSERT_TRUE(SaveHistoryAsExperience(list, folder.Path(), title, list.Comment, path, status));
        }
        folder.WriteBytes("image.tmp", ExchangeBytes(40, 30));
    }
    std::vector<std::string> Paths() {
        std::vector<std::string> out;
        for (const char* n : {"exp00000.exp", "exp00001.exp"})
            out.push_back(folder.File(n));
        return out;
    }
    std::string Message(int n) { return Language().GetSectionMessage("Messages", n); }
};

void AddWhitePoints(TSpaceColorList& list) {
    for (int v : {255, 250, 245}) {
        TSpaceColor c{};
        c.kind = kModeRGB;
        c.c[0] = c.c[1] = c.c[2] = static_cast<uint16_t>(v);
        list.Add(std::make_unique<TSpaceColor>(c));
    }
}

// Every window of the workspace, made as the program makes it.
const TFormCase kForms[] = {
    {"MainForm",
     [](TDialogTextsTest& t, const TCheck& check) {
         TMainFormOptions o;
         o.programFile = t.folder.File("Color.exe");
         o.args = {t.folder.File("image.tmp")};
         o.registry = &t.registry;
         TMainForm form(o);
         TScript script([&] {
             if (!form.Shown()) return false;
             check(form);
             // The level buttons show each level's name in turn.
             for (TMainId entry : kLevelEntries) {
                 form.Click(entry);
                 check(form);
             }
             form.Close(TModalResult::Cancel);
             return true;
         });
         form.ShowModal();
     }},
    {"SaveExperienceForm",
     [](TDialogTextsTest& t, const TCheck& check) {
         TSaveExperienceForm form(nullptr, t.folder.Path());
         check(form);
     }},
    {"EditExperienceForm",
     [](TDialogTextsTest& t, const TCheck& check) {
         TEditExperienceForm form(nullptr, t.folder.Path(), t.Paths(), nullptr);
         check(form);
     }},
    {"SelectLanguageForm",
     [](TDialogTextsTest&, const TCheck& check) {
         TPluginExample example;
         for (const char* l : {"English", "Russian", "Deutsch"})
             example.AddLanguage(l);
         example.SetCurrentLanguage(1);
         TSelectLanguageForm form(nullptr, example);
         check(form);
     }},
    {"LanguageForm",
     [](TDialogTextsTest& t, const TCheck& check) {
         TLanguageForm form(nullptr, t.folder.Path(), t.registry, nullptr);
         check(form);
     }},
    {"MasterForm",
     [](TDialogTextsTest& t, const TCheck& check) {
         TPluginExample example;
         example.AddDelay(1000);
         example.FileName = t.folder.File("Example1.epf");
         TMasterForm form(nullptr, example, t.folder.Path());
         form.UpdateButtons();
         check(form);
         EXPECT_EQ(Utf8(ShownText(form.Handle())), "Master: Example1.epf");
     }},
    {"frmColor",
     [](TDialogTextsTest&, const TCheck& check) {
         TSpaceColor c{};
         c.kind = kModeRGB;
         TfrmColor form(nullptr, TColorFormModel::TMode::Add, "Grass", c);
         check(form);
     }},
    {"frmEditColList",
     [](TDialogTextsTest& t, const TCheck& check) {
         TSpaceColorList list;
         AddWhitePoints(list);
         TfrmEditColList form(nullptr, t.Message(kMsgWhitePointsCaption), list, kModeRGB);
         check(form);
         // Its first row begins with a message, shown as the file means it.
         wchar_t first[256] = {};
         SendMessageW(form.Control(TEditColListId::lstPoints), LB_GETTEXT, 0,
                      reinterpret_cast<LPARAM>(first));
         const std::wstring prefix = InCodePage(t.Message(kMsgFirstPointPrefix), t.GetParam().codePage);
         EXPECT_EQ(Utf8(std::wstring(first).substr(0, prefix.size())), Utf8(prefix));
     }},
    {"CollectionOrganizerForm",
     [](TDialogTextsTest& t, const TCheck& check) {
         // Opened from the main window, as the program opens it: its own keys, then the Tags.
         TMainFormOptions o;
         o.programFile = t.folder.File("Color.exe");
         o.args = {t.folder.File("image.tmp")};
         o.registry = &t.registry;
         TMainForm form(o);
         const auto organizer = []() -> TForm* {
             for (TForm* f : TForm::OpenForms())
                 if (f->Handle() && NameOf(f->Handle()) == kCollectionOrganizerName) return f;
             return nullptr;
         };
         int step = 0;
         TScript script([&] {
             switch (step) {
             case 0:
                 if (!form.Shown()) return false;
                 PostMessageW(form.Control(TMainId::CollectionManagerSpeedButton), BM_CLICK, 0, 0);
                 break;
             case 1:
                 if (!organizer()) return false;
                 check(*organizer());
                 PostMessageW(organizer()->Handle(), WM_CLOSE, 0, 0);
                 break;
             default:
                 if (organizer()) return false;
                 form.Close(TModalResult::Cancel);
                 return true;
             }
             ++step;
             return false;
         });
         form.ShowModal();
     }},
    {"MasterEditForm",
     [](TDialogTextsTest& t, const TCheck& check) {
         TPluginExample example;
         example.AddLanguage("English");
         example.AddDelay(1000);
         TMasterEditForm form(nullptr, example, t.folder.Path());
         check(form);
         // The timer buttons show their stop caption while they run.
         for (TMasterEditFormId timer : {TMasterEditFormId::btNoteTimer, TMasterEditFormId::btTimer}) {
             form.Click(timer);
             check(form);
             form.Click(timer);
         }
     }},
    {"TranslateExampleForm",
     [](TDialogTextsTest& t, const TCheck& check) {
         TTranslateExampleForm form(nullptr, t.folder.Path(),
                                    [](HWND, bool, std::filesystem::path&) { return false; });
         check(form);
     }},
};

} // namespace

TEST_P(TDialogTextsTest, EveryCaptionOfEveryWindowFitsItsControl) {
    TBoxAnswerer boxes{IDNO};
    std::set<std::string> shortfalls;
    for (const TFormCase& f : kForms) {
        int checked = 0;
        f.open(*this, [&](TForm& form) {
            for (const std::string& s : Described(Shortfalls(form), f.name, language))
                shortfalls.insert(s);
            if (checked++ == 0) Screenshot(form, std::string(f.name) + "-" + language);
        });
        EXPECT_GT(checked, 0) << f.name;
    }
    EXPECT_EQ(shortfalls, std::set<std::string>{});
}

TEST_P(TDialogTextsTest, TheMeasureCatchesATextTooLongForItsControl) {
    TSaveExperienceForm form(nullptr, folder.Path());
    EXPECT_EQ(Described(Shortfalls(form), "SaveExperienceForm", language), std::vector<std::string>{});
    SetWindowTextW(form.Control(TSaveExperienceFormId::btSave), L"Save as a new experience file");
    const std::vector<TShortfall> found = Shortfalls(form);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].control, "btSave");
    EXPECT_GT(found[0].pixels, 20);
    // The window shows the file's text as the file means it, whatever the system's code page.
    EXPECT_EQ(ShownText(form.Handle()),
              InCodePage(Message(kSaveExperienceCaptionMessage), GetParam().codePage));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TDialogTextsTest, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<TLanguageCase>& i) {
                             return std::filesystem::path(i.param.file).stem().string();
                         });
