#include "examples/MasterFormTable.h"

#include <iterator>

namespace {

using K = TComponentKind;
using I = TMasterId;

#define ROW(id, kind, caption, hint, tag)                                                                    \
    TComponentRow {                                                                                          \
        RowIndex(I::id), #id, kind, kFormParent, caption, hint, 0, 0, tag, TGlyph::None, 0                   \
    }

constexpr TComponentRow kRows[] = {
    // Stays down while recording.
    ROW(btRecord, K::ToolButton, "Record", "Record a new example", 3000),
    ROW(btStop, K::Button, "Stop", "Stop recording", 3001),
    ROW(btContinue, K::Button, "Continue", "Continue recording at the end of the example", 3002),
    ROW(btPlay, K::Button, "Play", "Play the example", 3003),
    ROW(btEdit, K::Button, "Edit...", "Edit the commands and notes of the example", 3004),
    ROW(btOpen, K::Button, "Open...", "Open an example", 3005),
    ROW(btSave, K::Button, "Save", "Save the example", 3006),
    ROW(btSaveAs, K::Button, "Save as...", "Save the example under a new name", 3007),
};
#undef ROW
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
