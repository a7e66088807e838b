#pragma once
// The palette strip without a window: the collection it owns, its properties and their setter
// rules, the layout of its five parts, what a press, a double click, a scroll or a move button
// does, which buttons are enabled, the hints, and what to paint where. The window (TPalettePanel)
// creates the paint box and the four arrow buttons, places them from Layout(), enables them from
// the *Enabled() queries, paints Paint() and carries out the returned TPaletteActions: layout,
// repaint, then the events in the order of the fields.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "collections/PackedDib.h"
#include "collections/PaletteList.h"
#include "engine/ImageDesc.h"

struct TStripPoint {
    int32_t x = 0, y = 0;
    bool operator==(const TStripPoint&) const = default;
};

// What the window does after a call, in this order.
struct TPaletteActions {
    bool layout = false;       // place the parts again (Layout())
    bool repaint = false;      // repaint the paint box
    bool colorChanged = false; // fire OnColorChanged (PressedButton was assigned)
    bool colorClick = false;   // fire OnColorClick
    bool dblClick = false;     // fire OnDblClick
    bool beginDrag = false;    // start dragging the strip once the mouse moved kDragThreshold pixels

    TPaletteActions& operator|=(const TPaletteActions& o);
};

inline constexpr int kDragThreshold = 5;
// Messages of the language file for ScrollHint and MoveHint.
inline constexpr int kMsgScrollHint = 97;
inline constexpr int kMsgMoveHint = 98;

// A filled black triangle on a bitmap of the strip's colour.
struct TArrowGlyph {
    int32_t width = 0, height = 0;
    std::array<TStripPoint, 3> corners{};
    bool operator==(const TArrowGlyph&) const = default;
};

struct TPaletteLayout {
    TRect scrollLeft, paintBox, scrollRight;
    bool moveVisible = true;
    TRect moveLeft, moveRight; // meaningful only when moveVisible
    int32_t width = 0, height = 0;
    TArrowGlyph leftGlyph, rightGlyph; // scroll-left and move-left point left, the others right
};

// Glyph of an arrow button of the given size; s = min((height / 2) / 2, width / 2).
TArrowGlyph ArrowGlyph(int32_t buttonWidth, int32_t buttonHeight, bool pointsLeft);

// System colours the plan refers to; the window picks them from the theme.
enum class TStripColor : uint8_t { ButtonShadow, White, ButtonFace, ButtonHighlight };

// A line drawn as MoveTo(from) + LineTo(to): the end point itself stays unpainted.
struct TStripLine {
    TStripPoint from, to;
    TStripColor color;
};
// Sunken: (r-1, 0) -> (0, 0) -> (0, b-1) in button shadow, then -> (r-1, b-1) -> (r-1, 0) in
// white; raised swaps the two colours.
std::array<TStripLine, 4> FrameLines(const TRect& rect, bool sunken);

// The 8 x 8 pattern of a pressed button: button highlight where x and y have the same parity,
// button face elsewhere. The brush origin is the paint box's (0, 0).
TStripColor PatternColor(int x, int y);

struct TPictureBlit {
    TRect dst;                  // paint box coordinates, w x h
    int32_t srcX = 0, srcY = 0; // from the picture's origin (StretchDIBits coordinates)
    TDibInfo dib;               // header, colour table and bits offset inside the entry's DIB
};

struct TButtonPaint {
    int index = 0; // entry index
    TRect rect;    // the button rectangle
    bool pressed = false;
    // pressed: rect filled with the pattern, then a sunken frame; otherwise a raised frame
    TRect inner; // shrunk by 4 (and shifted by (1, 1) when pressed)
    std::optional<TPictureBlit> picture;
    uint32_t color = 0; // fill of `inner` when there is no picture: bytes R, G, B, 0
};

struct TPalettePaintPlan {
    TRect box; // the whole paint box, framed sunken first
    std::vector<TButtonPaint> buttons;
};

class TPalettePanelModel {
  public:
    TPalettePanelModel() = default;

    TPaletteList& List() { return list_; }
    const TPaletteList& List() const { return list_; }
    int Count() const { return list_.Count(); }
    bool IsEmpty() const { return list_.Count() == 0; }

