// The window toolkit on a small form of its own: the components of its table with their names,
// parents and texts, handlers found by id, the exception edge, the cancel key, the setters, and
// the handles that own themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "ScratchFolder.h"
#include "ShownTexts.h"
#include "WindowDriver.h"
#include "forms/AnsiText.h"
#include "forms/win32/Form.h"
#include "localization/LanguageChoice.h"

namespace {

// The table of the sample form.
enum class TSampleId : uint16_t {
    pnlButtons,
    btOK,
    btCancel,
    btThrow,
    btLater,
    cmbChoice,
    lbValue,
    Menu,
    mnFirst,
    mnSecond,
    Count
};

using K = TComponentKind;
using I = TSampleId;

constexpr TComponentRow kSampleRows[] = {
    FORM_ROW(I::pnlButtons, K::Panel),
    FORM_ROW(I::btOK, K::Button).In(I::pnlButtons).Caption("OK").Hint("Close with OK"),
    FORM_ROW(I::btCancel, K::Button).In(I::pnlButtons).Caption("Cancel"),
    FORM_ROW(I::btThrow, K::ToolButton).In(I::pnlButtons).Glyph(TGlyph::Back),
    FORM_ROW(I::btLater, K::Button).In(I::pnlButtons).Caption("Later").Flags(kRowUnbuilt),
    FORM_ROW(I::cmbChoice, K::Combo),
    FORM_ROW(I::lbValue, K::ValueLabel),
    FORM_ROW(I::Menu, K::PopupMenu),
    FORM_ROW(I::mnFirst, K::MenuItem).In(I::Menu).Caption("First"),
    FORM_ROW(I::mnSecond, K::MenuItem).In(I::Menu).Caption("Second").Flags(kRowSeparatorBefore),
};
static_assert(RowsInIdOrder(kSampleRows));
static_assert(std::size(kSampleRows) == static_cast<size_t>(TSampleId::Count));

TFormLayout SampleLayout() {
    TFormLayout l(std::size(kSampleRows));
    l.Place(TSampleId::pnlButtons, {0, 0, 300, 40});
    l.Place(TSampleId::btOK, {4, 4, 84, 32});
    l.Place(TSampleId::btCancel, {90, 4, 170, 32});
    l.Place(TSampleId::btThrow, {176, 4, 202, 30});
    l.Place(TSampleId::btLater, {206, 4, 260, 32});
    l.Place(TSampleId::cmbChoice, {4, 50, 200, 150});
    l.Place(TSampleId::lbValue, {4, 80, 200, 96});
    return l;
}

class TSampleForm : public TFormOf<TSampleId> {
  public:
    std::vector<std::string> errors;
    int changes = 0, menuClicks = 0, throws = 0;
    bool ownReport = true; // false: the kit's report

    TSampleForm() : TFormOf<TSampleId>(kSampleRows, {}) {
        CreateFormWindow({"TSampleForm", "SampleForm", "Sample", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          WS_EX_CONTROLPARENT, 10, 10, 320, 200});
        CreateComponents(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)),
                         static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        PlaceComponents(SampleLayout(), nullptr);
        SetCancelComponent(RowIndex(TSampleId::btCancel));
        OnClick(TSampleId::btOK, [this] { EndModal(TModalResult::Ok); });
        OnClick(TSampleId::btCancel, [this] { EndModal(TModalResult::Cancel); });
        OnClick(TSampleId::btThrow, [this] {
            switch (throws++) {
            case 0:
                throw std::runtime_error("bad file");
            case 1:
                throw std::bad_alloc();
            default:
                throw 7;
            }
        });
        OnChange(TSampleId::cmbChoice, [this] { ++changes; });
        OnClick(TSampleId::mnFirst, [this] { ++menuClicks; });
        for (const char* item : {"one", "two"})
            SendMessageA(Control(TSampleId::cmbChoice), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }

  protected:
    void ReportError(TErrorKind kind, const char* what) override {
        if (!ownReport) return TFormOf<TSampleId>::ReportError(kind, what);
        errors.push_back((kind == TErrorKind::NoMemory ? "memory " : "failure ") + std::string(what));
    }
};

} // namespace

