#include "workspace/Workflow.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/ApplyCorrection.h"
#include "engine/Measurements.h"

namespace {

// A dim, slightly blue-cast image: a white region on it gives a correction that changes pixels.
TBgrImage DimImage(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(0, 40);
    TBgrImage img;
    img.Allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixels.data() + size_t(y) * img.stride + size_t(x) * 3;
            const int base = 60 + (x * 120) / w;
            p[0] = uint8_t(base + 30 + noise(rng) / 4); // blue
            p[1] = uint8_t(base + noise(rng));
            p[2] = uint8_t(base - 20 + noise(rng) / 2); // red
        }
    return img;
}

void AddRegion(TRefRegionList& regions, uint8_t kind, TRect r) {
    TSpaceColor none;
    CreateRegionFromRect(regions, r, kind, none);
}

struct WorkflowFixture : ::testing::Test {
    TWorkflow wf;
    TBgrImage host = DimImage(31, 17, 1);

    void SetUp() override {
        wf.History.SetReload(ImageReload([this](TBgrImage& into) {
            into = host;
            return true;
        }));
        wf.History.SetEntryText([](int i) { return "Step " + std::to_string(i); });
        wf.Begin(host);
    }
    TExperienceChoice noExperience{};
};

TEST_F(WorkflowFixture, BeginMeasuresTheImageAndStartsTheHistory) {
    TColorQuad light{}, dark{};
    ImageLightDarkPoints(host.Desc(), light, dark);
    EXPECT_EQ(wf.LightPoint, light);
    EXPECT_EQ(wf.DarkPoint, dark);
    EXPECT_EQ(wf.Result.pixels, host.pixels);
    EXPECT_EQ(wf.CurrentStep(), 0);
    EXPECT_EQ(wf.ShownStep(), -1);
    EXPECT_EQ(wf.History.EntryCount(), 1);
    EXPECT_FALSE(wf.Processed);
}

TEST_F(WorkflowFixture, StartWithoutRegionsIsTheIdentityAndEnablesOK) {
    EXPECT_FALSE(UpdateControls(wf, noExperience).btOK);
    wf.AutoCorrection = false;
    wf.Result.pixels.assign(wf.Result.pixels.size(), 0); // so that a missing write shows
    const TStartOutcome out = wf.Start();
    ASSERT_EQ(out.result, TStartResult::Done);
    EXPECT_FALSE(wf.Busy);
    EXPECT_TRUE(wf.Processed);
    EXPECT_TRUE(UpdateControls(wf, noExperience).btOK);
    EXPECT_EQ(wf.ShownStep(), 1);
    EXPECT_EQ(wf.CurrentStep(), 0);
    ASSERT_EQ(wf.History.Corrections().Count(), 1);
    for (int y = 0; y < host.height; ++y)
        for (int x = 0; x < host.width * 3; ++x)
            ASSERT_EQ(wf.Result.pixels[size_t(y) * host.stride + x],
                      host.pixels[size_t(y) * host.stride + x]);
    EXPECT_EQ(wf.Initial.pixels, host.pixels);
}

TEST_F(WorkflowFixture, StartTwiceAtOneStepKeepsTheSecondCorrection) {
    AddRegion(wf.Regions, kRegionWhite, {20, 2, 30, 15});
    wf.WhiteLevel = kLevelSuperSoft;
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    const auto first = wf.History.Corrections()[0]->blocks;

    wf.WhiteLevel = kLevelMean;
    wf.WhiteColorAndBrightness = false;
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    ASSERT_EQ(wf.History.Corrections().Count(), 1);
    EXPECT_EQ(wf.History.EntryCount(), 1);
    EXPECT_EQ(wf.ShownStep(), 1);
    EXPECT_EQ(wf.Regions.Count(), 1); // Start keeps the regions

    TCorrection expected;
    ASSERT_TRUE(SolveCorrection(wf.Regions, wf.Params(), expected));
    EXPECT_EQ(wf.History.Corrections()[0]->blocks, expected.blocks);
    EXPECT_NE(first, expected.blocks);
    TBgrImage result = host;
    ApplyCorrection(host.Desc(), result.Desc(), expected);
    EXPECT_EQ(wf.Result.pixels, result.pixels);
    EXPECT_NE(wf.Result.pixels, host.pixels);
}

