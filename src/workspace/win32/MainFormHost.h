#pragma once
// What the main window's controllers (the option panel, the steps, the strip's commands, the
// experience panel, the recorder and the player) ask of the window that owns them. Each one is
// given this and the few other controllers it works with, and nothing else of the window.

#include <windows.h>

#include <string>

#include "forms/win32/Form.h"
#include "workspace/MainFormTable.h"
#include "workspace/Startup.h"

class TImagePane;

class TMainFormHost {
  public:
    // The window's components, through the kit's own setters and handlers.
    virtual TFormOf<TMainId>& Form() = 0;
    virtual TWorkspaceState& State() = 0;
    // 0: the initial image's pane, 1: the processed one's.
    virtual TImagePane& Pane(int index) = 0;
    // A message box owned by the window, with the program's caption; a language text, or one
    // into which a path or a stored name was formatted.
    virtual int Ask(const std::string& text, UINT style) const = 0;
    virtual int Ask(const std::wstring& text, UINT style) const = 0;
    // Messages n of the language file in use.
    virtual std::string Message(int n) const = 0;
    // Messages 9 or 10, naming the collection file of the last load or save.
    virtual int AskAboutCollection(int message, UINT style) const = 0;
    // What the enabling rules read has changed (image, history, regions, view, experiences):
    // the controls are enabled again as the rules have them.
    virtual void StateChanged() = 0;

  protected:
    ~TMainFormHost() = default;
};
