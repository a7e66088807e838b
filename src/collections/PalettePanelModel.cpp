#include "collections/PalettePanelModel.h"

#include <algorithm>

TPaletteActions& TPaletteActions::operator|=(const TPaletteActions& o) {
    layout |= o.layout;
    repaint |= o.repaint;
    colorChanged |= o.colorChanged;
    colorClick |= o.colorClick;
    dblClick |= o.dblClick;
    beginDrag |= o.beginDrag;
    return *this;
}

namespace {

TPaletteActions Relayout() {
    TPaletteActions a;
    a.layout = true;
    a.repaint = true;
    return a;
}

TRect Box(int32_t left, int32_t top, int32_t width, int32_t height) {
    return {left, top, left + width, top + height};
}

} // namespace

// --- Properties ----------------------------------------------------------------------------

TPaletteActions TPalettePanelModel::SetButtons(int v) {
    buttons_ = v < 2 ? 1 : v;
    return Relayout();
}

TPaletteActions TPalettePanelModel::SetButtonWidth(int v) {
    buttonWidth_ = v < 11 ? 10 : v;
    return Relayout();
}

TPaletteActions TPalettePanelModel::SetButtonHeight(int v) {
    buttonHeight_ = v < 11 ? 10 : v;
    return Relayout();
}

TPaletteActions TPalettePanelModel::SetMoveVisible(bool v) {
    moveVisible_ = v;
    return Relayout();
}

TPaletteActions TPalettePanelModel::SetMoveLeft(bool v) {
    moveLeft_ = v;
    return Relayout();
}

TPaletteActions TPalettePanelModel::SetDrawPictures(bool v) {
    drawPictures_ = v;
    TPaletteActions a;
    a.repaint = true;
    return a;
}

TPaletteActions TPalettePanelModel::SetPressedButton(int v) {
    pressed_ = std::max(std::min(v, Count() - 1), Count() > 0 ? 0 : -1);
    TPaletteActions a;
    a.repaint = true;
    a.colorChanged = true;
    return a;
}

TPaletteActions TPalettePanelModel::SetPosition(int v) {
    position_ = std::max(std::min(v, Count() - buttons_), 0);
    TPaletteActions a;
    a.repaint = true;
    return a;
}

bool TPalettePanelModel::ScrollLeftEnabled() const {
    return position_ >= 1;
}
bool TPalettePanelModel::ScrollRightEnabled() const {
    return position_ + buttons_ < Count();
}
bool TPalettePanelModel::MoveLeftEnabled() const {
    return pressed_ > 0 && pressed_ < Count();
}
bool TPalettePanelModel::MoveRightEnabled() const {
    return pressed_ >= 0 && pressed_ < Count() - 1;
}

// --- Operations ----------------------------------------------------------------------------

bool TPalettePanelModel::GetSelected(TPaletteColor& entry) const {
    const TPaletteColor* selected = Selected();
    if (!selected) return false;
    entry = *selected;
    return true;
}

TPaletteActions TPalettePanelModel::AddColor(const TPaletteColor& entry) {
    const int index = list_.Add(std::make_unique<TPaletteColor>(entry));
    TPaletteActions a = SetPressedButton(index);
    a |= SetPosition(pressed_ - buttons_ + 1);
    Modified = true;
    return a;
}

TPaletteActions TPalettePanelModel::ReplaceColor(const TPaletteColor& entry) {
    if (!Selected()) return {};
    list_.Delete(pressed_);
    list_.Insert(pressed_, std::make_unique<TPaletteColor>(entry));
    Modified = true;
    return SetPressedButton(pressed_);
}

TPaletteActions TPalettePanelModel::DeleteColor() {
    if (!Selected()) return {};
    list_.Delete(pressed_);
    Modified = true;
    TPaletteActions a = SetPressedButton(pressed_);
    a |= SetPosition(position_);
    return a;
}

TPaletteActions TPalettePanelModel::Reset() {
    TPaletteActions a = SetPressedButton(0);
    a |= SetPosition(0);
    return a;
}

TPaletteActions TPalettePanelModel::MoveSelected(int step) {
    if (IsEmpty() || !Selected()) return {};
    const int target = std::clamp(pressed_ + step, 0, Count() - 1);
    if (target == pressed_) return {};
    list_.Move(pressed_, target);
    TPaletteActions a = SetPressedButton(target);
    if (target < position_)
        a |= SetPosition(target);
    else if (target > position_ + buttons_ - 1)
        a |= SetPosition(target - buttons_ + 1);
    Modified = true;
    return a;
}

// --- Mouse ---------------------------------------------------------------------------------

