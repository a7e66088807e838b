#pragma once
// The help viewer of the main window, loaded on first use and closed with the window.

#include <windows.h>

#include <string>

#include "forms/win32/Handles.h"

class THelpViewer {
  public:
    THelpViewer() = default;
    ~THelpViewer();
    THelpViewer(const THelpViewer&) = delete;
    THelpViewer& operator=(const THelpViewer&) = delete;
    void ShowTopic(HWND owner, const std::string& file, int topic);
    void ShowContents(HWND owner, const std::string& file);
    void CloseAll();

  private:
    void Call(HWND owner, const char* file, UINT command, DWORD_PTR data);
    TModule library_;
};
