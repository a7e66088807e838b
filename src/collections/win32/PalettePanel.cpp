#include "collections/win32/PalettePanel.h"

#include <commctrl.h>

#include "forms/win32/Text.h"
#include "forms/win32/Windows.h"

namespace {

constexpr const char* kPaletteBoxClass = "TPalettePanelBox";
constexpr UINT kFirstPartId = 1;

COLORREF StripColor(TStripColor c) {
    switch (c) {
    case TStripColor::ButtonShadow:
        return GetSysColor(COLOR_BTNSHADOW);
    case TStripColor::White:
        return RGB(255, 255, 255);
    case TStripColor::ButtonFace:
        return GetSysColor(COLOR_BTNFACE);
    case TStripColor::ButtonHighlight:
        return GetSysColor(COLOR_BTNHIGHLIGHT);
    }
    return 0;
}

// An entry's Color holds the bytes R, G, B, 0: a Windows colour value as it stands.
COLORREF EntryColor(uint32_t color) {
    return static_cast<COLORREF>(color & 0x00FFFFFF);
}

void DrawFrame(HDC dc, const TRect& r, bool sunken) {
    for (const TStripLine& line : FrameLines(r, sunken)) {
        TPen pen = MakePen(PS_SOLID, 1, StripColor(line.color));
        TSelection keep(dc, pen.Get());
        MoveToEx(dc, line.from.x, line.from.y, nullptr);
        LineTo(dc, line.to.x, line.to.y);
    }
}

TBrush PatternBrush() {
    // A monochrome-free 8 x 8 pattern: a 24-bit bitmap of the two system colours.
    uint32_t pixels[8 * 8];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const COLORREF c = StripColor(PatternColor(x, y));
            pixels[y * 8 + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 8;
    bi.bmiHeader.biHeight = -8;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    TWindowDC screen(nullptr);
    TBitmapHandle bitmap(CreateDIBitmap(screen.Get(), &bi.bmiHeader, CBM_INIT, pixels, &bi, DIB_RGB_COLORS));
    return TBrush(CreatePatternBrush(bitmap.Get())); // the brush keeps its own copy
}

RECT ToRect(const TRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

void MoveTo(HWND hwnd, const TRect& r) {
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

} // namespace

TPalettePanel::TPalettePanel(TPalettePanelModel* model)
    : own_(model ? nullptr : std::make_unique<TPalettePanelModel>()), model_(model ? model : own_.get()) {}

TPalettePanel::~TPalettePanel() {
    for (HWND part : parts_)
        ReleaseComponentName(part);
    ReleaseComponentName(box_);
    ReleaseComponentName(hwnd_.Get());
    if (hwnd_) SetWindowLongPtrA(hwnd_.Get(), GWLP_USERDATA, 0);
    if (box_) SetWindowLongPtrA(box_, GWLP_USERDATA, 0);
    tooltip_.Reset();
    hwnd_.Reset();
}

bool TPalettePanel::Create(HWND parent, const std::string& name, int x, int y) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Trampoline<TPalettePanel, &TPalettePanel::PanelMessage>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kPalettePanelClass;
    if (!RegisterWindowClass(wc)) return false;
    WNDCLASSA bc{};
    bc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    bc.lpfnWndProc = BoxProc;
    bc.hInstance = instance;
    bc.hCursor = wc.hCursor;
    bc.lpszClassName = kPaletteBoxClass;
    if (!RegisterWindowClass(bc)) return false;

    const TPaletteLayout l = model_->Layout();
    HWND hwnd = CreateWindowExA(WS_EX_CONTROLPARENT, kPalettePanelClass, "",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, x, y, l.width,
                                l.height, parent, nullptr, instance, this);
    if (!hwnd) return false;
    hwnd_.Reset(hwnd);
    SetComponentName(hwnd, name);
    box_ = CreateWindowExA(0, kPaletteBoxClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd, nullptr,
                           instance, this);
    if (!box_) return false;
    SetComponentName(box_, kPaletteBoxName);
    const char* names[4] = {kScrollLeftName, kScrollRightName, kMoveLeftName, kMoveRightName};
    for (int i = 0; i < 4; ++i) {
        parts_[i] = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstPartId + i)), instance,
                                    nullptr);
        if (!parts_[i]) return false;
        SetComponentName(parts_[i], names[i]);
    }
    tooltip_.Reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, instance, nullptr));
    AddTool(box_);
    for (HWND part : parts_)
        AddTool(part);
    Refresh();
    return true;
}

