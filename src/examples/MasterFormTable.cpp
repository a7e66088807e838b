#include "examples/MasterFormTable.h"

#include <iterator>

namespace {

using K = TComponentKind;
using I = TMasterId;

constexpr TComponentRow kRows[] = {
    // Stays down while recording.
    FORM_ROW(I::btRecord, K::ToolButton).Caption("Record").Hint("Record a new example").Tag(3000),
    FORM_ROW(I::btStop, K::Button).Caption("Stop").Hint("Stop recording").Tag(3001),
    FORM_ROW(I::btContinue, K::Button)
        .Caption("Continue")
        .Hint("Continue recording at the end of the example")
        .Tag(3002),
    FORM_ROW(I::btPlay, K::Button).Caption("Play").Hint("Play the example").Tag(3003),
    FORM_ROW(I::btEdit, K::Button)
        .Caption("Edit...")
        .Hint("Edit the commands and notes of the example")
        .Tag(3004),
    FORM_ROW(I::btOpen, K::Button).Caption("Open...").Hint("Open an example").Tag(3005),
    FORM_ROW(I::btSave, K::Button).Caption("Save").Hint("Save the example").Tag(3006),
    FORM_ROW(I::btSaveAs, K::Button)
        .Caption("Save as...")
        .Hint("Save the example under a new name")
        .Tag(3007),
};
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");

constexpr int32_t kButtonWidth = 104, kButtonHeight = 26, kGap = 6;

} // namespace

std::span<const TComponentRow> MasterFormRows() {
    return kRows;
}

TRect MasterFormClient() {
    return {0, 0, 4 * kButtonWidth + 5 * kGap, 2 * kButtonHeight + 3 * kGap};
}

TFormLayout LayoutMasterForm() {
    TFormLayout l(std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const int32_t col = static_cast<int32_t>(i % 4), row = static_cast<int32_t>(i / 4);
        const int32_t x = kGap + col * (kButtonWidth + kGap), y = kGap + row * (kButtonHeight + kGap);
        l.PlaceAt(static_cast<uint16_t>(i), {x, y, x + kButtonWidth, y + kButtonHeight}, true);
    }
    return l;
}

std::vector<TMasterState> MasterEnabledStates(const TMasterButtonStates& s) {
    return {{I::btStop, s.stop}, {I::btContinue, s.cont}, {I::btPlay, s.play},    {I::btEdit, s.edit},
            {I::btOpen, s.open}, {I::btSave, s.save},     {I::btSaveAs, s.saveAs}};
}
