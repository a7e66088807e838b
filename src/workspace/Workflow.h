#pragma once
// The correction workflow of the main window without a window: the state its controls show,
// Start, the moves of images between the panes, deleting regions, the decision of Cancel and
// which controls are enabled. The Win32 form reads its controls into this state, calls these
// operations and writes back what they return.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/MyLists.h"
#include "engine/RefRegions.h"
#include "engine/Solver.h"
#include "engine/SpaceColor.h"
#include "exchange/ExchangeFile.h"
#include "experiences/CorrectionList.h"
#include "workspace/History.h"
#include "workspace/PaneModel.h"

enum class TStartResult : uint8_t {
    Done,         // the processed image shows the new step
    NoMemory,     // Messages 3 with the error icon; nothing changed
    SolverFailed, // nothing changed
};

// Which panes had their tool set (their cursor and the mouse cursor follow ToolCursor).
struct TToolChange {
    bool left = false;
    bool right = false;
};

struct TStartOutcome {
    TStartResult result = TStartResult::Done;
    TToolChange tools; // the right pane may have taken the from-image tool of the left one
};

// What to repaint on the left pane after regions were deleted (image coordinates).
struct TRegionRepaint {
    std::vector<TRect> rects;
    bool wholePane = false;
    bool deleteEnabled = false; // sbtDeleteActive, sbtDeleteAll
};

enum class TCancelAction : uint8_t {
    Close, // close with the Cancel result at once
    Ask,   // ask Messages 19 (Yes/No, question icon); close only on Yes
};

// The enabled state of the controls UpdateControls refreshes.
struct TControlStates {
    bool btOK = false;
    bool sbtScale2 = false, btZoom2 = false, sbtHand2 = false, sbtEyeDropper2 = false;
    bool sbtZoomIn2 = false, sbtZoomOut2 = false;
    bool sbtReplaceImage = false;
    bool sbtMoveImageRight = false;
    bool btBack = false, btForward = false;
    bool btApplyExperience = false, btSaveExperience = false, btEditExperience = false;
    bool operator==(const TControlStates&) const = default;
};

// Set whenever the left pane draws its regions.
struct TRegionControlStates {
    bool sbtDeleteActive = false, sbtDeleteAll = false;
    bool chbAutocorrection = false; // disabled, but still read, once white and black regions exist
    bool operator==(const TRegionControlStates&) const = default;
};

struct TExperienceChoice {
    int selected = -1; // item of cmbExperience, -1 for none
    int count = 0;
};

class TWorkflow {
  public:
    TBgrImage Initial; // left pane: the image of CurrentStep
    TBgrImage Result;  // right pane: the image of ShownStep
    // A 16-bit document's samples (0..65535); Initial and Result are then their reductions to
    // 8 bits, which the panes show and every measurement reads. Empty for an 8-bit document.
    TBgr16Image Initial16;
    TBgr16Image Result16;
    bool Deep() const { return !Initial16.Empty(); }
    TColorQuad LightPoint{255, 255, 255, 255};
    TColorQuad DarkPoint{0, 0, 0, 0};
    TRefRegionList Regions;
    TSpaceColorList WhitePoints;
    TSpaceColorList BlackPoints;
    TWorkspaceHistory History;

    // Options as the controls show them.
    TLevel WhiteLevel = kLevelSoft;
    TLevel BlackLevel = kLevelSoft;
    bool AutoCorrection = false;         // chbAutocorrection checked
    int WhitePointIndex = -1;            // selection of cmbWhitePoints, -1 for none
    int BlackPointIndex = -1;            // selection of cmbBlackPoints
    bool WhiteColorAndBrightness = true; // rbtWhiteColorBrightness (else rbtWhiteColor)
    bool BlackColorAndBrightness = true; // rbtBlackColorBrightness (else rbtBlackColor)
    bool ColorOnly = true;               // rbtColor (else rbtColorBrightness)
    TSpaceColor ActiveColor;             // colour record order: red, green, blue
    int RightScale = 1;                  // scale of the right pane

    bool Processed = false;
    bool Busy = false;
    TPaneTool LeftTool = kToolNone;
    TPaneTool RightTool = kToolNone;
    bool FromImageDown = false; // sbtFromImage pressed

    // The host's image becomes the initial image and its copy the result; light and dark
    // points are measured; the history starts at step 0.
    // A 16-bit document passes its samples as `deep` and their reduction as `image`.
    void Begin(TBgrImage image, TBgr16Image deep = {});

    int32_t CurrentStep() const { return History.CurrentStep(); }
    int32_t ShownStep() const { return History.ShownStep(); }

    // sbtRefWhiteV .. sbtRefRegionV are pressed exactly while the left tool is 2 .. 5.
    bool RefToolDown(TPaneTool tool) const {
        return tool >= kToolWhite && tool <= kToolRegion && LeftTool == tool;
    }
    TToolChange SetLeftTool(TPaneTool tool);
    // Does nothing before the first processed image.
    TToolChange SetRightTool(TPaneTool tool);
    // sbtFromImageClick: both panes, the right one only once it has an image.
    TToolChange ChooseFromImage();

    // The solver's parameters from the options, the point lists and the initial image. The
    // records' red and blue trade places: the engine works in the images' channel order.
    TCorrectionParams Params() const;
    TStartOutcome Start();
    // Makes the processed image the initial one when it shows another step.
    TStepMove ReplaceImage();
    // Copies the initial image into the processed one; false when there was nothing to do.
    bool MoveImageRight();

    TStepMove GoToStep(int32_t n);
    TStepMove Back() { return GoToStep(CurrentStep() - 1); }
    TStepMove Forward() { return GoToStep(CurrentStep() + 1); }
    // Experience apply: the read list (empty when reading failed) is appended after the current
    // step and the processed image is rebuilt from the initial one.
    void ApplyExperience(const TCorrectionList& experience);

    TRegionRepaint DeleteActive();
    TRegionRepaint DeleteAll();

    TCancelAction Cancel() const { return Processed ? TCancelAction::Ask : TCancelAction::Close; }
};

TControlStates UpdateControls(const TWorkflow& workflow, const TExperienceChoice& experiences);
TRegionControlStates RegionControls(const TRefRegionList& regions);
