#pragma once
// The experience panel of the main window: the list of stored experiences with the paths behind
// its items, Save, Apply and Edit.

#include <string>
#include <vector>

#include "workspace/win32/MainFormHost.h"

class TStepCommands;

class TExperiencePanel {
  public:
    TExperiencePanel(TMainFormHost& host, TStepCommands& steps) : host_(host), steps_(steps) {}
    TExperiencePanel(const TExperiencePanel&) = delete;
    TExperiencePanel& operator=(const TExperiencePanel&) = delete;

    void ConnectHandlers();
    // The list read again from the program folder, its first item chosen.
    void Refresh();
    // The experience files behind the items of cmbExperience, in their order.
    const std::vector<std::string>& Paths() const { return paths_; }

  private:
    void btSaveExperienceClick();
    void btApplyExperienceClick();
    void btEditExperienceClick();

    TMainFormHost& host_;
    TStepCommands& steps_;
    std::vector<std::string> paths_; // parallel to cmbExperience
};
