// Every text of the experience dialogs, the example language chooser and the language dialog
// fits its control in both language files: each caption is measured with its control's font
// against the control's size. With TINTGATE_SHOTS_DIR set, each dialog is held on the screen
// until a screenshot of it was taken (the file "<form>-<language>.done" appears there).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "examples/ExampleList.h"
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

std::wstring Wide(const std::string& s, UINT codePage) {
    const int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// What does not fit: "<name>: <text>" for each component of the form whose caption is wider or
// taller than the control shows.
std::vector<std::string> Overflowing(const TForm& form, std::span<const TComponentRow> rows, UINT codePage) {
    std::vector<std::string> out;
    HDC dc = GetDC(nullptr);
    for (const TComponentRow& row : rows) {
        const TComponentKind k = row.kind;
        const bool button = k == TComponentKind::Button;
        const bool label = k == TComponentKind::Label;
        const bool check = k == TComponentKind::CheckBox || k == TComponentKind::Radio;
        const bool group = k == TComponentKind::GroupBox;
        if (!button && !label && !check && !group) continue;
        HWND h = form.ControlAt(row.id);
        const std::string text = WindowText(h);
        if (text.empty()) continue;
        RECT client;
        GetClientRect(h, &client);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)));
        const std::wstring w = Wide(text, codePage);
        // Buttons keep a margin each side, check boxes their box, group boxes their frame's ends.
        const int margin = button ? 12 : check ? 20 : group ? 20 : 0;
        RECT need{0, 0, client.right - margin, 0};
        DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &need,
                  DT_CALCRECT | (label ? DT_WORDBREAK : DT_SINGLELINE));
        SelectObject(dc, old);
        if (need.right > client.right - margin || (!group && need.bottom > client.bottom))
            out.push_back(std::string(row.name) + ": " + text);
    }
    ReleaseDC(nullptr, dc);
    return out;
}

// Holds the dialog on the screen until the screenshot of it was taken, when shots are asked for.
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
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    ShowWindow(form.Handle(), SW_HIDE);
}

struct TDialogTextsTest : testing::TestWithParam<TLanguageCase> {
    TProgramFolder folder;
    TMemoryRegistry registry;
    std::string language;

    void SetUp() override {
        for (const TLanguageCase& l : kLanguages)
            std::filesystem::copy_file(std::filesystem::path(TINTGATE_LANGUAGE_DIR) / l.file,
                                       folder.File(std::string("Language/") + l.file));
        registry.WriteString(kPluginRegistryKey, kLanguageFileNameValue, GetParam().file);
        std::string name;
        ASSERT_TRUE(LoadLanguageFile(folder.File(std::string("Language/") + GetParam().file), Language(),
                                     XLanguage(folder.Path()), name));
        language = std::filesystem::path(GetParam().file).stem().string();
        // Two stored experiences, so that the management dialog shows a list.
        for (const char* title : {"Coffee cup", "Evening light"}) {
            TCorrectionList list;
            list.Title = title;
            list.Comment = "White lip of the cup, dark table corner.";
            std::string path;
            uint8_t status = 0;
            ASSERT_TRUE(SaveHistoryAsExperience(list, folder.Path(), title, list.Comment, path, status));
        }
    }
    std::vector<std::string> Paths() {
        std::vector<std::string> out;
        for (const char* n : {"exp00000.exp", "exp00001.exp"})
            out.push_back(folder.File(n));
        return out;
    }
};

} // namespace

