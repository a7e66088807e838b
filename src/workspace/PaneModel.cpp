#include "workspace/PaneModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/Measurements.h"

namespace {

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

TRect Normalized(TRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

bool InsideImage(const TPaneModel& view, TPanePoint p) {
    // Both ends included: a press on the far edge of the image still counts.
    return p.x >= 0 && p.x <= view.ImageWidth() && p.y >= 0 && p.y <= view.ImageHeight();
}

} // namespace

int ToolCursor(TPaneTool tool, bool leftPane) {
    switch (tool) {
    case kToolHand:
        return kCursorHand;
    case kToolWhite:
        return leftPane ? kCursorCrossW : kCursorDefault;
    case kToolBlack:
        return leftPane ? kCursorCrossB : kCursorDefault;
    case kToolGray:
        return leftPane ? kCursorCrossG : kCursorDefault;
    case kToolRegion:
        return leftPane ? kCursorCrossRect : kCursorDefault;
    case kToolFromImage:
        return kCursorFromImage;
    case kToolEyeDropper:
        return kCursorEyeDropper;
    case kToolZoom:
        return kCursorZoomIn;
    case kToolZoomOut:
        return kCursorZoomOut;
    default:
        return kCursorDefault;
    }
}

int ToolRegionKind(TPaneTool tool) {
    switch (tool) {
    case kToolWhite:
        return kRegionWhite;
    case kToolBlack:
        return kRegionBlack;
    case kToolGray:
        return kRegionGray;
    case kToolRegion:
        return kRegionColor;
    default:
        return -1;
    }
}

// --- TPaneModel ------------------------------------------------------------------------------

void TPaneModel::SetImageSize(int32_t width, int32_t height) {
    imageWidth_ = std::max(0, width);
    imageHeight_ = std::max(0, height);
    SetScale(scale_);
}

void TPaneModel::SetViewSize(int32_t width, int32_t height) {
    viewWidth_ = std::max(0, width);
    viewHeight_ = std::max(0, height);
    SetScale(scale_);
}

int32_t TPaneModel::DisplayWidth() const {
    return scale_ >= 1 ? ClampToInt32(int64_t{imageWidth_} * scale_) : imageWidth_ / -scale_;
}

int32_t TPaneModel::DisplayHeight() const {
    return scale_ >= 1 ? ClampToInt32(int64_t{imageHeight_} * scale_) : imageHeight_ / -scale_;
}

void TPaneModel::SetScale(int s) {
    s = std::clamp(s, kMinScale, kMaxScale);
    if (s == 0 || s == -1) s = 1; // both mean 1:1; the conversions divide by |s|
    const long double relH = h_.max != 0 ? static_cast<long double>(h_.pos) / h_.max : 0.0L;
    const long double relV = v_.max != 0 ? static_cast<long double>(v_.pos) / v_.max : 0.0L;
    scale_ = s;
    UpdateScrollRange();
    h_.pos = static_cast<int32_t>(std::nearbyint(h_.max * relH));
    v_.pos = static_cast<int32_t>(std::nearbyint(v_.max * relV));
}

void TPaneModel::UpdateScrollRange() {
    h_.max = std::max(0, DisplayWidth() - viewWidth_);
    v_.max = std::max(0, DisplayHeight() - viewHeight_);
    const int32_t small = scale_ < 1 ? 5 : 5 * scale_;
    h_.smallStep = v_.smallStep = small;
    h_.largeStep = v_.largeStep = 5 * small;
    h_.pos = std::clamp(h_.pos, 0, h_.max);
    v_.pos = std::clamp(v_.pos, 0, v_.max);
}

bool TPaneModel::ZoomIn() {
    if (scale_ >= kMaxScale) return false;
    SetScale(scale_ == -2 ? 1 : scale_ + 1);
    return true;
}

bool TPaneModel::ZoomOut() {
    if (scale_ <= kMinScale) return false;
    SetScale(scale_ == 1 ? -2 : scale_ - 1);
    return true;
}

std::string TPaneModel::ScaleText() const {
    char text[16];
    if (scale_ >= 1)
        std::snprintf(text, sizeof text, "%d:1", scale_);
    else
        std::snprintf(text, sizeof text, "1:%d", -scale_);
    return text;
}

bool TPaneModel::SetScrollPositions(int32_t h, int32_t v) {
    h = std::clamp(h, 0, h_.max);
    v = std::clamp(v, 0, v_.max);
    const bool changed = h != h_.pos || v != v_.pos;
    h_.pos = h;
    v_.pos = v;
    return changed;
}

TPanePoint TPaneModel::ScreenToImage(TPanePoint p) const {
    const int64_t x = int64_t{p.x} + h_.pos, y = int64_t{p.y} + v_.pos;
    if (scale_ >= 2) return {ClampToInt32(x / scale_), ClampToInt32(y / scale_)};
    const int64_t f = scale_ == 1 ? 1 : -scale_;
    return {ClampToInt32(x * f), ClampToInt32(y * f)};
}

TPanePoint TPaneModel::ImageToScreen(TPanePoint p, bool roundUp) const {
    if (scale_ >= 2)
        return {ClampToInt32(int64_t{p.x} * scale_ - h_.pos), ClampToInt32(int64_t{p.y} * scale_ - v_.pos)};
    const int32_t f = scale_ == 1 ? 1 : -scale_;
    int64_t x = p.x / f, y = p.y / f;
    if (roundUp && x != 0) ++x;
    if (roundUp && y != 0) ++y;
    return {ClampToInt32(x - h_.pos), ClampToInt32(y - v_.pos)};
}

TRect TPaneModel::ScreenRectToImage(const TRect& r) const {
    const TPanePoint a = ScreenToImage(TPanePoint{r.left, r.top});
    const TPanePoint b = ScreenToImage(TPanePoint{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

TRect TPaneModel::ImageRectToScreen(const TRect& r, bool roundUp) const {
    const TPanePoint a = ImageToScreen(TPanePoint{r.left, r.top}, false);
    const TPanePoint b = ImageToScreen(TPanePoint{r.right, r.bottom}, roundUp);
    return {a.x, a.y, b.x, b.y};
}

TRect TPaneModel::ImageArea() const {
    return {0, 0, std::min(viewWidth_, DisplayWidth()), std::min(viewHeight_, DisplayHeight())};
}

void TPaneModel::CenterOn(TPanePoint c) {
    int64_t x, y;
    if (scale_ >= 1) {
        x = int64_t{c.x} * scale_;
        y = int64_t{c.y} * scale_;
    } else {
        x = c.x / -scale_;
        y = c.y / -scale_;
    }
    x = std::max<int64_t>(0, x - viewWidth_ / 2);
    y = std::max<int64_t>(0, y - viewHeight_ / 2);
    if (scale_ >= 1) {
        x -= x % scale_;
        y -= y % scale_;
    }
    SetScrollPositions(ClampToInt32(x), ClampToInt32(y));
}

bool TPaneModel::ZoomToRect(const TRect& r) {
    const int64_t rw = std::abs(int64_t{r.right} - r.left), rh = std::abs(int64_t{r.bottom} - r.top);
    if (rw == 0 || rh == 0) return false;
    const TRect visible = ScreenRectToImage(TRect{0, 0, viewWidth_, viewHeight_});
    int64_t f =
        std::min((int64_t{visible.right} - visible.left) / rw, (int64_t{visible.bottom} - visible.top) / rh);
    if (f == 1) f = 2;
    int64_t s = scale_;
    if (f >= 1) { // a rectangle larger than the view keeps the scale
        if (s >= 1)
            s = s * f;
        else
            s = f >= -s ? f / -s : s / f; // C++ division truncates toward zero
    }
    if (s == -1) s = 1;
    SetScale(static_cast<int>(std::clamp<int64_t>(s, kMinScale, kMaxScale)));
    CenterOn({ClampToInt32((int64_t{r.left} + r.right) / 2), ClampToInt32((int64_t{r.top} + r.bottom) / 2)});
    return true;
}

std::optional<TPaintBlit> TPaneModel::PaintRects(std::optional<TRect> screen) const {
    // Nothing outside the paint box is painted; limiting the rectangle to it also keeps the
    // reduced-scale source and destination the same size.
    TRect r = screen.value_or(TRect{0, 0, viewWidth_, viewHeight_});
    r.left = std::clamp(r.left, 0, viewWidth_);
    r.top = std::clamp(r.top, 0, viewHeight_);
    r.right = std::clamp(r.right, 0, viewWidth_);
    r.bottom = std::clamp(r.bottom, 0, viewHeight_);
    TPaintBlit blit;
    if (scale_ >= 2) {
        // Whole image pixels: the ones cut by the rectangle's right and bottom edge included.
        r.right = ClampToInt32(int64_t{r.right} + scale_);
        r.bottom = ClampToInt32(int64_t{r.bottom} + scale_);
        TRect ir = ScreenRectToImage(r);
        ir.left = std::clamp(ir.left, 0, imageWidth_);
        ir.top = std::clamp(ir.top, 0, imageHeight_);
        ir.right = std::clamp(ir.right, 0, imageWidth_);
        ir.bottom = std::clamp(ir.bottom, 0, imageHeight_);
        if (ir.right <= ir.left || ir.bottom <= ir.top) return std::nullopt;
        blit.src = ir;
        blit.dst = ImageRectToScreen(ir, true);
        return blit;
    }
    const int32_t dw = DisplayWidth(), dh = DisplayHeight();
    TRect src{std::max(0, r.left + h_.pos), std::max(0, r.top + v_.pos), std::min(r.right + h_.pos, dw),
              std::min(r.bottom + v_.pos, dh)};
    TRect dst{r.left, r.top, std::min(r.right, dw), std::min(r.bottom, dh)};
    if (src.right <= src.left || src.bottom <= src.top || dst.right <= dst.left || dst.bottom <= dst.top)
        return std::nullopt;
    const int32_t f = scale_ == 1 ? 1 : -scale_;
    blit.src = {src.left * f, src.top * f, src.right * f, src.bottom * f};
    blit.dst = dst;
    return blit;
}

void TPaneModel::CopyViewFrom(const TPaneModel& other) {
    SetScale(other.scale_);
    SetScrollPositions(other.h_.pos, other.v_.pos);
}

// --- Region overlay --------------------------------------------------------------------------

std::string RegionLabel(const TRefRegionList& regions, int index) {
    const TRefRegion* region = regions.Items(index);
    if (!region) return {};
    switch (region->kind) {
    case kRegionBlack:
        return "B";
    case kRegionWhite:
        return "W";
    case kRegionGray:
        return "G";
    default:
        break;
    }
    int number = 0;
    for (int i = 0; i <= index; ++i)
        if (regions.Items(i)->kind == kRegionColor) ++number;
    return std::to_string(number);
}

TRect RegionScreenRect(const TPaneModel& view, const TRefRegion& region) {
    return view.ImageRectToScreen(region.Rect(), false);
}

int LabelHitTest(const TPaneModel& view, const TRefRegionList& regions, TPanePoint p,
                 const TTextMeasure& measure) {
    if (!measure) return -1;
    for (int i = regions.Count() - 1; i >= 0; --i) {
        const TRect r = RegionScreenRect(view, *regions.Items(i));
        const TPanePoint size = measure(RegionLabel(regions, i));
        if (p.x >= r.left && p.x < r.left + size.x && p.y >= r.top && p.y < r.top + size.y) return i;
    }
    return -1;
}

// --- Pixel read-out --------------------------------------------------------------------------

std::string InkPercent(uint16_t component) {
    const long double percent = std::nearbyint(static_cast<long double>(component) * 100.0L / 255.0L);
    return std::to_string(100 - static_cast<int>(percent)) + "%";
}

void AddDeepValues(TPixelReadout& r, uint16_t red, uint16_t green, uint16_t blue) {
    r.r += " (" + std::to_string(red) + ")";
    r.g += " (" + std::to_string(green) + ")";
    r.b += " (" + std::to_string(blue) + ")";
}

std::optional<TPixelReadout> PixelReadout(const TImageDesc& image, TPanePoint p) {
    if (!image.pixels || image.channels < 3 || p.x < 0 || p.y < 0 || p.x >= image.width ||
        p.y >= image.height)
        return std::nullopt;
    const uint8_t* px = image.pixels + static_cast<ptrdiff_t>(p.y) * image.stride +
                        static_cast<ptrdiff_t>(p.x) * image.channels;
    TPixelReadout out;
    out.x = std::to_string(p.x);
    out.y = std::to_string(p.y);
    out.r = std::to_string(px[2]);
    out.g = std::to_string(px[1]);
    out.b = std::to_string(px[0]);
    uint16_t c[4] = {px[2], px[1], px[0], 0};
    ConvertSpaceColor(kModeRGB, kModeCMYK, c);
    out.c = InkPercent(c[0]);
    out.m = InkPercent(c[1]);
    out.yellow = InkPercent(c[2]);
    out.k = InkPercent(c[3]);
    return out;
}

// --- TPaneMouse ------------------------------------------------------------------------------

int TPaneMouse::SetTool(TPaneTool tool) {
    tool_ = tool;
    overLabel_ = false;
    return CurrentCursor();
}

bool TPaneMouse::SetAltHeld(bool held) {
    if (held && tool_ == kToolZoom) {
        tool_ = kToolZoomOut;
        return true;
    }
    if (!held && tool_ == kToolZoomOut) {
        tool_ = kToolZoom;
        return true;
    }
    return false;
}

int TPaneMouse::CurrentCursor() const {
    if (leftPane_ && overLabel_ && RegionTool()) return kCursorDefault;
    return ToolCursor(tool_, leftPane_);
}

bool TPaneMouse::BandTool() const {
    return (RegionTool() && leftPane_) || tool_ == kToolFromImage || tool_ == kToolZoom;
}

TRect TPaneMouse::BandRect() const {
    return Normalized(TRect{bandStart_.x, bandStart_.y, bandEnd_.x, bandEnd_.y});
}

void TPaneMouse::Cancel() {
    pressed_ = false;
    pressOnLabel_ = false;
    bandActive_ = false;
    dragOrigin_.reset();
}

TMouseActions TPaneMouse::Down(TPaneModel& view, const TPaneContext& ctx, TPanePoint screen) {
    TMouseActions a;
    a.handled = true;
    const TPanePoint image = view.ScreenToImage(screen);
    if (!InsideImage(view, image)) {
        a.beep = true;
        return a;
    }
    pressed_ = true;
    pressOnLabel_ = false;
    if (BandTool()) a.confine = view.ImageArea();

    auto beginBand = [&](int width) {
        TPanePoint start = screen;
        if (view.Scale() >= 2) start = view.ImageToScreen(view.ScreenToImage(screen), false);
        bandActive_ = true;
        bandStart_ = bandEnd_ = start;
        a.band = TMouseActions::TBand::Begin;
        a.bandPoint = start;
        a.bandPenWidth = width;
    };

    switch (tool_) {
    case kToolHand:
        dragOrigin_ = screen;
        break;
    case kToolWhite:
    case kToolBlack:
    case kToolGray:
    case kToolRegion: {
        if (!leftPane_) break;
        const int hit = ctx.regions ? LabelHitTest(view, *ctx.regions, screen, ctx.measure) : -1;
        if (hit >= 0) {
            pressOnLabel_ = true;
            overLabel_ = true;
            TRefRegion* region = ctx.regions->Items(hit);
            a.repaintPrevious = ctx.regions->SetActive(region);
            a.repaintRegion = region;
        } else {
            beginBand(1);
        }
        break;
    }
    case kToolFromImage:
        beginBand(1);
        break;
    case kToolZoom:
        beginBand(2);
        break;
    case kToolZoomOut:
        view.ZoomOut();
        view.CenterOn(image);
        a.repaintAll = true;
        break;
    default:
        break;
    }
    return a;
}

TMouseActions TPaneMouse::Move(TPaneModel& view, const TPaneContext& ctx, TPanePoint screen) {
    TMouseActions a;
    a.handled = true;
    a.readout = view.ScreenToImage(screen);
    if (leftPane_ && !pressed_ && RegionTool()) {
        overLabel_ = ctx.regions && LabelHitTest(view, *ctx.regions, screen, ctx.measure) >= 0;
        a.cursor = CurrentCursor();
    }
    if (!pressed_) return a;
    if (tool_ == kToolHand && dragOrigin_) {
        const int64_t h = int64_t{view.HScroll().pos} + dragOrigin_->x - screen.x;
        const int64_t v = int64_t{view.VScroll().pos} + dragOrigin_->y - screen.y;
        view.SetScrollPositions(static_cast<int32_t>(std::clamp<int64_t>(h, 0, view.HScroll().max)),
                                static_cast<int32_t>(std::clamp<int64_t>(v, 0, view.VScroll().max)));
        a.repaintAll = true;
        dragOrigin_ = screen;
    } else if (bandActive_ && !pressOnLabel_) {
        a.band = TMouseActions::TBand::Track;
        a.bandPoint = screen;
        bandEnd_ = screen;
    }
    return a;
}

TMouseActions TPaneMouse::Up(TPaneModel& view, const TPaneContext& ctx, TPanePoint screen) {
    TMouseActions a;
    if (!pressed_) return a;
    a.handled = true;
    pressed_ = false;
    a.release = true;
    const bool onLabel = pressOnLabel_;
    pressOnLabel_ = false;
    const bool band = bandActive_;
    bandActive_ = false;
    if (band) a.band = TMouseActions::TBand::End;

    switch (tool_) {
    case kToolHand:
        dragOrigin_.reset();
        break;
    case kToolWhite:
    case kToolBlack:
    case kToolGray:
    case kToolRegion: {
        if (!leftPane_ || onLabel || !band || !ctx.regions) break;
        const TSpaceColor noColor{};
        const uint8_t kind = static_cast<uint8_t>(ToolRegionKind(tool_));
        TRegionCreation created = CreateRegionFromRect(*ctx.regions, view.ScreenRectToImage(BandRect()), kind,
                                                       ctx.activeColor ? *ctx.activeColor : noColor);
        a.regionCreated = true;
        a.regionKind = kind;
        a.regionRect = created.region->Rect();
        a.repaintRegion = created.region;
        a.repaintPrevious = created.previousActive;
        if (created.replaced) a.repaintOldRect = created.oldRect;
        break;
    }
    case kToolFromImage: {
        if (!band) break;
        TRect r = view.ScreenRectToImage(BandRect());
        if (r.left == r.right || r.top == r.bottom) {
            ++r.right;
            ++r.bottom;
        }
        a.colorRect = r;
        if (ctx.image && ctx.image->pixels) {
            const TColorQuad q = RegionAverage(*ctx.image, r);
            TSpaceColor color;
            color.kind = kModeRGB;
            color.c[0] = q[2];
            color.c[1] = q[1];
            color.c[2] = q[0];
            color.c[3] = 0;
            a.color = color;
        }
        break;
    }
    case kToolZoom: {
        if (!band) break;
        const TRect r = BandRect();
        const int32_t limit = view.Scale() < 1 ? 2 : 2 * view.Scale();
        // A drag along one axis only has no area to zoom to; it counts as a click.
        const bool click = (r.right - r.left <= limit && r.bottom - r.top <= limit) ||
                           !view.ZoomToRect(view.ScreenRectToImage(r));
        if (click) {
            const TPanePoint at = view.ScreenToImage(screen);
            view.ZoomIn();
            view.CenterOn(at);
        }
        a.repaintAll = true;
        break;
    }
    default:
        break;
    }
    return a;
}
