#pragma once
// The system's open and save dialogs, as every window of the workspace asks for a file name. The
// dialogs run through the wide calls and give the name as a path, so that a name outside the
// system's code page reaches the file calls whole.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

struct TFileDialog {
    bool save = false;
    const char* filter = "";          // "Name (*.ext)|*.ext|...": bars between the parts
    std::filesystem::path folder;     // where it opens
    const char* defaultExt = nullptr; // added to a name typed without an extension
    DWORD flags = 0;                  // further OFN_ flags (OFN_OVERWRITEPROMPT, OFN_FILEMUSTEXIST, ...)
};

// The dialog's filter: the bars become the separators and the list ends with two of them.
std::string DialogFilter(const char* barred);

// The chosen path; none when the user cancelled. The dialog leaves the current folder alone.
std::optional<std::filesystem::path> AskFileName(HWND owner, const TFileDialog& d);

// A message of the language file with the file's name as its %s, for a message box: the message's
// text in the interface language's code page, the name whole.
std::wstring LanguageTextWithFile(const std::string& message, const std::filesystem::path& file);
