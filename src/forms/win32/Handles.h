#pragma once
// Handles that own themselves: each wrapper frees or restores what it holds on every way out,
// the exception path included. Move-only; a default-constructed one holds nothing.

#include <windows.h>

#include <utility>

template <class Handle, class Traits> class TOwned {
  public:
    TOwned() = default;
    explicit TOwned(Handle h) : h_(h) {}
    ~TOwned() { Reset(); }
    TOwned(TOwned&& o) noexcept : h_(std::exchange(o.h_, Traits::Empty())) {}
    TOwned& operator=(TOwned&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, Traits::Empty());
        }
        return *this;
    }
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;

    Handle Get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::Empty(); }
    void Reset(Handle h = Traits::Empty()) {
        if (h_ != Traits::Empty()) Traits::Free(h_);
        h_ = h;
    }
    Handle Release() { return std::exchange(h_, Traits::Empty()); }

  private:
    Handle h_ = Traits::Empty();
};

struct TGdiTraits {
    static HGDIOBJ Empty() { return nullptr; }
    static void Free(HGDIOBJ h) { DeleteObject(h); }
};
struct THookTraits {
    static HHOOK Empty() { return nullptr; }
    static void Free(HHOOK h) { UnhookWindowsHookEx(h); }
};
struct TModuleTraits {
    static HMODULE Empty() { return nullptr; }
    static void Free(HMODULE h) { FreeLibrary(h); }
};
struct TFindTraits {
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
    static void Free(HANDLE h) { FindClose(h); }
};
struct TMenuTraits {
    static HMENU Empty() { return nullptr; }
    static void Free(HMENU h) { DestroyMenu(h); }
};
struct TWindowTraits {
    static HWND Empty() { return nullptr; }
    static void Free(HWND h) {
        if (IsWindow(h)) DestroyWindow(h);
    }
};

using THook = TOwned<HHOOK, THookTraits>;
using TModule = TOwned<HMODULE, TModuleTraits>;
using TFindHandle = TOwned<HANDLE, TFindTraits>;
using TMenuHandle = TOwned<HMENU, TMenuTraits>;
using TWindowHandle = TOwned<HWND, TWindowTraits>;

// A pen, brush, font or bitmap of its own type.
template <class T> class TGdi {
  public:
    TGdi() = default;
    explicit TGdi(T h) : h_(h) {}
    T Get() const { return static_cast<T>(h_.Get()); }
    explicit operator bool() const { return static_cast<bool>(h_); }
    void Reset(T h = nullptr) { h_.Reset(h); }

  private:
    TOwned<HGDIOBJ, TGdiTraits> h_;
};
using TPen = TGdi<HPEN>;
using TBrush = TGdi<HBRUSH>;
using TFont = TGdi<HFONT>;
using TBitmapHandle = TGdi<HBITMAP>;

inline TPen MakePen(int style, int width, COLORREF color) {
    return TPen(CreatePen(style, width, color));
}
inline TBrush MakeBrush(COLORREF color) {
    return TBrush(CreateSolidBrush(color));
}

// An object selected into a device context for the length of a scope.
class TSelection {
  public:
    TSelection(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~TSelection() {
        if (old_) SelectObject(dc_, old_);
    }
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// A window's device context from GetDC, released again.
class TWindowDC {
  public:
    explicit TWindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~TWindowDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Get() const { return dc_; }

  private:
    HWND hwnd_;
    HDC dc_;
};

// BeginPaint and EndPaint around a WM_PAINT handler.
class TPaintDC {
  public:
    explicit TPaintDC(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
    ~TPaintDC() { EndPaint(hwnd_, &ps_); }
    TPaintDC(const TPaintDC&) = delete;
    TPaintDC& operator=(const TPaintDC&) = delete;
    HDC Get() const { return dc_; }
    const RECT& Dirty() const { return ps_.rcPaint; }

  private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// A device context's whole state (selections, colours, clipping, modes), restored at the end of
// a scope.
class TSavedDC {
  public:
    explicit TSavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~TSavedDC() {
        if (saved_) RestoreDC(dc_, saved_);
    }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

  private:
    HDC dc_;
    int saved_;
};

// The raster operation of a device context for the length of a scope.
class TRop2 {
  public:
    TRop2(HDC dc, int rop) : dc_(dc), old_(SetROP2(dc, rop)) {}
    ~TRop2() { SetROP2(dc_, old_); }
    TRop2(const TRop2&) = delete;
    TRop2& operator=(const TRop2&) = delete;

  private:
    HDC dc_;
    int old_;
};
