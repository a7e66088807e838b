// The correction workflow and the undo history through the window's controls: what a click does
// to the workflow, and what the panes, labels and enabled states then show. The rules themselves
// are pinned without a window (Workflow_test, History_test).
#include "workspace/win32/MainForm.h"

#include <gtest/gtest.h>

#include "MainWindowTest.h"
#include "StepRun.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "engine/ApplyCorrection.h"
#include "engine/Stream.h"

namespace {

struct TWorkflowWindowTest : TMainWindowTest {
    void SetUp() override {
        folder.Write("Language/Russian.ini", LanguageFileText("ru", 1049));
        CopyLanguageFiles({"English.ini"});
        WriteImage();
        UseLanguage();
        StoreEarlierRun();
    }
    static void Click(TMainForm& form, TMainId name) { SendMessageA(form.Control(name), BM_CLICK, 0, 0); }
    static bool Enabled(TMainForm& form, TMainId name) {
        return IsWindowEnabled(form.Control(name)) != FALSE;
    }
    static int UndoCount(TMainForm& form) {
        return static_cast<int>(SendMessageA(form.Control(TMainId::cmbUndo), CB_GETCOUNT, 0, 0));
    }
    static int UndoSelection(TMainForm& form) {
        return static_cast<int>(SendMessageA(form.Control(TMainId::cmbUndo), CB_GETCURSEL, 0, 0));
    }
    static std::string UndoText(TMainForm& form, int i) {
        char text[128] = {};
        SendMessageA(form.Control(TMainId::cmbUndo), CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text));
        return text;
    }
    // A user's choice in the drop-down list.
    static void ChooseUndo(TMainForm& form, int i) {
        HWND undo = form.Control(TMainId::cmbUndo);
        SendMessageA(undo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(undo), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(undo));
    }
    static void AddRegion(TMainForm& form, uint8_t kind, TRect r) {
        CreateRegionFromRect(form.Workflow().Regions, r, kind, TSpaceColor{});
        form.LeftPane().PaintPane();
    }
};

} // namespace

TEST_F(TWorkflowWindowTest, StartShowsTheProcessedStepAndTwiceKeepsOneCorrection) {
    TMainForm form(Options());
    TWorkflow& w = form.Workflow();
    EXPECT_FALSE(Enabled(form, TMainId::btOK));
    EXPECT_FALSE(form.RightPane().ImagePresent());
    bool okAfterStart = false;
    std::string label;
    int levelClicks = 0;
    std::unique_ptr<TPopupChooser> chooser;
    Run(form, {
                  [&] {
                      // No regions, no auto-correction: the identity, yet a processed image.
                      Click(form, TMainId::sbtStart);
                      return true;
                  },
                  [&] {
                      okAfterStart = Enabled(form, TMainId::btOK);
                      label = TextOf(form.Control(TMainId::lbSecondImage));
                      return true;
                  },
                  [&] {
                      // The level button's menu, entry "deep", chosen with the mouse.
                      if (!chooser) {
                          chooser = std::make_unique<TPopupChooser>(4, 5);
                          PostMessageA(form.Control(TMainId::btBlackLevel), BM_CLICK, 0, 0);
                          return false;
                      }
                      return w.BlackLevel == kLevelDeep || ++levelClicks > 200;
                  },
                  [&] {
                      AddRegion(form, kRegionWhite, {10, 12, 14, 15});
                      Click(form, TMainId::sbtStart);
                      return true;
                  },
              });
    EXPECT_TRUE(okAfterStart);
    EXPECT_EQ(label, "Processed image (step 1)");
    EXPECT_EQ(w.BlackLevel, kLevelDeep);
    EXPECT_EQ(TextOf(form.Control(TMainId::btBlackLevel)), "deep");
    // The second Start at step 0 replaced the first one's correction.
    EXPECT_EQ(w.History.Corrections().Count(), 1);
    EXPECT_EQ(UndoCount(form), 1);
    EXPECT_TRUE(form.RightPane().ImagePresent());
    TBgrImage expected = w.Initial;
    ApplyCorrection(w.Initial.Desc(), expected.Desc(), *w.History.Corrections()[0]);
    EXPECT_EQ(w.Result.pixels, expected.pixels);
    EXPECT_NE(w.Result.pixels, w.Initial.pixels);
}

