#pragma once
// Working the workspace's windows from another process as a user does: components found through
// their "Name" property, message boxes by caption, real mouse input, and pixels read back from the
// screen. Shared by the window and end-to-end tests and the demo driver (tools/demodriver).

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

inline std::string NameOf(HWND hwnd) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropA(hwnd, "Name")));
    if (!atom) return {};
    char name[256] = {};
    UINT n = GlobalGetAtomNameA(atom, name, sizeof name);
    return std::string(name, n);
}

// Names are global atoms, which ignore case: the first spelling added in the session (`btOk` of one
// dialog, `btOK` of another) is what every window of that name reads back.
inline bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

namespace desktop_detail {
struct TSearch {
    const std::string& name;
    const char* className = nullptr; // top-level windows of this class captioned `name`
    DWORD pid = 0;
    HWND found = nullptr;
};
inline BOOL CALLBACK VisitChild(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<TSearch*>(lp);
    if (!SameName(NameOf(h), s->name)) return TRUE;
    s->found = h;
    return FALSE;
}
inline BOOL CALLBACK VisitTop(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<TSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (!IsWindowVisible(h) || (s->pid && owner != s->pid)) return TRUE;
    if (s->className) {
        char cls[64] = {}, caption[128] = {};
        GetClassNameA(h, cls, sizeof cls);
        GetWindowTextA(h, caption, sizeof caption);
        if (s->className != std::string(cls) || s->name != caption) return TRUE;
    } else if (!SameName(NameOf(h), s->name)) {
        return TRUE;
    }
    s->found = h;
    return FALSE;
}
} // namespace desktop_detail

// The first descendant of `root` that carries the component name.
inline HWND FindNamed(HWND root, const std::string& name) {
    desktop_detail::TSearch s{name};
    EnumChildWindows(root, desktop_detail::VisitChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// A visible top-level window: a component named `name`, or (with `className`) a window of that
// class captioned `name`; of process `pid` when it is not 0.
inline HWND FindTopWindow(const std::string& name, const char* className = nullptr, DWORD pid = 0) {
    desktop_detail::TSearch s{name, className, pid};
    EnumWindows(desktop_detail::VisitTop, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The workspace's message boxes are captioned like this.
inline HWND FindMessageBox(DWORD pid = 0) {
    return FindTopWindow("Chromira Plugin", "#32770", pid);
}

// Polls `done` every 20 ms until it holds or `ms` pass.
inline bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000) {
    for (DWORD waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        Sleep(20);
    }
    return done();
}

// Returns once the window's thread has handled what was queued before, paints included.
inline void Settle(HWND hwnd) {
    for (int i = 0; i < 3; ++i) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
        Sleep(50);
    }
}

// The workspace window once it is up with its left pane.
inline HWND WaitForWorkspace(DWORD ms = 30000, DWORD pid = 0) {
    HWND form = nullptr;
    if (!WaitFor(
            [&] {
                form = FindTopWindow("MainForm", nullptr, pid);
                HWND pane = form ? FindNamed(form, "PaintBox1") : nullptr;
                return pane && IsWindowVisible(pane);
            },
            ms))
        return nullptr;
    Sleep(300); // let it finish showing
    return form;
}

// Real mouse input at a screen point, as a user's hand gives it (extra information 7).
inline void MouseAt(int x, int y) {
    SetCursorPos(x, y);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>((x * 65536LL + sw - 1) / sw),
                static_cast<DWORD>((y * 65536LL + sh - 1) / sh), 0, 7);
}

inline void MouseInClient(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    MouseAt(p.x, p.y);
}

// Press at (x0, y0), move through the middle, release at (x1, y1), in client pixels.
inline void DragInClient(HWND hwnd, int x0, int y0, int x1, int y1) {
    MouseInClient(hwnd, x0, y0);
    Sleep(60);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
    Sleep(60);
    MouseInClient(hwnd, (x0 + x1) / 2, (y0 + y1) / 2);
    Sleep(60);
    MouseInClient(hwnd, x1, y1);
    Sleep(60);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
    Sleep(150);
}

// What the screen shows in a rectangle, blue, green, red rows top first. Read from the screen's
// device context: under Wine that is the X root window as it is shown, popups included (xwd, by
// contrast, drops windows of another visual and shows black there).
struct TScreenShot {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bgr;
    const uint8_t* At(int32_t x, int32_t y) const { return &bgr[(size_t(y) * width + x) * 3]; }
};

inline bool CaptureScreen(const RECT& r, TScreenShot& shot) {
    shot.width = r.right - r.left;
    shot.height = r.bottom - r.top;
    if (shot.width <= 0 || shot.height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = shot.width;
    bi.bmiHeader.biHeight = -shot.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (dib) {
        HGDIOBJ old = SelectObject(mem, dib);
        ok = BitBlt(mem, 0, 0, shot.width, shot.height, screen, r.left, r.top, SRCCOPY) != FALSE;
        GdiFlush();
        const size_t stride = (size_t(shot.width) * 3 + 3) & ~size_t(3);
        shot.bgr.resize(size_t(shot.width) * shot.height * 3);
        for (int32_t y = 0; y < shot.height; ++y)
            memcpy(&shot.bgr[size_t(y) * shot.width * 3], static_cast<uint8_t*>(bits) + y * stride,
                   size_t(shot.width) * 3);
        SelectObject(mem, old);
        DeleteObject(dib);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

// A 24-bit BMP of the shot.
inline bool WriteScreenShot(const std::wstring& file, const TScreenShot& shot) {
    const uint32_t stride = (uint32_t(shot.width) * 3 + 3) & ~3u;
    const uint32_t size = stride * uint32_t(shot.height);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    fh.bfSize = fh.bfOffBits + size;
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = shot.width;
    ih.biHeight = -shot.height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = size;
    HANDLE f =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok =
        WriteFile(f, &fh, sizeof fh, &written, nullptr) && WriteFile(f, &ih, sizeof ih, &written, nullptr);
    std::vector<uint8_t> row(stride, 0);
    for (int32_t y = 0; ok && y < shot.height; ++y) {
        memcpy(row.data(), shot.At(0, y), size_t(shot.width) * 3);
        ok = WriteFile(f, row.data(), stride, &written, nullptr) && written == stride;
    }
    CloseHandle(f);
    return ok;
}
