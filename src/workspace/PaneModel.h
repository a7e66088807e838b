#pragma once
// The image panes without a window: scale and scrolling, coordinate conversion, what to paint
// where, the region labels, the pixel read-out, and what a mouse press, move or release with
// each tool does. The window code only carries out the actions returned here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/ImageDesc.h"
#include "engine/RefRegions.h"
#include "engine/SpaceColor.h"

struct TPanePoint {
    int32_t x = 0, y = 0;
    bool operator==(const TPanePoint&) const = default;
};

// Tool codes of the panes; the cursor numbers of the tools follow kCursor* below.
enum TPaneTool : uint8_t {
    kToolNone = 0,
    kToolHand = 1,
    kToolWhite = 2,
    kToolBlack = 3,
    kToolGray = 4,
    kToolRegion = 5,
    kToolFromImage = 6,
    kToolEyeDropper = 7,
    kToolZoom = 8,
    kToolZoomOut = 9,
};

// Cursor numbers as registered by the program (0 is the default arrow).
enum TPaneCursor : int {
    kCursorDefault = 0,
    kCursorHand = 1,
    kCursorCrossRect = 2,
    kCursorCrossW = 3,
    kCursorCrossB = 4,
    kCursorCrossG = 5,
    kCursorFromImage = 6,
    kCursorEyeDropper = 7,
    kCursorZoomIn = 8,
    kCursorZoomOut = 9,
};

inline constexpr int kMinScale = -16;
inline constexpr int kMaxScale = 16;

// The cursor a pane shows for a tool; the region tools exist on the left pane only.
int ToolCursor(TPaneTool tool, bool leftPane);
// Region kind drawn by a region tool (2..5), or -1 for any other tool.
int ToolRegionKind(TPaneTool tool);

struct TScrollState {
    int32_t pos = 0;
    int32_t max = 0;
    int32_t smallStep = 5;
    int32_t largeStep = 25;
    bool Visible() const { return max != 0; }
};

// One StretchDIBits-style copy: image pixels `src` onto screen pixels `dst`.
struct TPaintBlit {
    TRect src;
    TRect dst;
};

class TPaneModel {
  public:
    void SetImageSize(int32_t width, int32_t height);
    // The paint box's client size; maxima and positions follow at once.
    void SetViewSize(int32_t width, int32_t height);

    int32_t ImageWidth() const { return imageWidth_; }
    int32_t ImageHeight() const { return imageHeight_; }
    int32_t ViewWidth() const { return viewWidth_; }
    int32_t ViewHeight() const { return viewHeight_; }

    int Scale() const { return scale_; }
    // Clamps to -16..16 and keeps each scroll bar's relative position. 0 and -1 mean 1:1.
    void SetScale(int s);
    // One step each; false at the limit (nothing changes then).
    bool ZoomIn();
    bool ZoomOut();
    bool CanZoomIn() const { return scale_ < kMaxScale; }
    bool CanZoomOut() const { return scale_ >= kMinScale + 1; }
    // "%d:1" or "1:%d".
    std::string ScaleText() const;

    int32_t DisplayWidth() const;
    int32_t DisplayHeight() const;
    const TScrollState& HScroll() const { return h_; }
    const TScrollState& VScroll() const { return v_; }
    // Positions limited to 0..maximum, as a scroll bar keeps them. Returns whether one changed.
    bool SetScrollPositions(int32_t h, int32_t v);

    TPanePoint ScreenToImage(TPanePoint p) const;
    TPanePoint ImageToScreen(TPanePoint p, bool roundUp) const;
    // Corner by corner; `roundUp` applies to the right and bottom corner.
    TRect ScreenRectToImage(const TRect& r) const;
    TRect ImageRectToScreen(const TRect& r, bool roundUp) const;
    // The part of the client area that shows the image (the client rectangle cut to the display size).
    TRect ImageArea() const;

    void CenterOn(TPanePoint imagePoint);
    // Zooms so that the image rectangle fills the view and centres on it. A rectangle with no
    // width or height gives no factor and changes nothing (returns false).
    bool ZoomToRect(const TRect& imageRect);

    // What to paint for a screen rectangle (none: the whole paint box); none when nothing of
    // the image lies under it.
    std::optional<TPaintBlit> PaintRects(std::optional<TRect> screen) const;

    // Takes another pane's scale and scroll positions (synchronised scrolling).
    void CopyViewFrom(const TPaneModel& other);

  private:
    void UpdateScrollRange();

    int32_t imageWidth_ = 0, imageHeight_ = 0;
    int32_t viewWidth_ = 0, viewHeight_ = 0;
    int scale_ = 1;
    TScrollState h_, v_;
};

