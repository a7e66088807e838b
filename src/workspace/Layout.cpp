#include "workspace/Layout.h"

#include <algorithm>

namespace {

constexpr int32_t kButton = 26; // square tool button
constexpr int32_t kToolGap = 2;
constexpr int32_t kToolTop = 3;     // tool buttons inside a tool row
constexpr int32_t kScaleWidth = 44; // sbtScale1, wide enough for "16:1"
constexpr int32_t kZoomWidth = 24;
constexpr int32_t kZoomHeight = 22;

using I = TMainId;

// The components of one pane's tool row and zoom strip.
struct TPaneIds {
    I toolPanel, hand, zoom, eyeDropper, fromImage, scale, zoomIn, zoomOut, scaleButton;
};
constexpr TPaneIds kPaneIds[2] = {
    {I::ToolPanel1, I::sbtHand1, I::btZoom1, I::sbtEyeDropper1, I::sbtFromImage1, I::pnlScale1, I::sbtZoomIn1,
     I::sbtZoomOut1, I::sbtScale1},
    {I::ToolPanel2, I::sbtHand2, I::btZoom2, I::sbtEyeDropper2, I::sbtFromImage2, I::pnlScale2, I::sbtZoomIn2,
     I::sbtZoomOut2, I::sbtScale2},
};

// Hand, zoom, eyedropper and colour from image, then the scale buttons.
int32_t ToolRow(TFormLayout& b, const TPaneIds& pane) {
    int32_t x = 4;
    for (I tool : {pane.hand, pane.zoom, pane.eyeDropper, pane.fromImage}) {
        b.Place(tool, At(x, kToolTop, kButton, kButton));
        x += kButton + kToolGap;
    }
    return x;
}

// The pane's zoom strip: zoom in, zoom out, then the scale button.
void ScalePanel(TFormLayout& b, const TPaneIds& pane, int32_t x) {
    b.Place(pane.scale, At(x, kToolTop + 2, 2 * kZoomWidth + kScaleWidth, kZoomHeight));
    b.Place(pane.zoomIn, At(0, 0, kZoomWidth, kZoomHeight));
    b.Place(pane.zoomOut, At(kZoomWidth, 0, kZoomWidth, kZoomHeight));
    b.Place(pane.scaleButton, At(2 * kZoomWidth, 0, kScaleWidth, kZoomHeight));
}

// One point group: tool button, the list with its Edit button, and the two radio buttons. The
// list is wide enough for its first entry in both languages ("По умолчанию: R:255, G:255, B:255").
void PointGroup(TFormLayout& b, I group, int32_t y, I tool, I list, I edit, I colorOnly, I brightness) {
    b.Place(group, At(4, y, 340, 72));
    b.Place(tool, At(10, 20, kButton, kButton));
    b.Place(list, At(42, 21, 206, 200)); // drop-down height included
    b.Place(edit, At(254, 20, 78, 25));
    b.Place(colorOnly, At(42, 48, 72, 18));
    b.Place(brightness, At(118, 48, 214, 18));
}

void OptionPanel(TFormLayout& b) {
    PointGroup(b, I::grbWhitePoint, 0, I::sbtRefWhiteV, I::cmbWhitePoints, I::btEditWhiteSheet,
               I::rbtWhiteColor, I::rbtWhiteColorBrightness);
    PointGroup(b, I::grbBlackPoint, 74, I::sbtRefBlackV, I::cmbBlackPoints, I::btEditBlackPaint,
               I::rbtBlackColor, I::rbtBlackColorBrightness);
    // The level buttons show any level name ("сверхмягкий").
    b.Place(I::grbColCorLevel, At(4, 148, 340, 46));
    b.Place(I::lbWhiteHues, At(10, 21, 46, 16));
    b.Place(I::btWhiteLevel, At(58, 16, 108, 24));
    b.Place(I::lbBlackHues, At(176, 21, 46, 16));
    b.Place(I::btBlackLevel, At(224, 16, 108, 24));

    // Second column: gray and colour point, the collection, the experiences.
    constexpr int32_t c2 = 350;
    constexpr int32_t w2 = 410;
    b.Place(I::grbGray, At(c2, 0, 80, 72));
    b.Place(I::sbtRefGrayV, At(27, 24, kButton, kButton));
    b.Place(I::grbColorPoint, At(c2 + 86, 0, w2 - 86, 72));
    b.Place(I::sbtRefRegionV, At(10, 20, kButton, kButton));
    b.Place(I::rbtColor, At(42, 20, 72, 18));
    b.Place(I::rbtColorBrightness, At(118, 20, w2 - 86 - 126, 18));
    b.Place(I::lbActiveColor, At(42, 46, w2 - 86 - 50, 18));

    // Widths for the longest captions of the language files ("Сохранить как", "Органайзер...").
    int32_t x = c2;
    for (auto [bt, w] : {std::pair{I::btAddColor, 60},
                         {I::btEditColor, 62},
                         {I::btDeleteColor, 54},
                         {I::btOpenCollection, 56},
                         {I::btSaveCollectionAs, 86},
                         {I::CollectionManagerSpeedButton, 82}}) {
        b.Place(bt, At(x, 78, w, 24));
        x += w + 2;
    }
    b.Place(I::cmpPalette, At(c2, 106, 301, 25)); // ten 25-pixel buttons, arrows and move buttons
    // Two lines beside the strip: room for the comment's first 30 characters.
    b.Place(I::lbComment, At(c2 + 306, 103, w2 - 306, 34));
    b.Place(I::pnlExperience, At(c2, 138, w2, 56));
    b.Place(I::cmbExperience, At(4, 4, w2 - 94, 200));
    b.Place(I::btApplyExperience, At(w2 - 84, 3, 80, 25));
    b.Place(I::btSaveExperience, At(4, 30, 80, 24));
    b.Place(I::btEditExperience, At(88, 30, 80, 24));

    // Third column: the commands.
    constexpr int32_t c3 = c2 + w2 + 6;
    b.Place(I::sbtFromImage, At(c3, 8, kButton, kButton));
    b.Place(I::chbAutocorrection, At(c3, 44, 118, 18));
    b.Place(I::sbtStart, At(c3, 78, 118, 55));
    b.Place(I::sbtReplaceImage, At(c3, 138, 58, 34));
    b.Place(I::sbtMoveImageRight, At(c3 + 60, 138, 58, 34));
}

void OkCancelPanel(TFormLayout& b) {
    b.Place(I::btOK, At(10, 4, 84, 28));
    b.Place(I::btCancel, At(10, 36, 84, 28));
    b.Place(I::btExamples, At(10, 128, 84, 28));
    b.Place(I::btHelp, At(10, 160, 84, 28));
}

// X, Y, R, G, B, C, M, Y, K under the left pane: a caption label and its value each.
void Readout(TFormLayout& b, int32_t left, bool deepValues) {
    struct TField {
        I caption, value;
        int32_t width;
    };
    static constexpr TField kFields[] = {
        {I::lbXPos, I::lbXPosValue, 32}, {I::lbYPos, I::lbYPosValue, 32}, {I::lbR, I::lbRValue, 26},
        {I::lbG, I::lbGValue, 26},       {I::lbB, I::lbBValue, 26},       {I::lbC, I::lbCValue, 32},
        {I::lbM, I::lbMValue, 32},       {I::lbY, I::lbYValue, 32},       {I::lbK, I::lbKValue, 32},
    };
    int32_t x = left;
    for (const TField& f : kFields) {
        // The 16-bit sample beside the 8-bit value needs room for "255 (65535)".
        const bool deep =
            deepValues && (f.value == I::lbRValue || f.value == I::lbGValue || f.value == I::lbBValue);
        const int32_t width = deep ? kDeepValueWidth : f.width;
        b.Place(f.caption, At(x, 4, 14, 16));
        b.Place(f.value, At(x + 14, 4, width, 16));
        x += 14 + width + 4;
    }
}

} // namespace

