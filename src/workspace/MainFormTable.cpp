#include "workspace/MainFormTable.h"

#include <algorithm>

namespace {

using K = TComponentKind;
using G = TGlyph;
using I = TMainId;

// The default layout's English texts; the language file replaces those with a message number
// when the window is shown, and those with a Tag from section "Common".
constexpr TComponentRow kRows[] = {
    FORM_ROW(I::ToolPanel1, K::Panel),
    FORM_ROW(I::ToolPanel2, K::Panel),
    FORM_ROW(I::Panel1, K::Pane),
    FORM_ROW(I::Panel2, K::Pane),
    FORM_ROW(I::PaintBox1, K::Pane).In(I::Panel1),
    FORM_ROW(I::PaintBox2, K::Pane).In(I::Panel2),
    FORM_ROW(I::HScrollBar1, K::Pane),
    FORM_ROW(I::VScrollBar1, K::Pane),
    FORM_ROW(I::HScrollBar2, K::Pane),
    FORM_ROW(I::VScrollBar2, K::Pane),
    FORM_ROW(I::BottomPanel, K::Panel),
    FORM_ROW(I::OptionPanel, K::Panel).In(I::BottomPanel).Hint("Correction options", 94),
    FORM_ROW(I::pnlOkCancel, K::Panel).In(I::BottomPanel),
    FORM_ROW(I::pnlUndo, K::Panel).In(I::ToolPanel1),
    FORM_ROW(I::pnlExperience, K::Panel).In(I::OptionPanel),
    FORM_ROW(I::pnlScale1, K::Panel).In(I::ToolPanel1),
    FORM_ROW(I::pnlScale2, K::Panel).In(I::ToolPanel2),

    FORM_ROW(I::sbtHand1, K::ToolButton).In(I::ToolPanel1).Hint("Hand", 60).Glyph(G::Hand),
    FORM_ROW(I::btZoom1, K::ToolButton).In(I::ToolPanel1).Hint("Zoom to a rectangle", 134).Glyph(G::Zoom),
    FORM_ROW(I::sbtEyeDropper1, K::ToolButton).In(I::ToolPanel1).Hint("Eyedropper", 64).Glyph(G::EyeDropper),
    FORM_ROW(I::sbtFromImage1, K::ToolButton)
        .In(I::ToolPanel1)
        .Hint("Extract new color from image")
        .Glyph(G::FromImage),
    FORM_ROW(I::sbtRefWhite, K::ToolButton)
        .In(I::ToolPanel1)
        .Hint("Reference white region")
        .Glyph(G::RefWhite),
    FORM_ROW(I::sbtRefBlack, K::ToolButton)
        .In(I::ToolPanel1)
        .Hint("Reference black region")
        .Glyph(G::RefBlack),
    FORM_ROW(I::sbtRefGray, K::ToolButton).In(I::ToolPanel1).Hint("Reference gray region").Glyph(G::RefGray),
    FORM_ROW(I::sbtRefRegion, K::ToolButton)
        .In(I::ToolPanel1)
        .Hint("Reference color region")
        .Glyph(G::RefRegion),
    FORM_ROW(I::sbtDeleteActive, K::ToolButton)
        .In(I::ToolPanel1)
        .Hint("Delete active region", 65)
        .Glyph(G::DeleteActive),
    FORM_ROW(I::sbtDeleteAll, K::ToolButton)
        .In(I::ToolPanel1)
        .Hint("Delete all regions", 66)
        .Glyph(G::DeleteAll),
    FORM_ROW(I::sbtZoomOut1, K::Pane).In(I::pnlScale1).Caption("-").Hint("Zoom out", 63),
    FORM_ROW(I::sbtScale1, K::Pane).In(I::pnlScale1).Caption("1:1").Hint("Actual size", 62),
    FORM_ROW(I::sbtZoomIn1, K::Pane).In(I::pnlScale1).Caption("+").Hint("Zoom in", 61),
    FORM_ROW(I::btBack, K::ToolButton).In(I::pnlUndo).Hint("Back", 68).Glyph(G::Back),
    FORM_ROW(I::cmbUndo, K::Combo).In(I::pnlUndo).Hint("Undo/Redo", 67),
    FORM_ROW(I::btForward, K::ToolButton).In(I::pnlUndo).Hint("Forward", 69).Glyph(G::Forward),

    FORM_ROW(I::sbtHand2, K::ToolButton).In(I::ToolPanel2).Hint("Hand", 60).Glyph(G::Hand),
    FORM_ROW(I::btZoom2, K::ToolButton).In(I::ToolPanel2).Hint("Zoom to a rectangle", 134).Glyph(G::Zoom),
    FORM_ROW(I::sbtEyeDropper2, K::ToolButton).In(I::ToolPanel2).Hint("Eyedropper", 64).Glyph(G::EyeDropper),
    FORM_ROW(I::sbtFromImage2, K::ToolButton)
        .In(I::ToolPanel2)
        .Hint("Extract new color from image")
        .Glyph(G::FromImage),
    FORM_ROW(I::sbtZoomOut2, K::Pane).In(I::pnlScale2).Caption("-").Hint("Zoom out", 63),
    FORM_ROW(I::sbtScale2, K::Pane).In(I::pnlScale2).Caption("1:1").Hint("Actual size", 62),
    FORM_ROW(I::sbtZoomIn2, K::Pane).In(I::pnlScale2).Caption("+").Hint("Zoom in", 61),
    FORM_ROW(I::lbSecondImage, K::Label).In(I::ToolPanel2),

    FORM_ROW(I::lbXPos, K::Label).In(I::BottomPanel).Caption("X:"),
    FORM_ROW(I::lbXPosValue, K::ValueLabel).In(I::BottomPanel),
    FORM_ROW(I::lbYPos, K::Label).In(I::BottomPanel).Caption("Y:"),
    FORM_ROW(I::lbYPosValue, K::ValueLabel).In(I::BottomPanel),
    FORM_ROW(I::lbR, K::Label).In(I::BottomPanel).Caption("R:"),
    FORM_ROW(I::lbRValue, K::ValueLabel).In(I::BottomPanel),
    FORM_ROW(I::lbG, K::Label).In(I::BottomPanel).Caption("G:"),
    FORM_ROW(I::lbGValue, K::ValueLabel).In(I::BottomPanel),
    FORM_ROW(I::lbB, K::Label).In(I::BottomPanel).Caption("B:"),
    FORM_ROW(I::lbBValue, K::ValueLabel).In(I::BottomPanel),
    FORM_ROW(I::lbC, K::Label).In(I::BottomPanel).Caption("C:"),
    FORM_ROW(I::lbCValue, K::ValueLabel).In(I::BottomPanel),
    FORM_ROW(I::lbM, K::Label).In(I::BottomPanel).Caption("M:"),
    FORM_ROW(I::lbMValue, K::ValueLabel).In(I::BottomPanel),
    FORM_ROW(I::lbY, K::Label).In(I::BottomPanel).Caption("Y:"),
    FORM_ROW(I::lbYValue, K::ValueLabel).In(I::BottomPanel),
    FORM_ROW(I::lbK, K::Label).In(I::BottomPanel).Caption("K:"),
    FORM_ROW(I::lbKValue, K::ValueLabel).In(I::BottomPanel),
    FORM_ROW(I::chbSynchronize, K::CheckBox)
        .In(I::BottomPanel)
        .Caption("Synchronize", 75)
        .Hint("Synchronize scrolling both windows", 76),

    FORM_ROW(I::grbWhitePoint, K::GroupBox).In(I::OptionPanel).Caption("White point (region)", 83),
    FORM_ROW(I::sbtRefWhiteV, K::ToolButton)
        .In(I::grbWhitePoint)
        .Hint("Reference white region", 84)
        .Glyph(G::RefWhite),
    FORM_ROW(I::cmbWhitePoints, K::Combo).In(I::grbWhitePoint),
    FORM_ROW(I::btEditWhiteSheet, K::Button)
        .In(I::grbWhitePoint)
        .Caption("Edit...", 37)
        .Hint("Edit list of white points", 85),
    FORM_ROW(I::rbtWhiteColor, K::Radio).In(I::grbWhitePoint).Caption("color", 81).Flags(kRowGroupStart),
    FORM_ROW(I::rbtWhiteColorBrightness, K::Radio).In(I::grbWhitePoint).Caption("color && brightness", 82),
    FORM_ROW(I::grbBlackPoint, K::GroupBox).In(I::OptionPanel).Caption("Black point (region)", 86),
    FORM_ROW(I::sbtRefBlackV, K::ToolButton)
        .In(I::grbBlackPoint)
        .Hint("Reference black region", 87)
        .Glyph(G::RefBlack),
    FORM_ROW(I::cmbBlackPoints, K::Combo).In(I::grbBlackPoint),
    FORM_ROW(I::btEditBlackPaint, K::Button)
        .In(I::grbBlackPoint)
        .Caption("Edit...", 37)
        .Hint("Edit list of black points", 88),
    FORM_ROW(I::rbtBlackColor, K::Radio).In(I::grbBlackPoint).Caption("color", 81).Flags(kRowGroupStart),
    FORM_ROW(I::rbtBlackColorBrightness, K::Radio).In(I::grbBlackPoint).Caption("color && brightness", 82),
    FORM_ROW(I::grbColCorLevel, K::GroupBox).In(I::OptionPanel).Caption("Level", 91),
    FORM_ROW(I::lbWhiteHues, K::Label).In(I::grbColCorLevel).Caption("White:", 92),
    FORM_ROW(I::btWhiteLevel, K::Button).In(I::grbColCorLevel).Caption("soft"),
    FORM_ROW(I::lbBlackHues, K::Label).In(I::grbColCorLevel).Caption("Black:", 93),
    FORM_ROW(I::btBlackLevel, K::Button).In(I::grbColCorLevel).Caption("soft"),
    FORM_ROW(I::grbGray, K::GroupBox).In(I::OptionPanel).Caption("Gray", 89),
    FORM_ROW(I::sbtRefGrayV, K::ToolButton)
        .In(I::grbGray)
        .Hint("Reference gray region", 90)
        .Glyph(G::RefGray),
    FORM_ROW(I::grbColorPoint, K::GroupBox).In(I::OptionPanel).Caption("Color point (region)", 79),
    FORM_ROW(I::sbtRefRegionV, K::ToolButton)
        .In(I::grbColorPoint)
        .Hint("Reference color region", 80)
        .Glyph(G::RefRegion),
    FORM_ROW(I::rbtColor, K::Radio).In(I::grbColorPoint).Caption("color", 81).Flags(kRowGroupStart),
    FORM_ROW(I::rbtColorBrightness, K::Radio).In(I::grbColorPoint).Caption("color && brightness", 82),
    FORM_ROW(I::lbActiveColor, K::Label).In(I::grbColorPoint),

    FORM_ROW(I::btAddColor, K::Button)
        .In(I::OptionPanel)
        .Caption("Add", 124)
        .Hint("Add a color to the collection", 125),
    FORM_ROW(I::btEditColor, K::Button)
        .In(I::OptionPanel)
        .Caption("Edit", 126)
        .Hint("Edit the selected color", 127),
    FORM_ROW(I::btDeleteColor, K::Button)
        .In(I::OptionPanel)
        .Caption("Delete", 128)
        .Hint("Delete the selected color", 129),
    FORM_ROW(I::btOpenCollection, K::Button)
        .In(I::OptionPanel)
        .Caption("Open", 130)
        .Hint("Open a collection", 131),
    FORM_ROW(I::btSaveCollectionAs, K::Button)
        .In(I::OptionPanel)
        .Caption("Save as", 132)
        .Hint("Save the collection under a new name", 133),
    FORM_ROW(I::CollectionManagerSpeedButton, K::Button).In(I::OptionPanel).Caption("Manager...").Tag(1003),
    FORM_ROW(I::cmpPalette, K::Pane).In(I::OptionPanel),
    FORM_ROW(I::lbComment, K::Label).In(I::OptionPanel),
    FORM_ROW(I::cmbExperience, K::Combo).In(I::pnlExperience).Hint("Stored experiences", 121),
    FORM_ROW(I::btApplyExperience, K::Button)
        .In(I::pnlExperience)
        .Caption("Apply", 117)
        .Hint("Apply selected experience", 118),
    FORM_ROW(I::btSaveExperience, K::Button)
        .In(I::pnlExperience)
        .Caption("Save", 112)
        .Hint("Save current experience", 119),
    FORM_ROW(I::btEditExperience, K::Button)
        .In(I::pnlExperience)
        .Caption("Edit...", 37)
        .Hint("Edit experience", 120),

    FORM_ROW(I::sbtFromImage, K::ToolButton)
        .In(I::OptionPanel)
        .Hint("Extract new color from image", 78)
        .Glyph(G::FromImage),
    FORM_ROW(I::chbAutocorrection, K::CheckBox)
        .In(I::OptionPanel)
        .Caption("Auto-correction", 72)
        .Hint("Use auto-correction for white and black hues", 73),
    FORM_ROW(I::sbtStart, K::ToolButton)
        .In(I::OptionPanel)
        .Caption("Start", 70)
        .Hint("Start processing", 71)
        .Flags(kRowBoldCaption),
    FORM_ROW(I::sbtReplaceImage, K::ToolButton)
        .In(I::OptionPanel)
        .Hint("Use the processed image as the initial one", 74)
        .Glyph(G::ReplaceImage),
    FORM_ROW(I::sbtMoveImageRight, K::ToolButton)
        .In(I::OptionPanel)
        .Hint("Use the image as the processed one", 123)
        .Glyph(G::MoveRight),

    FORM_ROW(I::btOK, K::Button).In(I::pnlOkCancel).Caption("OK"),
    FORM_ROW(I::btCancel, K::Button).In(I::pnlOkCancel).Caption("Cancel", 35),
    FORM_ROW(I::btExamples, K::Button).In(I::pnlOkCancel).Caption("Examples", 47),
    FORM_ROW(I::btHelp, K::Button).In(I::pnlOkCancel).Caption("Help", 36),

    FORM_ROW(I::LevelPopupMenu, K::PopupMenu),
    FORM_ROW(I::mnLevelNone, K::MenuItem).In(I::LevelPopupMenu).Caption("none").Tag(1010),
    FORM_ROW(I::mnLevelSupersoft, K::MenuItem).In(I::LevelPopupMenu).Caption("supersoft").Tag(1011),
    FORM_ROW(I::mnLevelSoft, K::MenuItem).In(I::LevelPopupMenu).Caption("soft").Tag(1012),
    FORM_ROW(I::mnLevelMean, K::MenuItem).In(I::LevelPopupMenu).Caption("mean").Tag(1013),
    FORM_ROW(I::mnLevelDeep, K::MenuItem).In(I::LevelPopupMenu).Caption("deep").Tag(1014),
    FORM_ROW(I::ImagePopupMenu, K::PopupMenu),
    FORM_ROW(I::mnDeleteActive, K::MenuItem).In(I::ImagePopupMenu).Caption("Delete active region", 65),
    FORM_ROW(I::mnDeleteAll, K::MenuItem).In(I::ImagePopupMenu).Caption("Delete all regions", 66),
    // Acts only while an example is being recorded.
    FORM_ROW(I::mnCancel, K::MenuItem).In(I::ImagePopupMenu).Caption("Cancel", 35).Flags(kRowSeparatorBefore),
    FORM_ROW(I::ExamplesPopupMenu, K::PopupMenu),
    FORM_ROW(I::mnExample1, K::MenuItem).In(I::ExamplesPopupMenu).Caption("Example 1", 48),
    FORM_ROW(I::mnExample2, K::MenuItem).In(I::ExamplesPopupMenu).Caption("Example 2", 49),
    FORM_ROW(I::mnExample3, K::MenuItem).In(I::ExamplesPopupMenu).Caption("Example 3", 122),
    FORM_ROW(I::mnOtherExamples, K::MenuItem).In(I::ExamplesPopupMenu).Caption("Other examples...", 50),
    FORM_ROW(I::mnOpenExample, K::MenuItem)
        .In(I::ExamplesPopupMenu)
        .Caption("Open example...", 51)
        .Flags(kRowSeparatorBefore),
    FORM_ROW(I::mnTranslateExample, K::MenuItem)
        .In(I::ExamplesPopupMenu)
        .Caption("Translate example...", 135),
    FORM_ROW(I::HelpPopupMenu, K::PopupMenu),
    FORM_ROW(I::mnYourFirstStep, K::MenuItem).In(I::HelpPopupMenu).Caption("Your first step", 52),
    FORM_ROW(I::mnContents, K::MenuItem).In(I::HelpPopupMenu).Caption("Contents", 53),
    FORM_ROW(I::mnOurDevelopments, K::MenuItem)
        .In(I::HelpPopupMenu)
        .Caption("Our developments", 54)
        .Flags(kRowSeparatorBefore),
    FORM_ROW(I::mnOurDealers, K::MenuItem)
        .In(I::HelpPopupMenu)
        .Caption("Our dealers", 55)
        .Flags(kRowNotInMenu),
    FORM_ROW(I::mnOrderingInformation, K::MenuItem).In(I::HelpPopupMenu).Caption("Ordering information", 56),
    FORM_ROW(I::mnTechnicalSupport, K::MenuItem).In(I::HelpPopupMenu).Caption("Technical support", 57),
    FORM_ROW(I::mnLanguage, K::MenuItem)
        .In(I::HelpPopupMenu)
        .Caption("Language...", 58)
        .Flags(kRowSeparatorBefore),
    FORM_ROW(I::CollectionPopupMenu, K::PopupMenu),
    FORM_ROW(I::mnAddColor, K::MenuItem).In(I::CollectionPopupMenu).Caption("Add color...", 99),
    FORM_ROW(I::mnEditColor, K::MenuItem).In(I::CollectionPopupMenu).Caption("Edit color...", 100),
    FORM_ROW(I::mnDeleteColor, K::MenuItem).In(I::CollectionPopupMenu).Caption("Delete color", 101),
    FORM_ROW(I::mnOpenCollection, K::MenuItem)
        .In(I::CollectionPopupMenu)
        .Caption("Open collection...", 102)
        .Flags(kRowSeparatorBefore),
    FORM_ROW(I::mnSaveCollectionAs, K::MenuItem)
        .In(I::CollectionPopupMenu)
        .Caption("Save collection as...", 103),
    FORM_ROW(I::CollectionDivMenuItem, K::MenuItem)
        .In(I::CollectionPopupMenu)
        .Caption("-")
        .Flags(kRowNotInMenu),
    FORM_ROW(I::CollectionMenuItem, K::MenuItem)
        .In(I::CollectionPopupMenu)
        .Caption("Collection")
        .Tag(1000)
        .Flags(kRowNotInMenu),
    FORM_ROW(I::CopyColorMenuItem, K::MenuItem)
        .In(I::CollectionPopupMenu)
        .Caption("Copy")
        .Tag(1001)
        .Flags(kRowSeparatorBefore),
    FORM_ROW(I::PasteColorMenuItem, K::MenuItem).In(I::CollectionPopupMenu).Caption("Paste").Tag(1002),
};
static_assert(std::size(kRows) == kMainIdCount, "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");

constexpr TExtraText kExtraTexts[] = {
    {RowIndex(I::cmpPalette), "ScrollHint", 97},
    {RowIndex(I::cmpPalette), "MoveHint", 98},
};

constexpr TToolButton kToolButtons[] = {
    {I::sbtHand1, true, kToolHand},
    {I::btZoom1, true, kToolZoom},
    {I::sbtEyeDropper1, true, kToolEyeDropper},
    {I::sbtFromImage1, true, kToolFromImage},
    {I::sbtRefWhite, true, kToolWhite},
    {I::sbtRefBlack, true, kToolBlack},
    {I::sbtRefGray, true, kToolGray},
    {I::sbtRefRegion, true, kToolRegion},
    {I::sbtHand2, false, kToolHand},
    {I::btZoom2, false, kToolZoom},
    {I::sbtEyeDropper2, false, kToolEyeDropper},
    {I::sbtFromImage2, false, kToolFromImage},
};

// The option panel's region buttons, in tool order from the white point region on.
constexpr TMainId kRegionButtons[] = {I::sbtRefWhiteV, I::sbtRefBlackV, I::sbtRefGrayV, I::sbtRefRegionV};

bool ToolShowsButton(TPaneTool chosen, TPaneTool button) {
    // The reducing zoom is the zoom tool with Alt held: its button stays down.
    return chosen == button || (button == kToolZoom && chosen == kToolZoomOut);
}

} // namespace

