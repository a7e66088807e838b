#pragma once
// What every window of the toolkit shares: the "Name" property by which automation and the
// tests find a component, the window classes of the containers, and one window-procedure
// trampoline with its exception edge.

#include <windows.h>

#include <functional>
#include <string>

#include "forms/win32/Handles.h"

// Sets the window property "Name" to a global atom of the name; ReleaseComponentName removes
// the property and the atom again (before the window goes).
void SetComponentName(HWND hwnd, const std::string& name);
void ReleaseComponentName(HWND hwnd);
// The name a window carries, empty when it has none.
std::string ComponentName(HWND hwnd);

// Containers: they hand their children's notifications to the form and
// ask it to paint them through kPaintChildMessage (wParam the window, lParam the DC; a form
// that paints nothing returns 0 and the face colour is filled in).
inline constexpr UINT kPaintChildMessage = WM_APP + 1;
inline constexpr const char* kPanelClass = "TintgatePanel";
inline constexpr const wchar_t* kPanelClassW = L"TintgatePanel";
void RegisterContainerClasses(HINSTANCE instance);
// A group box draws only its frame and caption on the panel's face, and forwards like a panel.
void MakeForwardingGroupBox(HWND groupBox);

// A control with a menu of its own answers the menu in its window procedure (the system hands
// WM_CONTEXTMENU on to the parent with the forwarding child, not the window clicked). Right or
// left button takes the focus; WM_CONTEXTMENU, Shift+F10 and the menu key call `open` with the
// screen point of the menu: where the mouse was, or for the keyboard the control's top left.
// True when the message was one of the menu's and is handled.
bool ContextMenuMessage(HWND control, UINT msg, WPARAM wp, LPARAM lp, const std::function<void(POINT)>& open);

// The system's message font, bold and taller by `grow` pixels when asked.
TFont MakeMessageFont(bool bold = false, int grow = 0);

// Registers a class once per process (again after another module registered it is fine).
bool RegisterWindowClass(const WNDCLASSA& wc);
bool RegisterWindowClassW(const WNDCLASSW& wc);

// Each message is the edge of a user command: nothing may unwind through the system's frames.
// What escapes the handler goes to the error sink (set by the program, a message box) and the
// message counts as handled.
enum class TErrorKind { NoMemory, Failure, Unknown };
using TErrorSink = std::function<void(HWND window, TErrorKind kind, const char* what)>;
void SetErrorSink(TErrorSink sink);
LRESULT GuardedCall(const std::function<LRESULT()>& handler,
                    const std::function<void(TErrorKind kind, const char* what)>& report);
void ReportToErrorSink(HWND window, TErrorKind kind, const char* what);

// The trampoline of a window whose object was passed as the creation parameter: the object is
// kept in GWLP_USERDATA from WM_NCCREATE on and its member handles every message.
template <class T, LRESULT (T::*Method)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK Trampoline(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    T* self = reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    return GuardedCall([&] { return (self->*Method)(hwnd, msg, wp, lp); },
                       [hwnd](TErrorKind kind, const char* what) { ReportToErrorSink(hwnd, kind, what); });
}
