// Color.exe: the correction workspace, started by the filter module with the exchange file.
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>

#include "workspace/win32/MainForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    TMainFormOptions options;
    for (int i = 1; i < __argc; ++i)
        options.args.emplace_back(__argv[i]);
    // 0 after OK, 1 after Cancel or closing, 0x8007000E when there was no window to show.
    return static_cast<int>(RunWorkspace(options));
}
