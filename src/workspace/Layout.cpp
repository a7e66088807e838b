#include "workspace/Layout.h"

#include <algorithm>

namespace {

constexpr int32_t kButton = 26;    // square tool button
constexpr int32_t kToolGap = 2;
constexpr int32_t kToolTop = 3;    // tool buttons inside a tool row
constexpr int32_t kScaleWidth = 44; // sbtScale1, wide enough for "16:1"
constexpr int32_t kZoomWidth = 24;
constexpr int32_t kZoomHeight = 22;

TRect At(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, x + w, y + h};
}

class TBuilder {
  public:
    explicit TBuilder(std::vector<TLayoutItem>& items) : items_(items) {}
    void Add(std::string name, std::string parent, TRect r, bool visible = true) {
        items_.push_back({std::move(name), std::move(parent), r, visible});
    }

  private:
    std::vector<TLayoutItem>& items_;
};

// Hand, zoom, eyedropper and colour from image, then the scale buttons.
int32_t ToolRow(TBuilder& b, const char* panel, int pane) {
    const std::string n = std::to_string(pane);
    int32_t x = 4;
    for (const char* tool : {"sbtHand", "btZoom", "sbtEyeDropper", "sbtFromImage"}) {
        b.Add(tool + n, panel, At(x, kToolTop, kButton, kButton));
        x += kButton + kToolGap;
    }
    return x;
}

// The pane's zoom strip: zoom in, zoom out, then the scale button.
void ScalePanel(TBuilder& b, const char* panel, int pane, int32_t x) {
    const std::string n = std::to_string(pane);
    const std::string scale = "pnlScale" + n;
    b.Add(scale, panel, At(x, kToolTop + 2, 2 * kZoomWidth + kScaleWidth, kZoomHeight));
    b.Add("sbtZoomIn" + n, scale, At(0, 0, kZoomWidth, kZoomHeight));
    b.Add("sbtZoomOut" + n, scale, At(kZoomWidth, 0, kZoomWidth, kZoomHeight));
    b.Add("sbtScale" + n, scale, At(2 * kZoomWidth, 0, kScaleWidth, kZoomHeight));
}

// One point group: tool button, the list with its Edit button, and the two radio buttons.
void PointGroup(TBuilder& b, const char* group, int32_t y, const char* tool, const char* list, const char* edit,
                const char* colorOnly, const char* brightness) {
    b.Add(group, "OptionPanel", At(4, y, 304, 72));
    b.Add(tool, group, At(10, 20, kButton, kButton));
    b.Add(list, group, At(42, 21, 170, 200)); // drop-down height included
    b.Add(edit, group, At(218, 20, 78, 25));
    b.Add(colorOnly, group, At(42, 48, 72, 18));
    b.Add(brightness, group, At(118, 48, 178, 18));
}

void OptionPanel(TBuilder& b) {
    PointGroup(b, "grbWhitePoint", 0, "sbtRefWhiteV", "cmbWhitePoints", "btEditWhiteSheet", "rbtWhiteColor",
               "rbtWhiteColorBrightness");
    PointGroup(b, "grbBlackPoint", 74, "sbtRefBlackV", "cmbBlackPoints", "btEditBlackPaint", "rbtBlackColor",
               "rbtBlackColorBrightness");
    b.Add("grbColCorLevel", "OptionPanel", At(4, 148, 304, 46));
    b.Add("lbWhiteHues", "grbColCorLevel", At(10, 21, 46, 16));
    b.Add("btWhiteLevel", "grbColCorLevel", At(58, 16, 90, 24));
    b.Add("lbBlackHues", "grbColCorLevel", At(158, 21, 46, 16));
    b.Add("btBlackLevel", "grbColCorLevel", At(206, 16, 90, 24));

    // Second column: gray and colour point, the collection, the experiences.
    constexpr int32_t c2 = 314;
    b.Add("grbGray", "OptionPanel", At(c2, 0, 80, 72));
    b.Add("sbtRefGrayV", "grbGray", At(27, 24, kButton, kButton));
    b.Add("grbColorPoint", "OptionPanel", At(c2 + 86, 0, 310, 72));
    b.Add("sbtRefRegionV", "grbColorPoint", At(10, 20, kButton, kButton));
    b.Add("rbtColor", "grbColorPoint", At(42, 20, 72, 18));
    b.Add("rbtColorBrightness", "grbColorPoint", At(118, 20, 184, 18));
    b.Add("lbActiveColor", "grbColorPoint", At(42, 46, 260, 18));

    int32_t x = c2;
    for (const char* bt : {"btAddColor", "btEditColor", "btDeleteColor", "btOpenCollection", "btSaveCollectionAs",
                           "CollectionManagerSpeedButton"}) {
        b.Add(bt, "OptionPanel", At(x, 78, 64, 24));
        x += 66;
    }
    b.Add("cmpPalette", "OptionPanel", At(c2, 106, 330, 27));
    b.Add("lbComment", "OptionPanel", At(c2 + 334, 111, 62, 18));
    b.Add("pnlExperience", "OptionPanel", At(c2, 138, 396, 56));
    b.Add("cmbExperience", "pnlExperience", At(4, 4, 302, 200));
    b.Add("btApplyExperience", "pnlExperience", At(312, 3, 80, 25));
    b.Add("btSaveExperience", "pnlExperience", At(4, 30, 80, 24));
    b.Add("btEditExperience", "pnlExperience", At(88, 30, 80, 24));

    // Third column: the commands.
    constexpr int32_t c3 = 716;
    b.Add("sbtFromImage", "OptionPanel", At(c3, 8, kButton, kButton));
    b.Add("chbAutocorrection", "OptionPanel", At(c3, 44, 118, 18));
    b.Add("sbtStart", "OptionPanel", At(c3, 78, 118, 55));
    b.Add("sbtReplaceImage", "OptionPanel", At(c3, 138, 58, 34));
    b.Add("sbtMoveImageRight", "OptionPanel", At(c3 + 60, 138, 58, 34));
}

