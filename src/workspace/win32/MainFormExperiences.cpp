// The experience panel of the main window: the list of stored experiences with the paths behind
// its items, Save, Apply and Edit.
#include "forms/win32/ApplicationHelp.h"
#include "localization/LanguageChoice.h"
#include "workspace/ExperienceForms.h"
#include "workspace/win32/ExperienceForms.h"
#include "workspace/win32/MainForm.h"

using I = TMainId;

namespace {

// The wait cursor while the experience is read and applied, restored on every way out.
class TWaitCursor {
  public:
    TWaitCursor() : old_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~TWaitCursor() { SetCursor(old_); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

  private:
    HCURSOR old_;
};

} // namespace

void TMainForm::ConnectExperienceHandlers() {
    OnClick(I::btSaveExperience, [this] { btSaveExperienceClick(); });
    OnClick(I::btApplyExperience, [this] { btApplyExperienceClick(); });
    OnClick(I::btEditExperience, [this] { btEditExperienceClick(); });
}

void TMainForm::RefreshExperiences() {
    // Rebuilt, never edited in place: item i shows the title of path i.
    TExperienceListing listing =
        ListStoredExperiences(state_.ProgramFolder, FindFiles(state_.ProgramFolder, "*.exp"));
    experiencePaths_ = std::move(listing.paths);
    ComboReplaceFrom(Control(I::cmbExperience), 0, listing.titles, listing.titles.empty() ? -1 : 0);
}

void TMainForm::btSaveExperienceClick() {
    if (state_.Workflow.Busy) return;
    TSaveExperienceForm dialog(Handle(), state_.ProgramFolder);
    if (dialog.ShowModal() == TModalResult::Ok) {
        std::string path;
        uint8_t status = kExpOk;
        if (!SaveHistoryAsExperience(state_.Workflow.History.Corrections(), state_.ProgramFolder,
                                     dialog.Title(), dialog.Comment(), path, status) &&
            status == kExpWriteError)
            Ask(Message(kExperienceSaveFailedMessage), MB_OK | MB_ICONERROR);
    }
    RefreshExperiences();
}

void TMainForm::btApplyExperienceClick() {
    TWorkflow& w = state_.Workflow;
    if (w.Busy) return;
    const int sel = ComboSelection(Control(I::cmbExperience));
    if (sel < 0 || static_cast<size_t>(sel) >= experiencePaths_.size()) return;
    const std::string path = experiencePaths_[static_cast<size_t>(sel)];
    uint8_t status;
    {
        TWaitCursor wait;
        status = ApplyStoredExperience(w, path);
    }
    const std::string text = ApplyFailureText(Language(), status, path);
    if (!text.empty()) {
        // Nothing was applied: the history and the processed image are as they were.
        MessageBoxOwned(LanguageTextWith(text, path), kMessageCaption, MB_OK | MB_ICONERROR);
        return;
    }
    FillUndoBox();
    ResultChanged();
    ShowSecondImageLabel();
    panes_[0]->PaintPane(); // the regions are gone
    UpdateRegionControls();
}

void TMainForm::btEditExperienceClick() {
    if (state_.Workflow.Busy) return;
    {
        // Help is enabled while the workspace has a help file.
        TEditExperienceForm dialog(Handle(), state_.ProgramFolder, experiencePaths_, ApplicationHelp());
        dialog.ShowModal();
    }
    RefreshExperiences();
}