    // --- Properties ---
    int Buttons() const { return buttons_; }
    int ButtonWidth() const { return buttonWidth_; }
    int ButtonHeight() const { return buttonHeight_; }
    int PressedButton() const { return pressed_; }
    int Position() const { return position_; }
    bool MoveVisible() const { return moveVisible_; }
    bool MoveLeft() const { return moveLeft_; }
    bool DrawPictures() const { return drawPictures_; }
    bool DragEnabled() const { return dragEnabled_; }
    // As last painted (set by Paint()).
    int PictureWidth() const { return pictureWidth_; }
    int PictureHeight() const { return pictureHeight_; }

    // Below 2 gives 1; below 11 gives 10.
    TPaletteActions SetButtons(int v);
    TPaletteActions SetButtonWidth(int v);
    TPaletteActions SetButtonHeight(int v);
    TPaletteActions SetMoveVisible(bool v);
    TPaletteActions SetMoveLeft(bool v);
    TPaletteActions SetDrawPictures(bool v);
    void SetDragEnabled(bool v) { dragEnabled_ = v; }
    // Clamped to [0, count - 1] (-1 for an empty list); fires OnColorChanged even when unchanged.
    TPaletteActions SetPressedButton(int v);
    // Clamped to count - Buttons at most, then to 0 at least.
    TPaletteActions SetPosition(int v);

    // Enabled states of the arrow buttons, from the current selection, position and count.
    bool ScrollLeftEnabled() const;
    bool ScrollRightEnabled() const;
    bool MoveLeftEnabled() const;
    bool MoveRightEnabled() const;

    // --- Hints ---
    // The strip's own hint (the current collection file's name), also shown over the colour buttons.
    // A path: every character of the name is kept, whatever the system's code page holds.
    const std::filesystem::path& Hint() const { return hint_; }
    void SetHint(const std::filesystem::path& v) { hint_ = v; }
    const std::string& ScrollHint() const { return scrollHint_; }
    void SetScrollHint(const std::string& v) { scrollHint_ = v; }
    const std::string& MoveHint() const { return moveHint_; }
    void SetMoveHint(const std::string& v) { moveHint_ = v; }

    // Set by every change of the list made through the strip; cleared by loading and saving.
    bool Modified = false;

    // --- Operations on the selected entry ---
    bool GetSelected(TPaletteColor& entry) const;
    const TPaletteColor* Selected() const { return list_[pressed_]; }
    // Appends a copy and makes it the last visible, selected colour.
    TPaletteActions AddColor(const TPaletteColor& entry);
    // Puts a copy in place of the selected entry; nothing without a selection.
    TPaletteActions ReplaceColor(const TPaletteColor& entry);
    // Removes the selected entry; nothing without a selection.
    TPaletteActions DeleteColor();
    TPaletteActions Reset();

    // --- Mouse and buttons ---
    // Paint box coordinates. Only a visible colour button is hit; -1 elsewhere.
    int HitTest(TStripPoint p) const;
    TPaletteActions LeftButtonDown(TStripPoint p);
    // After the press that a double click delivers first.
    TPaletteActions DoubleClick() const;
    TPaletteActions ScrollLeftClick() { return SetPosition(position_ - 1); }
    TPaletteActions ScrollRightClick() { return SetPosition(position_ + 1); }
    TPaletteActions MoveLeftClick() { return MoveSelected(-1); }
    TPaletteActions MoveRightClick() { return MoveSelected(+1); }

    TPaletteLayout Layout() const;
    // Also sets PictureWidth and PictureHeight.
    TPalettePaintPlan Paint();

  private:
    TPaletteActions MoveSelected(int step);

    TPaletteList list_;
    int buttons_ = 5;
    int buttonWidth_ = 32;
    int buttonHeight_ = 32;
    int pressed_ = -1; // the strip starts empty
    int position_ = 0;
    bool moveVisible_ = true;
    bool moveLeft_ = false;
    bool drawPictures_ = false;
    bool dragEnabled_ = false;
    int pictureWidth_ = 32 - 8;
    int pictureHeight_ = 32 - 10;
    std::filesystem::path hint_;
    std::string scrollHint_, moveHint_;
};
