#include "collections/win32/IntEdit.h"

#include <algorithm>
#include <cstring>

#include "forms/win32/Windows.h"

namespace {

constexpr UINT kEditId = 1, kUpId = 2, kDownId = 3;

void MoveTo(HWND hwnd, const TRect& r) {
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

} // namespace

TIntEdit::~TIntEdit() {
    for (HWND h : {up_, down_, edit_})
        ReleaseComponentName(h);
    ReleaseComponentName(hwnd_.Get());
    if (hwnd_) SetWindowLongPtrA(hwnd_.Get(), GWLP_USERDATA, 0);
    hwnd_.Reset();
}

bool TIntEdit::Create(HWND parent, const std::string& name, int x, int y, int width, HFONT font) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Trampoline<TIntEdit, &TIntEdit::Message>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kIntEditClass;
    if (!RegisterWindowClass(wc)) return false;
    // The edit box's height for the font: its text height and the client edge.
    if (font) {
        TWindowDC dc(nullptr);
        TSelection keep(dc.Get(), font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc.Get(), &tm);
        editHeight_ = tm.tmHeight + 8;
    }
    HWND hwnd =
        CreateWindowExA(WS_EX_CONTROLPARENT, kIntEditClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, x, y,
                        width, editHeight_, parent, nullptr, instance, this);
    if (!hwnd) return false;
    hwnd_.Reset(hwnd);
    SetComponentName(hwnd, name);
    edit_ = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                            0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)),
                            instance, nullptr);
    up_ = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kUpId)), instance, nullptr);
    down_ = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDownId)), instance, nullptr);
    if (!edit_ || !up_ || !down_) return false;
    SetComponentName(edit_, kIntEditBoxName);
    SetComponentName(up_, kIntEditUpName);
    SetComponentName(down_, kIntEditDownName);
    if (font) SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    Layout();
    // The box shows the starting value without firing OnValueChanged.
    writing_ = true;
    model_.SetValue(model_.StoredValue());
    SetWindowTextA(edit_, model_.Text().c_str());
    writing_ = false;
    return true;
}

void TIntEdit::Layout() {
    if (!hwnd_) return;
    RECT r;
    GetClientRect(hwnd_.Get(), &r);
    layout_ = model_.Layout(r.right, editHeight_);
    SetWindowPos(hwnd_.Get(), nullptr, 0, 0, r.right, layout_.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveTo(edit_, layout_.edit);
    MoveTo(up_, layout_.up);
    MoveTo(down_, layout_.down);
    InvalidateRect(up_, nullptr, FALSE);
    InvalidateRect(down_, nullptr, FALSE);
}

void TIntEdit::SetArrowWidth(int32_t v) {
    model_.SetArrowWidth(v);
    Layout();
}

void TIntEdit::SetFlatArrow(bool v) {
    model_.SetFlatArrow(v);
    InvalidateRect(up_, nullptr, FALSE);
    InvalidateRect(down_, nullptr, FALSE);
}

void TIntEdit::SetEnabled(bool v) {
    model_.SetEnabled(v);
    for (HWND h : {hwnd_.Get(), edit_, up_, down_})
        if (h) EnableWindow(h, v);
}

void TIntEdit::Apply(const TIntEditActions& a) {
    if (a.beep) {
        ++beeps_;
        MessageBeep(MB_OK);
    }
    if (a.rewrite && edit_) {
        writing_ = true;
        SetWindowTextA(edit_, model_.Text().c_str());
        writing_ = false;
    }
    if (a.valueChanged && OnValueChanged) OnValueChanged();
}

void TIntEdit::DrawArrow(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (pressed)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (!model_.FlatArrow())
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    const TIntEditGlyph& g = item.hwndItem == up_ ? layout_.upGlyph : layout_.downGlyph;
    const int ox = r.left + (r.right - r.left - g.width) / 2 + (pressed ? 1 : 0);
    const int oy = r.top + (r.bottom - r.top - g.height) / 2 + (pressed ? 1 : 0);
    POINT pts[3];
    for (int i = 0; i < 3; ++i)
        pts[i] = POINT{ox + g.corners[i][0], oy + g.corners[i][1]};
    const COLORREF ink = (item.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
    TBrush brush = MakeBrush(ink);
    TPen pen = MakePen(PS_SOLID, 1, ink);
    TSelection b(dc, brush.Get());
    TSelection p(dc, pen.Get());
    Polygon(dc, pts, 3);
}

LRESULT TIntEdit::Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NCDESTROY:
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        hwnd_.Release();
        edit_ = up_ = down_ = nullptr;
        break;
    case WM_SIZE:
        if (edit_) {
            layout_ = model_.Layout(LOWORD(lp), editHeight_);
            MoveTo(edit_, layout_.edit);
            MoveTo(up_, layout_.up);
            MoveTo(down_, layout_.down);
        }
        return 0;
    case WM_COMMAND: {
        const UINT id = LOWORD(wp), code = HIWORD(wp);
        if (id == kEditId && code == EN_CHANGE && !writing_) {
            char text[64] = {};
            GetWindowTextA(edit_, text, sizeof text);
            DWORD caret = 0;
            SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
            const TIntEditActions a = model_.TextChanged(text);
            Apply(a);
            if (a.rewrite) {
                // A rejected key: the caret goes back to where it was before it, not to the start.
                const int typed = static_cast<int>(strlen(text)),
                          kept = static_cast<int>(model_.Text().size());
                const int at = std::clamp(static_cast<int>(caret) - (typed - kept), 0, kept);
                SendMessageA(edit_, EM_SETSEL, static_cast<WPARAM>(at), static_cast<LPARAM>(at));
            }
        } else if (id == kEditId && code == EN_KILLFOCUS) {
            Apply(model_.Exit());
        } else if (id == kUpId && code == BN_CLICKED) {
            Apply(model_.UpClick());
        } else if (id == kDownId && code == BN_CLICKED) {
            Apply(model_.DownClick());
        }
        return 0;
    }
    case WM_DRAWITEM:
        DrawArrow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