std::span<const TComponentRow> MainFormRows() {
    return kRows;
}

const TComponentRow& MainRow(TMainId id) {
    return kRows[RowIndex(id)];
}

std::span<const TExtraText> MainFormExtraTexts() {
    return kExtraTexts;
}

bool LevelOfEntry(TMainId id, TLevel& level) {
    for (size_t i = 0; i < std::size(kLevelEntries); ++i)
        if (kLevelEntries[i] == id) {
            level = static_cast<TLevel>(i);
            return true;
        }
    return false;
}

std::span<const TToolButton> ToolButtons() {
    return kToolButtons;
}

std::vector<TMainState> ToolButtonStates(const TWorkflow& w, TToolChange change) {
    std::vector<TMainState> out;
    out.push_back({I::sbtFromImage, w.FromImageDown});
    if (change.left)
        for (size_t i = 0; i < std::size(kRegionButtons); ++i)
            out.push_back({kRegionButtons[i], w.RefToolDown(static_cast<TPaneTool>(kToolWhite + i))});
    for (const TToolButton& b : kToolButtons) {
        if (b.leftPane ? !change.left : !change.right) continue;
        out.push_back({b.id, ToolShowsButton(b.leftPane ? w.LeftTool : w.RightTool, b.tool)});
    }
    return out;
}