TEST_F(WorkflowFixture, ParamsFromTheControlsInChannelOrder) {
    wf.WhitePoints.Add(std::make_unique<TSpaceColor>(TSpaceColor{kModeRGB, {250, 240, 230, 7}}));
    wf.WhitePoints.Add(std::make_unique<TSpaceColor>(TSpaceColor{kModeRGB, {251, 241, 231, 0}}));
    wf.BlackPoints.Add(std::make_unique<TSpaceColor>(TSpaceColor{kModeLab, {10, 20, 30, 40}}));
    wf.ActiveColor = TSpaceColor{kModeCMYK, {1, 2, 3, 4}};

    // Nothing selected (or a selection beyond the list): pure RGB white and black.
    for (int index : {-1, 5}) {
        wf.WhitePointIndex = wf.BlackPointIndex = index;
        const TCorrectionParams p = wf.Params();
        EXPECT_EQ(p.whiteTarget, (TSpaceColor{kModeRGB, {255, 255, 255, 0}}));
        EXPECT_EQ(p.blackTarget, (TSpaceColor{kModeRGB, {0, 0, 0, 0}}));
    }

    wf.WhitePointIndex = 1;
    wf.BlackPointIndex = 0;
    wf.AutoCorrection = true;
    wf.WhiteLevel = kLevelDeep;
    wf.BlackLevel = kLevelNone;
    wf.WhiteColorAndBrightness = false;
    wf.BlackColorAndBrightness = true;
    wf.ColorOnly = false;
    const TCorrectionParams p = wf.Params();
    EXPECT_EQ(p.whiteTarget, (TSpaceColor{kModeRGB, {231, 241, 251, 0}}));
    EXPECT_EQ(p.blackTarget, (TSpaceColor{kModeLab, {30, 20, 10, 40}}));
    EXPECT_EQ(p.activeColor, (TSpaceColor{kModeCMYK, {3, 2, 1, 4}}));
    EXPECT_TRUE(p.autoCorrection);
    EXPECT_EQ(p.whiteLevel, kLevelDeep);
    EXPECT_EQ(p.blackLevel, kLevelNone);
    EXPECT_FALSE(p.whiteColorAndBrightness);
    EXPECT_TRUE(p.blackColorAndBrightness);
    EXPECT_FALSE(p.colorOnly);
    EXPECT_EQ(p.image.pixels, wf.Initial.pixels.data());
    EXPECT_EQ(p.image.width, host.width);
    EXPECT_EQ(p.image.height, host.height);
    EXPECT_EQ(p.image.stride, host.stride);
    EXPECT_EQ(p.image.channels, 3);
    EXPECT_EQ(p.imageMode, int32_t(kModeRGB));
    EXPECT_EQ(p.imageLightPoint, wf.LightPoint);
    EXPECT_EQ(p.imageDarkPoint, wf.DarkPoint);
}

TEST_F(WorkflowFixture, AutoCorrectionBoxIsDisabledByWhiteAndBlackRegionsButStillRead) {
    EXPECT_TRUE(RegionControls(wf.Regions).chbAutocorrection);
    EXPECT_FALSE(RegionControls(wf.Regions).sbtDeleteAll);
    AddRegion(wf.Regions, kRegionWhite, {20, 2, 30, 15});
    EXPECT_TRUE(RegionControls(wf.Regions).chbAutocorrection);
    AddRegion(wf.Regions, kRegionBlack, {0, 0, 4, 4});
    const TRegionControlStates s = RegionControls(wf.Regions);
    EXPECT_FALSE(s.chbAutocorrection);
    EXPECT_TRUE(s.sbtDeleteActive && s.sbtDeleteAll);

    // The box keeps its checked state and the solver still gets it.
    wf.AutoCorrection = true;
    EXPECT_TRUE(wf.Params().autoCorrection);
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    EXPECT_TRUE(wf.AutoCorrection);
    // Once a black region is gone, automatic detection matters again.
    wf.Regions.SetActive(wf.Regions.FindKind(kRegionBlack));
    wf.DeleteActive();
    EXPECT_TRUE(RegionControls(wf.Regions).chbAutocorrection);
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    const auto withAuto = wf.History.Corrections()[0]->blocks;
    wf.AutoCorrection = false;
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    EXPECT_NE(wf.History.Corrections()[0]->blocks, withAuto);
}

