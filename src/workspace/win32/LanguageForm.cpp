#include "workspace/win32/LanguageForm.h"

#include "forms/ModalResult.h"
#include "localization/LanguageChoice.h"

using I = TLanguageFormId;

TLanguageForm::TLanguageForm(HWND owner, const std::string& programFolder, TRegistryStore& registry,
                             std::function<void(int topic)> showHelp)
    : TFormOf<TLanguageFormId>(LanguageFormRows(), {}), programFolder_(programFolder), registry_(registry),
      showHelp_(std::move(showHelp)) {
    CreateDialogForm({"TLanguageForm", kLanguageFormName, kLanguageFormCaption, owner, LanguageFormClient(),
                      kMsgLanguageCaption},
                     LayoutLanguageForm());
    ApplyTexts(Language(), programFolder_);
    SetCancelComponent(RowIndex(I::btCancel));

    OnChange(I::cbLanguageFiles, [this] { cbLanguageFilesChange(); });
    OnClick(I::btOK, [this] { btOKClick(); });
    OnClick(I::btCancel, [this] { EndModal(TModalResult::Cancel); });
    OnClick(I::btHelp, [this] { showHelp_(kLanguageHelpTopic); });
    SetEnabled(I::btHelp, static_cast<bool>(showHelp_));

    const TLanguageFileChoice choice = OfferLanguageFiles(
        FindFiles(LanguageFolderOf(programFolder_), "*.ini",
                  FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
        ReadLanguageFileName(registry_));
    // File names: the system's code page, whatever the interface language.
    std::vector<std::wstring> shown;
    for (const std::string& f : choice.files)
        shown.push_back(SystemText(f));
    ComboReplaceFrom(Control(I::cbLanguageFiles), 0, shown, choice.selected);
    cbLanguageFilesChange();
}

std::string TLanguageForm::SelectedFile() const {
    HWND list = Control(I::cbLanguageFiles);
    const int sel = ComboSelection(list);
    return sel >= 0 ? ComboTextIn(list, sel, CP_ACP) : std::string();
}

void TLanguageForm::cbLanguageFilesChange() {
    const std::string entry = SelectedFile();
    if (entry.empty()) return;
    // The name is a text of that file, in its own language's code page.
    const uint16_t id = TLanguage::ReadLanguageId(LanguageFileOf(programFolder_, entry));
    SetText(I::lbLanguage, LanguageText(LanguageLabelPrefix(Language())) +
                               WideFrom(LanguageNameOf(programFolder_, entry), CodePageOfLanguage(id)));
}

void TLanguageForm::LanguageChanged(const std::string& programFolder) {
    TFormOf<TLanguageFormId>::LanguageChanged(programFolder);
    cbLanguageFilesChange();
}

void TLanguageForm::btOKClick() {
    AcceptLanguageFile(programFolder_, SelectedFile(), registry_, Language(), XLanguage(programFolder_),
                       LanguageName());
    EndModal(TModalResult::Ok);
}