namespace {

// Rule states, with every unbuilt component among them kept off.
std::vector<TMainState> Gated(std::vector<TMainState> states) {
    for (TMainState& s : states)
        if (MainRow(s.id).Has(kRowUnbuilt)) s.on = false;
    return states;
}

} // namespace

std::vector<TMainState> EnabledStates(const TControlStates& s) {
    return Gated({
        {I::btOK, s.btOK},
        {I::sbtScale2, s.sbtScale2},
        {I::btZoom2, s.btZoom2},
        {I::sbtHand2, s.sbtHand2},
        {I::sbtEyeDropper2, s.sbtEyeDropper2},
        {I::sbtZoomIn2, s.sbtZoomIn2},
        {I::sbtZoomOut2, s.sbtZoomOut2},
        {I::sbtReplaceImage, s.sbtReplaceImage},
        {I::sbtMoveImageRight, s.sbtMoveImageRight},
        {I::btBack, s.btBack},
        {I::btForward, s.btForward},
        {I::btApplyExperience, s.btApplyExperience},
        {I::btSaveExperience, s.btSaveExperience},
        {I::btEditExperience, s.btEditExperience},
    });
}

std::vector<TMainState> EnabledStates(const TRegionControlStates& s) {
    return Gated({
        {I::sbtDeleteActive, s.sbtDeleteActive},
        {I::sbtDeleteAll, s.sbtDeleteAll},
        {I::mnDeleteActive, s.sbtDeleteActive},
        {I::mnDeleteAll, s.sbtDeleteAll},
        {I::chbAutocorrection, s.chbAutocorrection},
    });
}

std::vector<TMainState> HelpEnabledStates(bool helpFilePresent) {
    return Gated({
        {I::mnYourFirstStep, helpFilePresent},
        {I::mnContents, helpFilePresent},
        {I::mnOurDevelopments, helpFilePresent},
        {I::mnOurDealers, helpFilePresent},
        {I::mnOrderingInformation, helpFilePresent},
        {I::mnTechnicalSupport, helpFilePresent},
    });
}

std::vector<TMainId> UnbuiltComponents() {
    std::vector<TMainId> out;
    for (const TComponentRow& r : kRows)
        if (r.Has(kRowUnbuilt)) out.push_back(static_cast<TMainId>(r.id));
    return out;
}

TUndoBoxUpdate UndoBoxUpdate(std::span<const std::string> shown, std::span<const std::string> entries,
                             int current) {
    TUndoBoxUpdate u;
    const size_t n = std::min(shown.size(), entries.size());
    while (static_cast<size_t>(u.keep) < n &&
           shown[static_cast<size_t>(u.keep)] == entries[static_cast<size_t>(u.keep)])
        ++u.keep;
    u.append.assign(entries.begin() + u.keep, entries.end());
    u.select = current;
    return u;
}
