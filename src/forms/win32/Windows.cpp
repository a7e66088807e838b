#include "forms/win32/Windows.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

#include "forms/win32/Handles.h"

namespace {

TErrorSink& ErrorSink() {
    static TErrorSink sink;
    return sink;
}

bool Forwarded(UINT msg) {
    switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return true;
    default:
        return false;
    }
}

// The group box's caption, measured and drawn with the same font and call: the system's own caption
// leaves too little room for some texts (Cyrillic ones under Wine), so the frame runs into them.
void PaintGroupCaption(HWND hwnd) {
    std::wstring text(static_cast<size_t>(std::max(GetWindowTextLengthW(hwnd), 0)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(std::max(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size())), 0)));
    if (text.empty()) return;
    TWindowDC dc(hwnd);
    TSelection useFont(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    RECT client;
    GetClientRect(hwnd, &client);
    RECT need{0, 0, 0, 0};
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | DT_SINGLELINE);
    constexpr int kLeft = 7, kGap = 2;
    RECT back{kLeft - kGap, 0, std::min<LONG>(kLeft + need.right + kGap, client.right - kGap), need.bottom};
    FillRect(dc.Get(), &back, GetSysColorBrush(COLOR_BTNFACE));
    RECT at{kLeft, 0, back.right, need.bottom};
    SetBkMode(dc.Get(), TRANSPARENT);
    SetTextColor(dc.Get(), GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &at, DT_SINGLELINE | DT_END_ELLIPSIS);
}

LRESULT CALLBACK ForwardingSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_PAINT) {
        const LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
        PaintGroupCaption(hwnd);
        return r;
    }
    if (msg == WM_SETTEXT || msg == WM_ENABLE || msg == WM_SETFONT) {
        const LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    if (Forwarded(msg))
        if (HWND root = GetAncestor(hwnd, GA_ROOT); root && root != hwnd)
            return SendMessageA(root, msg, wp, lp);
    return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        TPaintDC paint(hwnd);
        HWND root = GetAncestor(hwnd, GA_ROOT);
        if (!root || !SendMessageA(root, kPaintChildMessage, reinterpret_cast<WPARAM>(hwnd),
                                   reinterpret_cast<LPARAM>(paint.Get())))
            FillRect(paint.Get(), &paint.Dirty(), GetSysColorBrush(COLOR_BTNFACE));
        return 0;
    }
    if (msg == WM_ERASEBKGND) return 1; // painted whole in WM_PAINT
    if (Forwarded(msg))
        if (HWND root = GetAncestor(hwnd, GA_ROOT); root && root != hwnd)
            return SendMessageA(root, msg, wp, lp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

} // namespace

void SetComponentName(HWND hwnd, const std::string& name) {
    if (!hwnd) return;
    const ATOM atom = GlobalAddAtomA(name.c_str());
    if (atom) SetPropA(hwnd, "Name", reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(atom)));
}

void ReleaseComponentName(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return;
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(RemovePropA(hwnd, "Name")));
    if (atom) GlobalDeleteAtom(atom);
}

std::string ComponentName(HWND hwnd) {
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(GetPropA(hwnd, "Name")));
    if (!atom) return {};
    char name[256];
    const UINT n = GlobalGetAtomNameA(atom, name, sizeof name);
    return std::string(name, n);
}

TFont MakeMessageFont(bool bold, int grow) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTA font = metrics.lfMessageFont;
    // Text drawn by hand (DrawTextA) is read in the font's character set: the default one follows
    // the system's code page, so Windows-1251 captions show as Cyrillic.
    font.lfCharSet = DEFAULT_CHARSET;
    if (bold) font.lfWeight = FW_BOLD;
    font.lfHeight = font.lfHeight < 0 ? font.lfHeight - grow : font.lfHeight + grow;
    return TFont(CreateFontIndirectA(&font));
}

bool RegisterWindowClass(const WNDCLASSA& wc) {
    WNDCLASSA existing{};
    if (GetClassInfoA(wc.hInstance, wc.lpszClassName, &existing)) return true;
    return RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool RegisterWindowClassW(const WNDCLASSW& wc) {
    WNDCLASSW existing{};
    if (GetClassInfoW(wc.hInstance, wc.lpszClassName, &existing)) return true;
    return RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void RegisterContainerClasses(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ContainerProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kPanelClass;
    RegisterWindowClass(wc);
}

void MakeForwardingGroupBox(HWND groupBox) {
    SetWindowSubclass(groupBox, ForwardingSubclass, 1, 0);
}

void SetErrorSink(TErrorSink sink) {
    ErrorSink() = std::move(sink);
}

void ReportToErrorSink(HWND window, TErrorKind kind, const char* what) {
    if (ErrorSink()) ErrorSink()(window, kind, what);
}

LRESULT GuardedCall(const std::function<LRESULT()>& handler,
                    const std::function<void(TErrorKind kind, const char* what)>& reportError) {
    auto report = [&reportError](TErrorKind kind, const char* what) {
        try {
            if (reportError) reportError(kind, what);
        } catch (...) {
            // Reporting failed as well: the message is dropped.
        }
    };
    try {
        return handler();
    } catch (const std::bad_alloc&) {
        report(TErrorKind::NoMemory, "");
    } catch (const std::exception& e) {
        report(TErrorKind::Failure, e.what());
    } catch (...) {
        report(TErrorKind::Unknown, "");
    }
    return 0;
}

bool ContextMenuMessage(HWND control, UINT msg, WPARAM wp, LPARAM lp,
                        const std::function<void(POINT)>& open) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    auto keyboardPoint = [control] {
        POINT p{2, 2};
        ClientToScreen(control, &p);
        return p;
    };
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (GetFocus() != control) SetFocus(control);
        return false; // the click goes on to the control
    case WM_CONTEXTMENU:
        if (lp == -1) {
            open(keyboardPoint());
        } else {
            open(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        }
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wp == VK_APPS || (wp == VK_F10 && shift)) {
            open(keyboardPoint());
            return true;
        }
        return false;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The release would ask for the menu a second time.
        return wp == VK_APPS || (wp == VK_F10 && shift);
    default:
        return false;
    }
}