TEST_F(TWorkflowWindowTest, FromImageToolAndTheDisabledAutoCorrectionBox) {
    TMainForm form(Options());
    TWorkflow& w = form.Workflow();
    bool rightBefore = true, boxEnabled = true, boxChecked = false;
    Run(form, {
                  [&] {
                      Click(form, TMainId::sbtFromImage);
                      SendMessageA(form.Control(TMainId::chbAutocorrection), BM_SETCHECK, BST_CHECKED, 0);
                      AddRegion(form, kRegionWhite, {10, 12, 14, 15});
                      AddRegion(form, kRegionBlack, {0, 0, 3, 3});
                      return true;
                  },
                  [&] {
                      rightBefore = form.RightPane().Tool() == kToolFromImage;
                      boxEnabled = Enabled(form, TMainId::chbAutocorrection);
                      boxChecked = SendMessageA(form.Control(TMainId::chbAutocorrection), BM_GETCHECK, 0,
                                                0) == BST_CHECKED;
                      Click(form, TMainId::sbtStart);
                      return true;
                  },
              });
    EXPECT_EQ(form.LeftPane().Tool(), kToolFromImage);
    EXPECT_FALSE(rightBefore); // no processed image yet
    EXPECT_EQ(form.RightPane().Tool(), kToolFromImage);
    EXPECT_EQ(w.RightTool, kToolFromImage);
    EXPECT_FALSE(boxEnabled);
    EXPECT_TRUE(boxChecked);
    EXPECT_TRUE(w.AutoCorrection); // read although disabled
}

TEST_F(TWorkflowWindowTest, HistoryMovesThroughTheUndoList) {
    TMainForm form(Options());
    TWorkflow& w = form.Workflow();
    std::vector<std::vector<uint8_t>> stepImage{w.Initial.pixels};
    const TRect whites[] = {{10, 12, 14, 15}, {20, 3, 26, 8}, {33, 20, 38, 28}};
    std::vector<std::function<bool()>> steps;
    for (const TRect& r : whites) {
        steps.push_back([&, r] {
            AddRegion(form, kRegionWhite, r);
            Click(form, TMainId::sbtStart);
            Click(form, TMainId::sbtReplaceImage);
            stepImage.push_back(w.Initial.pixels);
            return true;
        });
    }
    std::string labelAfterBack;
    bool regionsAfterBack = true, forwardEnabled = false, moveRightEnabled = false;
    steps.push_back([&] {
        EXPECT_EQ(UndoCount(form), 4);
        EXPECT_EQ(UndoText(form, 3), "Step 3");
        EXPECT_FALSE(Enabled(form, TMainId::btForward));
        AddRegion(form, kRegionGray, {1, 1, 5, 5});
        ChooseUndo(form, 1); // back from 3 to 1: the host's image again and correction 0
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(w.CurrentStep(), 1);
        EXPECT_EQ(w.Initial.pixels, stepImage[1]);
        regionsAfterBack = w.Regions.Count() > 0;
        labelAfterBack = TextOf(form.Control(TMainId::lbSecondImage));
        forwardEnabled = Enabled(form, TMainId::btForward);
        moveRightEnabled = Enabled(form, TMainId::sbtMoveImageRight);
        Click(form, TMainId::btForward);
        Click(form, TMainId::btForward);
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(w.CurrentStep(), 3);
        EXPECT_EQ(UndoSelection(form), 3);
        EXPECT_EQ(w.Initial.pixels, stepImage[3]);
        Click(form, TMainId::btBack);
        Click(form, TMainId::btBack);
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(w.Initial.pixels, stepImage[1]);
        // The right pane still shows step 3; Replace image makes it the next step.
        Click(form, TMainId::sbtReplaceImage);
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(w.CurrentStep(), 3);
        EXPECT_EQ(UndoCount(form), 4);
        EXPECT_EQ(w.Initial.pixels, stepImage[3]);
        ChooseUndo(form, 1);
        Click(form, TMainId::sbtMoveImageRight);
        return true;
    });
    Run(form, steps);
    ASSERT_EQ(stepImage.size(), 4u);
    EXPECT_NE(stepImage[1], stepImage[0]);
    EXPECT_NE(stepImage[3], stepImage[1]);
    EXPECT_FALSE(regionsAfterBack);
    EXPECT_EQ(labelAfterBack, "Processed image (step 3)");
    EXPECT_TRUE(forwardEnabled);
    EXPECT_TRUE(moveRightEnabled);
    // Move image right: the right pane shows step 1.
    EXPECT_EQ(w.ShownStep(), 1);
    EXPECT_EQ(w.Result.pixels, stepImage[1]);
    EXPECT_EQ(TextOf(form.Control(TMainId::lbSecondImage)), "Processed image (step 1)");
}

