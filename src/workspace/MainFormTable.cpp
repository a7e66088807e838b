#include "workspace/MainFormTable.h"

#include <algorithm>

namespace {

using K = TComponentKind;
using G = TGlyph;
using I = TMainId;

constexpr uint16_t P(TMainId parent) {
    return RowIndex(parent);
}
constexpr uint16_t kForm = kFormParent;

// A row whose name is its id's own name: a misspelt component does not compile.
#define ROW(id, kind, parent, caption, hint, captionMessage, hintMessage, ...)                               \
    TComponentRow {                                                                                          \
        RowIndex(I::id), #id, kind, parent, caption, hint, captionMessage, hintMessage, __VA_ARGS__          \
    }
// Tag, glyph and flags, in that order.
#define MORE(tag, glyph, flags) tag, glyph, flags
#define PLAIN MORE(0, G::None, 0)
#define TOOL(glyph) MORE(0, glyph, 0)
#define FLAGS(flags) MORE(0, G::None, flags)

// The default layout's English texts; the language file replaces those with a message number
// when the window is shown, and those with a Tag from section "Common".
constexpr TComponentRow kRows[] = {
    ROW(ToolPanel1, K::Panel, kForm, "", "", 0, 0, PLAIN),
    ROW(ToolPanel2, K::Panel, kForm, "", "", 0, 0, PLAIN),
    ROW(Panel1, K::Pane, kForm, "", "", 0, 0, PLAIN),
    ROW(Panel2, K::Pane, kForm, "", "", 0, 0, PLAIN),
    ROW(PaintBox1, K::Pane, P(I::Panel1), "", "", 0, 0, PLAIN),
    ROW(PaintBox2, K::Pane, P(I::Panel2), "", "", 0, 0, PLAIN),
    ROW(HScrollBar1, K::Pane, kForm, "", "", 0, 0, PLAIN),
    ROW(VScrollBar1, K::Pane, kForm, "", "", 0, 0, PLAIN),
    ROW(HScrollBar2, K::Pane, kForm, "", "", 0, 0, PLAIN),
    ROW(VScrollBar2, K::Pane, kForm, "", "", 0, 0, PLAIN),
    ROW(BottomPanel, K::Panel, kForm, "", "", 0, 0, PLAIN),
    ROW(OptionPanel, K::Panel, P(I::BottomPanel), "", "Correction options", 0, 94, PLAIN),
    ROW(pnlOkCancel, K::Panel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(pnlUndo, K::Panel, P(I::ToolPanel1), "", "", 0, 0, PLAIN),
    ROW(pnlExperience, K::Panel, P(I::OptionPanel), "", "", 0, 0, PLAIN),
    ROW(pnlScale1, K::Panel, P(I::ToolPanel1), "", "", 0, 0, PLAIN),
    ROW(pnlScale2, K::Panel, P(I::ToolPanel2), "", "", 0, 0, PLAIN),

    ROW(sbtHand1, K::ToolButton, P(I::ToolPanel1), "", "Hand", 0, 60, TOOL(G::Hand)),
    ROW(btZoom1, K::ToolButton, P(I::ToolPanel1), "", "Zoom to a rectangle", 0, 134, TOOL(G::Zoom)),
    ROW(sbtEyeDropper1, K::ToolButton, P(I::ToolPanel1), "", "Eyedropper", 0, 64, TOOL(G::EyeDropper)),
    ROW(sbtFromImage1, K::ToolButton, P(I::ToolPanel1), "", "Extract new color from image", 0, 0,
        TOOL(G::FromImage)),
    ROW(sbtRefWhite, K::ToolButton, P(I::ToolPanel1), "", "Reference white region", 0, 0, TOOL(G::RefWhite)),
    ROW(sbtRefBlack, K::ToolButton, P(I::ToolPanel1), "", "Reference black region", 0, 0, TOOL(G::RefBlack)),
    ROW(sbtRefGray, K::ToolButton, P(I::ToolPanel1), "", "Reference gray region", 0, 0, TOOL(G::RefGray)),
    ROW(sbtRefRegion, K::ToolButton, P(I::ToolPanel1), "", "Reference color region", 0, 0,
        TOOL(G::RefRegion)),
    ROW(sbtDeleteActive, K::ToolButton, P(I::ToolPanel1), "", "Delete active region", 0, 65,
        TOOL(G::DeleteActive)),
    ROW(sbtDeleteAll, K::ToolButton, P(I::ToolPanel1), "", "Delete all regions", 0, 66, TOOL(G::DeleteAll)),
    ROW(sbtZoomOut1, K::Pane, P(I::pnlScale1), "-", "Zoom out", 0, 63, PLAIN),
    ROW(sbtScale1, K::Pane, P(I::pnlScale1), "1:1", "Actual size", 0, 62, PLAIN),
    ROW(sbtZoomIn1, K::Pane, P(I::pnlScale1), "+", "Zoom in", 0, 61, PLAIN),
    ROW(btBack, K::ToolButton, P(I::pnlUndo), "", "Back", 0, 68, TOOL(G::Back)),
    ROW(cmbUndo, K::Combo, P(I::pnlUndo), "", "Undo/Redo", 0, 67, PLAIN),
    ROW(btForward, K::ToolButton, P(I::pnlUndo), "", "Forward", 0, 69, TOOL(G::Forward)),

    ROW(sbtHand2, K::ToolButton, P(I::ToolPanel2), "", "Hand", 0, 60, TOOL(G::Hand)),
    ROW(btZoom2, K::ToolButton, P(I::ToolPanel2), "", "Zoom to a rectangle", 0, 134, TOOL(G::Zoom)),
    ROW(sbtEyeDropper2, K::ToolButton, P(I::ToolPanel2), "", "Eyedropper", 0, 64, TOOL(G::EyeDropper)),
    ROW(sbtFromImage2, K::ToolButton, P(I::ToolPanel2), "", "Extract new color from image", 0, 0,
        TOOL(G::FromImage)),
    ROW(sbtZoomOut2, K::Pane, P(I::pnlScale2), "-", "Zoom out", 0, 63, PLAIN),
    ROW(sbtScale2, K::Pane, P(I::pnlScale2), "1:1", "Actual size", 0, 62, PLAIN),
    ROW(sbtZoomIn2, K::Pane, P(I::pnlScale2), "+", "Zoom in", 0, 61, PLAIN),
    ROW(lbSecondImage, K::Label, P(I::ToolPanel2), "", "", 0, 0, PLAIN),

    ROW(lbXPos, K::Label, P(I::BottomPanel), "X:", "", 0, 0, PLAIN),
    ROW(lbXPosValue, K::ValueLabel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(lbYPos, K::Label, P(I::BottomPanel), "Y:", "", 0, 0, PLAIN),
    ROW(lbYPosValue, K::ValueLabel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(lbR, K::Label, P(I::BottomPanel), "R:", "", 0, 0, PLAIN),
    ROW(lbRValue, K::ValueLabel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(lbG, K::Label, P(I::BottomPanel), "G:", "", 0, 0, PLAIN),
    ROW(lbGValue, K::ValueLabel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(lbB, K::Label, P(I::BottomPanel), "B:", "", 0, 0, PLAIN),
    ROW(lbBValue, K::ValueLabel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(lbC, K::Label, P(I::BottomPanel), "C:", "", 0, 0, PLAIN),
    ROW(lbCValue, K::ValueLabel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(lbM, K::Label, P(I::BottomPanel), "M:", "", 0, 0, PLAIN),
    ROW(lbMValue, K::ValueLabel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(lbY, K::Label, P(I::BottomPanel), "Y:", "", 0, 0, PLAIN),
    ROW(lbYValue, K::ValueLabel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(lbK, K::Label, P(I::BottomPanel), "K:", "", 0, 0, PLAIN),
    ROW(lbKValue, K::ValueLabel, P(I::BottomPanel), "", "", 0, 0, PLAIN),
    ROW(chbSynchronize, K::CheckBox, P(I::BottomPanel), "Synchronize", "Synchronize scrolling both windows",
        75, 76, PLAIN),

    ROW(grbWhitePoint, K::GroupBox, P(I::OptionPanel), "White point (region)", "", 83, 0, PLAIN),
    ROW(sbtRefWhiteV, K::ToolButton, P(I::grbWhitePoint), "", "Reference white region", 0, 84,
        TOOL(G::RefWhite)),
    ROW(cmbWhitePoints, K::Combo, P(I::grbWhitePoint), "", "", 0, 0, PLAIN),
    ROW(btEditWhiteSheet, K::Button, P(I::grbWhitePoint), "Edit...", "Edit list of white points", 37, 85,
        PLAIN),
    ROW(rbtWhiteColor, K::Radio, P(I::grbWhitePoint), "color", "", 81, 0, FLAGS(kRowGroupStart)),
    ROW(rbtWhiteColorBrightness, K::Radio, P(I::grbWhitePoint), "color && brightness", "", 82, 0, PLAIN),
    ROW(grbBlackPoint, K::GroupBox, P(I::OptionPanel), "Black point (region)", "", 86, 0, PLAIN),
    ROW(sbtRefBlackV, K::ToolButton, P(I::grbBlackPoint), "", "Reference black region", 0, 87,
        TOOL(G::RefBlack)),
    ROW(cmbBlackPoints, K::Combo, P(I::grbBlackPoint), "", "", 0, 0, PLAIN),
    ROW(btEditBlackPaint, K::Button, P(I::grbBlackPoint), "Edit...", "Edit list of black points", 37, 88,
        PLAIN),
    ROW(rbtBlackColor, K::Radio, P(I::grbBlackPoint), "color", "", 81, 0, FLAGS(kRowGroupStart)),
    ROW(rbtBlackColorBrightness, K::Radio, P(I::grbBlackPoint), "color && brightness", "", 82, 0, PLAIN),
    ROW(grbColCorLevel, K::GroupBox, P(I::OptionPanel), "Level", "", 91, 0, PLAIN),
    ROW(lbWhiteHues, K::Label, P(I::grbColCorLevel), "White:", "", 92, 0, PLAIN),
    ROW(btWhiteLevel, K::Button, P(I::grbColCorLevel), "soft", "", 0, 0, PLAIN),
    ROW(lbBlackHues, K::Label, P(I::grbColCorLevel), "Black:", "", 93, 0, PLAIN),
    ROW(btBlackLevel, K::Button, P(I::grbColCorLevel), "soft", "", 0, 0, PLAIN),
    ROW(grbGray, K::GroupBox, P(I::OptionPanel), "Gray", "", 89, 0, PLAIN),
    ROW(sbtRefGrayV, K::ToolButton, P(I::grbGray), "", "Reference gray region", 0, 90, TOOL(G::RefGray)),
    ROW(grbColorPoint, K::GroupBox, P(I::OptionPanel), "Color point (region)", "", 79, 0, PLAIN),
    ROW(sbtRefRegionV, K::ToolButton, P(I::grbColorPoint), "", "Reference color region", 0, 80,
        TOOL(G::RefRegion)),
    ROW(rbtColor, K::Radio, P(I::grbColorPoint), "color", "", 81, 0, FLAGS(kRowGroupStart)),
    ROW(rbtColorBrightness, K::Radio, P(I::grbColorPoint), "color && brightness", "", 82, 0, PLAIN),
    ROW(lbActiveColor, K::Label, P(I::grbColorPoint), "", "", 0, 0, PLAIN),

    ROW(btAddColor, K::Button, P(I::OptionPanel), "Add", "Add a color to the collection", 124, 125, PLAIN),
    ROW(btEditColor, K::Button, P(I::OptionPanel), "Edit", "Edit the selected color", 126, 127, PLAIN),
    ROW(btDeleteColor, K::Button, P(I::OptionPanel), "Delete", "Delete the selected color", 128, 129, PLAIN),
    ROW(btOpenCollection, K::Button, P(I::OptionPanel), "Open", "Open a collection", 130, 131, PLAIN),
    ROW(btSaveCollectionAs, K::Button, P(I::OptionPanel), "Save as", "Save the collection under a new name",
        132, 133, PLAIN),
    ROW(CollectionManagerSpeedButton, K::Button, P(I::OptionPanel), "Manager...", "", 0, 0,
        MORE(1003, G::None, 0)),
    ROW(cmpPalette, K::Pane, P(I::OptionPanel), "", "", 0, 0, PLAIN),
    ROW(lbComment, K::Label, P(I::OptionPanel), "", "", 0, 0, PLAIN),
    ROW(cmbExperience, K::Combo, P(I::pnlExperience), "", "Stored experiences", 0, 121, PLAIN),
    ROW(btApplyExperience, K::Button, P(I::pnlExperience), "Apply", "Apply selected experience", 117, 118,
        PLAIN),
    ROW(btSaveExperience, K::Button, P(I::pnlExperience), "Save", "Save current experience", 112, 119, PLAIN),
    ROW(btEditExperience, K::Button, P(I::pnlExperience), "Edit...", "Edit experience", 37, 120, PLAIN),

    ROW(sbtFromImage, K::ToolButton, P(I::OptionPanel), "", "Extract new color from image", 0, 78,
        TOOL(G::FromImage)),
    ROW(chbAutocorrection, K::CheckBox, P(I::OptionPanel), "Auto-correction",
        "Use auto-correction for white and black hues", 72, 73, PLAIN),
    ROW(sbtStart, K::ToolButton, P(I::OptionPanel), "Start", "Start processing", 70, 71,
        FLAGS(kRowBoldCaption)),
    ROW(sbtReplaceImage, K::ToolButton, P(I::OptionPanel), "", "Use the processed image as the initial one",
        0, 74, TOOL(G::ReplaceImage)),
    ROW(sbtMoveImageRight, K::ToolButton, P(I::OptionPanel), "", "Use the image as the processed one", 0, 123,
        TOOL(G::MoveRight)),

    ROW(btOK, K::Button, P(I::pnlOkCancel), "OK", "", 0, 0, PLAIN),
    ROW(btCancel, K::Button, P(I::pnlOkCancel), "Cancel", "", 35, 0, PLAIN),
    ROW(btExamples, K::Button, P(I::pnlOkCancel), "Examples", "", 47, 0, PLAIN),
    ROW(btHelp, K::Button, P(I::pnlOkCancel), "Help", "", 36, 0, PLAIN),

    ROW(LevelPopupMenu, K::PopupMenu, kForm, "", "", 0, 0, PLAIN),
    ROW(mnLevelNone, K::MenuItem, P(I::LevelPopupMenu), "none", "", 0, 0, MORE(1010, G::None, 0)),
    ROW(mnLevelSupersoft, K::MenuItem, P(I::LevelPopupMenu), "supersoft", "", 0, 0, MORE(1011, G::None, 0)),
    ROW(mnLevelSoft, K::MenuItem, P(I::LevelPopupMenu), "soft", "", 0, 0, MORE(1012, G::None, 0)),
    ROW(mnLevelMean, K::MenuItem, P(I::LevelPopupMenu), "mean", "", 0, 0, MORE(1013, G::None, 0)),
    ROW(mnLevelDeep, K::MenuItem, P(I::LevelPopupMenu), "deep", "", 0, 0, MORE(1014, G::None, 0)),
    ROW(ImagePopupMenu, K::PopupMenu, kForm, "", "", 0, 0, PLAIN),
    ROW(mnDeleteActive, K::MenuItem, P(I::ImagePopupMenu), "Delete active region", "", 65, 0, PLAIN),
    ROW(mnDeleteAll, K::MenuItem, P(I::ImagePopupMenu), "Delete all regions", "", 66, 0, PLAIN),
    // Acts only while an example is being recorded.
    ROW(mnCancel, K::MenuItem, P(I::ImagePopupMenu), "Cancel", "", 35, 0, FLAGS(kRowSeparatorBefore)),
    ROW(ExamplesPopupMenu, K::PopupMenu, kForm, "", "", 0, 0, PLAIN),
    ROW(mnExample1, K::MenuItem, P(I::ExamplesPopupMenu), "Example 1", "", 48, 0, PLAIN),
    ROW(mnExample2, K::MenuItem, P(I::ExamplesPopupMenu), "Example 2", "", 49, 0, PLAIN),
    ROW(mnExample3, K::MenuItem, P(I::ExamplesPopupMenu), "Example 3", "", 122, 0, PLAIN),
    ROW(mnOtherExamples, K::MenuItem, P(I::ExamplesPopupMenu), "Other examples...", "", 50, 0, PLAIN),
    ROW(mnOpenExample, K::MenuItem, P(I::ExamplesPopupMenu), "Open example...", "", 51, 0,
        FLAGS(kRowSeparatorBefore)),
    ROW(mnTranslateExample, K::MenuItem, P(I::ExamplesPopupMenu), "Translate example...", "", 135, 0, PLAIN),
    ROW(HelpPopupMenu, K::PopupMenu, kForm, "", "", 0, 0, PLAIN),
    ROW(mnYourFirstStep, K::MenuItem, P(I::HelpPopupMenu), "Your first step", "", 52, 0, PLAIN),
    ROW(mnContents, K::MenuItem, P(I::HelpPopupMenu), "Contents", "", 53, 0, PLAIN),
    ROW(mnOurDevelopments, K::MenuItem, P(I::HelpPopupMenu), "Our developments", "", 54, 0,
        FLAGS(kRowSeparatorBefore)),
    ROW(mnOurDealers, K::MenuItem, P(I::HelpPopupMenu), "Our dealers", "", 55, 0, FLAGS(kRowNotInMenu)),
    ROW(mnOrderingInformation, K::MenuItem, P(I::HelpPopupMenu), "Ordering information", "", 56, 0, PLAIN),
    ROW(mnTechnicalSupport, K::MenuItem, P(I::HelpPopupMenu), "Technical support", "", 57, 0, PLAIN),
    ROW(mnLanguage, K::MenuItem, P(I::HelpPopupMenu), "Language...", "", 58, 0, FLAGS(kRowSeparatorBefore)),
    ROW(CollectionPopupMenu, K::PopupMenu, kForm, "", "", 0, 0, PLAIN),
    ROW(mnAddColor, K::MenuItem, P(I::CollectionPopupMenu), "Add color...", "", 99, 0, PLAIN),
    ROW(mnEditColor, K::MenuItem, P(I::CollectionPopupMenu), "Edit color...", "", 100, 0, PLAIN),
    ROW(mnDeleteColor, K::MenuItem, P(I::CollectionPopupMenu), "Delete color", "", 101, 0, PLAIN),
    ROW(mnOpenCollection, K::MenuItem, P(I::CollectionPopupMenu), "Open collection...", "", 102, 0,
        FLAGS(kRowSeparatorBefore)),
    ROW(mnSaveCollectionAs, K::MenuItem, P(I::CollectionPopupMenu), "Save collection as...", "", 103, 0,
        PLAIN),
    ROW(CollectionDivMenuItem, K::MenuItem, P(I::CollectionPopupMenu), "-", "", 0, 0, FLAGS(kRowNotInMenu)),
    ROW(CollectionMenuItem, K::MenuItem, P(I::CollectionPopupMenu), "Collection", "", 0, 0,
        MORE(1000, G::None, kRowNotInMenu)),
    ROW(CopyColorMenuItem, K::MenuItem, P(I::CollectionPopupMenu), "Copy", "", 0, 0,
        MORE(1001, G::None, kRowSeparatorBefore)),
    ROW(PasteColorMenuItem, K::MenuItem, P(I::CollectionPopupMenu), "Paste", "", 0, 0,
        MORE(1002, G::None, 0)),
};
static_assert(std::size(kRows) == kMainIdCount, "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");

#undef ROW
#undef MORE
#undef TOOL
#undef FLAGS
#undef PLAIN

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
