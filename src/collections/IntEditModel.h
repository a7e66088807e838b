#pragma once
// TIntEdit without a window: the integer box with up and down arrows of the example translation
// window. The control (a borderless panel holding an edit box and two speed buttons) places its
// parts from Layout(), draws the two glyphs, beeps when told to, writes Text() into the edit box
// and fires OnValueChanged when the returned actions say so. Text changes that the control makes
// itself come back through TextChanged as echoes and are ignored.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ImageDesc.h"

// An integer as the boxes accept it: optional blanks around an optional sign and decimal digits,
// within 32 bits.
bool ParseBoxInteger(std::string_view text, int32_t& value);

struct TIntEditActions {
    bool beep = false;
    bool rewrite = false;      // write Text() into the edit box
    bool valueChanged = false; // fire OnValueChanged
};

struct TIntEditGlyph {
    int32_t width = 0, height = 0;
    std::array<std::array<int32_t, 2>, 3> corners{}; // a filled black triangle
};

struct TIntEditLayout {
    TRect edit, up, down;
    int32_t height = 0; // the control follows the edit box's height
    TIntEditGlyph upGlyph, downGlyph;
};

class TIntEditModel {
  public:
    TIntEditModel();

    // Limited to [Min, Max] on reading.
    int32_t Value() const;
    int32_t StoredValue() const { return value_; }
    int32_t Min() const { return min_; }
    int32_t Max() const { return max_; }
    int32_t Increment() const { return increment_; }
    int32_t ArrowWidth() const { return arrowWidth_; }
    bool FlatArrow() const { return flatArrow_; }
    bool Enabled() const { return enabled_; }
    // What the edit box shows.
    const std::string& Text() const { return text_; }

    // Stored unchanged; the box is rewritten.
    TIntEditActions SetValue(int32_t v);
    void SetMin(int32_t v) { min_ = v; }
    void SetMax(int32_t v) { max_ = v; }
    // 0 becomes 1.
    void SetIncrement(int32_t v) { increment_ = v == 0 ? 1 : v; }
    // The caller lays out again.
    void SetArrowWidth(int32_t v) { arrowWidth_ = v; }
    void SetFlatArrow(bool v) { flatArrow_ = v; }
    // Also for the edit box and both buttons.
    void SetEnabled(bool v) { enabled_ = v; }

    // The edit box's text changed to `text`: a number becomes the value (limited) and stays as
    // typed, empty or a lone sign waits for more, anything else beeps and Text() is restored.
    TIntEditActions TextChanged(const std::string& text);
    // Focus left the edit box.
    TIntEditActions Exit();
    TIntEditActions UpClick() { return Step(increment_); }
    TIntEditActions DownClick() { return Step(-increment_); }

    // For a control of the given width and an edit box of the given height.
    TIntEditLayout Layout(int32_t width, int32_t editHeight) const;

  private:
    TIntEditActions Step(int32_t delta);
    // Writes the value into the box; the box's handler runs when the text changes.
    TIntEditActions Rewrite();
    int32_t Limit(int64_t v) const;

    int32_t value_ = 5;
    int32_t min_ = -10;
    int32_t max_ = 10;
    int32_t increment_ = 1;
    int32_t arrowWidth_ = 16;
    bool flatArrow_ = false;
    bool enabled_ = true;
    std::string text_;
};
