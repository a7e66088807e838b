#include "examples/win32/TranslateExampleForm.h"

#include <commdlg.h>

#include <cstring>

#include "examples/ExampleEditorModel.h"
#include "forms/MessageFormat.h"
#include "forms/ModalResult.h"
#include "forms/win32/FileDialog.h"
#include "localization/LanguageChoice.h"
#include "platform/FilePath.h"

using I = TTranslateExampleFormId;

namespace {

constexpr UINT kOpenAtStart = WM_APP + 40;

} // namespace

TExampleFileChooser SystemExampleFileChooser(const std::string& programFolder) {
    return [programFolder](HWND owner, bool save, std::filesystem::path& path) {
        const std::optional<std::filesystem::path> chosen = AskFileName(
            owner,
            {save, save ? kSaveExampleFilter : kOpenExampleFilter, PathFromSystem(programFolder),
             save ? kSaveExampleExtension : kOpenExampleExtension,
             DWORD(save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST)});
        if (!chosen) return false;
        path = *chosen;
        return true;
    };
}

void RunTranslateExample(HWND owner, const std::string& programFolder) {
    TTranslateExampleForm form(owner, programFolder);
    form.Run();
}

TTranslateExampleForm::TTranslateExampleForm(HWND owner, const std::string& programFolder,
                                             TExampleFileChooser chooser)
    : TFormOf<TTranslateExampleFormId>(TranslateExampleFormRows(), {}), programFolder_(programFolder),
      chooser_(chooser ? std::move(chooser) : SystemExampleFileChooser(programFolder)) {
    const TFormLayout layout = LayoutTranslateExampleForm();
    CreateDialogForm({.className = "TTranslateExampleForm",
                      .formName = kTranslateExampleFormName,
                      .caption = kTranslateExampleCaption,
                      .owner = owner,
                      .client = TranslateExampleFormClient(),
                      .centredOnScreen = true},
                     layout);
    const TRect& r = layout.Rect(I::edtSecondTime);
    if (!secondTime_.Create(Control(I::grbSecondLanguage), "edtSecondTime", r.left, r.top, r.right - r.left,
                            ComponentFont()))
        throw std::runtime_error("cannot create edtSecondTime");
    secondTime_.SetMin(kSecondTimeMin);
    secondTime_.SetMax(kSecondTimeMax);
    secondTime_.SetIncrement(kSecondTimeStep);
    secondTime_.SetValue(0);
    secondTime_.OnValueChanged = [this] { UpdateButtons(); };
    AdoptWindow(RowIndex(I::edtSecondTime), secondTime_.Handle());
    SendMessageA(Control(I::memFirstLanguage), EM_SETREADONLY, TRUE, 0);
    SendMessageA(Control(I::edtLanguage), EM_LIMITTEXT, 50, 0);
    SetCancelComponent(RowIndex(I::btExit));

    OnClick(I::btOpen, [this] { btOpenClick(); });
    OnClick(I::btSave, [this] { btSaveClick(); });
    OnClick(I::btSaveAs, [this] { btSaveAsClick(); });
    OnChange(I::lstNotes, [this] { lstNotesClick(); });
    OnChange(I::cmbFirstLanguage, [this] { lstNotesClick(); });
    OnChange(I::cmbSecondLanguage, [this] { lstNotesClick(); });
    OnClick(I::btModifySecond, [this] { btModifySecondClick(); });
    OnClick(I::btAddLanguage, [this] { btAddLanguageClick(); });
    OnClick(I::btRenameLanguage, [this] { btRenameLanguageClick(); });
    OnClick(I::btDeleteLanguage, [this] { btDeleteLanguageClick(); });
    OnChange(I::lstLanguage, [this] { lstLanguageClick(); });
    OnClick(I::btExit, [this] { CloseRequested(); });

    translator_.Example().OnError = [this](int message, const std::string& argument) {
        MessageBoxOwned(FormatMessageText(Language().GetSectionMessage("Messages", message), {argument}),
                        kMessageCaption, MB_OK | MB_ICONERROR);
    };
    ApplyTexts(Language(), programFolder);
    ShowCaption();
    active_ = true;
    UpdateButtons();
}

TTranslateExampleForm::~TTranslateExampleForm() {
    active_ = false;
    translator_.Example().OnError = nullptr;
}