TEST(Toolkit, ComponentsOfTheTableWithTheirNamesParentsAndTexts) {
    TSampleForm form;
    EXPECT_EQ(NameOf(form.Handle()), "SampleForm");
    for (const TComponentRow& row : kSampleRows) {
        if (!row.Windowed()) continue;
        HWND h = form.ControlAt(row.id);
        ASSERT_TRUE(h) << row.name;
        EXPECT_TRUE(SameName(NameOf(h), row.name)) << NameOf(h) << " for " << row.name;
        EXPECT_EQ(GetParent(h), row.parent == kFormParent ? form.Handle() : form.ControlAt(row.parent))
            << row.name;
        EXPECT_EQ(form.FromHandle(h), &form.ComponentAt(row.id));
        EXPECT_EQ(GetDlgCtrlID(h), static_cast<int>(TForm::kFirstCommandId + row.id)) << row.name;
    }
    EXPECT_EQ(TextOf(form.Control(TSampleId::btCancel)), "Cancel");
    RECT r;
    GetWindowRect(form.Control(TSampleId::btCancel), &r);
    EXPECT_EQ(r.right - r.left, 80);
    // The popup menu holds its entries in order, a separator before the second.
    HMENU menu = form.Menu(TSampleId::Menu);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemID(menu, 0), form.Component(TSampleId::mnFirst).CommandId());
    EXPECT_EQ(GetMenuItemID(menu, 2), form.Component(TSampleId::mnSecond).CommandId());

    // Texts: caption, hint and a menu entry's caption; the setters by id.
    EXPECT_TRUE(form.Component(TSampleId::btOK).SetTextProperty("Caption", "Fine"));
    EXPECT_EQ(TextOf(form.Control(TSampleId::btOK)), "Fine");
    EXPECT_FALSE(form.Component(TSampleId::cmbChoice).SetTextProperty("Caption", "x"));
    EXPECT_FALSE(form.Component(TSampleId::btOK).SetTextProperty("MoveHint", "x"));
    EXPECT_TRUE(form.Component(TSampleId::mnSecond).SetTextProperty("Caption", "Zweite"));
    char text[32] = {};
    GetMenuStringA(menu, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Zweite");
    form.SetText(TSampleId::lbValue, "42");
    EXPECT_EQ(TextOf(form.Control(TSampleId::lbValue)), "42");
    form.SetEnabled(TSampleId::mnFirst, false);
    EXPECT_FALSE(form.EnabledAt(RowIndex(TSampleId::mnFirst)));
    EXPECT_TRUE(form.EnabledAt(RowIndex(TSampleId::mnSecond)));
    form.SetEnabled(TSampleId::btOK, false);
    EXPECT_FALSE(IsWindowEnabled(form.Control(TSampleId::btOK)));
    // A component whose work is not built stays disabled whatever it is told.
    EXPECT_FALSE(IsWindowEnabled(form.Control(TSampleId::btLater)));
    form.SetEnabled(TSampleId::btLater, true);
    EXPECT_FALSE(IsWindowEnabled(form.Control(TSampleId::btLater)));
    form.SetDown(TSampleId::btThrow, true);
    EXPECT_TRUE(form.Component(TSampleId::btThrow).Down());
    form.SetVisible(TSampleId::lbValue, false);
    EXPECT_FALSE(IsWindowVisible(form.Control(TSampleId::lbValue)));
}

