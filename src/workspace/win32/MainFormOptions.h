#pragma once
// The main window's option panel: the level buttons and their menu, the point-list boxes, the
// region buttons beside them, the options Start reads and the settings they are stored in.

#include "workspace/win32/MainFormHost.h"

class TOptionPanel {
  public:
    explicit TOptionPanel(TMainFormHost& host) : host_(host) {}
    TOptionPanel(const TOptionPanel&) = delete;
    TOptionPanel& operator=(const TOptionPanel&) = delete;

    void ConnectHandlers();
    // The stored settings into the controls, and back.
    void SettingsToControls();
    void ControlsToSettings();
    // The options of the controls into the workflow, as Start reads them.
    void ControlsToWorkflow();
    // A point list's box filled anew, its first entry chosen.
    void FillPointBox(TMainId box, const TSpaceColorList& points);
    void FillPointBoxes();
    // The texts made from messages: the level buttons, the point boxes' first entries.
    void LanguageChanged();

  private:
    void SetLevel(bool white, TLevel level);
    void LevelButtonClick(bool white);
    void RegionButtonClick(TMainId button, TMainId twin);
    void UpdatePointBoxHint(TMainId box);

    TMainFormHost& host_;
    bool levelForWhite_ = true; // which level button opened the menu
};
