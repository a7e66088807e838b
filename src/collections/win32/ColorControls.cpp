#include "collections/win32/ColorControls.h"

TDialogFrame CenteredDialogFrame(HWND owner, const TRect& client) {
    TDialogFrame f{WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, 0, 0, 0, 0};
    RECT frame{0, 0, client.right, client.bottom};
    AdjustWindowRectEx(&frame, f.style, FALSE, f.exStyle);
    f.width = frame.right - frame.left;
    f.height = frame.bottom - frame.top;
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &around);
    f.x = (around.left + around.right - f.width) / 2;
    f.y = (around.top + around.bottom - f.height) / 2;
    return f;
}

std::string DialogMessage(int n) {
    return Language().GetSectionMessage("Messages", n);
}