TEST(Toolkit, HandlersByIdTheExceptionEdgeAndTheCancelKey) {
    TSampleForm form;
    int phase = 0;
    TScript script([&] {
        switch (phase++) {
        case 0:
            // A throwing handler is reported, once as a failure and once as no memory; the loop goes on.
            SendMessageA(form.Control(TSampleId::btThrow), BM_CLICK, 0, 0);
            SendMessageA(form.Control(TSampleId::btThrow), BM_CLICK, 0, 0);
            return false;
        case 1:
            SendMessageA(form.Handle(), WM_COMMAND,
                         MAKEWPARAM(form.Component(TSampleId::mnFirst).CommandId(), 0), 0);
            // An accelerator's notification is no menu click.
            SendMessageA(form.Handle(), WM_COMMAND,
                         MAKEWPARAM(form.Component(TSampleId::mnFirst).CommandId(), 1), 0);
            SendMessageA(form.Control(TSampleId::cmbChoice), CB_SETCURSEL, 1, 0);
            SendMessageA(form.Handle(), WM_COMMAND,
                         MAKEWPARAM(form.Component(TSampleId::cmbChoice).CommandId(), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(form.Control(TSampleId::cmbChoice)));
            return false;
        default:
            // Escape reaches the form as IDCANCEL and clicks the cancel component.
            SendMessageA(form.Handle(), WM_COMMAND, IDCANCEL, 0);
            return true;
        }
    });
    EXPECT_EQ(form.ShowModal(), TModalResult::Cancel);
    EXPECT_EQ(form.errors, (std::vector<std::string>{"failure bad file", "memory "}));
    EXPECT_EQ(form.menuClicks, 1);
    EXPECT_EQ(form.changes, 1);
}

TEST(Toolkit, WhatEscapesAHandlerIsReportedInTheLanguagesWords) {
    ASSERT_TRUE(Language().LoadFromText("[Language]\r\nLangId=1033\r\n[Messages]\r\n0=x\r\n1=Out of memory "
                                        "here.\r\n2=x\r\n3=x\r\n4=x\r\n5=Could not be done.\r\n"));
    TBoxAnswerer boxes(IDOK);
    TSampleForm form;
    form.ownReport = false;
    TScript script([&] {
        // Each report is a message box of the program's caption over the form; the loop goes on.
        if (form.throws < 3) {
            SendMessageA(form.Control(TSampleId::btThrow), BM_CLICK, 0, 0);
            return false;
        }
        SendMessageA(form.Handle(), WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_EQ(form.ShowModal(), TModalResult::Cancel);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"bad file", "Out of memory here.", "Could not be done."}));
}

TEST(Toolkit, HandlesFreeAndRestoreWhatTheyHold) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc);
    const HGDIOBJ before = GetCurrentObject(dc, OBJ_PEN);
    HPEN held = nullptr;
    {
        TPen pen = MakePen(PS_SOLID, 3, RGB(1, 2, 3));
        held = pen.Get();
        {
            TSelection use(dc, pen.Get());
            EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), held);
        }
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), before);
        TPen moved = std::move(pen);
        EXPECT_FALSE(pen);
        EXPECT_EQ(moved.Get(), held);
        EXPECT_EQ(GetObjectType(held), static_cast<DWORD>(OBJ_PEN));
    }
    // Freed with its last owner.
    EXPECT_EQ(GetObjectType(held), 0u);
    DeleteDC(dc);

    TScratchFolder folder;
    std::ofstream(folder.Path("b.exp")) << "x";
    std::ofstream(folder.Path("a.exp")) << "x";
    std::ofstream(folder.Path("c.txt")) << "x";
    std::filesystem::create_directory(folder.Path("d.exp"));
    auto found = FindFiles(folder.Folder(), "*.exp");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"a.exp", "b.exp"}));
    EXPECT_TRUE(FindFiles(folder.Folder() + "\\missing", "*.exp").empty());
}

