#include "workspace/win32/ImagePane.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "forms/win32/Handles.h"
#include "forms/win32/Windows.h"

namespace {

const char kPanePanelClass[] = "TGXPanePanel";
const char kPanePaintBoxClass[] = "TGXPaintBox";
const char kStripClass[] = "TGXPaneToolStrip";

enum : int { kIdZoomIn = 101, kIdZoomOut = 102, kIdScale = 103, kIdHScroll = 111, kIdVScroll = 112 };

constexpr int kButtonHeight = 22;
constexpr int kZoomButtonWidth = 24;
constexpr int kScaleButtonWidth = 44;

bool RegisterPaneClasses() {
    static const bool registered = [] {
        HINSTANCE inst = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.hInstance = inst;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);

        wc.lpfnWndProc = Trampoline<TImagePane, &TImagePane::PaintBoxMessage>;
        wc.lpszClassName = kPanePaintBoxClass;
        wc.style = CS_DBLCLKS;
        wc.hCursor = nullptr; // chosen per tool in WM_SETCURSOR
        if (!RegisterWindowClass(wc)) return false;

        wc.style = 0;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpfnWndProc = Trampoline<TImagePane, &TImagePane::PanelMessage>;
        wc.lpszClassName = kPanePanelClass;
        if (!RegisterWindowClass(wc)) return false;

        wc.lpfnWndProc = Trampoline<TImagePane, &TImagePane::StripMessage>;
        wc.lpszClassName = kStripClass;
        if (!RegisterWindowClass(wc)) return false;
        return true;
    }();
    return registered;
}

RECT ToRECT(const TRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

bool PointerOver(HWND hwnd) {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    return WindowFromPoint(p) == hwnd || GetCapture() == hwnd;
}

} // namespace

HCURSOR PaneCursor(int number) {
    static const char* const names[] = {nullptr,  "HANDPHS",   "CROSSRECT", "CROSSW", "CROSSB",
                                        "CROSSG", "FROMIMAGE", "PEPETKA",   "ZOOMIN", "ZOOMOUT"};
    static HCURSOR cache[10] = {};
    if (number < 0 || number > 9) number = 0;
    if (!cache[number]) {
        if (number > 0) cache[number] = LoadCursorA(GetModuleHandleA(nullptr), names[number]);
        // A program built without the cursor resources still shows something sensible.
        if (!cache[number])
            cache[number] = LoadCursor(nullptr, number == 0 || number == 1 ? IDC_ARROW : IDC_CROSS);
    }
    return cache[number];
}

// --- Rubber band -----------------------------------------------------------------------------

TDrawTool::~TDrawTool() {
    if (drag_ && GetCapture() == control_) ReleaseCapture();
}

void TDrawTool::BeginDrag(HWND control, int x, int y) {
    if (drag_) EndDrag();
    control_ = control;
    drag_ = std::make_unique<TDrag>(control, PenWidth);
    if (!drag_->dc.Get()) {
        drag_.reset();
        return;
    }
    SetCapture(control);
    StartPoint = EndPoint = {x, y};
    Start(x, y);
}

void TDrawTool::DragTo(int x, int y) {
    if (!drag_) return;
    Track(x, y);
    EndPoint = {x, y};
}

TRect TDrawTool::EndDrag() {
    if (drag_) {
        Finish();
        if (GetCapture() == control_) ReleaseCapture();
        drag_.reset();
    }
    return {std::min(StartPoint.x, EndPoint.x), std::min(StartPoint.y, EndPoint.y),
            std::max(StartPoint.x, EndPoint.x), std::max(StartPoint.y, EndPoint.y)};
}

void TRectTool::Draw(TPanePoint a, TPanePoint b) {
    Rectangle(DC(), a.x, a.y, b.x, b.y);
}

void TRectTool::Track(int x, int y) {
    Draw(StartPoint, EndPoint); // erases the last one: drawing inverts
    Draw(StartPoint, {x, y});
}

void TRectTool::Finish() {
    Draw(StartPoint, EndPoint);
}

// --- TImagePane ------------------------------------------------------------------------------

TImagePane::TImagePane(int index) : index_(index), mouse_(index == 1) {}

TImagePane::~TImagePane() {
    if (partner_ && partner_->partner_ == this) partner_->partner_ = nullptr;
    Destroy();
}

int TImagePane::ScrollBarThickness() {
    return GetSystemMetrics(SM_CXVSCROLL);
}

