#pragma once
// The main window's components as a table (FormTable.h), and the decisions about them that need
// no window: which tool buttons are down for the panes' tools, which components the enabling
// rules turn on and off, and how the undo box follows the history.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Solver.h"
#include "forms/FormTable.h"
#include "workspace/PaneModel.h"
#include "workspace/Workflow.h"

// Every component of the main window, in the order of its rows: the windows (parents before
// their children), then the popup menus, each followed by its entries.
// clang-format off
enum class TMainId : uint16_t {
    ToolPanel1, ToolPanel2, Panel1, Panel2, PaintBox1, PaintBox2, HScrollBar1, VScrollBar1, HScrollBar2,
    VScrollBar2, BottomPanel, OptionPanel, pnlOkCancel, pnlUndo, pnlExperience, pnlScale1, pnlScale2,

    sbtHand1, btZoom1, sbtEyeDropper1, sbtFromImage1, sbtRefWhite, sbtRefBlack, sbtRefGray, sbtRefRegion,
    sbtDeleteActive, sbtDeleteAll, sbtZoomOut1, sbtScale1, sbtZoomIn1, btBack, cmbUndo, btForward,

    sbtHand2, btZoom2, sbtEyeDropper2, sbtFromImage2, sbtZoomOut2, sbtScale2, sbtZoomIn2, lbSecondImage,

    lbXPos, lbXPosValue, lbYPos, lbYPosValue, lbR, lbRValue, lbG, lbGValue, lbB, lbBValue, lbC, lbCValue, lbM,
    lbMValue, lbY, lbYValue, lbK, lbKValue, chbSynchronize,

    grbWhitePoint, sbtRefWhiteV, cmbWhitePoints, btEditWhiteSheet, rbtWhiteColor, rbtWhiteColorBrightness,
    grbBlackPoint, sbtRefBlackV, cmbBlackPoints, btEditBlackPaint, rbtBlackColor, rbtBlackColorBrightness,
    grbColCorLevel, lbWhiteHues, btWhiteLevel, lbBlackHues, btBlackLevel, grbGray, sbtRefGrayV, grbColorPoint,
    sbtRefRegionV, rbtColor, rbtColorBrightness, lbActiveColor,

    btAddColor, btEditColor, btDeleteColor, btOpenCollection, btSaveCollectionAs, CollectionManagerSpeedButton,
    cmpPalette, lbComment, cmbExperience, btApplyExperience, btSaveExperience, btEditExperience,

    sbtFromImage, chbAutocorrection, sbtStart, sbtReplaceImage, sbtMoveImageRight,

    btOK, btCancel, btExamples, btHelp,

    LevelPopupMenu, mnLevelNone, mnLevelSupersoft, mnLevelSoft, mnLevelMean, mnLevelDeep,
    ImagePopupMenu, mnDeleteActive, mnDeleteAll, mnCancel,
    ExamplesPopupMenu, mnExample1, mnExample2, mnExample3, mnOtherExamples, mnOpenExample, mnTranslateExample,
    HelpPopupMenu, mnYourFirstStep, mnContents, mnOurDevelopments, mnOurDealers, mnOrderingInformation,
    mnTechnicalSupport, mnLanguage,
    CollectionPopupMenu, mnAddColor, mnEditColor, mnDeleteColor, mnOpenCollection, mnSaveCollectionAs,
    CollectionDivMenuItem, CollectionMenuItem, CopyColorMenuItem, PasteColorMenuItem,

    Count
};
// clang-format on

inline constexpr size_t kMainIdCount = static_cast<size_t>(TMainId::Count);
// The name of the form's own window.
inline constexpr const char* kMainFormName = "MainForm";

std::span<const TComponentRow> MainFormRows();
const TComponentRow& MainRow(TMainId id);
// Texts of the palette strip besides caption and hint.
std::span<const TExtraText> MainFormExtraTexts();

// The level menu's entries; an entry's position is its level.
inline constexpr TMainId kLevelEntries[] = {TMainId::mnLevelNone, TMainId::mnLevelSupersoft,
                                            TMainId::mnLevelSoft, TMainId::mnLevelMean, TMainId::mnLevelDeep};
// The level a menu entry stands for; false for any other component.
bool LevelOfEntry(TMainId id, TLevel& level);

using TMainState = TStateOf<TMainId>;

// The tool buttons of the panes whose tools changed, each down exactly when its tool is chosen;
// the option panel's region buttons and sbtFromImage follow the left tool and the from-image
// choice.
std::vector<TMainState> ToolButtonStates(const TWorkflow& workflow, TToolChange change);
// The button of each pane's tool row that chooses a tool (the option panel's buttons stand for
// the hidden region twins).
struct TToolButton {
    TMainId id;
    bool leftPane;
    TPaneTool tool;
};
std::span<const TToolButton> ToolButtons();

// The enabling rules by id, with every component whose part is not built yet kept disabled.
std::vector<TMainState> EnabledStates(const TControlStates& s);
std::vector<TMainState> EnabledStates(const TRegionControlStates& s);
// The help menu's topics need the help file.
std::vector<TMainState> HelpEnabledStates(bool helpFilePresent);
// The components that stay disabled because what they open or do is not built yet.
std::vector<TMainId> UnbuiltComponents();

// How cmbUndo follows the history: entries keep the text they were added with, so the ones
// that still agree stay, the rest are replaced by the history's entries from there on.
struct TUndoBoxUpdate {
    int keep = 0;                    // entries that stay
    std::vector<std::string> append; // entries added after them
    int select = -1;
    bool operator==(const TUndoBoxUpdate&) const = default;
};
TUndoBoxUpdate UndoBoxUpdate(std::span<const std::string> shown, std::span<const std::string> entries,
                             int current);
