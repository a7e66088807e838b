#pragma once
// The Example Master window as a table: its buttons, their place and their texts (Tags 3000 to
// 3007 of section "Common").

#include <cstdint>
#include <span>
#include <vector>

#include "examples/Player.h"
#include "forms/FormTable.h"

// clang-format off
enum class TMasterId : uint16_t {
    btRecord, btStop, btContinue, btPlay, btEdit, btOpen, btSave, btSaveAs, Count
};
// clang-format on

inline constexpr const char* kMasterFormName = "MasterForm";
inline constexpr const char* kMasterFormCaption = "Example Master";
inline constexpr int kExampleModifiedMessage = 26;
inline constexpr const char* kContinueRecordingQuestion =
    "Remove all commands after this point and continue recording?";
inline constexpr const char* kExampleFilter = "Example files (*.epf)|*.epf";
inline constexpr const char* kExampleExtension = "epf";

std::span<const TComponentRow> MasterFormRows();
TRect MasterFormClient();
TFormLayout LayoutMasterForm();

using TMasterState = TStateOf<TMasterId>;
// The enabled state of every button but Record, which is always enabled.
std::vector<TMasterState> MasterEnabledStates(const TMasterButtonStates& s);
