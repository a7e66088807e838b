#pragma once
// An image pane as a set of Win32 child windows: the panel with the paint box and its two
// scroll bars, and a strip with the zoom-in, zoom-out and scale buttons. The decisions are
// TPaneModel's and TPaneMouse's; this file carries them out and paints.
//
// Windows created (each named through the toolkit's SetComponentName, n = 1 for the left pane,
// 2 for the right):
//   PanelN       the panel (paint box + scroll bars), class "TGXPanePanel"
//   PaintBoxN    the image, class "TGXPaintBox"
//   HScrollBarN, VScrollBarN  standard scroll bars, children of PanelN
//   pnlZoomN     the button strip, class "TGXPaneToolStrip"
//   sbtZoomInN, sbtZoomOutN, sbtScaleN  buttons, children of pnlZoomN
// The paint box answers its menu itself (TImagePaneEvents::ContextMenu).

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "forms/win32/Handles.h"
#include "workspace/PaneModel.h"
#include "workspace/win32/GXBitmap.h"

// The rubber band: draws by inverting the screen, so drawing twice erases.
class TDrawTool {
  public:
    virtual ~TDrawTool();
    int PenWidth = 1;
    TPanePoint StartPoint, EndPoint;

    // Inversion pen of PenWidth, no brush, mouse captured to the control.
    void BeginDrag(HWND control, int x, int y);
    void DragTo(int x, int y);
    // Erases, frees the capture, restores the drawing state; the rectangle is normalised.
    TRect EndDrag();
    bool Dragging() const { return drag_ != nullptr; }

  protected:
    virtual void Start(int, int) {}
    virtual void Track(int, int) {}
    virtual void Finish() {}
    // The control's device context while dragging.
    HDC DC() const { return drag_ ? drag_->dc.Get() : nullptr; }

  private:
    // The drawing state of one drag, restored and freed in the reverse order of its making.
    struct TDrag {
        TDrag(HWND control, int penWidth)
            : dc(control), rop(dc.Get(), R2_NOT), pen(MakePen(PS_SOLID, penWidth, RGB(0, 0, 0))),
              usePen(dc.Get(), pen.Get()), noBrush(dc.Get(), GetStockObject(NULL_BRUSH)) {}
        TWindowDC dc;
        TRop2 rop;
        TPen pen;
        TSelection usePen;
        TSelection noBrush;
    };
    HWND control_ = nullptr;
    std::unique_ptr<TDrag> drag_;
};

class TRectTool : public TDrawTool {
  protected:
    void Track(int x, int y) override;
    void Finish() override;

  private:
    void Draw(TPanePoint a, TPanePoint b);
};

// What the pane tells its host.
struct TImagePaneEvents {
    // Left pane: a region was created in the region list (kind, rectangle in image pixels).
    std::function<void(uint8_t kind, const TRect& rect)> RegionCreated;
    // A label click made this region the active one.
    std::function<void(TRefRegion* region)> RegionSelected;
    // Colour-from-image tool: the average colour of the dragged area (kind 3, red, green, blue).
    std::function<void(const TSpaceColor& color)> ColorFromImage;
    std::function<void(const TPixelReadout& readout)> Readout;
    // The pane's cursor number changed (tool change, label, Alt key).
    std::function<void(int cursor)> CursorChanged;
    // Scale or scroll positions changed (the host refreshes its enabling).
    std::function<void()> ViewChanged;
    // The region overlay was drawn (the host enables its delete buttons).
    std::function<void()> RegionsPainted;
    // Whether the Alt key may switch the zoom tool now (not while an example is recorded or
    // played); unset means always.
    std::function<bool()> AltKeyAllowed;
    // Synchronised: the other pane must be repainted; when unset the partner pane (if any) is
    // repainted directly.
    std::function<void()> RepaintOther;
    // The pane's menu is asked for (mouse or keyboard), to open at this point of the screen;
    // unset, the pane has no menu.
    std::function<void(POINT screen)> ContextMenu;
};

class TImagePane {
  public:
    // index 1 is the left pane (regions), 2 the right pane (processed image).
    explicit TImagePane(int index);
    ~TImagePane();
    TImagePane(const TImagePane&) = delete;
    TImagePane& operator=(const TImagePane&) = delete;

    // Creates the windows; the button strip goes into toolParent (default: parent).
    bool Create(HWND parent, HWND toolParent = nullptr);
    void Destroy();