// --- Region overlay -------------------------------------------------------------------------

// "B", "W", "G", or the number of a colour region counted from 1 in list order.
std::string RegionLabel(const TRefRegionList& regions, int index);
// The region's outline on the screen (corners without rounding up).
TRect RegionScreenRect(const TPaneModel& view, const TRefRegion& region);
// Width and height of a label text on the pane's canvas.
using TTextMeasure = std::function<TPanePoint(const std::string&)>;
// Index of the region whose label holds the screen point, trying from the last; -1 for none.
int LabelHitTest(const TPaneModel& view, const TRefRegionList& regions, TPanePoint screen,
                 const TTextMeasure& measure);

// --- Pixel read-out -------------------------------------------------------------------------

struct TPixelReadout {
    std::string x, y, r, g, b, c, m, yellow, k;
};
// None unless 0 <= x < width and 0 <= y < height.
std::optional<TPixelReadout> PixelReadout(const TImageDesc& image, TPanePoint imagePoint);
// A 16-bit document's read-out: each 8-bit value followed by the sample it shows, "128 (32896)".
void AddDeepValues(TPixelReadout& r, uint16_t red, uint16_t green, uint16_t blue);
// 100 - round(c * 100 / 255) followed by "%".
std::string InkPercent(uint16_t component);

// --- Mouse handling -------------------------------------------------------------------------

// What the window does after a mouse event, in this order: beep, confine or free the pointer,
// rubber band, cursor, read-out, repaints, notifications.
struct TMouseActions {
    bool handled = false; // the event belonged to the pane's logic at all
    bool beep = false;
    std::optional<TRect> confine; // client coordinates; pointer and capture held until release
    bool release = false;         // free the pointer and the capture

    enum class TBand : uint8_t { None, Begin, Track, End } band = TBand::None;
    TPanePoint bandPoint;
    int bandPenWidth = 1;

    int cursor = -1; // cursor number to show from now on, -1 unchanged
    std::optional<TPanePoint> readout;

    bool repaintAll = false; // scale or scroll positions changed
    // Regions whose outline and label must be repainted (selection or creation).
    TRefRegion* repaintRegion = nullptr;
    TRefRegion* repaintPrevious = nullptr;
    std::optional<TRect> repaintOldRect; // image rectangle of a replaced region

    // A region was created (left pane, region tools).
    bool regionCreated = false;
    uint8_t regionKind = 0;
    TRect regionRect; // image pixels, as created
    // A colour was taken from the image; the rectangle (image pixels) it was averaged over.
    std::optional<TRect> colorRect;
    std::optional<TSpaceColor> color;
};

// Everything the mouse logic reads from outside.
struct TPaneContext {
    TRefRegionList* regions = nullptr;        // left pane only
    const TSpaceColor* activeColor = nullptr; // target of new colour regions
    const TImageDesc* image = nullptr;        // the pane's own image (colour from image)
    TTextMeasure measure;                     // label hit test
};

class TPaneMouse {
  public:
    explicit TPaneMouse(bool leftPane) : leftPane_(leftPane) {}

    bool LeftPane() const { return leftPane_; }
    TPaneTool Tool() const { return tool_; }
    // Sets the tool and returns the cursor it shows.
    int SetTool(TPaneTool tool);
    // The Alt key turns the zoom tool into the reducing zoom tool and back. Returns whether the
    // tool changed (the key is then not passed on).
    bool SetAltHeld(bool held);

    bool Pressed() const { return pressed_; }
    bool OverLabel() const { return overLabel_; }
    std::optional<TPanePoint> DragOrigin() const { return dragOrigin_; }
    // The cursor the pane shows now (arrow over a label).
    int CurrentCursor() const;

    // Left button only; other buttons are ignored by the caller.
    TMouseActions Down(TPaneModel& view, const TPaneContext& ctx, TPanePoint screen);
    TMouseActions Move(TPaneModel& view, const TPaneContext& ctx, TPanePoint screen);
    TMouseActions Up(TPaneModel& view, const TPaneContext& ctx, TPanePoint screen);
    // Drops a press without acting on it (capture lost).
    void Cancel();

  private:
    bool RegionTool() const { return tool_ >= kToolWhite && tool_ <= kToolRegion; }
    bool BandTool() const;
    TRect BandRect() const;

    bool leftPane_;
    TPaneTool tool_ = kToolNone;
    bool pressed_ = false;
    bool overLabel_ = false;
    bool pressOnLabel_ = false;
    bool bandActive_ = false;
    TPanePoint bandStart_, bandEnd_;
    std::optional<TPanePoint> dragOrigin_;
};