SIZE TImagePane::ZoomStripSize() {
    return SIZE{2 * kZoomButtonWidth + kScaleButtonWidth, kButtonHeight};
}

bool TImagePane::Create(HWND parent, HWND toolParent) {
    if (panel_ || !parent || !RegisterPaneClasses()) return false;
    HINSTANCE inst = GetModuleHandleA(nullptr);
    const std::string n = std::to_string(index_);
    parent_ = parent;
    panel_ = CreateWindowExA(0, kPanePanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10,
                             parent, nullptr, inst, this);
    if (!panel_) return false;
    paintBox_ = CreateWindowExA(0, kPanePaintBoxClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, panel_,
                                nullptr, inst, this);
    hScroll_ = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | SBS_HORZ, 0, 0, 10, 10, panel_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdHScroll)), inst, nullptr);
    vScroll_ = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | SBS_VERT, 0, 0, 10, 10, panel_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdVScroll)), inst, nullptr);
    const SIZE strip = ZoomStripSize();
    strip_ = CreateWindowExA(0, kStripClass, "", WS_CHILD | WS_VISIBLE, 0, 0, strip.cx, strip.cy,
                             toolParent ? toolParent : parent, nullptr, inst, this);
    auto button = [&](const char* text, int id, int x, int width) {
        return CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 0, width,
                               kButtonHeight, strip_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst,
                               nullptr);
    };
    if (strip_) {
        zoomIn_ = button("+", kIdZoomIn, 0, kZoomButtonWidth);
        zoomOut_ = button("-", kIdZoomOut, kZoomButtonWidth, kZoomButtonWidth);
        scaleButton_ = button("1:1", kIdScale, 2 * kZoomButtonWidth, kScaleButtonWidth);
    }
    if (!paintBox_ || !hScroll_ || !vScroll_ || !strip_ || !zoomIn_ || !zoomOut_ || !scaleButton_) {
        Destroy();
        return false;
    }
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND b : {zoomIn_, zoomOut_, scaleButton_})
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SetComponentName(panel_, "Panel" + n);
    SetComponentName(paintBox_, "PaintBox" + n);
    SetComponentName(hScroll_, "HScrollBar" + n);
    SetComponentName(vScroll_, "VScrollBar" + n);
    SetComponentName(strip_, "pnlZoom" + n);
    SetComponentName(zoomIn_, "sbtZoomIn" + n);
    SetComponentName(zoomOut_, "sbtZoomOut" + n);
    SetComponentName(scaleButton_, "sbtScale" + n);
    UpdateControls();
    return true;
}

void TImagePane::Destroy() {
    if (band_.Dragging()) band_.EndDrag();
    if (confined_) ClipCursor(nullptr);
    confined_ = false;
    mouse_.Cancel();
    if (strip_) DestroyWindow(strip_);
    if (panel_) DestroyWindow(panel_);
}

void TImagePane::SetBounds(int x, int y, int width, int height) {
    if (!panel_) return;
    width = std::max(0, width);
    height = std::max(0, height);
    const int b = ScrollBarThickness();
    MoveWindow(panel_, x, y, width + b, height + b, TRUE);
    MoveWindow(paintBox_, 0, 0, width, height, TRUE);
    MoveWindow(vScroll_, width, 0, b, height, TRUE);
    MoveWindow(hScroll_, 0, height, width, b, TRUE);
    model_.SetViewSize(width, height);
    UpdateControls();
    InvalidateRect(paintBox_, nullptr, FALSE);
}

