#include "collections/ColorControlsModel.h"

#include <algorithm>

#include "collections/IntEditModel.h"

TDialogActions& TDialogActions::operator|=(const TDialogActions& o) {
    beep |= o.beep;
    repaintColor |= o.repaintColor;
    listChanged |= o.listChanged;
    if (o.warning) warning = o.warning;
    return *this;
}

int ColorSpaceItem(uint32_t kind) {
    const int item = kind == kModeRGB ? 0 : kind == kModeCMYK ? 1 : 2;
    return std::min(item, kColorSpaceItems - 1);
}

uint32_t ColorSpaceItemKind(int item) {
    return item <= 0 ? kModeRGB : item == 1 ? kModeCMYK : kModeLab;
}

TDialogActions TColorControlsModel::SelectItem(int item) {
    item = std::clamp(item, 0, kColorSpaceItems - 1);
    if (item == item_) return {};
    item_ = item;
    ChangeKind(ColorSpaceItemKind(item));
    TDialogActions a;
    a.repaintColor = true;
    return a;
}

void TColorControlsModel::ChangeKind(uint32_t kind) {
    TSpaceColor stored = ColorToInternal(current_);
    ConvertSpaceColor(stored.kind, kind, stored.c);
    stored.kind = kind;
    current_ = ColorToDisplay(stored);

    struct TKindControls {
        const char* letters[4];
        int min[4], max[4];
    };
    static const TKindControls kRgb{{"R", "G", "B", ""}, {0, 0, 0, 0}, {255, 255, 255, 255}};
    static const TKindControls kCmyk{{"C", "M", "Y", "K"}, {0, 0, 0, 0}, {100, 100, 100, 100}};
    static const TKindControls kLab{{"L", "a", "b", ""}, {0, -128, -128, 0}, {100, 127, 127, 0}};
    const TKindControls& k = kind == kModeCMYK ? kCmyk : kind == kModeLab ? kLab : kRgb;
    const int shown = VisibleComponents();
    for (int i = 0; i < 4; ++i) {
        TComponentView& v = components_[i];
        v.letter = k.letters[i];
        v.visible = i < shown;
        // The hidden fourth slider keeps its range.
        if (i < shown) {
            v.min = k.min[i];
            v.max = k.max[i];
        }
    }
    for (int i = 0; i < shown; ++i)
        StoreComponent(i, current_.Signed(i));
}

void TColorControlsModel::StoreComponent(int i, int value) {
    TComponentView& v = components_[i];
    value = std::clamp(value, v.min, v.max);
    current_.SetSigned(i, value);
    v.pos = value;
    v.text = std::to_string(value);
    ComponentStored();
}

TDialogActions TColorControlsModel::ComponentTextChanged(int i, const std::string& text) {
    if (i < 0 || i >= VisibleComponents()) return {};
    TComponentView& v = components_[i];
    if (text == v.text) return {};
    TDialogActions a;
    int32_t n = 0;
    if (!ParseBoxInteger(text, n)) {
        a.beep = true;
        v.text = std::to_string(current_.Signed(i));
        return a;
    }
    StoreComponent(i, n);
    a.repaintColor = true;
    return a;
}

TDialogActions TColorControlsModel::SliderMoved(int i, int pos) {
    if (i < 0 || i >= VisibleComponents()) return {};
    if (pos == components_[i].pos) return {};
    SetSlider(i, pos);
    TDialogActions a;
    a.repaintColor = true;
    return a;
}

TSpaceColor TColorControlsModel::CurrentStored() const {
    TSpaceColor stored = ColorToInternal(current_);
    if (stored.kind != kModeCMYK) stored.c[3] = 0;
    return stored;
}

uint32_t TColorControlsModel::PaintColor() const {
    TSpaceColor stored = CurrentStored();
    ConvertSpaceColor(stored.kind, kModeRGB, stored.c);
    return uint32_t(stored.c[0] & 0xFF) | (uint32_t(stored.c[1] & 0xFF) << 8) |
           (uint32_t(stored.c[2] & 0xFF) << 16);
}
