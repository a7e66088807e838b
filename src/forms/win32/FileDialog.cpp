#include "forms/win32/FileDialog.h"

#include <commdlg.h>

#include "forms/MessageFormat.h"
#include "forms/win32/Text.h"

std::string DialogFilter(const char* barred) {
    std::string f = barred ? barred : "";
    for (char& c : f)
        if (c == '|') c = '\0';
    f.push_back('\0');
    f.push_back('\0');
    return f;
}

std::optional<std::filesystem::path> AskFileName(HWND owner, const TFileDialog& d) {
    // Room for the longest path the wide calls take, not just MAX_PATH.
    std::wstring path(32768, L'\0');
    // The filters and the extension are the program's own ASCII texts.
    const std::string barred = DialogFilter(d.filter);
    const std::wstring filter = SystemText(barred);
    const std::wstring ext = d.defaultExt ? SystemText(d.defaultExt) : std::wstring();
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrInitialDir = d.folder.empty() ? nullptr : d.folder.c_str();
    ofn.lpstrDefExt = d.defaultExt ? ext.c_str() : nullptr;
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | d.flags;
    if (!(d.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) return std::nullopt;
    path.resize(wcslen(path.c_str()));
    return std::filesystem::path(std::move(path));
}

std::wstring LanguageTextWithFile(const std::string& message, const std::filesystem::path& file) {
    // The name goes in as a marker that no message holds, replaced once the text is wide.
    static const std::string kMarker = "\x01\x02\x01";
    const std::wstring text = LanguageText(FormatMessageText(message, {kMarker}));
    const std::wstring marker = LanguageText(kMarker);
    const size_t at = text.rfind(marker);
    if (at == std::wstring::npos) return text;
    return text.substr(0, at) + file.native() + text.substr(at + marker.size());
}
