#include "workspace/win32/MainFormHelp.h"

#include "workspace/HelpTopics.h"

namespace {

constexpr UINT kHelpTopic = 0x0000;   // HH_DISPLAY_TOPIC
constexpr UINT kHelpContext = 0x000F; // HH_HELP_CONTEXT
constexpr UINT kHelpToc = 0x0001;     // HH_DISPLAY_TOC
constexpr UINT kHelpCloseAll = 0x0012;
using THtmlHelp = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

} // namespace

THelpViewer::~THelpViewer() {
    CloseAll();
}

void THelpViewer::Call(HWND owner, const char* file, UINT command, DWORD_PTR data) {
    if (!library_) library_.Reset(LoadLibraryA("hhctrl.ocx"));
    if (!library_) return;
    if (FARPROC f = GetProcAddress(library_.Get(), "HtmlHelpA"))
        reinterpret_cast<THtmlHelp>(reinterpret_cast<void*>(f))(owner, file, command, data);
}

void THelpViewer::ShowTopic(HWND owner, const std::string& file, int topic) {
    // Our help files' pages by name; another help file through its own context map.
    if (const char* page = HelpTopicPage(topic)) {
        Call(owner, (file + "::/" + page).c_str(), kHelpTopic, 0);
        return;
    }
    Call(owner, file.c_str(), kHelpContext, static_cast<DWORD_PTR>(topic));
}

void THelpViewer::ShowContents(HWND owner, const std::string& file) {
    Call(owner, file.c_str(), kHelpToc, 0);
}

void THelpViewer::CloseAll() {
    // Closing needs nothing loaded when nothing was shown.
    if (library_) Call(nullptr, nullptr, kHelpCloseAll, 0);
}