int TPalettePanelModel::HitTest(TStripPoint p) const {
    // Buttons start one pixel in, behind the frame; the frame and the space after the last
    // visible button belong to no colour.
    if (p.x < 1) return -1;
    const int column = (p.x - 1) / buttonWidth_;
    if (column >= buttons_) return -1;
    const int index = column + position_;
    return index < Count() ? index : -1;
}

TPaletteActions TPalettePanelModel::LeftButtonDown(TStripPoint p) {
    const int index = HitTest(p);
    if (index < 0) return {};
    TPaletteActions a;
    if (index != pressed_) a = SetPressedButton(index);
    a.colorClick = true;
    a.beginDrag = dragEnabled_;
    return a;
}

TPaletteActions TPalettePanelModel::DoubleClick() const {
    TPaletteActions a;
    a.dblClick = true;
    return a;
}

// --- Layout and painting -------------------------------------------------------------------

TArrowGlyph ArrowGlyph(int32_t buttonWidth, int32_t buttonHeight, bool pointsLeft) {
    const int32_t s = std::min((buttonHeight / 2) / 2, buttonWidth / 2);
    TArrowGlyph g;
    g.width = s + 2;
    g.height = 2 * s - 1;
    if (pointsLeft)
        g.corners = {TStripPoint{1, s - 1}, TStripPoint{s, 0}, TStripPoint{s, 2 * s - 2}};
    else
        g.corners = {TStripPoint{s, s - 1}, TStripPoint{1, 0}, TStripPoint{1, 2 * s - 2}};
    return g;
}

TPaletteLayout TPalettePanelModel::Layout() const {
    const int32_t w = buttonWidth_, h = buttonHeight_, half = buttonWidth_ / 2;
    TPaletteLayout l;
    l.moveVisible = moveVisible_;
    l.scrollLeft = Box(moveVisible_ && moveLeft_ ? w : 0, 0, half, h);
    l.paintBox = Box(l.scrollLeft.right, 0, buttons_ * w + 2, h);
    l.scrollRight = Box(l.paintBox.right, 0, half, h);
    if (moveVisible_) {
        l.moveLeft = Box(moveLeft_ ? 0 : l.scrollRight.right, 0, half, h);
        l.moveRight = Box(l.moveLeft.right, 0, half, h);
    }
    l.width = l.scrollRight.right - l.scrollLeft.left + (moveVisible_ ? w : 0);
    l.height = h;
    l.leftGlyph = ArrowGlyph(half, h, true);
    l.rightGlyph = ArrowGlyph(half, h, false);
    return l;
}

std::array<TStripLine, 4> FrameLines(const TRect& rect, bool sunken) {
    const TStripColor first = sunken ? TStripColor::ButtonShadow : TStripColor::White;
    const TStripColor second = sunken ? TStripColor::White : TStripColor::ButtonShadow;
    const int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    return {TStripLine{{r, t}, {l, t}, first}, TStripLine{{l, t}, {l, b}, first},
            TStripLine{{l, b}, {r, b}, second}, TStripLine{{r, b}, {r, t}, second}};
}

TStripColor PatternColor(int x, int y) {
    return (x % 2 == y % 2) ? TStripColor::ButtonHighlight : TStripColor::ButtonFace;
}

TPalettePaintPlan TPalettePanelModel::Paint() {
    const int32_t w = buttonWidth_, h = buttonHeight_;
    TPalettePaintPlan plan;
    plan.box = Box(0, 0, buttons_ * w + 2, h);
    pictureWidth_ = w - 8;
    pictureHeight_ = h - 10;
    const int last = std::min(position_ + buttons_ - 1, Count() - 1);
    for (int i = position_; i <= last; ++i) {
        const TPaletteColor& entry = *list_[i];
        TButtonPaint b;
        b.index = i;
        b.pressed = i == pressed_;
        b.rect.left = (i - position_) * w + 1;
        b.rect.top = 1;
        b.rect.right = b.rect.left + w;
        b.rect.bottom = h - 1;
        const int32_t shift = b.pressed ? 1 : 0;
        b.inner = {b.rect.left + 4 + shift, b.rect.top + 4 + shift, b.rect.right - 4 + shift,
                   b.rect.bottom - 4 + shift};
        b.color = entry.Color;
        if (drawPictures_ && !entry.DIB.empty()) {
            // A picture that cannot be read is drawn as its plain colour.
            if (std::optional<TDibInfo> dib = ReadPackedDib(entry.DIB)) {
                const int32_t pw = std::min(dib->Width, pictureWidth_);
                const int32_t ph = std::min(dib->Height, pictureHeight_);
                TPictureBlit blit;
                blit.dst = Box(b.inner.left + (pictureWidth_ - pw) / 2,
                               b.inner.top + (pictureHeight_ - ph) / 2, pw, ph);
                blit.dib = *dib;
                b.picture = blit;
            }
        }
        plan.buttons.push_back(b);
    }
    return plan;
}
