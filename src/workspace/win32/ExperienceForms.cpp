#include "workspace/win32/ExperienceForms.h"

#include "examples/ExampleList.h"
#include "forms/MessageFormat.h"
#include "forms/ModalResult.h"
#include "localization/LanguageChoice.h"

// --- Save -----------------------------------------------------------------------------------

using S = TSaveExperienceFormId;

TSaveExperienceForm::TSaveExperienceForm(HWND owner, const std::string& programFolder)
    : TFormOf<TSaveExperienceFormId>(SaveExperienceFormRows(), {}) {
    CreateDialogForm({"TSaveExperienceForm", kSaveExperienceFormName, "Save experience", owner,
                      SaveExperienceFormClient(), kSaveExperienceCaptionMessage},
                     LayoutSaveExperienceForm());
    SetCancelComponent(RowIndex(S::btCancel));
    SendMessageA(Control(S::edtTitle), EM_LIMITTEXT, kExperienceTitleLimit, 0);
    OnClick(S::btSave, [this] { btSaveClick(); });
    OnClick(S::btCancel, [this] { EndModal(TModalResult::Cancel); });
    ApplyTexts(Language(), programFolder);
    SetFocus(Control(S::edtTitle));
}

void TSaveExperienceForm::btSaveClick() {
    if (!TypedText(S::edtTitle, title_) || !TypedText(S::memComment, comment_)) return;
    EndModal(TModalResult::Ok);
}

// --- Edit -----------------------------------------------------------------------------------

using E = TEditExperienceFormId;

TEditExperienceForm::TEditExperienceForm(HWND owner, const std::string& programFolder,
                                         const std::vector<std::string>& paths,
                                         std::function<void(int topic)> showHelp)
    : TFormOf<TEditExperienceFormId>(EditExperienceFormRows(), {}), editor_(paths),
      showHelp_(std::move(showHelp)) {
    CreateDialogForm({"TEditExperienceForm", kEditExperienceFormName, "Edit experiences", owner,
                      EditExperienceFormClient(), kEditExperienceCaptionMessage},
                     LayoutEditExperienceForm());
    SetCancelComponent(RowIndex(E::btCancel));
    SendMessageA(Control(E::edtTitle), EM_LIMITTEXT, kExperienceTitleLimit, 0);
    OnChange(E::lstExperience, [this] { lstExperienceClick(); });
    OnChange(E::edtTitle, [this] { UpdateButtons(); });
    OnChange(E::memComment, [this] { UpdateButtons(); });
    OnClick(E::btModify, [this] { btModifyClick(); });
    OnClick(E::btDelete, [this] { btDeleteClick(); });
    OnClick(E::btOK, [this] { btOKClick(); });
    OnClick(E::btCancel, [this] { EndModal(TModalResult::Cancel); });
    OnClick(E::btHelp, [this] {
        if (showHelp_) showHelp_(kEditExperienceHelpTopic);
    });
    ApplyTexts(Language(), programFolder);
    ListReplace(Control(E::lstExperience), editor_.Titles(), editor_.Selected());
    ShowSelected();
    SetEnabled(E::btHelp, static_cast<bool>(showHelp_));
}

void TEditExperienceForm::ShowSelected() {
    SetText(E::edtTitle, editor_.Title());
    SetText(E::memComment, editor_.Comment());
    UpdateButtons();
}

void TEditExperienceForm::UpdateButtons() {
    SetEnabled(E::btModify,
               editor_.ModifyEnabled(WindowText(Control(E::edtTitle)), WindowText(Control(E::memComment))));
    SetEnabled(E::btDelete, editor_.DeleteEnabled());
}

void TEditExperienceForm::lstExperienceClick() {
    editor_.Select(ListSelection(Control(E::lstExperience)));
    ShowSelected();
}

void TEditExperienceForm::btModifyClick() {
    const int sel = editor_.Selected();
    if (sel < 0) return;
    uint8_t status = kExpOk;
    std::string title, comment;
    if (!TypedText(E::edtTitle, title) || !TypedText(E::memComment, comment)) return;
    if (editor_.Modify(title, comment, status)) {
        ListSetText(Control(E::lstExperience), sel, editor_.Titles()[static_cast<size_t>(sel)]);
    } else {
        // Not written: the file keeps what it had, and the user is told why.
        const std::string& path = editor_.Paths()[static_cast<size_t>(sel)];
        const std::string text =
            status == kExpWriteError
                ? Language().GetSectionMessage("Messages", kExperienceSaveFailedMessage)
                : FormatMessageText(Language().GetSectionMessage("Messages", kExperienceOpenFailedMessage),
                                    {path});
        MessageBoxOwned(LanguageTextWith(text, path), kMessageCaption, MB_OK | MB_ICONERROR);
    }
    UpdateButtons();
}

void TEditExperienceForm::btDeleteClick() {
    if (!editor_.DeleteEnabled()) return;
    editor_.Delete();
    ListReplace(Control(E::lstExperience), editor_.Titles(), editor_.Selected());
    ShowSelected();
}

void TEditExperienceForm::btOKClick() {
    editor_.Commit();
    EndModal(TModalResult::Ok);
}

// --- Example language -----------------------------------------------------------------------

using L = TSelectLanguageFormId;

TSelectLanguageForm::TSelectLanguageForm(HWND owner, TExampleList& example)
    : TFormOf<TSelectLanguageFormId>(SelectLanguageFormRows(), {}), example_(example) {
    CreateDialogForm({"TSelectLanguageForm", kSelectLanguageFormName, kSelectLanguageFormCaption, owner,
                      SelectLanguageFormClient(), kSelectLanguageCaptionMessage},
                     LayoutSelectLanguageForm());
    // No component of the chooser has a Tag: the message texts are all it takes.
    ApplyRowTexts(Language(), SelectLanguageFormRows(), {}, [this](uint16_t i) { return &ComponentAt(i); });
    const std::string caption = Language().GetSectionMessage("Messages", kSelectLanguageCaptionMessage);
    if (!caption.empty()) SetWindowTextW(Handle(), LanguageText(caption).c_str());
    SetCancelComponent(RowIndex(L::btCancel));
    OnClick(L::btOK, [this] { btOKClick(); });
    OnClick(L::btCancel, [this] { EndModal(TModalResult::Cancel); });
    ListReplace(Control(L::lstLanguages), ExampleLanguageTexts(example_.Languages),
                SelectedLanguageRow(static_cast<int>(example_.Languages.size()), example_.CurrentLanguage()));
}

void TSelectLanguageForm::btOKClick() {
    const int row = ListSelection(Control(L::lstLanguages));
    if (row >= 0) example_.SetCurrentLanguage(row);
    EndModal(TModalResult::Ok);
}