void OkCancelPanel(TBuilder& b) {
    b.Add("btOK", "pnlOkCancel", At(10, 4, 84, 28));
    b.Add("btCancel", "pnlOkCancel", At(10, 36, 84, 28));
    b.Add("btExamples", "pnlOkCancel", At(10, 128, 84, 28));
    b.Add("btHelp", "pnlOkCancel", At(10, 160, 84, 28));
}

// X, Y, R, G, B, C, M, Y, K under the left pane: a caption label and its value each.
void Readout(TBuilder& b, int32_t left) {
    struct TField {
        const char* caption;
        const char* value;
        int32_t width;
    };
    static constexpr TField kFields[] = {
        {"lbXPos", "lbXPosValue", 32}, {"lbYPos", "lbYPosValue", 32}, {"lbR", "lbRValue", 26},
        {"lbG", "lbGValue", 26},       {"lbB", "lbBValue", 26},       {"lbC", "lbCValue", 32},
        {"lbM", "lbMValue", 32},       {"lbY", "lbYValue", 32},       {"lbK", "lbKValue", 32},
    };
    int32_t x = left;
    for (const TField& f : kFields) {
        b.Add(f.caption, "BottomPanel", At(x, 4, 14, 16));
        b.Add(f.value, "BottomPanel", At(x + 14, 4, f.width, 16));
        x += 14 + f.width + 4;
    }
}

} // namespace

TSize MinimumWindowSize() {
    return {kOptionPanelWidth + kOkCancelWidth + 10, kToolPanelHeight + kBottomPanelHeight + 200};
}

int32_t PaneWidth(int32_t clientWidth, const TLayoutMetrics& metrics) {
    return std::max<int32_t>(0, (clientWidth - 32 - 2 * metrics.scrollBar) / 2);
}