void TImagePane::SetZoomStripPos(int x, int y) {
    if (strip_) SetWindowPos(strip_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TImagePane::SetImage(TGXBitmap* image, bool present) {
    image_ = image;
    imageDesc_ = image && image->Pixels() ? image->Pixels()->Desc() : TImageDesc{};
    model_.SetImageSize(imageDesc_.width, imageDesc_.height);
    present_ = present && image_;
    UpdateControls();
    if (paintBox_) InvalidateRect(paintBox_, nullptr, FALSE);
}

void TImagePane::SetImagePresent(bool present) {
    present_ = present && image_;
    UpdateControls();
    if (paintBox_) InvalidateRect(paintBox_, nullptr, FALSE);
}

void TImagePane::SetSynchronize(bool on) {
    synchronize_ = on;
    if (partner_) partner_->synchronize_ = on;
    if (!on) return;
    TImagePane* left = index_ == 1 ? this : partner_;
    if (left) left->PaintPane();
}

void TImagePane::SetTool(TPaneTool tool) {
    if (band_.Dragging()) band_.EndDrag();
    if (confined_) ClipCursor(nullptr);
    confined_ = false;
    mouse_.Cancel();
    const int cursor = mouse_.SetTool(tool);
    SetCursorNumber(cursor);
    SetCursor(PaneCursor(cursor));
}

bool TImagePane::HandleAltKey(bool down) {
    if (events_.AltKeyAllowed && !events_.AltKeyAllowed()) return false;
    if (!mouse_.SetAltHeld(down)) return false;
    SetCursorNumber(mouse_.CurrentCursor());
    return true;
}

void TImagePane::SetCursorNumber(int cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    if (paintBox_ && PointerOver(paintBox_)) SetCursor(PaneCursor(cursor));
    if (events_.CursorChanged) events_.CursorChanged(cursor);
}

void TImagePane::ViewChanged(bool repaint) {
    UpdateControls();
    if (repaint) PaintPane();
    if (events_.ViewChanged) events_.ViewChanged();
}

void TImagePane::SetScale(int s, bool repaint) {
    model_.SetScale(s);
    ViewChanged(repaint);
}

void TImagePane::ZoomIn(bool repaint) {
    model_.ZoomIn();
    ViewChanged(repaint);
}

void TImagePane::ZoomOut(bool repaint) {
    model_.ZoomOut();
    ViewChanged(repaint);
}

void TImagePane::CenterOn(TPanePoint p, bool repaint) {
    model_.CenterOn(p);
    ViewChanged(repaint);
}

void TImagePane::ZoomToRect(const TRect& r) {
    model_.ZoomToRect(r);
    ViewChanged(true);
}

void TImagePane::SetScrollPositions(int32_t h, int32_t v, bool repaint) {
    model_.SetScrollPositions(h, v);
    ViewChanged(repaint);
}

void TImagePane::UpdateControls() {
    if (!panel_) return;
    paintingEnabled_ = false;
    auto bar = [](HWND hwnd, const TScrollState& st, int32_t view) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // The page is the view, so positions run from 0 to the maximum exactly.
        const int32_t page = std::max(1, view);
        si.nMin = 0;
        si.nMax = st.max + page - 1;
        si.nPage = static_cast<UINT>(page);
        si.nPos = st.pos;
        SetScrollInfo(hwnd, SB_CTL, &si, TRUE);
        ShowWindow(hwnd, st.Visible() ? SW_SHOWNA : SW_HIDE);
    };
    bar(hScroll_, model_.HScroll(), model_.ViewWidth());
    bar(vScroll_, model_.VScroll(), model_.ViewHeight());
    SetWindowTextA(scaleButton_, model_.ScaleText().c_str());
    EnableWindow(zoomIn_, present_ && model_.CanZoomIn());
    EnableWindow(zoomOut_, present_ && model_.CanZoomOut());
    EnableWindow(scaleButton_, present_);
    paintingEnabled_ = true;
}

void TImagePane::PaintPane(std::optional<TRect> screen) {
    if (!paintBox_) return;
    if (screen) {
        const RECT r = ToRECT(*screen);
        InvalidateRect(paintBox_, &r, FALSE);
    } else {
        InvalidateRect(paintBox_, nullptr, FALSE);
    }
    UpdateWindow(paintBox_);
}

void TImagePane::RepaintImageRect(const TRect& imageRect) {
    TRect r = model_.ImageRectToScreen(imageRect, true);
    // Room for the width-2 outline and its shadow one pixel right and down.
    r = {r.left - 2, r.top - 2, r.right + 3, r.bottom + 3};
    PaintPane(r);
}

void TImagePane::RepaintRegion(const TRefRegion* region) {
    if (!region || !regions_ || !paintBox_) return;
    const int index = regions_->IndexOf(region);
    if (index >= 0) {
        const TRect r = RegionScreenRect(model_, *region);
        const TPanePoint size = MeasureText(RegionLabel(*regions_, index));
        const RECT label{r.left, r.top, r.left + size.x, r.top + size.y};
        InvalidateRect(paintBox_, &label, FALSE);
    }
    RepaintImageRect(region->Rect());
}

TPanePoint TImagePane::MeasureText(const std::string& text) {
    TPanePoint size{0, 0};
    if (!paintBox_) return size;
    TWindowDC dc(paintBox_);
    if (!dc.Get()) return size;
    TSelection font(dc.Get(), font_);
    SIZE s{};
    if (GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &s)) size = {s.cx, s.cy};
    return size;
}

