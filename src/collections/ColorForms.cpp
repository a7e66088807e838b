#include "collections/ColorForms.h"

#include <iterator>

#include "collections/ColorControlsModel.h"
#include "collections/ColorFormModel.h"
#include "collections/EditColListModel.h"

namespace {

using K = TComponentKind;

TRect At(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, x + w, y + h};
}

#define ROW(Ids, id, kind, parent, caption, message, flags)                                                  \
    TComponentRow {                                                                                          \
        RowIndex(Ids::id), #id, kind, parent, caption, "", message, 0, 0, TGlyph::None, flags                \
    }
#define COMP(Ids, n, letter)                                                                                 \
    ROW(Ids, lbComp##n, K::Label, kFormParent, letter, 0, 0),                                                \
        ROW(Ids, edtComp##n, K::Edit, kFormParent, "", 0, 0),                                                \
        ROW(Ids, scrComp##n, K::ScrollBar, kFormParent, "", 0, 0)

namespace color {
using I = TColorFormId;
constexpr uint16_t P(I id) {
    return RowIndex(id);
}
constexpr TComponentRow kRows[] = {
    ROW(I, Panel1, K::Panel, kFormParent, "", 0, 0),
    ROW(I, ColorBox, K::Panel, P(I::Panel1), "", 0, 0),
    ROW(I, rgColorSpace, K::GroupBox, kFormParent, "Color model", kMsgColorSpaceColor, 0),
    ROW(I, rbtRGB, K::Radio, P(I::rgColorSpace), "RGB", 0, kRowGroupStart),
    ROW(I, rbtCMYK, K::Radio, P(I::rgColorSpace), "CMYK", 0, 0),
    COMP(I, 0, "R"),
    COMP(I, 1, "G"),
    COMP(I, 2, "B"),
    COMP(I, 3, ""),
    ROW(I, lbBrightness, K::Label, kFormParent, "Brightness:", kMsgBrightnessLabel, 0),
    ROW(I, edtBrightness, K::Edit, kFormParent, "", 0, 0),
    ROW(I, scrBrightness, K::ScrollBar, kFormParent, "", 0, 0),
    ROW(I, lbComment, K::Label, kFormParent, "Comment:", kMsgCommentLabel, 0),
    ROW(I, Memo, K::Memo, kFormParent, "", 0, 0),
    ROW(I, btOk, K::Button, kFormParent, "OK", 0, 0),
    ROW(I, btCancel, K::Button, kFormParent, "Cancel", kMsgCancelButton, 0),
    ROW(I, btHelp, K::Button, kFormParent, "Help", kMsgHelpButton, 0),
};
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");
} // namespace color

namespace list {
using I = TEditColListId;
constexpr uint16_t P(I id) {
    return RowIndex(id);
}
constexpr TComponentRow kRows[] = {
    ROW(I, lstPoints, K::ListBox, kFormParent, "", 0, 0),
    ROW(I, btAdd, K::Button, kFormParent, "Add", kMsgAddPoint, 0),
    ROW(I, btDelete, K::Button, kFormParent, "Delete", kMsgDeletePoint, 0),
    ROW(I, Panel1, K::Panel, kFormParent, "", 0, 0),
    ROW(I, ColorBox, K::Panel, P(I::Panel1), "", 0, 0),
    ROW(I, rgColorSpace, K::GroupBox, kFormParent, "Color model", kMsgColorSpacePoints, 0),
    ROW(I, rbtRGB, K::Radio, P(I::rgColorSpace), "RGB", 0, kRowGroupStart),
    ROW(I, rbtCMYK, K::Radio, P(I::rgColorSpace), "CMYK", 0, 0),
    ROW(I, lbSumName, K::Label, kFormParent, "Points:", kMsgSumName, 0),
    ROW(I, lbSum, K::Label, kFormParent, "", 0, 0),
    COMP(I, 0, "R"),
    COMP(I, 1, "G"),
    COMP(I, 2, "B"),
    COMP(I, 3, ""),
    ROW(I, btOk, K::Button, kFormParent, "OK", 0, 0),
    ROW(I, btCancel, K::Button, kFormParent, "Cancel", kMsgCancelButton, 0),
    ROW(I, btHelp, K::Button, kFormParent, "Help", kMsgHelpButton, 0),
};
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");
} // namespace list

#undef COMP
#undef ROW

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
