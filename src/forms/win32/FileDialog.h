#pragma once
// The system's open and save dialogs, as every window of the workspace asks for a file name.

#include <windows.h>

#include <optional>
#include <string>

struct TFileDialog {
    bool save = false;
    const char* filter = "";          // "Name (*.ext)|*.ext|...": bars between the parts
    std::string folder;               // where it opens
    const char* defaultExt = nullptr; // added to a name typed without an extension
    DWORD flags = 0;                  // further OFN_ flags (OFN_OVERWRITEPROMPT, OFN_FILEMUSTEXIST, ...)
};

// The dialog's filter: the bars become the separators and the list ends with two of them.
std::string DialogFilter(const char* barred);

// The chosen path; none when the user cancelled. The dialog leaves the current folder alone.
std::optional<std::string> AskFileName(HWND owner, const TFileDialog& d);
