#include "collections/IntEditModel.h"

#include <algorithm>
#include <limits>

bool ParseBoxInteger(std::string_view text, int32_t& value) {
    size_t i = 0, end = text.size();
    while (i < end && text[i] == ' ')
        ++i;
    while (end > i && text[end - 1] == ' ')
        --end;
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == end) return false;
    int64_t v = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

TIntEditModel::TIntEditModel() : text_(std::to_string(value_)) {}

int32_t TIntEditModel::Limit(int64_t v) const {
    // With Min above Max the upper limit wins, as a box limited first below, then above.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, min_), max_));
}

int32_t TIntEditModel::Value() const {
    return Limit(value_);
}

TIntEditActions TIntEditModel::Rewrite() {
    const std::string text = std::to_string(Value());
    if (text == text_) return {};
    TIntEditActions a = TextChanged(text);
    a.rewrite = true;
    return a;
}

TIntEditActions TIntEditModel::SetValue(int32_t v) {
    value_ = v;
    return Rewrite();
}

TIntEditActions TIntEditModel::TextChanged(const std::string& text) {
    if (text == text_) return {}; // the control's own write coming back
    TIntEditActions a;
    a.valueChanged = true;
    int32_t n = 0;
    if (ParseBoxInteger(text, n)) {
        // Kept as typed (a leading zero, a number beyond the limits) until the box is left:
        // rewriting under the user's fingers would move the caret.
        value_ = Limit(n);
        text_ = text;
        return a;
    }
    const size_t first = text.find_first_not_of(' ');
    const bool loneSign = first != std::string::npos && (text[first] == '-' || text[first] == '+') &&
                          text.find_first_not_of(' ', first + 1) == std::string::npos;
    if (first == std::string::npos || loneSign) {
        text_ = text; // empty or a sign alone: a number on its way
        return a;
    }
    // Anything else beeps and the text from before comes back.
    a.beep = true;
    a.rewrite = true;
    return a;
}

TIntEditActions TIntEditModel::Exit() {
    TIntEditActions a = Rewrite();
    a.rewrite = true;
    return a;
}

TIntEditActions TIntEditModel::Step(int32_t delta) {
    value_ = Limit(int64_t(Value()) + delta);
    return Rewrite();
}

namespace {

TIntEditGlyph Glyph(int32_t w, int32_t h, bool up) {
    const int32_t s = std::min((w / 2) / 2, h / 2);
    const int32_t m = (2 * s - 1) / 2;
    TIntEditGlyph g;
    g.width = 2 * s;
    g.height = s + 1;
    if (up)
        g.corners = {{{m, 0}, {m + s - 1, s - 1}, {m - s + 1, s - 1}}};
    else
        g.corners = {{{m, s - 1}, {m + s - 1, 0}, {m - s + 1, 0}}};
    return g;
}

} // namespace

TIntEditLayout TIntEditModel::Layout(int32_t width, int32_t editHeight) const {
    TIntEditLayout l;
    l.height = editHeight;
    l.edit = {0, 0, width - arrowWidth_, editHeight};
    const int32_t half = editHeight / 2;
    l.up = {width - arrowWidth_, 0, width, half};
    l.down = {width - arrowWidth_, editHeight - half, width, editHeight};
    l.upGlyph = Glyph(arrowWidth_, half, true);
    l.downGlyph = Glyph(arrowWidth_, half, false);
    return l;
}