TModalResult TTranslateExampleForm::Run() {
    PostMessageA(Handle(), kOpenAtStart, 0, 0);
    return ShowModal();
}

std::string TTranslateExampleForm::Common(int32_t key, const char* fallback) const {
    const std::string t = XLanguage(programFolder_).Text(key);
    return t.empty() ? std::string(fallback) : t;
}

LRESULT TTranslateExampleForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (msg == kOpenAtStart)
        btOpenClick();
    else
        r = TFormOf<TTranslateExampleFormId>::HandleMessage(msg, wp, lp);
    if (active_ && msg != WM_MOUSEMOVE && msg != WM_NCMOUSEMOVE && msg != WM_SETCURSOR && msg != WM_NCHITTEST)
        UpdateButtons();
    return r;
}

bool TTranslateExampleForm::SettleModified() {
    if (!translator_.Modified()) return true;
    const int answer = MessageBoxOwned(Common(kSaveModifiedKey, kSaveModifiedText), kMessageCaption,
                                       MB_YESNOCANCEL | MB_ICONQUESTION);
    const TCloseAnswer a = answer == IDYES  ? TCloseAnswer::Yes
                           : answer == IDNO ? TCloseAnswer::No
                                            : TCloseAnswer::Cancel;
    switch (CloseStep(true, a)) {
    case TCloseStep::SaveThenClose:
        btSaveClick();
        // A save that failed or was cancelled keeps the window, and the translation, open.
        return !translator_.Modified();
    case TCloseStep::Close:
        return true;
    default:
        return false;
    }
}

void TTranslateExampleForm::CloseRequested() {
    if (!SettleModified()) return;
    active_ = false;
    EndModal(TModalResult::Ok);
}

void TTranslateExampleForm::ShowCaption() {
    SetFormCaption(translator_.Caption(Common(kTranslateCaptionKey, kTranslateExampleCaption),
                                       Common(kTranslateCaptionFormatKey, kTranslateCaptionFormat)));
}

void TTranslateExampleForm::btOpenClick() {
    // Another file would drop the unsaved translation: the same question as closing.
    if (!SettleModified()) return;
    std::filesystem::path path;
    if (!chooser_(Handle(), false, path)) return;
    const bool ok = translator_.Open(path);
    ListReplace(Control(I::lstNotes), std::vector<std::string>{}, -1);
    const std::vector<std::string>& langs = translator_.Languages();
    if (ok && translator_.NoteCount() == 0)
        MessageBoxOwned(Common(kNoNotesKey, kNoNotesText), kMessageCaption, MB_OK | MB_ICONWARNING);
    const int first = langs.empty() ? -1 : 0;
    ListReplace(Control(I::lstLanguage), ExampleLanguageTexts(langs), first);
    BuildNoteRows();
    ComboReplaceFrom(Control(I::cmbFirstLanguage), 0, ExampleLanguageTexts(langs), first);
    ComboReplaceFrom(Control(I::cmbSecondLanguage), 0, ExampleLanguageTexts(langs), first);
    SendMessageA(Control(I::lstNotes), LB_SETCURSEL, translator_.NoteCount() > 0 ? 0 : -1, 0);
    SetText(I::memFirstLanguage, "");
    SetText(I::memSecondLanguage, "");
    SetText(I::lbDisplayTime1, "");
    lstNotesClick();
    ShowCaption();
}

void TTranslateExampleForm::btSaveClick() {
    if (!translator_.HasFileName()) {
        btSaveAsClick();
        return;
    }
    translator_.SaveTo(translator_.Example().CurrentPath());
}

void TTranslateExampleForm::btSaveAsClick() {
    std::filesystem::path path;
    if (!chooser_(Handle(), true, path)) return;
    translator_.SaveTo(path);
    ShowCaption();
}

void TTranslateExampleForm::BuildNoteRows() {
    HWND list = Control(I::lstNotes);
    const int sel = ListSelection(list);
    ListReplace(list, SystemTexts(translator_.NoteRows(ListSelection(Control(I::lstLanguage)))), sel);
}