TEST(Toolkit, LanguageTextsShowInTheCodePageOfTheirLanguage) {
    struct TCase {
        uint16_t langId;
        UINT codePage;
    };
    // Russian, English, Czech, Greek, Japanese; no id and an id no system knows: the system's.
    for (const TCase& c : {TCase{1049, 1251}, TCase{1033, 1252}, TCase{0x0405, 1250}, TCase{0x0408, 1253},
                           TCase{0x0411, 932}, TCase{0, CP_ACP}, TCase{0x7C7F, CP_ACP}})
        EXPECT_EQ(CodePageOfLanguage(c.langId), c.codePage) << c.langId;

    // A Russian file (Windows-1251 bytes) on a system of another code page.
    ASSERT_TRUE(Language().LoadFromText("[Language]\r\nLangId=1049\r\n[Messages]\r\n0=x\r\n"));
    EXPECT_EQ(LanguageCodePage(), 1251u);
    TSampleForm form;
    EXPECT_TRUE(form.Component(TSampleId::btOK).SetTextProperty("Caption", "\xCE\xF2\xEC\xE5\xED\xE0"));
    EXPECT_EQ(ShownText(form.Control(TSampleId::btOK)), L"Отмена");
    EXPECT_EQ(form.Component(TSampleId::btOK).Caption(), "\xCE\xF2\xEC\xE5\xED\xE0"); // as the file holds it
    EXPECT_TRUE(form.Component(TSampleId::mnSecond).SetTextProperty("Caption", "\xC2\xF2\xEE\xF0\xEE\xE9"));
    EXPECT_EQ(ShownMenuText(form.Menu(TSampleId::Menu), form.Component(TSampleId::mnSecond).CommandId()),
              L"Второй");
    EXPECT_TRUE(form.Component(TSampleId::btOK).SetTextProperty("Hint", "\xC7\xE0\xEA\xF0\xFB\xF2\xFC"));
    EXPECT_EQ(form.Component(TSampleId::btOK).ShownHint(), L"Закрыть");
    form.SetText(TSampleId::lbValue, "\xD8\xE0\xE3 3");
    EXPECT_EQ(ShownText(form.Control(TSampleId::lbValue)), L"Шаг 3");
    // Entries of the file in a list, read back as the file's bytes.
    HWND combo = form.Control(TSampleId::cmbChoice);
    ComboReplaceFrom(combo, 0, LanguageTexts({"\xD8\xE0\xE3 0"}), 0);
    EXPECT_EQ(ShownComboText(combo, 0), L"Шаг 0");
    EXPECT_EQ(ComboTextIn(combo, 0, LanguageCodePage()), "\xD8\xE0\xE3 0");
    // Stored text is in the interface language's code page, whatever the system's: shown as
    // Russian, and what is typed comes back as the same bytes.
    form.SetStoredText(TSampleId::lbValue, "\xD2\xF0\xE0\xE2\xE0");
    EXPECT_EQ(ShownText(form.Control(TSampleId::lbValue)), L"Трава");
    EXPECT_EQ(WindowText(form.Control(TSampleId::lbValue)), "\xD2\xF0\xE0\xE2\xE0");
    ComboReplaceFrom(combo, 0, std::vector<std::string>{"\xD2\xF0\xE0\xE2\xE0"}, 0);
    EXPECT_EQ(ShownComboText(combo, 0), L"Трава");
    EXPECT_EQ(ComboText(combo, 0), "\xD2\xF0\xE0\xE2\xE0");
    // A typed character the code page lacks is reported, not silently stored.
    struct TTyped {
        const wchar_t* shown;
        const char* stored;
        bool fits;
    };
    for (const TTyped& t : {TTyped{L"Закат 2", "\xC7\xE0\xEA\xE0\xF2 2", true},
                            TTyped{L"Café", nullptr, false}, TTyped{L"日", nullptr, false}}) {
        SetWindowTextW(form.Control(TSampleId::lbValue), t.shown);
        bool fits = !t.fits;
        const std::string got = TypedText(form.Control(TSampleId::lbValue), fits);
        EXPECT_EQ(fits, t.fits);
        if (t.stored) {
            EXPECT_EQ(got, t.stored);
        }
    }
    // A message with a path: each part in its own code page.
    const std::string path = "C:\\Caf\xE9.exp";
    EXPECT_EQ(
        LanguageTextWith("\xD4\xE0\xE9\xEB " + path + " \xED\xE5 \xF7\xE8\xF2\xE0\xE5\xF2\xF1\xFF", path),
        L"Файл " + InCodePage(path, GetACP()) + L" не читается");

    // "Русский" reads as Russian in every interface language; other example language names are
    // stored text.
    for (const char* file : {"[Language]\r\nLangId=1033\r\n[Messages]\r\n0=x\r\n",
                             "[Language]\r\nLangId=1049\r\n[Messages]\r\n0=x\r\n"}) {
        ASSERT_TRUE(Language().LoadFromText(file));
        EXPECT_EQ(ExampleLanguageText(kRussianLanguageName), L"Русский");
        EXPECT_EQ(ExampleLanguageFrom(L"Русский"), kRussianLanguageName);
        EXPECT_EQ(ExampleLanguageText("Deutsch"), L"Deutsch");
        bool fits = true;
        ExampleLanguageFrom(L"Українська", &fits);
        EXPECT_EQ(fits, LanguageCodePage() == 1251) << file;
    }

    // A file without a language id: the system's code page.
    ASSERT_TRUE(Language().LoadFromText("[Messages]\r\n0=x\r\n"));
    EXPECT_EQ(LanguageCodePage(), static_cast<UINT>(CP_ACP));
}