void TPalettePanel::AddTool(HWND part) {
    if (!tooltip_) return;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = hwnd_.Get();
    ti.uId = reinterpret_cast<UINT_PTR>(part);
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void TPalettePanel::Apply(const TPaletteActions& a) {
    if (a.layout) Layout();
    UpdateButtons();
    if (a.repaint && box_) InvalidateRect(box_, nullptr, FALSE);
    if (a.colorChanged && OnColorChanged) OnColorChanged();
    if (a.colorClick && OnColorClick) OnColorClick();
    if (a.dblClick && OnDblClick) OnDblClick();
    // Dragging the strip is left to a drop target that the workspace does not have.
}

void TPalettePanel::Refresh() {
    Layout();
    UpdateButtons();
    if (box_) InvalidateRect(box_, nullptr, FALSE);
}

void TPalettePanel::Layout() {
    if (!hwnd_) return;
    layout_ = model_->Layout();
    RECT r;
    GetWindowRect(hwnd_.Get(), &r);
    MapWindowPoints(nullptr, GetParent(hwnd_.Get()), reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(hwnd_.Get(), r.left, r.top, layout_.width, layout_.height, TRUE);
    MoveTo(box_, layout_.paintBox);
    MoveTo(parts_[0], layout_.scrollLeft);
    MoveTo(parts_[1], layout_.scrollRight);
    MoveTo(parts_[2], layout_.moveLeft);
    MoveTo(parts_[3], layout_.moveRight);
    for (int i = 2; i < 4; ++i)
        ShowWindow(parts_[i], layout_.moveVisible ? SW_SHOWNA : SW_HIDE);
    for (HWND part : parts_)
        InvalidateRect(part, nullptr, FALSE);
}

void TPalettePanel::UpdateButtons() {
    const bool on[4] = {model_->ScrollLeftEnabled(), model_->ScrollRightEnabled(), model_->MoveLeftEnabled(),
                        model_->MoveRightEnabled()};
    for (int i = 0; i < 4; ++i)
        if (parts_[i] && (IsWindowEnabled(parts_[i]) != FALSE) != on[i]) EnableWindow(parts_[i], on[i]);
}

void TPalettePanel::SetHint(const std::filesystem::path& hint) {
    model_->SetHint(hint);
}

void TPalettePanel::SetScrollHint(const std::string& hint) {
    model_->SetScrollHint(hint);
}

void TPalettePanel::SetMoveHint(const std::string& hint) {
    model_->SetMoveHint(hint);
}

std::wstring TPalettePanel::HintOf(HWND part) const {
    if (part == parts_[0] || part == parts_[1]) return LanguageText(model_->ScrollHint());
    if (part == parts_[2] || part == parts_[3]) return LanguageText(model_->MoveHint());
    return model_->Hint().native();
}

void TPalettePanel::PartClicked(HWND part) {
    if (part == parts_[0])
        Apply(model_->ScrollLeftClick());
    else if (part == parts_[1])
        Apply(model_->ScrollRightClick());
    else if (part == parts_[2])
        Apply(model_->MoveLeftClick());
    else if (part == parts_[3])
        Apply(model_->MoveRightClick());
}

void TPalettePanel::DrawArrow(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool enabled = (item.itemState & ODS_DISABLED) == 0;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // Flat buttons: an edge only while pressed.
    if (pressed) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    const bool left = item.hwndItem == parts_[0] || item.hwndItem == parts_[2];
    const TArrowGlyph& g = left ? layout_.leftGlyph : layout_.rightGlyph;
    // The glyph is centred, as the toolkit's speed buttons centre theirs.
    const int ox = r.left + (r.right - r.left - g.width) / 2 + (pressed ? 1 : 0);
    const int oy = r.top + (r.bottom - r.top - g.height) / 2 + (pressed ? 1 : 0);
    POINT pts[3];
    for (int i = 0; i < 3; ++i)
        pts[i] = POINT{ox + g.corners[i].x, oy + g.corners[i].y};
    const COLORREF ink = enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
    TBrush brush = MakeBrush(ink);
    TPen pen = MakePen(PS_SOLID, 1, ink);
    TSelection b(dc, brush.Get());
    TSelection p(dc, pen.Get());
    Polygon(dc, pts, 3);
}

void TPalettePanel::Paint(HDC dc) {
    const TPalettePaintPlan plan = model_->Paint();
    RECT all = ToRect(plan.box);
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    DrawFrame(dc, plan.box, true);
    TBrush pattern;
    for (const TButtonPaint& b : plan.buttons) {
        if (b.pressed) {
            if (!pattern) pattern = PatternBrush();
            RECT r = ToRect(b.rect);
            SetBrushOrgEx(dc, 0, 0, nullptr);
            FillRect(dc, &r, pattern.Get());
        }
        DrawFrame(dc, b.rect, b.pressed);
        const TPaletteColor* entry = model_->List()[b.index];
        if (b.picture && entry) {
            const TPictureBlit& p = *b.picture;
            const uint8_t* block = entry->DIB.data();
            StretchDIBits(dc, p.dst.left, p.dst.top, p.dst.right - p.dst.left, p.dst.bottom - p.dst.top,
                          p.srcX, p.srcY, p.dst.right - p.dst.left, p.dst.bottom - p.dst.top,
                          block + p.dib.BitsOffset, reinterpret_cast<const BITMAPINFO*>(block),
                          DIB_RGB_COLORS, SRCCOPY);
        } else {
            TBrush fill = MakeBrush(EntryColor(b.color));
            RECT r = ToRect(b.inner);
            FillRect(dc, &r, fill.Get());
        }
    }
}

LRESULT TPalettePanel::PanelMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The arrow buttons hand their right clicks up to here: the same menu.
    if (msg == WM_CONTEXTMENU && OnContextMenu && ContextMenuMessage(hwnd, msg, wp, lp, OnContextMenu))
        return 0;
    switch (msg) {
    case WM_NCDESTROY:
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        hwnd_.Release();
        box_ = nullptr;
        for (HWND& part : parts_)
            part = nullptr;
        break;
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) PartClicked(reinterpret_cast<HWND>(lp));
        return 0;
    case WM_DRAWITEM:
        DrawArrow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    case WM_NOTIFYFORMAT:
        return NFR_UNICODE;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == TTN_GETDISPINFOW) {
            static std::wstring shown; // the tooltip copies the text before the next request
            shown = HintOf(reinterpret_cast<HWND>(hdr->idFrom));
            reinterpret_cast<NMTTDISPINFOW*>(lp)->lpszText = shown.data();
            return 0;
        }
        if (hdr->code == TTN_GETDISPINFOA) {
            static std::string shown; // the tooltip copies the text before the next request
            shown = SystemFrom(HintOf(reinterpret_cast<HWND>(hdr->idFrom)));
            reinterpret_cast<NMTTDISPINFOA*>(lp)->lpszText = shown.data();
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK TPalettePanel::BoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return Trampoline<TPalettePanel, &TPalettePanel::BoxMessage>(hwnd, msg, wp, lp);
}

LRESULT TPalettePanel::BoxMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (OnContextMenu && ContextMenuMessage(hwnd, msg, wp, lp, OnContextMenu)) return 0;
    switch (msg) {
    case WM_PAINT: {
        TPaintDC paint(hwnd);
        Paint(paint.Get());
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        Apply(model_->LeftButtonDown({static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}));
        return 0;
    case WM_LBUTTONDBLCLK:
        Apply(model_->DoubleClick());
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