std::vector<TLayoutItem> LayoutMainWindow(int32_t clientWidth, int32_t clientHeight, const TLayoutMetrics& m) {
    // The window keeps its minimum size; its client area is smaller only by the frame.
    const int32_t W = clientWidth;
    const int32_t H = clientHeight;
    const int32_t sb = m.scrollBar;
    std::vector<TLayoutItem> items;
    TBuilder b(items);

    const int32_t bottomTop = H - kBottomPanelHeight;
    const int32_t pw = PaneWidth(W, m);
    const int32_t paneTop = kToolPanelHeight;
    const int32_t paneHeight = std::max<int32_t>(0, bottomTop - kPaneMargin - sb - paneTop);

    // Left pane.
    const int32_t x1 = kPaneMargin;
    b.Add("ToolPanel1", "", At(x1, 0, pw + sb, kToolPanelHeight));
    b.Add("Panel1", "", At(x1, paneTop, pw, paneHeight));
    b.Add("PaintBox1", "Panel1", At(0, 0, pw, paneHeight));
    b.Add("VScrollBar1", "", At(x1 + pw, paneTop, sb, paneHeight));
    b.Add("HScrollBar1", "", At(x1, paneTop + paneHeight, pw, sb));
    // Right pane, 8 pixels right of VScrollBar1.
    const int32_t x2 = x1 + pw + sb + kPaneMargin;
    b.Add("ToolPanel2", "", At(x2, 0, pw + sb, kToolPanelHeight));
    b.Add("Panel2", "", At(x2, paneTop, pw, paneHeight));
    b.Add("PaintBox2", "Panel2", At(0, 0, pw, paneHeight));
    b.Add("VScrollBar2", "", At(x2 + pw, paneTop, sb, paneHeight));
    b.Add("HScrollBar2", "", At(x2, paneTop + paneHeight, pw, sb));

    // Tool rows. The region tools' twins stay hidden: the option panel's buttons stand for them.
    int32_t x = ToolRow(b, "ToolPanel1", 1);
    for (const char* twin : {"sbtRefWhite", "sbtRefBlack", "sbtRefGray", "sbtRefRegion"})
        b.Add(twin, "ToolPanel1", At(0, kToolTop, kButton, kButton), false);
    x += 6;
    b.Add("sbtDeleteActive", "ToolPanel1", At(x, kToolTop, kButton, kButton));
    x += kButton + kToolGap;
    b.Add("sbtDeleteAll", "ToolPanel1", At(x, kToolTop, kButton, kButton));
    x += kButton + 8;
    ScalePanel(b, "ToolPanel1", 1, x);
    // Undo at the row's right end; its list narrows when the row is short.
    const int32_t scaleRight = x + 2 * kZoomWidth + kScaleWidth;
    const int32_t rowRight = pw + sb - 2;
    const int32_t listWidth = std::clamp<int32_t>(rowRight - (scaleRight + 8) - 2 * kButton - 8, 60, 150);
    const int32_t undoWidth = 2 * kButton + listWidth + 8;
    const int32_t undoLeft = std::max(scaleRight + 8, rowRight - undoWidth);
    b.Add("pnlUndo", "ToolPanel1", At(undoLeft, kToolTop, undoWidth, kButton));
    b.Add("btBack", "pnlUndo", At(0, 0, kButton, kButton));
    b.Add("cmbUndo", "pnlUndo", At(kButton + 4, 2, listWidth, 200));
    b.Add("btForward", "pnlUndo", At(kButton + listWidth + 8, 0, kButton, kButton));

    x = ToolRow(b, "ToolPanel2", 2) + 6;
    ScalePanel(b, "ToolPanel2", 2, x);
    x += 2 * kZoomWidth + kScaleWidth + 10;
    b.Add("lbSecondImage", "ToolPanel2", At(x, 8, std::max<int32_t>(0, pw + sb - x - 4), 18));

    // Bottom: the read-out under the left pane, Synchronize under the right one, then the
    // option panel at the left and OK/Cancel under the right pane's edge.
    b.Add("BottomPanel", "", At(0, bottomTop, W, kBottomPanelHeight));
    Readout(b, x1);
    b.Add("chbSynchronize", "BottomPanel", At(x2, 3, 150, 18));
    int32_t okLeft = std::min(x2 + pw + sb, W) - kOkCancelWidth;
    int32_t optionLeft = kPaneMargin;
    if (optionLeft + kOptionPanelWidth + 10 > okLeft) {
        // Too narrow for the margins: the panels move to the edges, as far as the width allows.
        optionLeft = std::max<int32_t>(0, okLeft - 10 - kOptionPanelWidth);
        if (optionLeft + kOptionPanelWidth + 10 > okLeft)
            okLeft = std::max(okLeft, std::min(W - kOkCancelWidth, kOptionPanelWidth + 10));
    }
    b.Add("OptionPanel", "BottomPanel", At(optionLeft, kReadoutHeight, kOptionPanelWidth, kOptionPanelHeight));
    b.Add("pnlOkCancel", "BottomPanel", At(okLeft, kReadoutHeight, kOkCancelWidth, kOptionPanelHeight));
    OptionPanel(b);
    OkCancelPanel(b);
    return items;
}

const TLayoutItem* FindLayoutItem(std::span<const TLayoutItem> items, std::string_view name) {
    for (const TLayoutItem& i : items)
        if (i.name == name) return &i;
    return nullptr;
}