// A user's click, as the hand gives it, at the middle of a control.
static void ClickWithTheMouse(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    MouseInClient(control, r.right / 2, r.bottom / 2);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
}

TEST_F(TWorkflowWindowTest, EnabledStatesFollowWhatTheUserChanges) {
    TMainForm form(Options());
    TWorkflow& w = form.Workflow();
    auto enabled = [&](TMainId id) { return Enabled(form, id); };
    HWND box = form.Control(TMainId::PaintBox1);
    auto mouseTo = [box](int x, int y) { MouseInClient(box, x, y); };
    std::vector<std::function<bool()>> steps = {
        [&] {
            for (TMainId id :
                 {TMainId::btOK, TMainId::sbtDeleteAll, TMainId::sbtDeleteActive, TMainId::btBack,
                  TMainId::btForward, TMainId::sbtReplaceImage, TMainId::btSaveExperience})
                EXPECT_FALSE(enabled(id)) << MainRow(id).name;
            ClickWithTheMouse(form.Control(TMainId::sbtRefWhiteV));
            return true;
        },
        [&] { return w.LeftTool == kToolWhite; },
        // A white region drawn on the left pane.
        [&] {
            mouseTo(8, 6);
            return true;
        },
        [&] {
            mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
            return true;
        },
        [&] {
            mouseTo(14, 12);
            return true;
        },
        [&] {
            mouseTo(20, 18);
            return true;
        },
        [&] {
            mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
            return true;
        },
        [&] {
            if (w.Regions.Count() != 1) return false;
            EXPECT_TRUE(enabled(TMainId::sbtDeleteAll));
            EXPECT_TRUE(enabled(TMainId::sbtDeleteActive));
            ClickWithTheMouse(form.Control(TMainId::sbtDeleteAll));
            return true;
        },
        [&] {
            if (w.Regions.Count() != 0) return false;
            EXPECT_FALSE(enabled(TMainId::sbtDeleteAll));
            EXPECT_FALSE(enabled(TMainId::sbtDeleteActive));
            ClickWithTheMouse(form.Control(TMainId::sbtStart));
            return true;
        },
        [&] {
            if (!w.Processed) return false;
            // Step 0 shown beside step 1: OK, Save and Replace image; nothing to go back to.
            EXPECT_TRUE(enabled(TMainId::btOK));
            EXPECT_TRUE(enabled(TMainId::btSaveExperience));
            EXPECT_TRUE(enabled(TMainId::sbtReplaceImage));
            EXPECT_FALSE(enabled(TMainId::btBack));
            ClickWithTheMouse(form.Control(TMainId::sbtReplaceImage));
            return true;
        },
        [&] {
            if (w.CurrentStep() != 1) return false;
            EXPECT_TRUE(enabled(TMainId::btBack));
            EXPECT_FALSE(enabled(TMainId::btForward));
            EXPECT_FALSE(enabled(TMainId::sbtReplaceImage));
            ClickWithTheMouse(form.Control(TMainId::btBack));
            return true;
        },
        [&] {
            if (w.CurrentStep() != 0) return false;
            EXPECT_FALSE(enabled(TMainId::btBack));
            EXPECT_TRUE(enabled(TMainId::btForward));
            EXPECT_TRUE(enabled(TMainId::sbtReplaceImage));
            EXPECT_FALSE(enabled(TMainId::sbtMoveImageRight)); // step 0 cannot move right
            return true;
        },
    };
    Run(form, steps, {5, true, 4000});
    EXPECT_EQ(w.CurrentStep(), 0);
}

TEST_F(TWorkflowWindowTest, BackWhenTheHostImageCannotBeReadAgainKeepsTheStep) {
    TMainForm form(Options());
    TWorkflow& w = form.Workflow();
    std::vector<uint8_t> atStep1;
    Run(form, {
                  [&] {
                      AddRegion(form, kRegionWhite, {10, 12, 14, 15});
                      Click(form, TMainId::sbtStart);
                      Click(form, TMainId::sbtReplaceImage);
                      atStep1 = w.Initial.pixels;
                      // The exchange file now holds another size: no image to go back to.
                      folder.WriteBytes("image.tmp", ExchangeBytes(20, 30));
                      Click(form, TMainId::btBack);
                      return true;
                  },
                  [&] { return boxes.Count() > 0; },
              });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "The operation could not be completed.");
    EXPECT_EQ(w.CurrentStep(), 1);
    EXPECT_EQ(UndoSelection(form), 1);
    EXPECT_EQ(w.Initial.pixels, atStep1);
}
