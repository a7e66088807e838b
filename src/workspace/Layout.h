#pragma once
// Where the main window's components stand for a client size. No window code: the Win32 form only
// moves what this says (which of them are enabled is the workflow's, Workflow.h).

#include <cstdint>

#include "engine/ImageDesc.h"
#include "workspace/MainFormTable.h"

// Sizes the layout takes from the system.
struct TLayoutMetrics {
    int32_t scrollBar = 17;  // thickness of both scroll bars (width of VScrollBar1)
    bool deepValues = false; // a 16-bit document: R, G and B read "255 (65535)"
};

// The fixed blocks of the window.
inline constexpr int32_t kToolPanelHeight = 32;
inline constexpr int32_t kOptionPanelWidth = 888;
inline constexpr int32_t kOptionPanelHeight = 196;
inline constexpr int32_t kOkCancelWidth = 100;
inline constexpr int32_t kReadoutHeight = 24;
inline constexpr int32_t kBottomPanelHeight = kReadoutHeight + kOptionPanelHeight + 6;
inline constexpr int32_t kPaneMargin = 8;
// A 16-bit document's R, G and B values ("255 (65535)") and the whole read-out then.
inline constexpr int32_t kDeepValueWidth = 72;
inline constexpr int32_t kDeepReadoutWidth = 432 + 3 * (kDeepValueWidth - 26);

// The smallest window: the option and OK/Cancel panels side by side, and 200 pixels for the panes.
struct TSize {
    int32_t width = 0, height = 0;
    bool operator==(const TSize&) const = default;
};
TSize MinimumWindowSize();

// Every windowed component of the main window for a client area of the given size (at least the
// minimum window size less a frame), in the client coordinates of its row's parent.
TFormLayout LayoutMainWindow(int32_t clientWidth, int32_t clientHeight, const TLayoutMetrics& metrics);
// The width of each image pane: (W - 32 - 2b) div 2.
int32_t PaneWidth(int32_t clientWidth, const TLayoutMetrics& metrics);