TSize MinimumWindowSize() {
    return {kOptionPanelWidth + kOkCancelWidth + 10, kToolPanelHeight + kBottomPanelHeight + 200};
}

int32_t PaneWidth(int32_t clientWidth, const TLayoutMetrics& metrics) {
    return std::max<int32_t>(0, (clientWidth - 32 - 2 * metrics.scrollBar) / 2);
}

TFormLayout LayoutMainWindow(int32_t clientWidth, int32_t clientHeight, const TLayoutMetrics& m) {
    // The window keeps its minimum size; its client area is smaller only by the frame.
    const int32_t W = clientWidth;
    const int32_t H = clientHeight;
    const int32_t sb = m.scrollBar;
    TFormLayout b(kMainIdCount);

    const int32_t bottomTop = H - kBottomPanelHeight;
    const int32_t pw = PaneWidth(W, m);
    const int32_t paneTop = kToolPanelHeight;
    const int32_t paneHeight = std::max<int32_t>(0, bottomTop - kPaneMargin - sb - paneTop);

    // Left pane.
    const int32_t x1 = kPaneMargin;
    b.Place(I::ToolPanel1, At(x1, 0, pw + sb, kToolPanelHeight));
    b.Place(I::Panel1, At(x1, paneTop, pw, paneHeight));
    b.Place(I::PaintBox1, At(0, 0, pw, paneHeight));
    b.Place(I::VScrollBar1, At(x1 + pw, paneTop, sb, paneHeight));
    b.Place(I::HScrollBar1, At(x1, paneTop + paneHeight, pw, sb));
    // Right pane, 8 pixels right of VScrollBar1.
    const int32_t x2 = x1 + pw + sb + kPaneMargin;
    b.Place(I::ToolPanel2, At(x2, 0, pw + sb, kToolPanelHeight));
    b.Place(I::Panel2, At(x2, paneTop, pw, paneHeight));
    b.Place(I::PaintBox2, At(0, 0, pw, paneHeight));
    b.Place(I::VScrollBar2, At(x2 + pw, paneTop, sb, paneHeight));
    b.Place(I::HScrollBar2, At(x2, paneTop + paneHeight, pw, sb));

    // Tool rows. The region tools' twins stay hidden: the option panel's buttons stand for them.
    int32_t x = ToolRow(b, kPaneIds[0]);
    for (I twin : {I::sbtRefWhite, I::sbtRefBlack, I::sbtRefGray, I::sbtRefRegion})
        b.Place(twin, At(0, kToolTop, kButton, kButton), false);
    x += 6;
    b.Place(I::sbtDeleteActive, At(x, kToolTop, kButton, kButton));
    x += kButton + kToolGap;
    b.Place(I::sbtDeleteAll, At(x, kToolTop, kButton, kButton));
    x += kButton + 8;
    ScalePanel(b, kPaneIds[0], x);
    // Undo at the row's right end; its list narrows when the row is short.
    const int32_t scaleRight = x + 2 * kZoomWidth + kScaleWidth;
    const int32_t rowRight = pw + sb - 2;
    const int32_t listWidth = std::clamp<int32_t>(rowRight - (scaleRight + 8) - 2 * kButton - 8, 60, 150);
    const int32_t undoWidth = 2 * kButton + listWidth + 8;
    const int32_t undoLeft = std::max(scaleRight + 8, rowRight - undoWidth);
    b.Place(I::pnlUndo, At(undoLeft, kToolTop, undoWidth, kButton));
    b.Place(I::btBack, At(0, 0, kButton, kButton));
    b.Place(I::cmbUndo, At(kButton + 4, 2, listWidth, 200));
    b.Place(I::btForward, At(kButton + listWidth + 8, 0, kButton, kButton));

    x = ToolRow(b, kPaneIds[1]) + 6;
    ScalePanel(b, kPaneIds[1], x);
    x += 2 * kZoomWidth + kScaleWidth + 10;
    b.Place(I::lbSecondImage, At(x, 8, std::max<int32_t>(0, pw + sb - x - 4), 18));

    // Bottom: the read-out under the left pane, Synchronize under the right one, then the
    // option panel at the left and OK/Cancel under the right pane's edge.
    b.Place(I::BottomPanel, At(0, bottomTop, W, kBottomPanelHeight));
    // The wider values only where they stay clear of Synchronize; else the 8-bit values alone.
    Readout(b, x1, m.deepValues && x1 + kDeepReadoutWidth + 4 <= x2);
    b.Place(I::chbSynchronize, At(x2, 3, 150, 18));
    int32_t okLeft = std::min(x2 + pw + sb, W) - kOkCancelWidth;
    int32_t optionLeft = kPaneMargin;
    if (optionLeft + kOptionPanelWidth + 10 > okLeft) {
        // Too narrow for the margins: the panels move to the edges, as far as the width allows.
        optionLeft = std::max<int32_t>(0, okLeft - 10 - kOptionPanelWidth);
        if (optionLeft + kOptionPanelWidth + 10 > okLeft)
            okLeft = std::max(okLeft, std::min(W - kOkCancelWidth, kOptionPanelWidth + 10));
    }
    b.Place(I::OptionPanel, At(optionLeft, kReadoutHeight, kOptionPanelWidth, kOptionPanelHeight));
    b.Place(I::pnlOkCancel, At(okLeft, kReadoutHeight, kOkCancelWidth, kOptionPanelHeight));
    OptionPanel(b);
    OkCancelPanel(b);
    return b;
}
