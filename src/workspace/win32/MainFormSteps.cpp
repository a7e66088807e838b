#include "workspace/win32/MainFormSteps.h"

#include "forms/MessageFormat.h"
#include "forms/win32/Text.h"
#include "workspace/win32/ImagePane.h"
#include "workspace/win32/MainFormOptions.h"

namespace {

using I = TMainId;

// The hourglass for the length of a synchronous operation, restored on every way out.
class THourglass {
  public:
    THourglass() : old_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~THourglass() { SetCursor(old_); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

  private:
    HCURSOR old_;
};

} // namespace

void TStepCommands::ConnectHandlers() {
    TFormOf<I>& f = host_.Form();
    TWorkflow& w = host_.State().Workflow;
    for (const TToolButton& b : ToolButtons())
        f.OnClick(b.id, [this, &b, &w] {
            ApplyTools(b.leftPane ? w.SetLeftTool(b.tool) : w.SetRightTool(b.tool));
        });
    f.OnClick(I::sbtFromImage, [this] { sbtFromImageClick(); });
    f.OnClick(I::sbtDeleteActive, [this] { DeleteActive(); });
    f.OnClick(I::sbtDeleteAll, [this] { DeleteAll(); });
    f.OnClick(I::sbtStart, [this] { sbtStartClick(); });
    f.OnClick(I::sbtReplaceImage, [this] { sbtReplaceImageClick(); });
    f.OnClick(I::sbtMoveImageRight, [this] { sbtMoveImageRightClick(); });
    f.OnClick(I::btBack, [this, &w] { GoToStep(w.CurrentStep() - 1); });
    f.OnClick(I::btForward, [this, &w] { GoToStep(w.CurrentStep() + 1); });
    f.OnChange(I::cmbUndo, [this, &f] {
        const int sel = ComboSelection(f.Control(I::cmbUndo));
        if (sel >= 0) GoToStep(sel);
    });
}

// --- Tools and regions ----------------------------------------------------------------------

void TStepCommands::ApplyTools(TToolChange change) {
    const TWorkflow& w = host_.State().Workflow;
    host_.Form().ApplyDown(ToolButtonStates(w, change));
    if (change.left) host_.Pane(0).SetTool(w.LeftTool);
    if (change.right) host_.Pane(1).SetTool(w.RightTool);
}

void TStepCommands::sbtFromImageClick() {
    // Both panes; the right one takes the tool once it has an image (after the next Start).
    ApplyTools(host_.State().Workflow.ChooseFromImage());
    host_.Form().SetDown(I::sbtFromImage, true);
}

void TStepCommands::DeleteActive() {
    RepaintRegions(host_.State().Workflow.DeleteActive());
}

void TStepCommands::DeleteAll() {
    RepaintRegions(host_.State().Workflow.DeleteAll());
}

void TStepCommands::RepaintRegions(const TRegionRepaint& repaint) {
    if (repaint.wholePane) {
        host_.Pane(0).PaintPane();
    } else {
        // The deleted region's area, and the regions after it whose colour numbers shifted.
        for (const TRect& r : repaint.rects)
            host_.Pane(0).RepaintImageRect(r);
    }
    host_.StateChanged();
}

// --- Start, the image moves and the history -------------------------------------------------

void TStepCommands::sbtStartClick() {
    TWorkflow& w = host_.State().Workflow;
    if (w.Busy) return;
    options_.ControlsToWorkflow();
    TStartOutcome out;
    {
        THourglass wait;
        out = w.Start();
    }
    if (out.result == TStartResult::NoMemory) {
        host_.Ask(host_.Message(3), MB_OK | MB_ICONERROR);
        return;
    }
    if (out.result != TStartResult::Done) return;
    FillUndoBox();
    ResultChanged();
    ShowSecondImageLabel();
    ApplyTools(out.tools);
    host_.StateChanged();
}

void TStepCommands::ResultChanged() {
    TImagePane& right = host_.Pane(1);
    right.SetImagePresent(host_.State().Workflow.Processed);
    right.SetScale(right.Model().Scale(), true);
}

void TStepCommands::sbtReplaceImageClick() {
    TWorkflow& w = host_.State().Workflow;
    if (w.Busy) return;
    TStepMove m;
    {
        THourglass wait;
        m = w.ReplaceImage();
    }
    HistoryMoved(m);
}

void TStepCommands::sbtMoveImageRightClick() {
    TWorkflow& w = host_.State().Workflow;
    if (w.Busy) return;
    bool moved;
    {
        THourglass wait;
        moved = w.MoveImageRight();
    }
    if (!moved) return;
    ShowSecondImageLabel();
    host_.Pane(1).PaintPane();
    host_.StateChanged();
}

void TStepCommands::GoToStep(int32_t n) {
    TWorkflow& w = host_.State().Workflow;
    if (w.Busy) return;
    TStepMove m;
    {
        THourglass wait;
        m = w.GoToStep(n);
    }
    HistoryMoved(m);
}

void TStepCommands::HistoryMoved(TStepMove move) {
    // The host's image could not be read again: the step stays as it was.
    if (move == TStepMove::ReloadFailed) host_.Ask(host_.Message(5), MB_OK | MB_ICONERROR);
    // The entries and their selection follow the history whatever happened.
    FillUndoBox();
    // The regions went with the image they were drawn on.
    if (move == TStepMove::Moved) host_.Pane(0).PaintPane();
    host_.StateChanged();
}

void TStepCommands::ReturnToFirstState() {
    TWorkflow& w = host_.State().Workflow;
    if (w.CurrentStep() != 0) GoToStep(0);
    w.History.Reset();
    w.Processed = false;
    if (w.Result.pixels.size() == w.Initial.pixels.size())
        std::copy(w.Initial.pixels.begin(), w.Initial.pixels.end(), w.Result.pixels.begin());
    if (w.Result16.samples.size() == w.Initial16.samples.size())
        std::copy(w.Initial16.samples.begin(), w.Initial16.samples.end(), w.Result16.samples.begin());
    w.DeleteAll();
    FillUndoBox();
    ShowSecondImageLabel();
    host_.Pane(1).SetImagePresent(false);
    host_.Pane(0).PaintPane();
    host_.Pane(1).PaintPane();
    host_.StateChanged();
}

void TStepCommands::NewStepShown() {
    FillUndoBox();
    ResultChanged();
    ShowSecondImageLabel();
    host_.Pane(0).PaintPane(); // the regions are gone
    host_.StateChanged();
}

void TStepCommands::ShowHistory() {
    FillUndoBox();
    ShowSecondImageLabel();
}

void TStepCommands::LanguageChanged() {
    ShowSecondImageLabel();
    // The undo list's entries are made from messages.
    host_.State().Workflow.History.RenewEntryTexts();
    FillUndoBox();
}

void TStepCommands::FillUndoBox() {
    HWND undo = host_.Form().Control(I::cmbUndo);
    std::vector<std::string> shown;
    // The entries are texts of the language file.
    for (int i = 0, n = ComboCount(undo); i < n; ++i)
        shown.push_back(ComboTextIn(undo, i, LanguageCodePage()));
    const TWorkspaceHistory& h = host_.State().Workflow.History;
    const TUndoBoxUpdate u = UndoBoxUpdate(shown, h.Entries(), h.CurrentStep());
    ComboReplaceFrom(undo, u.keep, LanguageTexts(u.append), u.select);
}

void TStepCommands::ShowSecondImageLabel() {
    const int32_t shown = host_.State().Workflow.ShownStep();
    host_.Form().SetText(I::lbSecondImage,
                         shown >= 0 ? FormatMessageText(host_.Message(20), {shown}) : std::string());
}