    int Index() const { return index_; }
    HWND Panel() const { return panel_; }
    HWND PaintBox() const { return paintBox_; }
    HWND HScrollBar() const { return hScroll_; }
    HWND VScrollBar() const { return vScroll_; }
    HWND ZoomInButton() const { return zoomIn_; }
    HWND ZoomOutButton() const { return zoomOut_; }
    HWND ScaleButton() const { return scaleButton_; }

    static int ScrollBarThickness();
    static SIZE ZoomStripSize();
    // The paint box at (x, y) of the parent's client area, width x height; the vertical bar
    // stands at its right edge, the horizontal one under it.
    void SetBounds(int x, int y, int width, int height);
    void SetZoomStripPos(int x, int y);

    // The image shown (not owned). present = false keeps the pane blank and its mouse idle
    // (the right pane before the first processed image).
    void SetImage(TGXBitmap* image, bool present = true);
    void SetImagePresent(bool present);
    bool ImagePresent() const { return present_; }
    TGXBitmap* Image() const { return image_; }
    // Left pane: the regions drawn and created, and the target colour of new colour regions.
    void SetRegions(TRefRegionList* regions) { regions_ = regions; }
    void SetActiveColor(const TSpaceColor* color) { activeColor_ = color; }
    void SetEvents(TImagePaneEvents events) { events_ = std::move(events); }
    // The other pane, for synchronised scrolling.
    void SetPartner(TImagePane* partner) { partner_ = partner; }
    // Sets the flag of both panes; turned on, the left pane is repainted and pulls the right along.
    void SetSynchronize(bool on);
    bool Synchronize() const { return synchronize_; }

    TPaneModel& Model() { return model_; }
    const TPaneModel& Model() const { return model_; }
    const TPaneMouse& Mouse() const { return mouse_; }

    // The tool and its cursor, shown at once when the pointer is over the paint box.
    void SetTool(TPaneTool tool);
    TPaneTool Tool() const { return mouse_.Tool(); }
    int CursorNumber() const { return cursor_; }
    // Alt pressed or released: the zoom tool becomes the reducing one and back. True when the
    // tool changed; the key is then not to be passed on. The host calls it from its message
    // hook for the key messages of any window (the paint box itself handles its own).
    bool HandleAltKey(bool down);

    // Scale and scrolling; each updates the scroll bars and buttons, the repainting ones repaint.
    void SetScale(int s, bool repaint = true);
    void ZoomIn(bool repaint = true);
    void ZoomOut(bool repaint = true);
    void CenterOn(TPanePoint imagePoint, bool repaint = true);
    void ZoomToRect(const TRect& imageRect);
    void SetScrollPositions(int32_t h, int32_t v, bool repaint = true);
    // Whole pane (none) or a rectangle of it, painted now.
    void PaintPane(std::optional<TRect> screen = std::nullopt);
    // Repaints the screen area covering an image rectangle (with outline and label room).
    void RepaintImageRect(const TRect& imageRect);
    void RepaintRegion(const TRefRegion* region);
    // Scroll bars and buttons from the model (painting is off meanwhile).
    void UpdateControls();

    // Message handlers (public for the window procedures).
    LRESULT PaintBoxMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT PanelMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT StripMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  private:
    void Paint(HDC dc, const TRect& clip);
    void DrawOverlay(HDC dc);
    void AfterPaint();
    void OnScroll(HWND bar, int code);
    void Execute(const TMouseActions& a);
    void SetCursorNumber(int cursor);
    void ViewChanged(bool repaint);
    TPaneContext Context();
    TPanePoint MeasureText(const std::string& text);

    int index_;
    HWND parent_ = nullptr;
    HWND panel_ = nullptr, paintBox_ = nullptr, hScroll_ = nullptr, vScroll_ = nullptr;
    HWND strip_ = nullptr, zoomIn_ = nullptr, zoomOut_ = nullptr, scaleButton_ = nullptr;
    HFONT font_ = nullptr;

    TPaneModel model_;
    TPaneMouse mouse_;
    TRectTool band_;
    int cursor_ = kCursorDefault;
    bool present_ = false;
    bool paintingEnabled_ = true;
    bool synchronize_ = false;
    bool syncing_ = false;
    bool confined_ = false;

    TGXBitmap* image_ = nullptr;
    TImageDesc imageDesc_;
    TRefRegionList* regions_ = nullptr;
    const TSpaceColor* activeColor_ = nullptr;
    TImagePane* partner_ = nullptr;
    TImagePaneEvents events_;
};

// The cursor registered under a number (0: the arrow), loaded from the program's resources.
HCURSOR PaneCursor(int number);
