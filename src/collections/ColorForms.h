#pragma once
// The tables and layouts of the colour dialog (TfrmColor) and the point-list dialog
// (TfrmEditColList): their components by id, the message numbers of their texts and where
// they stand. What the dialogs decide is in ColorFormModel.h and EditColListModel.h.

#include <cstdint>
#include <span>

#include "forms/FormTable.h"

// clang-format off
enum class TColorFormId : uint16_t {
    Panel1, ColorBox, rgColorSpace, rbtRGB, rbtCMYK,
    lbComp0, edtComp0, scrComp0, lbComp1, edtComp1, scrComp1,
    lbComp2, edtComp2, scrComp2, lbComp3, edtComp3, scrComp3,
    lbBrightness, edtBrightness, scrBrightness, lbComment, Memo,
    btOk, btCancel, btHelp, Count
};
enum class TEditColListId : uint16_t {
    lstPoints, btAdd, btDelete, Panel1, ColorBox, rgColorSpace, rbtRGB, rbtCMYK, lbSumName, lbSum,
    lbComp0, edtComp0, scrComp0, lbComp1, edtComp1, scrComp1,
    lbComp2, edtComp2, scrComp2, lbComp3, edtComp3, scrComp3,
    btOk, btCancel, btHelp, Count
};
// clang-format on

// Names of the forms' own windows.
inline constexpr const char* kColorFormName = "frmColor";
inline constexpr const char* kEditColListName = "frmEditColList";

std::span<const TComponentRow> ColorFormRows();
std::span<const TComponentRow> EditColListRows();
TRect ColorFormClient();
TRect EditColListClient();
TFormLayout LayoutColorForm();
TFormLayout LayoutEditColList();

// The ids of component i's letter, box and slider (0..3), the same in both dialogs' tables.
template <class Id> constexpr Id CompLetter(int i) {
    return static_cast<Id>(static_cast<uint16_t>(Id::lbComp0) + 3 * i);
}
template <class Id> constexpr Id CompBox(int i) {
    return static_cast<Id>(static_cast<uint16_t>(Id::edtComp0) + 3 * i);
}
template <class Id> constexpr Id CompSlider(int i) {
    return static_cast<Id>(static_cast<uint16_t>(Id::scrComp0) + 3 * i);
}
