#pragma once
// The main window's work on the images: the tool rows, the deletion of regions, Start, the moves
// of images between the panes and the history with its undo box.

#include "workspace/win32/MainFormHost.h"

class TOptionPanel;

class TStepCommands {
  public:
    TStepCommands(TMainFormHost& host, TOptionPanel& options) : host_(host), options_(options) {}
    TStepCommands(const TStepCommands&) = delete;
    TStepCommands& operator=(const TStepCommands&) = delete;

    void ConnectHandlers();
    // The tool buttons that are down and the panes' tools after a change of the workflow's.
    void ApplyTools(TToolChange change);
    // The active region or all of them, and the left pane repainted where they were.
    void DeleteActive();
    void DeleteAll();
    // The undo box and the step label as the history has them.
    void ShowHistory();
    // Back to step 0 with no regions and no processed image, as a recording or playback starts.
    void ReturnToFirstState();
    // A step was added from outside (an experience): the history, the result and the regions.
    void NewStepShown();
    // The step label's and the undo entries' texts in the language just chosen.
    void LanguageChanged();

  private:
    void sbtFromImageClick();
    void RepaintRegions(const TRegionRepaint& repaint);
    void sbtStartClick();
    void sbtReplaceImageClick();
    void sbtMoveImageRightClick();
    void GoToStep(int32_t n);
    void HistoryMoved(TStepMove move);
    void ResultChanged();
    void FillUndoBox();
    void ShowSecondImageLabel();

    TMainFormHost& host_;
    TOptionPanel& options_;
};