TPaneContext TImagePane::Context() {
    TPaneContext ctx;
    ctx.regions = index_ == 1 ? regions_ : nullptr;
    ctx.activeColor = activeColor_;
    ctx.image = present_ ? &imageDesc_ : nullptr;
    ctx.measure = [this](const std::string& s) { return MeasureText(s); };
    return ctx;
}

void TImagePane::Paint(HDC dc, const TRect& clip) {
    RECT clipRect = ToRECT(clip);
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    if (!image_ || !present_ || !paintingEnabled_) {
        FillRect(dc, &clipRect, background);
        return;
    }
    const std::optional<TPaintBlit> blit = model_.PaintRects(clip);
    {
        TSavedDC saved(dc);
        if (blit) ExcludeClipRect(dc, blit->dst.left, blit->dst.top, blit->dst.right, blit->dst.bottom);
        FillRect(dc, &clipRect, background); // around the image, when it is smaller than the pane
    }
    if (blit) image_->Paint(dc, ToRECT(blit->src), ToRECT(blit->dst));
    if (index_ == 1 && regions_) DrawOverlay(dc);
}

void TImagePane::DrawOverlay(HDC dc) {
    const TPen pens[2][2] = {{MakePen(PS_DOT, 1, RGB(0, 0, 0)), MakePen(PS_DOT, 1, RGB(255, 255, 255))},
                             {MakePen(PS_DOT, 2, RGB(0, 0, 0)), MakePen(PS_DOT, 2, RGB(255, 255, 255))}};
    {
        // Restored before the pens go, on every way out.
        TSavedDC saved(dc);
        SelectObject(dc, font_);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        for (int i = 0; i < regions_->Count(); ++i) {
            const TRefRegion* region = regions_->Items(i);
            const TRect r = RegionScreenRect(model_, *region);
            const int w = region->active ? 1 : 0;
            SetBkMode(dc, TRANSPARENT); // the dots' gaps show the image
            SelectObject(dc, pens[w][0].Get());
            Rectangle(dc, r.left + 1, r.top + 1, r.right + 1, r.bottom + 1);
            SelectObject(dc, pens[w][1].Get());
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            const std::string label = RegionLabel(*regions_, i);
            SetBkMode(dc, OPAQUE);
            TextOutA(dc, r.left, r.top, label.c_str(), static_cast<int>(label.size()));
        }
    }
    if (events_.RegionsPainted) events_.RegionsPainted();
}

void TImagePane::AfterPaint() {
    if (!synchronize_ || !partner_ || syncing_ || !image_ || !present_) return;
    const TPaneModel& pm = partner_->model_;
    const int scale = pm.Scale();
    const int32_t h = pm.HScroll().pos, v = pm.VScroll().pos;
    partner_->model_.CopyViewFrom(model_);
    if (pm.Scale() == scale && pm.HScroll().pos == h && pm.VScroll().pos == v) return;
    // The flag keeps the partner's paint from copying its view back.
    syncing_ = partner_->syncing_ = true;
    partner_->UpdateControls();
    if (events_.RepaintOther)
        events_.RepaintOther();
    else
        partner_->PaintPane();
    if (partner_->events_.ViewChanged) partner_->events_.ViewChanged();
    syncing_ = partner_->syncing_ = false;
}

void TImagePane::OnScroll(HWND bar, int code) {
    const bool horizontal = bar == hScroll_;
    if (!horizontal && bar != vScroll_) return;
    const TScrollState& st = horizontal ? model_.HScroll() : model_.VScroll();
    int64_t pos = st.pos;
    switch (code) {
    case SB_LINELEFT:
        pos -= st.smallStep;
        break;
    case SB_LINERIGHT:
        pos += st.smallStep;
        break;
    case SB_PAGELEFT:
        pos -= st.largeStep;
        break;
    case SB_PAGERIGHT:
        pos += st.largeStep;
        break;
    case SB_LEFT:
        pos = 0;
        break;
    case SB_RIGHT:
        pos = st.max;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        if (!GetScrollInfo(bar, SB_CTL, &si)) return;
        pos = si.nTrackPos;
        break;
    }
    default:
        return;
    }
    pos = std::clamp<int64_t>(pos, 0, st.max);
    const int32_t h = horizontal ? static_cast<int32_t>(pos) : model_.HScroll().pos;
    const int32_t v = horizontal ? model_.VScroll().pos : static_cast<int32_t>(pos);
    if (!model_.SetScrollPositions(h, v)) return;
    ViewChanged(true);
}