TEST_F(WorkflowFixture, CancelAsksOnlyOnceProcessed) {
    EXPECT_EQ(wf.Cancel(), TCancelAction::Close);
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    EXPECT_EQ(wf.Cancel(), TCancelAction::Ask);
}

TEST_F(WorkflowFixture, FromImageToolReachesTheRightPaneAfterStart) {
    const TToolChange chosen = wf.ChooseFromImage();
    EXPECT_TRUE(chosen.left);
    EXPECT_FALSE(chosen.right); // no processed image yet
    EXPECT_EQ(wf.LeftTool, kToolFromImage);
    EXPECT_EQ(wf.RightTool, kToolNone);
    EXPECT_TRUE(wf.FromImageDown);

    const TStartOutcome out = wf.Start();
    EXPECT_TRUE(out.tools.right);
    EXPECT_EQ(wf.RightTool, kToolFromImage);
    EXPECT_EQ(wf.LeftTool, kToolFromImage);

    // Another tool on either pane takes the from-image tool off the other.
    EXPECT_TRUE(wf.SetRightTool(kToolHand).left);
    EXPECT_EQ(wf.LeftTool, kToolNone);
    EXPECT_FALSE(wf.FromImageDown);
    wf.ChooseFromImage();
    EXPECT_EQ(wf.RightTool, kToolFromImage);
    const TToolChange c = wf.SetLeftTool(kToolGray);
    EXPECT_TRUE(c.left && c.right);
    EXPECT_EQ(wf.RightTool, kToolNone);
    EXPECT_TRUE(wf.RefToolDown(kToolGray));
    EXPECT_FALSE(wf.RefToolDown(kToolWhite));
}

TEST_F(WorkflowFixture, RightToolWaitsForAProcessedImage) {
    EXPECT_FALSE(wf.SetRightTool(kToolZoom).right);
    EXPECT_EQ(wf.RightTool, kToolNone);
    wf.Start();
    EXPECT_TRUE(wf.SetRightTool(kToolZoom).right);
    EXPECT_EQ(wf.RightTool, kToolZoom);
}

TEST_F(WorkflowFixture, ReplaceImageAndMoveImageRight) {
    AddRegion(wf.Regions, kRegionWhite, {20, 2, 30, 15});
    wf.WhiteLevel = kLevelSuperSoft;
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    const auto step1 = wf.Result.pixels;
    ASSERT_EQ(wf.ReplaceImage(), TStepMove::Moved);
    EXPECT_EQ(wf.Initial.pixels, step1);
    EXPECT_EQ(wf.CurrentStep(), 1);
    EXPECT_EQ(wf.Regions.Count(), 0);
    EXPECT_EQ(wf.ReplaceImage(), TStepMove::None);

    ASSERT_EQ(wf.Back(), TStepMove::Moved);
    EXPECT_EQ(wf.Initial.pixels, host.pixels);
    EXPECT_EQ(wf.Result.pixels, step1); // history moves leave the right pane alone
    EXPECT_FALSE(UpdateControls(wf, noExperience).sbtMoveImageRight); // not at step 0
}