TEST_P(TDialogTextsTest, EveryCaptionFitsItsControl) {
    const UINT cp = GetParam().codePage;
    {
        TSaveExperienceForm form(nullptr, folder.Path());
        SetWindowTextA(form.Control(TSaveExperienceFormId::edtTitle), "Coffee cup");
        EXPECT_EQ(Overflowing(form, SaveExperienceFormRows(), cp), std::vector<std::string>{});
        EXPECT_EQ(TextOf(form.Handle()),
                  Language().GetSectionMessage("Messages", kSaveExperienceCaptionMessage));
        Screenshot(form, "SaveExperienceForm-" + language);
        // What the measure catches: a caption longer than its button.
        SetWindowTextA(form.Control(TSaveExperienceFormId::btSave), "Save as a new experience file");
        EXPECT_EQ(Overflowing(form, SaveExperienceFormRows(), cp),
                  std::vector<std::string>{"btSave: Save as a new experience file"});
    }
    {
        TEditExperienceForm form(nullptr, folder.Path(), Paths(), nullptr);
        EXPECT_EQ(Overflowing(form, EditExperienceFormRows(), cp), std::vector<std::string>{});
        EXPECT_EQ(TextOf(form.Handle()),
                  Language().GetSectionMessage("Messages", kEditExperienceCaptionMessage));
        Screenshot(form, "EditExperienceForm-" + language);
    }
    {
        TPluginExample example;
        for (const char* l : {"English", "Russian", "Deutsch"})
            example.AddLanguage(l);
        example.SetCurrentLanguage(1);
        TSelectLanguageForm form(nullptr, example);
        EXPECT_EQ(Overflowing(form, SelectLanguageFormRows(), cp), std::vector<std::string>{});
        Screenshot(form, "SelectLanguageForm-" + language);
    }
    {
        TLanguageForm form(nullptr, folder.Path(), registry, nullptr);
        EXPECT_EQ(Overflowing(form, LanguageFormRows(), cp), std::vector<std::string>{});
        Screenshot(form, "LanguageForm-" + language);
    }
    {
        TPluginExample example;
        example.AddDelay(1000);
        example.FileName = folder.File("Example1.epf");
        TMasterForm form(nullptr, example, folder.Path());
        form.UpdateButtons();
        EXPECT_EQ(Overflowing(form, MasterFormRows(), cp), std::vector<std::string>{});
        EXPECT_EQ(TextOf(form.Handle()), "Master: Example1.epf");
        // The Record button draws its own face: its caption is measured the same way.
        HWND record = form.Control(TMasterId::btRecord);
        HDC dc = GetDC(record);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(record, WM_GETFONT, 0, 0)));
        const std::wstring w = Wide(WindowText(record).empty() ? form.Component(TMasterId::btRecord).Caption()
                                                                : WindowText(record), cp);
        SIZE size{};
        GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(record, dc);
        RECT client;
        GetClientRect(record, &client);
        EXPECT_LT(size.cx + 12, client.right) << "btRecord";
        Screenshot(form, "MasterForm-" + language);
    }
}

TEST_P(TDialogTextsTest, TheExperiencePanelOfTheMainWindowFits) {
    folder.WriteBytes("image.tmp", ExchangeBytes(40, 30));
    TMainFormOptions o;
    o.programFile = folder.File("Color.exe");
    o.args = {folder.File("image.tmp")};
    o.registry = &registry;
    TBoxAnswerer boxes{IDNO}; // the introduction of a first run
    TMainForm form(o);
    std::vector<TComponentRow> panel;
    for (const TComponentRow& row : MainFormRows())
        if (row.parent == RowIndex(TMainId::pnlExperience)) panel.push_back(row);
    ASSERT_EQ(panel.size(), 4u);
    std::vector<std::string> overflowing;
    std::string apply;
    TScript script([&] {
        if (!form.Shown()) return false;
        overflowing = Overflowing(form, panel, GetParam().codePage);
        apply = TextOf(form.Control(TMainId::btApplyExperience));
        Screenshot(form, "MainForm-" + language);
        form.Close(TModalResult::Cancel);
        return true;
    });
    form.ShowModal();
    EXPECT_EQ(apply, Language().GetSectionMessage("Messages", 117));
    EXPECT_EQ(overflowing, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TDialogTextsTest, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<TLanguageCase>& i) {
                             return std::filesystem::path(i.param.file).stem().string();
                         });