void TTranslateExampleForm::lstNotesClick() {
    const int row = ListSelection(Control(I::lstNotes));
    if (row < 0) return;
    const TNoteView v = translator_.ShowNote(row, ComboSelection(Control(I::cmbFirstLanguage)),
                                             ComboSelection(Control(I::cmbSecondLanguage)),
                                             Common(kDisplayTimeKey, kDisplayTimeFormat));
    if (v.first) {
        SetText(I::memFirstLanguage, SystemText(v.firstText));
        SetText(I::lbDisplayTime1, v.firstTimeLabel);
    }
    if (v.second) {
        SetText(I::memSecondLanguage, SystemText(v.secondText));
        secondTime_.SetValue(v.secondTime);
    }
}

void TTranslateExampleForm::btModifySecondClick() {
    const int row = ListSelection(Control(I::lstNotes));
    if (!translator_.ModifySecond(row, ComboSelection(Control(I::cmbSecondLanguage)), secondTime_.Value(),
                                  SystemFrom(WideWindowText(Control(I::memSecondLanguage)))))
        return;
    BuildNoteRows();
}

void TTranslateExampleForm::RefreshLanguageBoxes() {
    const std::vector<std::string>& langs = translator_.Languages();
    for (I id : {I::cmbFirstLanguage, I::cmbSecondLanguage}) {
        HWND box = Control(id);
        const int index = ComboSelection(box);
        const int sel =
            RefreshedSelection(ComboCount(box), index, ExampleLanguageFrom(WideComboText(box, index)), langs);
        ComboReplaceFrom(box, 0, ExampleLanguageTexts(langs), sel);
    }
    lstNotesClick();
}

void TTranslateExampleForm::btAddLanguageClick() {
    std::string name;
    if (!TypedExampleLanguage(I::edtLanguage, name)) return;
    bool added = false;
    const int index = translator_.AddLanguage(name, added);
    if (index < 0) return;
    if (!added) {
        // Already there: it is shown as chosen instead of listed twice.
        SendMessageA(Control(I::lstLanguage), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        lstLanguageClick();
        return;
    }
    ListReplace(Control(I::lstLanguage), ExampleLanguageTexts(translator_.Languages()),
                ListSelection(Control(I::lstLanguage)));
    SetText(I::edtLanguage, "");
    RefreshLanguageBoxes();
}

void TTranslateExampleForm::btRenameLanguageClick() {
    const int row = ListSelection(Control(I::lstLanguage));
    std::string name;
    if (row < 0 || !TypedExampleLanguage(I::edtLanguage, name) || !translator_.RenameLanguage(row, name))
        return;
    ListSetText(Control(I::lstLanguage), row,
                ExampleLanguageText(translator_.Languages()[static_cast<size_t>(row)]));
    SetText(I::edtLanguage, "");
    RefreshLanguageBoxes();
}

void TTranslateExampleForm::btDeleteLanguageClick() {
    const int row = ListSelection(Control(I::lstLanguage));
    if (!translator_.DeleteLanguage(row)) return;
    const int count = static_cast<int>(translator_.Languages().size());
    // The notes stay listed, in the language that took the deleted one's place.
    ListReplace(Control(I::lstLanguage), ExampleLanguageTexts(translator_.Languages()),
                row < count ? row : count - 1);
    BuildNoteRows();
    RefreshLanguageBoxes();
}

void TTranslateExampleForm::lstLanguageClick() {
    const int row = ListSelection(Control(I::lstLanguage));
    if (row < 0) return;
    BuildNoteRows();
    SetText(I::edtLanguage, ExampleLanguageText(translator_.Languages()[static_cast<size_t>(row)]));
}

void TTranslateExampleForm::UpdateButtons() {
    if (updating_) return;
    updating_ = true;
    const std::string name = ExampleLanguageFrom(WideWindowText(Control(I::edtLanguage)));
    const int language = ListSelection(Control(I::lstLanguage));
    const TExampleTranslator::TEnabling e =
        translator_.Enabled(ListSelection(Control(I::lstNotes)), name.empty(), language,
                            LanguageNameTaken(translator_.Languages(), name, language));
    // There is no help topic for this window: its Help button stays disabled.
    ApplyEnabled({{I::btHelp, false},
                  {I::btSave, e.save},
                  {I::btModifySecond, e.modifySecond},
                  {I::btAddLanguage, e.addLanguage},
                  {I::btRenameLanguage, e.renameLanguage},
                  {I::btDeleteLanguage, e.deleteLanguage}});
    updating_ = false;
}