TEST_F(WorkflowFixture, MoveImageRightCopiesTheInitialImage) {
    AddRegion(wf.Regions, kRegionWhite, {20, 2, 30, 15});
    wf.WhiteLevel = kLevelSuperSoft;
    wf.Start();
    wf.ReplaceImage(); // step 1 on both sides
    EXPECT_FALSE(wf.MoveImageRight());
    AddRegion(wf.Regions, kRegionWhite, {0, 0, 30, 15});
    wf.Start(); // step 2 on the right
    ASSERT_EQ(wf.ShownStep(), 2);
    ASSERT_TRUE(wf.MoveImageRight());
    EXPECT_EQ(wf.ShownStep(), 1);
    EXPECT_EQ(wf.Result.pixels, wf.Initial.pixels);
}

TEST_F(WorkflowFixture, HistoryMovesAreBusyOnlyWhileRunning) {
    bool busyDuringReload = false;
    wf.History.SetReload(ImageReload([&](TBgrImage& into) {
        busyDuringReload = wf.Busy;
        into = host;
        return true;
    }));
    wf.Start();
    wf.ReplaceImage();
    ASSERT_EQ(wf.Back(), TStepMove::Moved);
    EXPECT_TRUE(busyDuringReload);
    EXPECT_FALSE(wf.Busy);
}

TEST_F(WorkflowFixture, DeleteActiveMakesTheOneBeforeActive) {
    AddRegion(wf.Regions, kRegionColor, {0, 0, 2, 2});
    AddRegion(wf.Regions, kRegionColor, {3, 3, 5, 5});
    AddRegion(wf.Regions, kRegionColor, {6, 6, 8, 8});
    AddRegion(wf.Regions, kRegionColor, {9, 9, 11, 11});
    wf.Regions.SetActive(wf.Regions[2]);

    TRegionRepaint r = wf.DeleteActive();
    EXPECT_EQ(wf.Regions.Count(), 3);
    EXPECT_TRUE(wf.Regions[1]->active);
    // The deleted area, then the new active one and every one after it (their numbers shift).
    EXPECT_EQ(r.rects, (std::vector<TRect>{{6, 6, 8, 8}, {3, 3, 5, 5}, {9, 9, 11, 11}}));
    EXPECT_TRUE(r.deleteEnabled);

    wf.Regions.SetActive(wf.Regions[0]);
    r = wf.DeleteActive();
    EXPECT_TRUE(wf.Regions[0]->active); // the first goes: the new first takes over
    EXPECT_EQ(wf.Regions[0]->Rect(), (TRect{3, 3, 5, 5}));
    EXPECT_EQ(r.rects.size(), 3u);

    wf.Regions.ClearActive();
    r = wf.DeleteActive();
    EXPECT_TRUE(r.rects.empty()); // nothing active, nothing deleted
    EXPECT_EQ(wf.Regions.Count(), 2);

    wf.Regions.SetActive(wf.Regions[0]);
    wf.DeleteActive();
    wf.Regions.SetActive(wf.Regions[0]);
    r = wf.DeleteActive();
    EXPECT_EQ(wf.Regions.Count(), 0);
    EXPECT_FALSE(r.deleteEnabled);

    AddRegion(wf.Regions, kRegionGray, {0, 0, 2, 2});
    r = wf.DeleteAll();
    EXPECT_EQ(wf.Regions.Count(), 0);
    EXPECT_TRUE(r.wholePane);
    EXPECT_FALSE(r.deleteEnabled);
}

TEST_F(WorkflowFixture, ApplyExperienceShowsItsLastStep) {
    TCorrectionList experience;
    TCorrection c;
    c.blocks.push_back(TLutBlock::Identity());
    for (int i = 0; i < 256; ++i)
        c.blocks[0].Table(1)[i] = uint8_t(255 - i);
    experience.AddCopy(c);
    experience.AddCopy(c);
    experience.AddCopy(c);
    AddRegion(wf.Regions, kRegionGray, {0, 0, 2, 2});
    wf.ApplyExperience(experience);
    EXPECT_TRUE(wf.Processed);
    EXPECT_EQ(wf.ShownStep(), 3);
    EXPECT_EQ(wf.Regions.Count(), 0);
    TBgrImage expected = host;
    ApplyCorrection(host.Desc(), expected.Desc(), c); // inverted green, three times: once
    EXPECT_EQ(wf.Result.pixels, expected.pixels);
    EXPECT_TRUE(UpdateControls(wf, noExperience).btForward);
}

