#include "collections/ColorFormModel.h"

#include <algorithm>

#include "collections/IntEditModel.h"

int Brightness(const TSpaceColor& stored) {
    return std::max({stored.c[0] & 0xFF, stored.c[1] & 0xFF, stored.c[2] & 0xFF});
}

TSpaceColor ScaleBrightness(const TSpaceColor& rgbStored, int v) {
    TSpaceColor out = rgbStored;
    const int m = Brightness(rgbStored);
    for (int i = 0; i < 3; ++i) {
        if (m == 0) {
            out.c[i] = static_cast<uint16_t>(v);
            continue;
        }
        // Integer division with the remainder deciding: exact ties go to the even neighbour.
        const int num = (rgbStored.c[i] & 0xFF) * v;
        int q = num / m;
        const int twice = 2 * (num % m);
        if (twice > m || (twice == m && q % 2 == 1)) ++q;
        out.c[i] = static_cast<uint16_t>(q);
    }
    return out;
}

TColorFormModel::TColorFormModel(TMode mode, const std::string& comment, const TSpaceColor& start)
    : mode_(mode), comment_(comment) {
    current_ = ColorToDisplay(start);
    SelectItem(ColorSpaceItem(current_.kind));
    if (mode_ == TMode::Edit)
        for (int item = 0; item < kColorSpaceItems; ++item)
            SetItemEnabled(item, item == ItemIndex());
}

std::vector<TControlText> TColorFormModel::Texts(TMode mode) {
    return {{"Caption", mode == TMode::Add ? kMsgAddColorCaption : kMsgEditColorCaption},
            {"lbComment", kMsgCommentLabel},
            {"rgColorSpace", kMsgColorSpaceColor},
            {"lbBrightness", kMsgBrightnessLabel},
            {"btCancel", kMsgCancelButton},
            {"btHelp", kMsgHelpButton}};
}

void TColorFormModel::ComponentStored() {
    if (fromBrightness_) return;
    TSpaceColor stored = CurrentStored();
    ConvertSpaceColor(stored.kind, kModeRGB, stored.c);
    stored.kind = kModeRGB;
    base_ = stored;
    brightnessPos_ = Brightness(stored);
    brightnessText_ = std::to_string(brightnessPos_);
}

TDialogActions TColorFormModel::ApplyBrightness(int v) {
    v = std::clamp(v, 0, kBrightnessMax);
    TSpaceColor scaled = ScaleBrightness(base_, v);
    const uint32_t kind = current_.kind;
    ConvertSpaceColor(kModeRGB, kind, scaled.c);
    scaled.kind = kind;
    const TSpaceColor display = ColorToDisplay(scaled);
    fromBrightness_ = true;
    for (int i = 0; i < VisibleComponents(); ++i)
        StoreComponent(i, display.Signed(i));
    fromBrightness_ = false;
    brightnessPos_ = v;
    brightnessText_ = std::to_string(v);
    TDialogActions a;
    a.repaintColor = true;
    return a;
}

TDialogActions TColorFormModel::BrightnessTextChanged(const std::string& text) {
    if (text == brightnessText_) return {};
    int32_t n = 0;
    if (!ParseBoxInteger(text, n)) {
        TDialogActions a;
        a.beep = true;
        brightnessText_ = std::to_string(brightnessPos_);
        return a;
    }
    return ApplyBrightness(n);
}

TDialogActions TColorFormModel::BrightnessSliderMoved(int pos) {
    if (pos == brightnessPos_) return {};
    return ApplyBrightness(pos);
}
