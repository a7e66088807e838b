#include "workspace/Workflow.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/ApplyCorrection.h"
#include "engine/CorrectionParams.h"
#include "engine/Measurements.h"

namespace {

// Busy for the length of a synchronous operation, on every way out.
class TBusyScope {
  public:
    explicit TBusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~TBusyScope() { busy_ = false; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

  private:
    bool& busy_;
};

// The selected point, or the default when nothing (or nothing that exists) is selected.
TSpaceColor PointTarget(const TSpaceColorList& points, int index, uint16_t fallback) {
    if (const TSpaceColor* p = points[index]) return *p;
    return TSpaceColor{kModeRGB, {fallback, fallback, fallback, 0}};
}

void Merge(TToolChange& into, const TToolChange& from) {
    into.left |= from.left;
    into.right |= from.right;
}

} // namespace

void TWorkflow::Begin(TBgrImage image, TBgr16Image deep) {
    Initial = std::move(image);
    Result = Initial;
    Initial16 = std::move(deep);
    Result16 = Initial16;
    ImageLightDarkPoints(Initial.Desc(), LightPoint, DarkPoint);
    Regions.Clear();
    History.Reset();
    Processed = false;
    Busy = false;
}

TToolChange TWorkflow::SetLeftTool(TPaneTool tool) {
    TToolChange change;
    LeftTool = tool;
    change.left = true;
    FromImageDown = tool == kToolFromImage;
    if (!FromImageDown && RightTool == kToolFromImage) Merge(change, SetRightTool(kToolNone));
    return change;
}

TToolChange TWorkflow::SetRightTool(TPaneTool tool) {
    TToolChange change;
    if (!Processed) return change;
    RightTool = tool;
    change.right = true;
    FromImageDown = tool == kToolFromImage;
    if (!FromImageDown && LeftTool == kToolFromImage) Merge(change, SetLeftTool(kToolNone));
    return change;
}

TToolChange TWorkflow::ChooseFromImage() {
    TToolChange change = SetLeftTool(kToolFromImage);
    Merge(change, SetRightTool(kToolFromImage));
    return change;
}

TCorrectionParams TWorkflow::Params() const {
    TCorrectionChoices c;
    c.autoCorrection = AutoCorrection;
    c.whiteLevel = WhiteLevel;
    c.blackLevel = BlackLevel;
    c.whiteTarget = PointTarget(WhitePoints, WhitePointIndex, 255);
    c.blackTarget = PointTarget(BlackPoints, BlackPointIndex, 0);
    c.whiteColorAndBrightness = WhiteColorAndBrightness;
    c.blackColorAndBrightness = BlackColorAndBrightness;
    c.colorOnly = ColorOnly;
    c.activeColor = ActiveColor;
    return BuildCorrectionParams(c, Initial.Desc(), LightPoint, DarkPoint);
}

TStartOutcome TWorkflow::Start() {
    TStartOutcome out;
    TBusyScope busy(Busy);
    const TCorrectionParams params = Params();
    std::unique_ptr<TCorrection> correction;
    try {
        correction = std::make_unique<TCorrection>();
        correction->blocks.reserve(1);
    } catch (const std::bad_alloc&) {
        out.result = TStartResult::NoMemory;
        return out;
    }
    if (!SolveCorrection(Regions, params, *correction)) {
        out.result = TStartResult::SolverFailed;
        return out;
    }
    if (Deep()) {
        // The 16-bit tables of this correction alone, built from the solver's own curves. Their
        // memory is had before any sample changes, so a short process keeps its images as they were.
        try {
            ApplyLut16Image(CorrectionLut16(*correction), Initial16, Result16, Result);
        } catch (const std::bad_alloc&) {
            out.result = TStartResult::NoMemory;
            return out;
        }
    } else {
        ApplyCorrection(Initial.Desc(), Result.Desc(), *correction);
    }
    History.RecordCorrection(std::move(correction));
    Processed = true;
    if (LeftTool == kToolFromImage && RightTool != kToolFromImage) out.tools = SetRightTool(kToolFromImage);
    return out;
}

TStepMove TWorkflow::ReplaceImage() {
    TBusyScope busy(Busy);
    return History.ReplaceImage(Initial, Regions, Deep() ? &Initial16 : nullptr);
}

bool TWorkflow::MoveImageRight() {
    if (CurrentStep() == ShownStep() || Initial.pixels.empty() ||
        Result.pixels.size() != Initial.pixels.size())
        return false;
    std::memcpy(Result.pixels.data(), Initial.pixels.data(), Initial.pixels.size());
    if (Deep() && Result16.samples.size() == Initial16.samples.size())
        std::copy(Initial16.samples.begin(), Initial16.samples.end(), Result16.samples.begin());
    History.SetShownStep(CurrentStep());
    return true;
}

TStepMove TWorkflow::GoToStep(int32_t n) {
    TBusyScope busy(Busy);
    return History.GoToStep(n, Initial, Regions, Deep() ? &Initial16 : nullptr);
}

void TWorkflow::ApplyExperience(const TCorrectionList& experience) {
    TBusyScope busy(Busy);
    History.AppendExperience(experience, Initial, Result, Deep() ? &Initial16 : nullptr,
                             Deep() ? &Result16 : nullptr);
    Processed = true;
    Regions.Clear();
}

TRegionRepaint TWorkflow::DeleteActive() {
    TRegionRepaint out;
    if (TRefRegion* active = Regions.GetActive()) {
        out.rects.push_back(active->Rect());
        const int index = Regions.IndexOf(active);
        Regions.Delete(index);
        // The one before it, or the new first one, takes over; the colour numbers after it shift.
        const int next = index > 0 ? index - 1 : 0;
        if (TRefRegion* r = Regions[next]) {
            Regions.SetActive(r);
            for (int i = next; i < Regions.Count(); ++i)
                out.rects.push_back(Regions[i]->Rect());
        }
    }
    out.deleteEnabled = Regions.Count() > 0;
    return out;
}

TRegionRepaint TWorkflow::DeleteAll() {
    TRegionRepaint out;
    Regions.Clear();
    out.wholePane = true;
    return out;
}

TControlStates UpdateControls(const TWorkflow& w, const TExperienceChoice& experiences) {
    TControlStates s;
    const bool p = w.Processed;
    const int32_t current = w.CurrentStep(), shown = w.ShownStep();
    s.btOK = p;
    s.sbtScale2 = s.btZoom2 = s.sbtHand2 = s.sbtEyeDropper2 = p;
    s.sbtZoomIn2 = p && w.RightScale < kMaxScale;
    s.sbtZoomOut2 = p && w.RightScale > kMinScale;
    s.sbtReplaceImage = p && current != shown;
    s.sbtMoveImageRight = current != shown && current > 0;
    s.btBack = w.History.CanGoBack();
    s.btForward = w.History.CanGoForward();
    s.btApplyExperience = experiences.selected >= 0 && experiences.selected < experiences.count;
    s.btSaveExperience = w.History.Corrections().Count() > 0;
    s.btEditExperience = experiences.count > 0;
    return s;
}

TRegionControlStates RegionControls(const TRefRegionList& regions) {
    TRegionControlStates s;
    s.sbtDeleteActive = s.sbtDeleteAll = regions.Count() > 0;
    s.chbAutocorrection = !(regions.FindKind(kRegionWhite) && regions.FindKind(kRegionBlack));
    return s;
}