struct EnablingCase {
    const char* name;
    bool processed;
    int rightScale;
    int steps;  // passes made (entries beyond 0)
    int backTo; // step moved back to afterwards
    bool start; // a Start at that step
    TExperienceChoice experiences;
    TControlStates expected;
};

TControlStates States(std::initializer_list<bool TControlStates::*> on) {
    TControlStates s;
    for (auto m : on)
        s.*m = true;
    return s;
}

using S = TControlStates;
const EnablingCase kEnablingCases[] = {
    {"before any Start", false, 1, 0, 0, false, {}, {}},
    {"experiences listed",
     false,
     1,
     0,
     0,
     false,
     {0, 2},
     States({&S::btApplyExperience, &S::btEditExperience})},
    {"listed, none selected", false, 1, 0, 0, false, {-1, 2}, States({&S::btEditExperience})},
    {"after Start",
     true,
     1,
     0,
     0,
     true,
     {},
     States({&S::btOK, &S::sbtScale2, &S::btZoom2, &S::sbtHand2, &S::sbtEyeDropper2, &S::sbtZoomIn2,
             &S::sbtZoomOut2, &S::sbtReplaceImage, &S::btSaveExperience})},
    {"largest scale",
     true,
     16,
     0,
     0,
     true,
     {},
     States({&S::btOK, &S::sbtScale2, &S::btZoom2, &S::sbtHand2, &S::sbtEyeDropper2, &S::sbtZoomOut2,
             &S::sbtReplaceImage, &S::btSaveExperience})},
    {"smallest scale",
     true,
     -16,
     0,
     0,
     true,
     {},
     States({&S::btOK, &S::sbtScale2, &S::btZoom2, &S::sbtHand2, &S::sbtEyeDropper2, &S::sbtZoomIn2,
             &S::sbtReplaceImage, &S::btSaveExperience})},
    {"two passes, both panes at step 2",
     true,
     1,
     2,
     2,
     false,
     {},
     States({&S::btOK, &S::sbtScale2, &S::btZoom2, &S::sbtHand2, &S::sbtEyeDropper2, &S::sbtZoomIn2,
             &S::sbtZoomOut2, &S::btBack, &S::btSaveExperience})},
    {"two passes, back at 1",
     true,
     1,
     2,
     1,
     false,
     {},
     States({&S::btOK, &S::sbtScale2, &S::btZoom2, &S::sbtHand2, &S::sbtEyeDropper2, &S::sbtZoomIn2,
             &S::sbtZoomOut2, &S::sbtReplaceImage, &S::sbtMoveImageRight, &S::btBack, &S::btForward,
             &S::btSaveExperience})},
    {"two passes, back at 0",
     true,
     1,
     2,
     0,
     false,
     {},
     States({&S::btOK, &S::sbtScale2, &S::btZoom2, &S::sbtHand2, &S::sbtEyeDropper2, &S::sbtZoomIn2,
             &S::sbtZoomOut2, &S::sbtReplaceImage, &S::btForward, &S::btSaveExperience})},
};

TEST(WorkflowEnabling, UpdateControlsTable) {
    for (const EnablingCase& c : kEnablingCases) {
        TWorkflow wf;
        const TBgrImage host = DimImage(8, 8, 3);
        wf.History.SetReload(ImageReload([&](TBgrImage& into) {
            into = host;
            return true;
        }));
        wf.Begin(host);
        for (int i = 0; i < c.steps; ++i) {
            wf.Start();
            wf.ReplaceImage();
        }
        wf.GoToStep(c.backTo);
        if (c.start) wf.Start();
        ASSERT_EQ(wf.Processed, c.processed) << c.name;
        wf.RightScale = c.rightScale;
        EXPECT_EQ(UpdateControls(wf, c.experiences), c.expected) << c.name;
    }
}

} // namespace
