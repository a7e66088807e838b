#pragma once
// What every window of the program shares without a window: how a modal window ended and the
// caption of its message boxes.

// How a modal window ended: None while it runs.
enum class TModalResult { None, Ok, Cancel };

// The caption of every message box the windows show.
inline constexpr const char* kMessageCaption = "Chromira Plugin";
