// The main job without a user: waits for the workspace window of filterhost's run (a workspace
// that was already running when the driver started is never touched), answers the
// first-run question, draws the white and the black point region on the left pane with the
// mouse, presses Start, then OK, and keeps pictures of the screen on the way.
//
// Usage: demodriver.exe SHOT_FOLDER WHITE BLACK   (regions as L,T,R,B in image pixels)
// Writes pictures of the window: first-run-question.bmp (when asked), before-start.bmp and
// after-start.bmp.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/win32/DesktopDriver.h"

namespace {

bool ParseRect(const char* text, RECT& r) {
    long v[4];
    char tail = 0;
    if (sscanf(text, "%ld,%ld,%ld,%ld%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return false;
    r = {v[0], v[1], v[2], v[3]};
    return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top;
}

int Fail(const char* what) {
    fprintf(stderr, "demodriver: %s\n", what);
    return 1;
}

// The window's rectangle as the screen shows it, cut to the screen.
bool Shoot(HWND hwnd, const std::wstring& file) {
    RECT r{}, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(hwnd, &r);
    IntersectRect(&r, &r, &screen);
    TScreenShot shot;
    return CaptureScreen(r, shot) && WriteScreenShot(file, shot);
}

uint64_t CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

struct TOurs {
    uint64_t since;
    HWND found = nullptr;
};
BOOL CALLBACK VisitWorkspace(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<TOurs*>(lp);
    if (!IsWindowVisible(h) || NameOf(h) != "MainForm") return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    const uint64_t created = p ? CreationTime(p) : 0;
    if (p) CloseHandle(p);
    HWND pane = FindNamed(h, "PaintBox1");
    if (created < s->since || !pane || !IsWindowVisible(pane)) return TRUE;
    s->found = h;
    return FALSE;
}

// The workspace window of a process started after this driver, once its left pane shows.
HWND WaitForNewWorkspace(DWORD ms) {
    TOurs ours{CreationTime(GetCurrentProcess())};
    if (!WaitFor(
            [&] {
                ours.found = nullptr;
                EnumWindows(VisitWorkspace, reinterpret_cast<LPARAM>(&ours));
                return ours.found != nullptr;
            },
            ms))
        return nullptr;
    Sleep(300); // let it finish showing
    return ours.found;
}

void Press(HWND form, const char* name) {
    PostMessageA(FindNamed(form, name), BM_CLICK, 0, 0);
    Settle(form);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return Fail("usage: demodriver.exe SHOT_FOLDER WHITE BLACK (L,T,R,B in image pixels)");
    const std::wstring shots = argv[1];
    char text[2][64] = {};
    RECT regions[2];
    for (int i = 0; i < 2; ++i) {
        WideCharToMultiByte(CP_ACP, 0, argv[2 + i], -1, text[i], sizeof text[i] - 1, nullptr, nullptr);
        if (!ParseRect(text[i], regions[i])) return Fail("a region is not L,T,R,B with L < R and T < B");
    }
    // The first start of Wine in a prefix takes a while.
    HWND form = WaitForNewWorkspace(120000);
    if (!form) return Fail("no workspace window");
    DWORD pid = 0;
    GetWindowThreadProcessId(form, &pid);
    SetForegroundWindow(form);

    // A new user is asked whether to read the introduction; it comes right after the window.
    HWND box = nullptr;
    if (WaitFor([&] { return (box = FindMessageBox(pid)) != nullptr; }, 2000)) {
        Settle(box);
        if (!Shoot(form, shots + L"\\first-run-question.bmp"))
            return Fail("cannot keep the question's picture");
        HWND no = GetDlgItem(box, IDNO);
        if (!no) no = GetDlgItem(box, IDOK);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(no), BN_CLICKED), reinterpret_cast<LPARAM>(no));
        if (!WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }))
            return Fail("the question stays");
    }
    Settle(form);
    if (!Shoot(form, shots + L"\\before-start.bmp")) return Fail("cannot keep the picture before Start");

    HWND pane = FindNamed(form, "PaintBox1");
    // At the first scale the pane shows the image 1:1 from its top left corner.
    const char* tools[2] = {"sbtRefWhiteV", "sbtRefBlackV"};
    for (int i = 0; i < 2; ++i) {
        if (!FindNamed(form, tools[i])) return Fail("no region tool");
        Press(form, tools[i]);
        DragInClient(pane, regions[i].left, regions[i].top, regions[i].right, regions[i].bottom);
    }
    HWND ok = FindNamed(form, "btOK");
    if (!ok || !FindNamed(form, "sbtStart")) return Fail("no Start or OK");
    Press(form, "sbtStart");
    if (!WaitFor([&] { return IsWindowEnabled(ok) != FALSE; }, 60000)) return Fail("Start did not finish");
    Settle(form);
    if (!Shoot(form, shots + L"\\after-start.bmp")) return Fail("cannot keep the picture after Start");
    PostMessageA(ok, BM_CLICK, 0, 0);
    return 0;
}
