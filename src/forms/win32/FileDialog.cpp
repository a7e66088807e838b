#include "forms/win32/FileDialog.h"

#include <commdlg.h>

#include <cstring>

std::string DialogFilter(const char* barred) {
    std::string f = barred ? barred : "";
    for (char& c : f)
        if (c == '|') c = '\0';
    f.push_back('\0');
    f.push_back('\0');
    return f;
}

std::optional<std::string> AskFileName(HWND owner, const TFileDialog& d) {
    std::string path(MAX_PATH, '\0');
    const std::string filter = DialogFilter(d.filter);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrInitialDir = d.folder.c_str();
    ofn.lpstrDefExt = d.defaultExt;
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | d.flags;
    if (!(d.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return std::nullopt;
    path.resize(std::strlen(path.c_str()));
    return path;
}