void TImagePane::Execute(const TMouseActions& a) {
    if (a.beep) MessageBeep(MB_OK);
    if (a.confine) {
        RECT r = ToRECT(*a.confine);
        MapWindowPoints(paintBox_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        confined_ = ClipCursor(&r) != FALSE;
    }
    switch (a.band) {
    case TMouseActions::TBand::Begin:
        band_.PenWidth = a.bandPenWidth;
        band_.BeginDrag(paintBox_, a.bandPoint.x, a.bandPoint.y);
        break;
    case TMouseActions::TBand::Track:
        band_.DragTo(a.bandPoint.x, a.bandPoint.y);
        break;
    case TMouseActions::TBand::End:
        band_.EndDrag();
        break;
    case TMouseActions::TBand::None:
        break;
    }
    if (a.release) {
        if (confined_) ClipCursor(nullptr);
        confined_ = false;
        if (GetCapture() == paintBox_) ReleaseCapture();
    }
    if (a.cursor >= 0) SetCursorNumber(a.cursor);
    if (a.readout && events_.Readout && present_) {
        if (const auto r = PixelReadout(imageDesc_, *a.readout)) events_.Readout(*r);
    }
    if (a.repaintAll) ViewChanged(true);
    if (a.repaintOldRect) RepaintImageRect(*a.repaintOldRect);
    if (a.repaintPrevious) RepaintRegion(a.repaintPrevious);
    if (a.repaintRegion) RepaintRegion(a.repaintRegion);
    if (a.regionCreated && events_.RegionCreated) events_.RegionCreated(a.regionKind, a.regionRect);
    if (a.repaintRegion && !a.regionCreated && events_.RegionSelected)
        events_.RegionSelected(a.repaintRegion);
    if (a.color && events_.ColorFromImage) events_.ColorFromImage(*a.color);
}

LRESULT TImagePane::PaintBoxMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (events_.ContextMenu && ContextMenuMessage(hwnd, msg, wp, lp, events_.ContextMenu)) return 0;
    switch (msg) {
    case WM_PAINT: {
        {
            TPaintDC paint(hwnd);
            const RECT& r = paint.Dirty();
            if (paint.Get()) Paint(paint.Get(), TRect{r.left, r.top, r.right, r.bottom});
        }
        AfterPaint();
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // painting covers the whole rectangle
    case WM_SIZE:
        model_.SetViewSize(LOWORD(lp), HIWORD(lp));
        UpdateControls();
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(PaneCursor(cursor_));
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!present_ || mouse_.Pressed()) return 0;
        const TMouseActions a = mouse_.Down(model_, Context(), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (mouse_.Pressed()) SetCapture(hwnd);
        Execute(a);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!present_) return 0;
        Execute(mouse_.Move(model_, Context(), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}));
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!mouse_.Pressed()) return 0;
        Execute(mouse_.Up(model_, Context(), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Capture taken away mid-press (another window, a message box): drop the press.
        if (reinterpret_cast<HWND>(lp) != hwnd && mouse_.Pressed()) {
            if (band_.Dragging()) band_.EndDrag();
            if (confined_) ClipCursor(nullptr);
            confined_ = false;
            mouse_.Cancel();
        }
        return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (wp == VK_MENU) {
            const bool down = msg == WM_SYSKEYDOWN;
            bool changed = HandleAltKey(down);
            if (partner_) changed = partner_->HandleAltKey(down) || changed;
            if (changed || Tool() == kToolZoomOut) return 0; // keeps the menu closed
        }
        break;
    case WM_NCDESTROY:
        paintBox_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT TImagePane::PanelMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        OnScroll(reinterpret_cast<HWND>(lp), LOWORD(wp));
        return 0;
    case WM_DESTROY:
        for (HWND h : {panel_, paintBox_, hScroll_, vScroll_})
            ReleaseComponentName(h);
        break;
    case WM_NCDESTROY:
        panel_ = paintBox_ = hScroll_ = vScroll_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT TImagePane::StripMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) {
            switch (LOWORD(wp)) {
            case kIdZoomIn:
                ZoomIn(true);
                return 0;
            case kIdZoomOut:
                ZoomOut(true);
                return 0;
            case kIdScale:
                SetScale(1, true);
                return 0;
            default:
                break;
            }
        }
        break;
    case WM_DESTROY:
        for (HWND h : {strip_, zoomIn_, zoomOut_, scaleButton_})
            ReleaseComponentName(h);
        break;
    case WM_NCDESTROY:
        strip_ = zoomIn_ = zoomOut_ = scaleButton_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
