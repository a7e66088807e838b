#include "workspace/win32/MainFormExperiences.h"

#include "forms/win32/ApplicationHelp.h"
#include "forms/win32/Text.h"
#include "localization/LanguageChoice.h"
#include "workspace/ExperienceForms.h"
#include "workspace/win32/ExperienceForms.h"
#include "workspace/win32/MainFormSteps.h"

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

void TExperiencePanel::ConnectHandlers() {
    TFormOf<I>& f = host_.Form();
    f.OnClick(I::btSaveExperience, [this] { btSaveExperienceClick(); });
    f.OnClick(I::btApplyExperience, [this] { btApplyExperienceClick(); });
    f.OnClick(I::btEditExperience, [this] { btEditExperienceClick(); });
    // Apply needs an item chosen.
    f.OnChange(I::cmbExperience, [this] { host_.StateChanged(); });
}

void TExperiencePanel::Refresh() {
    // Rebuilt, never edited in place: item i shows the title of path i.
    TExperienceListing listing =
        ListStoredExperiences(host_.State().ProgramFolder, FindFiles(host_.State().ProgramFolder, "*.exp"));
    paths_ = std::move(listing.paths);
    ComboReplaceFrom(host_.Form().Control(I::cmbExperience), 0, listing.titles,
                     listing.titles.empty() ? -1 : 0);
    host_.StateChanged();
}

void TExperiencePanel::btSaveExperienceClick() {
    if (host_.State().Workflow.Busy) return;
    TSaveExperienceForm dialog(host_.Form().Handle(), host_.State().ProgramFolder);
    if (dialog.ShowModal() == TModalResult::Ok) {
        std::string path;
        uint8_t status = kExpOk;
        if (!SaveHistoryAsExperience(host_.State().Workflow.History.Corrections(),
                                     host_.State().ProgramFolder, dialog.Title(), dialog.Comment(), path,
                                     status) &&
            status == kExpWriteError)
            host_.Ask(host_.Message(kExperienceSaveFailedMessage), MB_OK | MB_ICONERROR);
    }
    Refresh();
}

void TExperiencePanel::btApplyExperienceClick() {
    TWorkflow& w = host_.State().Workflow;
    if (w.Busy) return;
    const int sel = ComboSelection(host_.Form().Control(I::cmbExperience));
    if (sel < 0 || static_cast<size_t>(sel) >= paths_.size()) return;
    const std::string path = paths_[static_cast<size_t>(sel)];
    uint8_t status;
    {
        TWaitCursor wait;
        status = ApplyStoredExperience(w, path);
    }
    const std::string text = ApplyFailureText(Language(), status, path);
    if (!text.empty()) {
        // Nothing was applied: the history and the processed image are as they were.
        host_.Ask(LanguageTextWith(text, path), MB_OK | MB_ICONERROR);
        return;
    }
    steps_.NewStepShown();
}

void TExperiencePanel::btEditExperienceClick() {
    if (host_.State().Workflow.Busy) return;
    {
        // Help is enabled while the workspace has a help file.
        TEditExperienceForm dialog(host_.Form().Handle(), host_.State().ProgramFolder, paths_,
                                   ApplicationHelp());
        dialog.ShowModal();
    }
    Refresh();
}
