#include "collections/ColorForms.h"

#include <iterator>

#include "collections/ColorControlsModel.h"
#include "collections/ColorFormModel.h"
#include "collections/EditColListModel.h"

namespace {

using K = TComponentKind;

namespace color {
using I = TColorFormId;
constexpr TComponentRow kRows[] = {
    FORM_ROW(I::Panel1, K::Panel),
    FORM_ROW(I::ColorBox, K::Panel).In(I::Panel1),
    FORM_ROW(I::rgColorSpace, K::GroupBox).Caption("Color model", kMsgColorSpaceColor),
    FORM_ROW(I::rbtRGB, K::Radio).In(I::rgColorSpace).Caption("RGB").Flags(kRowGroupStart),
    FORM_ROW(I::rbtCMYK, K::Radio).In(I::rgColorSpace).Caption("CMYK"),
    FORM_ROW(I::lbComp0, K::Label).Caption("R"),
    FORM_ROW(I::edtComp0, K::Edit),
    FORM_ROW(I::scrComp0, K::ScrollBar),
    FORM_ROW(I::lbComp1, K::Label).Caption("G"),
    FORM_ROW(I::edtComp1, K::Edit),
    FORM_ROW(I::scrComp1, K::ScrollBar),
    FORM_ROW(I::lbComp2, K::Label).Caption("B"),
    FORM_ROW(I::edtComp2, K::Edit),
    FORM_ROW(I::scrComp2, K::ScrollBar),
    FORM_ROW(I::lbComp3, K::Label),
    FORM_ROW(I::edtComp3, K::Edit),
    FORM_ROW(I::scrComp3, K::ScrollBar),
    FORM_ROW(I::lbBrightness, K::Label).Caption("Brightness:", kMsgBrightnessLabel),
    FORM_ROW(I::edtBrightness, K::Edit),
    FORM_ROW(I::scrBrightness, K::ScrollBar),
    FORM_ROW(I::lbComment, K::Label).Caption("Comment:", kMsgCommentLabel),
    FORM_ROW(I::Memo, K::Memo),
    FORM_ROW(I::btOk, K::Button).Caption("OK"),
    FORM_ROW(I::btCancel, K::Button).Caption("Cancel", kMsgCancelButton),
    FORM_ROW(I::btHelp, K::Button).Caption("Help", kMsgHelpButton),
};
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");
} // namespace color

namespace list {
using I = TEditColListId;
constexpr TComponentRow kRows[] = {
    FORM_ROW(I::lstPoints, K::ListBox),
    FORM_ROW(I::btAdd, K::Button).Caption("Add", kMsgAddPoint),
    FORM_ROW(I::btDelete, K::Button).Caption("Delete", kMsgDeletePoint),
    FORM_ROW(I::Panel1, K::Panel),
    FORM_ROW(I::ColorBox, K::Panel).In(I::Panel1),
    FORM_ROW(I::rgColorSpace, K::GroupBox).Caption("Color model", kMsgColorSpacePoints),
    FORM_ROW(I::rbtRGB, K::Radio).In(I::rgColorSpace).Caption("RGB").Flags(kRowGroupStart),
    FORM_ROW(I::rbtCMYK, K::Radio).In(I::rgColorSpace).Caption("CMYK"),
    FORM_ROW(I::lbSumName, K::Label).Caption("Points:", kMsgSumName),
    FORM_ROW(I::lbSum, K::Label),
    FORM_ROW(I::lbComp0, K::Label).Caption("R"),
    FORM_ROW(I::edtComp0, K::Edit),
    FORM_ROW(I::scrComp0, K::ScrollBar),
    FORM_ROW(I::lbComp1, K::Label).Caption("G"),
    FORM_ROW(I::edtComp1, K::Edit),
    FORM_ROW(I::scrComp1, K::ScrollBar),
    FORM_ROW(I::lbComp2, K::Label).Caption("B"),
    FORM_ROW(I::edtComp2, K::Edit),
    FORM_ROW(I::scrComp2, K::ScrollBar),
    FORM_ROW(I::lbComp3, K::Label),
    FORM_ROW(I::edtComp3, K::Edit),
    FORM_ROW(I::scrComp3, K::ScrollBar),
    FORM_ROW(I::btOk, K::Button).Caption("OK"),
    FORM_ROW(I::btCancel, K::Button).Caption("Cancel", kMsgCancelButton),
    FORM_ROW(I::btHelp, K::Button).Caption("Help", kMsgHelpButton),
};
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");
} // namespace list

// The letter, box and slider rows of the four components, from `top` down.
template <class Id> void PlaceComponents(TFormLayout& l, int32_t x, int32_t top, int32_t sliderWidth) {
    for (int i = 0; i < 4; ++i) {
        const int32_t y = top + 28 * i;
        l.Place(CompLetter<Id>(i), At(x, y + 3, 16, 16));
        l.Place(CompBox<Id>(i), At(x + 20, y, 48, 22));
        l.Place(CompSlider<Id>(i), At(x + 76, y + 2, sliderWidth, 18));
    }
}

template <class Id> void PlaceColorSpace(TFormLayout& l, int32_t x, int32_t y) {
    l.Place(Id::rgColorSpace, At(x, y, 200, 46));
    l.Place(Id::rbtRGB, At(12, 19, 70, 20));
    l.Place(Id::rbtCMYK, At(96, 19, 80, 20));
}

} // namespace

std::span<const TComponentRow> ColorFormRows() {
    return color::kRows;
}

std::span<const TComponentRow> EditColListRows() {
    return list::kRows;
}

TRect ColorFormClient() {
    return {0, 0, 460, 352};
}

TRect EditColListClient() {
    return {0, 0, 460, 388};
}

TFormLayout LayoutColorForm() {
    using I = TColorFormId;
    TFormLayout l(std::size(color::kRows));
    l.Place(I::Panel1, At(12, 12, 100, 100));
    l.Place(I::ColorBox, At(2, 2, 96, 96));
    PlaceColorSpace<I>(l, 124, 6);
    PlaceComponents<I>(l, 124, 60, 248);
    l.Place(I::lbBrightness, At(12, 177, 124, 16));
    l.Place(I::edtBrightness, At(144, 174, 48, 22));
    l.Place(I::scrBrightness, At(200, 176, 248, 18));
    l.Place(I::lbComment, At(12, 204, 200, 16));
    l.Place(I::Memo, At(12, 222, 436, 82));
    l.Place(I::btOk, At(188, 316, 80, 26));
    l.Place(I::btCancel, At(276, 316, 80, 26));
    l.Place(I::btHelp, At(364, 316, 84, 26));
    return l;
}

TFormLayout LayoutEditColList() {
    using I = TEditColListId;
    TFormLayout l(std::size(list::kRows));
    l.Place(I::lstPoints, At(12, 12, 240, 150));
    l.Place(I::btAdd, At(262, 12, 88, 26));
    l.Place(I::btDelete, At(262, 44, 88, 26));
    l.Place(I::Panel1, At(360, 12, 88, 88));
    l.Place(I::ColorBox, At(2, 2, 84, 84));
    PlaceColorSpace<I>(l, 12, 168);
    l.Place(I::lbSumName, At(224, 188, 110, 16));
    l.Place(I::lbSum, At(338, 188, 60, 16));
    PlaceComponents<I>(l, 12, 226, 360);
    l.Place(I::btOk, At(188, 352, 80, 26));
    l.Place(I::btCancel, At(276, 352, 80, 26));
    l.Place(I::btHelp, At(364, 352, 84, 26));
    return l;
}
