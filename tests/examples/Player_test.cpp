#include "examples/Player.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "examples/MasterFormTable.h"
#include "localization/ProfileFile.h"

namespace {

// A main window with a few controls at fixed screen places; the left pane shows the image at 2:1
// scrolled by (10, 20) image pixels.
class TFakeGeometry : public TAnchorGeometry {
  public:
    std::map<uint8_t, TRect> controls = {
        {snToolPanel1, {0, 0, 400, 30}},       {snImage1, {10, 40, 410, 440}},
        {snHScrollBar1, {10, 440, 410, 456}},  {snOptionPanel, {600, 40, 800, 540}},
        {snStartButton, {620, 400, 700, 430}}, {snUndoPanel, {0, 460, 300, 490}},
    };
    std::optional<TShowPoint> dialog;
    uint8_t dropDown = snNone;
    int32_t optionWidth = 200, bottomHeight = 100;

    std::optional<TShowPoint> DialogOrigin() const override { return dialog; }
    uint8_t OpenDropDown() const override { return dropDown; }
    std::optional<TRect> ControlRect(uint8_t anchor) const override {
        auto it = controls.find(anchor);
        if (it == controls.end()) return std::nullopt;
        return it->second;
    }
    TShowPoint PaneToImage(int, TShowPoint local) const override {
        return {local.x / 2 + 10, local.y / 2 + 20};
    }
    TShowPoint ImageToPane(int, TShowPoint image) const override {
        return {(image.x - 10) * 2, (image.y - 20) * 2};
    }
    int32_t OptionPanelWidth() const override { return optionWidth; }
    int32_t BottomPanelHeight() const override { return bottomHeight; }
    int32_t ScreenWidth() const override { return 1024; }
    int32_t ScreenHeight() const override { return 768; }
};

TMouseCommand Mouse(uint8_t action, uint32_t anchor, int32_t x, int32_t y, uint8_t scale = 1) {
    TMouseCommand m;
    m.Action = action;
    m.Anchor = anchor;
    m.X = x;
    m.Y = y;
    m.ScaleX = m.ScaleY = scale;
    return m;
}

const TMouseCommand& MouseAt(const TPluginExample& e, int i) {
    return *static_cast<const TMouseCommand*>(e.Items(i));
}

TEST(LocateAnchor, FirstControlContainingThePointGivesAnchorAndLocalPoint) {
    TFakeGeometry g;
    TPluginExample e;
    struct Case {
        TShowPoint p;
        TLocatedPoint want;
    } cases[] = {
        {{5, 5}, {snToolPanel1, 5, 5, 1, 1}},
        // Inside the option panel, the Start button comes first.
        {{630, 410}, {snStartButton, 10, 10, 1, 1}},
        {{610, 50}, {snOptionPanel, 10, 10, 1, 1}},
        // The pane: image coordinates, never scaled.
        {{30, 60}, {snImage1, 20, 30, 0, 0}},
        {{20, 450}, {snHScrollBar1, 10, 10, 1, 1}},
        {{900, 700}, {snNone, 900, 700, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocateAnchor(g, e, c.p), c.want) << c.p.x << "," << c.p.y;
}

TEST(LocateAnchor, DialogAndOpenDropDownComeBeforeTheControls) {
    TFakeGeometry g;
    TPluginExample e;
    g.dropDown = snUndoPanel;
    EXPECT_EQ(LocateAnchor(g, e, {30, 60}), (TLocatedPoint{snUndoPanel, 30, -400, 1, 1}));
    g.dialog = TShowPoint{100, 200};
    EXPECT_EQ(LocateAnchor(g, e, {130, 260}), (TLocatedPoint{snDialog, 30, 60, 1, 1}));
}

TEST(LocateAnchor, RelativePresetIsTheOffsetFromTheLastAbsoluteCommand) {
    TFakeGeometry g;
    TPluginExample e;
    // No absolute command yet: the point's own anchor.
    EXPECT_EQ(LocateAnchor(g, e, {630, 410}, snRelative).anchor, snStartButton);
    e.AddAction(Mouse(kActMouseMove, snStartButton, 10, 10));
    e.AddAction(Mouse(kActMouseMove, snRelative, 50, 50)); // skipped when looking for the base
    e.AddDelay(1000);
    EXPECT_EQ(LocateAnchor(g, e, {640, 400}, snRelative), (TLocatedPoint{snRelative, 10, -10, 1, 1}));
}

TEST(ResolveAnchor, ScalesWithTiesToEvenAndClampsToTheScreen) {
    TFakeGeometry g;
    TPluginExample e;
    e.Header.ReferenceWidth = 200;
    e.Header.ReferenceHeight = 100;
    g.optionWidth = 300;  // x * 1.5
    g.bottomHeight = 150; // y * 1.5
    e.AddAction(Mouse(kActMouseMove, snOptionPanel, 100, 20));
    e.AddAction(Mouse(kActMouseMove, snOptionPanel, 1, 3));        // 1.5 -> 2, 4.5 -> 4
    e.AddAction(Mouse(kActMouseMove, snOptionPanel, 1, 3, 0));     // not scaled
    e.AddAction(Mouse(kActMouseMove, snOptionPanel, 5000, -5000)); // off the screen
    EXPECT_EQ(ResolveAnchor(g, e, 0), (TShowPoint{600 + 150, 40 + 30}));
    EXPECT_EQ(ResolveAnchor(g, e, 1), (TShowPoint{602, 44}));
    EXPECT_EQ(ResolveAnchor(g, e, 2), (TShowPoint{601, 43}));
    EXPECT_EQ(ResolveAnchor(g, e, 3), (TShowPoint{1023, 0}));
}

TEST(ResolveAnchor, ZeroReferenceSizeLeavesThePointUnscaled) {
    TFakeGeometry g;
    TPluginExample e;
    e.AddAction(Mouse(kActMouseMove, snOptionPanel, 7, 9));
    EXPECT_EQ(ResolveAnchor(g, e, 0), (TShowPoint{607, 49}));
}

TEST(ResolveAnchor, RelativeChainsLeanOnTheNearestAbsoluteCommandAndImagesMapThroughThePane) {
    TFakeGeometry g;
    TPluginExample e;
    e.Header.ReferenceWidth = 200;
    e.Header.ReferenceHeight = 100;
    e.AddAction(Mouse(kActMouseMove, snImage1, 20, 30, 0)); // pane (20, 20) -> screen (30, 60)
    e.AddDelay(5);
    e.AddAction(Mouse(kActMouseMove, snRelative, 5, 6));
    e.AddAction(Mouse(kActMouseMove, snRelative, 1, 1));
    EXPECT_EQ(ResolveAnchor(g, e, 0), (TShowPoint{30, 60}));
    EXPECT_EQ(ResolveAnchor(g, e, 2), (TShowPoint{35, 66}));
    // Offsets add to the base, never to each other.
    EXPECT_EQ(ResolveAnchor(g, e, 3), (TShowPoint{31, 61}));
    // A recorded point plays back where it was recorded.
    const TLocatedPoint at = LocateAnchor(g, e, {345, 123});
    e.AddAction(Mouse(kActMouseMove, at.anchor, at.x, at.y, at.scaleX));
    EXPECT_EQ(ResolveAnchor(g, e, 4), (TShowPoint{344, 122})); // the 2:1 pane keeps even pixels
}

TEST(RecordMessage, ClickDragAndIgnoredPlaces) {
    TFakeGeometry g;
    TPluginExample e;
    // A click: move, click, pause.
    EXPECT_TRUE(RecordMessage(e, g, TRecordedMessage::LeftDown, {630, 410}, true));
    EXPECT_TRUE(RecordMessage(e, g, TRecordedMessage::LeftUp, {630, 410}, false));
    ASSERT_EQ(e.Count(), 3);
    EXPECT_EQ(MouseAt(e, 0).Action, kActMouseMove);
    EXPECT_EQ(MouseAt(e, 1).Action, kActLButtonClick);
    EXPECT_EQ(MouseAt(e, 1).Anchor, snStartButton);
    EXPECT_EQ(static_cast<const TDelayCommand*>(e.Items(2))->Delay, 1000);
    // A drag: move + down, move + up, pause.
    RecordMessage(e, g, TRecordedMessage::LeftDown, {30, 60}, true);
    RecordMessage(e, g, TRecordedMessage::LeftUp, {130, 160}, false);
    ASSERT_EQ(e.Count(), 8);
    EXPECT_EQ(MouseAt(e, 4).Action, kActLButtonDown);
    EXPECT_EQ(MouseAt(e, 5).Action, kActMouseMove);
    EXPECT_EQ(MouseAt(e, 6).Action, kActLButtonUp);
    EXPECT_EQ(MouseAt(e, 6).X, 70);
    // Scroll bars and places outside every control record nothing.
    EXPECT_FALSE(RecordMessage(e, g, TRecordedMessage::LeftDown, {20, 450}, true));
    EXPECT_FALSE(RecordMessage(e, g, TRecordedMessage::RightDown, {900, 700}, false));
    EXPECT_EQ(e.Count(), 8);
}

TEST(RecordMessage, ReleaseAtTheSameSpotAfterAnotherButtonIsNoClick) {
    TFakeGeometry g;
    TPluginExample e;
    RecordMessage(e, g, TRecordedMessage::RightDown, {630, 410}, false);
    RecordMessage(e, g, TRecordedMessage::LeftUp, {630, 410}, false);
    ASSERT_EQ(e.Count(), 5);
    EXPECT_EQ(MouseAt(e, 1).Action, kActRButtonDown);
    EXPECT_EQ(MouseAt(e, 3).Action, kActLButtonUp);
}

TEST(RecordMessage, MoveAfterALostReleaseEndsThePress) {
    TFakeGeometry g;
    TPluginExample e;
    EXPECT_FALSE(RecordMessage(e, g, TRecordedMessage::MouseMove, {30, 60}, false)); // empty example
    RecordMessage(e, g, TRecordedMessage::LeftDown, {30, 60}, true);
    EXPECT_FALSE(RecordMessage(e, g, TRecordedMessage::MouseMove, {40, 60}, true)); // still held
    EXPECT_TRUE(RecordMessage(e, g, TRecordedMessage::MouseMove, {50, 60}, false));
    ASSERT_EQ(e.Count(), 5);
    EXPECT_EQ(MouseAt(e, 3).Action, kActLButtonUp);
    EXPECT_FALSE(RecordMessage(e, g, TRecordedMessage::MouseMove, {60, 60}, false)); // last is a pause
}

TEST(RecordMessage, SyntheticClickIsRelativeToTheLastAbsoluteCommand) {
    TFakeGeometry g;
    TPluginExample e;
    RecordMessage(e, g, TRecordedMessage::RightDown, {30, 60}, false);
    RecordMessage(e, g, TRecordedMessage::RightUp, {30, 60}, false);
    // The popup menu's entry lies outside every control: not recorded.
    EXPECT_FALSE(RecordMessage(e, g, TRecordedMessage::SyntheticClick, {900, 700}, false));
    EXPECT_TRUE(RecordMessage(e, g, TRecordedMessage::SyntheticClick, {70, 90}, false));
    ASSERT_EQ(e.Count(), 6);
    EXPECT_EQ(MouseAt(e, 3).Anchor, snRelative);
    EXPECT_EQ(MouseAt(e, 4).Action, kActLButtonClick);
    EXPECT_EQ(MouseAt(e, 4).X, 40);
    EXPECT_EQ(MouseAt(e, 4).Y, 30);
    EXPECT_EQ(ResolveAnchor(g, e, 4), (TShowPoint{70, 90}));
}

TEST(MasterRules, ButtonsAndCaption) {
    struct Case {
        bool down, commands, modified, editor;
        TMasterButtonStates want;
    } cases[] = {
        {false, false, false, true, {false, false, false, false, true, false, false}},
        {true, false, false, true, {true, false, false, true, false, false, false}},
        {true, true, true, true, {true, false, false, true, false, false, false}},
        {false, true, false, true, {false, true, true, true, true, false, true}},
        {false, true, true, true, {false, true, true, true, true, true, true}},
        {false, true, true, false, {false, true, true, false, true, true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MasterButtonStates(c.down, c.commands, c.modified, c.editor), c.want)
            << c.down << c.commands << c.modified << c.editor;

    TPluginExample e;
    e.FileName = "C:\\Shows\\Demo.epf";
    EXPECT_EQ(MasterCaption(e), "Master");
    e.AddDelay(1);
    EXPECT_EQ(MasterCaption(e), "Master: Demo.epf");
    e.FileName.clear();
    EXPECT_EQ(MasterCaption(e), "Master: Untitled");
}

TEST(PlayStep, KindsAndLookAhead) {
    TFakeGeometry g;
    TPluginExample e;
    e.AddAction(Mouse(kActMouseMove, snImage1, 20, 30, 0));
    e.AddAction(Mouse(kActLButtonClick, snImage1, 20, 30, 0));
    e.AddAction(Mouse(kActMouseMove, snImage1, 20, 30, 0));
    e.AddAction(Mouse(kActLButtonDown, snImage1, 20, 30, 0));
    e.AddAction(Mouse(kActMouseMove, snImage1, 5, 90, 0));
    e.AddAction(Mouse(kActLButtonUp, snImage1, 5, 90, 0));
    e.AddAction(Mouse(kActLButtonDown, snHScrollBar1, 1, 1));
    e.AddLanguage("English");
    e.SetCurrentLanguage(0);
    e.InsertNote(1500, "Hello", e.Count());
    e.AddDelay(250);
    e.AddAction(Mouse(kActMouseMove, snImage1, 1, 1, 0)); // look-ahead past the end

    TPlayStep s = PlanPlayStep(e, g, 0);
    EXPECT_EQ(s.kind, TPlayStepKind::Glide);
    EXPECT_EQ(s.point, (TShowPoint{30, 60}));
    EXPECT_EQ(s.reveal, (TRect{20, 30, 21, 31}));
    EXPECT_EQ(PlanPlayStep(e, g, 1).kind, TPlayStepKind::Buttons);
    s = PlanPlayStep(e, g, 2);
    EXPECT_EQ(s.reveal, (TRect{5, 30, 21, 91}));
    EXPECT_FALSE(PlanPlayStep(e, g, 4).reveal); // followed by a release, not a press
    EXPECT_EQ(PlanPlayStep(e, g, 6).kind, TPlayStepKind::Skip);
    s = PlanPlayStep(e, g, 7);
    EXPECT_EQ(s.kind, TPlayStepKind::Note);
    EXPECT_EQ(s.time, 1500);
    EXPECT_EQ(s.text, "Hello");
    s = PlanPlayStep(e, g, 8);
    EXPECT_EQ(s.kind, TPlayStepKind::Delay);
    EXPECT_EQ(s.time, 250);
    s = PlanPlayStep(e, g, 9);
    EXPECT_EQ(s.kind, TPlayStepKind::Glide);
    EXPECT_FALSE(s.reveal);
    EXPECT_EQ(PlanPlayStep(e, g, 10).kind, TPlayStepKind::End);
}

TEST(PlayStep, ButtonEventsOfTheActions) {
    using B = TButtonEvent;
    EXPECT_EQ(ButtonEvents(kActLButtonDown), (std::vector<B>{{false, true}}));
    EXPECT_EQ(ButtonEvents(kActRButtonUp), (std::vector<B>{{true, false}}));
    EXPECT_EQ(ButtonEvents(kActLButtonClick), (std::vector<B>{{false, true}, {false, false}}));
    EXPECT_EQ(ButtonEvents(kActRButtonDblClk),
              (std::vector<B>{{true, true}, {true, false}, {true, true}, {true, false}}));
    EXPECT_TRUE(ButtonEvents(kActMouseMove).empty());
}

TEST(Glide, StepLengthAndIntervalFollowTheSpeed) {
    EXPECT_EQ(GlideInterval(1), 3u);
    EXPECT_EQ(GlideInterval(2), 2u);
    EXPECT_EQ(GlideInterval(20), 1u);
    // 20 pixels a tick at speed 20, 2 at speed 1.
    EXPECT_EQ(GlideStep({0, 0}, {100, 0}, 20), (TGlideStep{false, {20, 0}}));
    EXPECT_EQ(GlideStep({0, 0}, {100, 0}, 1), (TGlideStep{false, {2, 0}}));
    // Truncated toward zero on both axes; a short rest is covered at once.
    EXPECT_EQ(GlideStep({0, 0}, {-30, 40}, 3), (TGlideStep{false, {-1, 2}}));
    EXPECT_EQ(GlideStep({10, 10}, {11, 9}, 20), (TGlideStep{false, {11, 9}}));
    EXPECT_TRUE(GlideStep({11, 9}, {11, 9}, 20).arrived);
    // The glide always arrives.
    TShowPoint p{3, 700};
    int ticks = 0;
    for (TGlideStep s; !(s = GlideStep(p, {1000, 5}, 7)).arrived && ticks < 1000; ++ticks)
        p = s.next;
    EXPECT_EQ(p, (TShowPoint{1000, 5}));
}

TEST(PlayingKeys, SpeedLimitsBeepAndOtherKeysAreSwallowed) {
    int32_t speed = 20;
    TPlayKey k = PlayingKeyDown(0x21, speed);
    EXPECT_TRUE(k.beep);
    EXPECT_EQ(speed, 20);
    k = PlayingKeyDown(0x22, speed);
    EXPECT_FALSE(k.beep);
    EXPECT_TRUE(k.passOn);
    EXPECT_EQ(speed, 19);
    speed = 1;
    EXPECT_TRUE(PlayingKeyDown(0x22, speed).beep);
    EXPECT_EQ(speed, 1);
    EXPECT_EQ(PlayingKeyDown(0x03, speed).action, TPlayKeyAction::Break);
    EXPECT_EQ(PlayingKeyDown(0x1B, speed).action, TPlayKeyAction::Stop);
    k = PlayingKeyDown('A', speed);
    EXPECT_TRUE(k.beep);
    EXPECT_FALSE(k.passOn);
}

TEST(CheckExampleImage, ToleranceIsHalfAPercentRoundedToEven) {
    TExampleImageInfo info;
    info.Width = 64;
    info.Height = 48;
    // C = 1100: t = 5.5 -> 6; C = 1300: t = 6.5 -> 6.
    struct Case {
        int32_t stored;
        uint32_t current;
        bool match;
    } cases[] = {
        {1106, 1100, true}, {1094, 1100, true},  {1107, 1100, false}, {1093, 1100, false},
        {1306, 1300, true}, {1307, 1300, false}, {0, 0, true},        {1, 0, false},
    };
    for (const Case& c : cases) {
        info.Checksum = c.stored;
        EXPECT_EQ(ImageMatches(info, 64, 48, c.current), c.match) << c.stored << " " << c.current;
    }
    info.Checksum = 1100;
    EXPECT_FALSE(ImageMatches(info, 64, 49, 1100));
    EXPECT_FALSE(ImageMatches(info, 63, 48, 1100));
}

TEST(NotesLanguage, ChooserAboveTwoLanguagesElseRussianPicksTheSecond) {
    const std::string russian = "\xD0\xF3\xF1\xF1\xEA\xE8\xE9";
    EXPECT_EQ(NotesLanguage(3, russian), -1);
    EXPECT_EQ(NotesLanguage(2, russian), 1);
    EXPECT_EQ(NotesLanguage(2, "English"), 0);
    EXPECT_EQ(NotesLanguage(1, "Deutsch"), 0);
}

TEST(ImageHint, FourTextsRoundTripAndCutFilesFail) {
    auto message = [](int n) {
        switch (n) {
        case 105:
            return std::string("Recorded on %s.");
        case 107:
            return std::string("Open %s, 100%%.");
        default:
            return "m" + std::to_string(n);
        }
    };
    const std::vector<std::string> texts = ImageHintTexts(message, "C:\\Prog", "photo.png");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "m104");
    EXPECT_EQ(texts[1], "Recorded on photo.png.\nm106\nOpen photo.png, 100%.\nm108\nm109\nm110");
    EXPECT_EQ(texts[2], "m111");
    EXPECT_EQ(texts[3], "C:\\Prog\\photo.png");
    std::vector<uint8_t> bytes = HandOverBytes(texts);
    EXPECT_EQ(bytes.size(), 16 + texts[0].size() + texts[1].size() + texts[2].size() + texts[3].size());
    std::vector<std::string> back;
    ASSERT_TRUE(ReadHandOver(bytes, back));
    EXPECT_EQ(back, texts);
    bytes.pop_back();
    EXPECT_FALSE(ReadHandOver(bytes, back));

    // An image name from the file that would lead out of the program folder names no picture;
    // the texts still say what the example was made for.
    for (const char* name : {"..\\..\\huge.tif", "../huge.tif", "C:\\huge.tif", "C:huge.tif", "sub\\huge.tif",
                             "..", "huge.tif."}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> hint = ImageHintTexts(message, "C:\\Prog", name);
        ASSERT_EQ(hint.size(), 4u);
        EXPECT_EQ(hint[3], "");
        EXPECT_NE(hint[1].find(name), std::string::npos);
    }
    EXPECT_FALSE(ReadHandOver({0xFF, 0xFF, 0xFF, 0x7F, 1}, back));
}

TEST(ImageHint, ExamplePathIsInTheProgramFolder) {
    EXPECT_EQ(ExamplePath("C:\\P", "Example2"), "C:\\P\\Example2.epf");
}

TEST(MasterTable, EveryTagHasCaptionAndHintInBothLanguageFiles) {
    for (const char* file : {"English.ini", "Russian.ini"}) {
        const auto ini = TProfileFile::FromFile(std::string(TINTGATE_LANGUAGE_SOURCE_DIR) + "/" + file);
        ASSERT_TRUE(ini) << file;
        std::set<std::string> captions;
        for (const TComponentRow& r : MasterFormRows()) {
            const std::string text = ini->ReadString("Common", std::to_string(r.tag));
            const size_t bar = text.find('|');
            ASSERT_NE(bar, std::string::npos) << file << " " << r.name;
            EXPECT_GT(bar, 0u) << file << " " << r.name;
            EXPECT_LT(bar + 1, text.size()) << file << " " << r.name;
            captions.insert(text.substr(0, bar));
        }
        EXPECT_EQ(captions.size(), MasterFormRows().size()) << file << ": two buttons read alike";
    }
}

} // namespace
