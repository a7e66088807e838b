#include "workspace/win32/MainFormOptions.h"

#include <utility>

#include "forms/win32/Text.h"
#include "workspace/win32/ImagePane.h"

namespace {

using I = TMainId;

// The option panel's region buttons and their hidden twins in the left tool row.
constexpr std::pair<I, I> kRegionTwins[] = {
    {I::sbtRefWhiteV, I::sbtRefWhite},
    {I::sbtRefBlackV, I::sbtRefBlack},
    {I::sbtRefGrayV, I::sbtRefGray},
    {I::sbtRefRegionV, I::sbtRefRegion},
};

} // namespace

void TOptionPanel::ConnectHandlers() {
    TFormOf<I>& f = host_.Form();
    f.OnClick(I::btWhiteLevel, [this] { LevelButtonClick(true); });
    f.OnClick(I::btBlackLevel, [this] { LevelButtonClick(false); });
    for (I entry : kLevelEntries) {
        TLevel level = kLevelSoft;
        LevelOfEntry(entry, level);
        f.OnClick(entry, [this, level] { SetLevel(levelForWhite_, level); });
    }
    for (const auto& [button, twin] : kRegionTwins)
        f.OnClick(button, [this, button, twin] { RegionButtonClick(button, twin); });
    f.OnChange(I::cmbWhitePoints, [this] { UpdatePointBoxHint(I::cmbWhitePoints); });
    f.OnChange(I::cmbBlackPoints, [this] { UpdatePointBoxHint(I::cmbBlackPoints); });
    f.OnClick(I::chbSynchronize, [this] {
        TWorkspaceState& s = host_.State();
        s.Settings.Synchronize = host_.Form().Checked(I::chbSynchronize);
        host_.Pane(0).SetSynchronize(s.Settings.Synchronize);
    });
}

void TOptionPanel::RegionButtonClick(TMainId button, TMainId twin) {
    // Pressed here, the click goes on to the hidden twin in the left tool row.
    TFormOf<I>& f = host_.Form();
    f.SetDown(button, true);
    SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(f.Component(twin).CommandId(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(f.Control(twin)));
}

void TOptionPanel::SetLevel(bool white, TLevel level) {
    TWorkflow& w = host_.State().Workflow;
    (white ? w.WhiteLevel : w.BlackLevel) = level;
    TFormOf<I>& f = host_.Form();
    f.SetText(white ? I::btWhiteLevel : I::btBlackLevel, f.Component(kLevelEntries[level]).Caption());
}

void TOptionPanel::LevelButtonClick(bool white) {
    levelForWhite_ = white;
    TFormOf<I>& f = host_.Form();
    f.PopupBelow(I::LevelPopupMenu, f.Control(white ? I::btWhiteLevel : I::btBlackLevel));
}

void TOptionPanel::SettingsToControls() {
    const TSettingsBlob& s = host_.State().Settings;
    TFormOf<I>& f = host_.Form();
    SetLevel(true, StoredLevel(s.WhiteLevel));
    SetLevel(false, StoredLevel(s.BlackLevel));
    f.SetChecked(I::rbtWhiteColor, s.WhiteColor);
    f.SetChecked(I::rbtWhiteColorBrightness, s.WhiteColorBrightness);
    f.SetChecked(I::rbtBlackColor, s.BlackColor);
    f.SetChecked(I::rbtBlackColorBrightness, s.BlackColorBrightness);
    f.SetChecked(I::rbtColor, s.ColorOnly);
    f.SetChecked(I::rbtColorBrightness, s.ColorBrightness);
    f.SetChecked(I::chbSynchronize, s.Synchronize);
    host_.Pane(0).SetSynchronize(s.Synchronize);
    f.SetChecked(I::chbAutocorrection, s.Autocorrection);
    SendMessageA(f.Control(I::cmbWhitePoints), CB_SETCURSEL, static_cast<WPARAM>(s.WhitePoint), 0);
    SendMessageA(f.Control(I::cmbBlackPoints), CB_SETCURSEL, static_cast<WPARAM>(s.BlackPoint), 0);
    SendMessageA(f.Control(I::cmbExperience), CB_SETCURSEL, static_cast<WPARAM>(s.Experience), 0);
    UpdatePointBoxHint(I::cmbWhitePoints);
    UpdatePointBoxHint(I::cmbBlackPoints);
    host_.StateChanged(); // the experience chosen
}

void TOptionPanel::ControlsToSettings() {
    TWorkspaceState& state = host_.State();
    TSettingsBlob& s = state.Settings;
    const TFormOf<I>& f = host_.Form();
    s.WhiteLevel = state.Workflow.WhiteLevel;
    s.BlackLevel = state.Workflow.BlackLevel;
    s.WhiteColor = f.Checked(I::rbtWhiteColor);
    s.WhiteColorBrightness = f.Checked(I::rbtWhiteColorBrightness);
    s.BlackColor = f.Checked(I::rbtBlackColor);
    s.BlackColorBrightness = f.Checked(I::rbtBlackColorBrightness);
    s.ColorOnly = f.Checked(I::rbtColor);
    s.ColorBrightness = f.Checked(I::rbtColorBrightness);
    s.WhitePoint = ComboSelection(f.Control(I::cmbWhitePoints));
    s.BlackPoint = ComboSelection(f.Control(I::cmbBlackPoints));
    s.Synchronize = f.Checked(I::chbSynchronize);
    s.Autocorrection = f.Checked(I::chbAutocorrection);
    s.Experience = ComboSelection(f.Control(I::cmbExperience));
}

void TOptionPanel::ControlsToWorkflow() {
    TWorkflow& w = host_.State().Workflow;
    const TFormOf<I>& f = host_.Form();
    // The box is read even while disabled: white and black regions leave it as the user set it.
    w.AutoCorrection = f.Checked(I::chbAutocorrection);
    w.WhitePointIndex = ComboSelection(f.Control(I::cmbWhitePoints));
    w.BlackPointIndex = ComboSelection(f.Control(I::cmbBlackPoints));
    w.WhiteColorAndBrightness = f.Checked(I::rbtWhiteColorBrightness);
    w.BlackColorAndBrightness = f.Checked(I::rbtBlackColorBrightness);
    w.ColorOnly = f.Checked(I::rbtColor);
    w.RightScale = host_.Pane(1).Model().Scale();
}

void TOptionPanel::FillPointBox(TMainId box, const TSpaceColorList& points) {
    ComboReplaceFrom(host_.Form().Control(box), 0, LanguageTexts(PointBoxItems(points, host_.Message(16))),
                     0);
    UpdatePointBoxHint(box);
}

void TOptionPanel::FillPointBoxes() {
    const TWorkflow& w = host_.State().Workflow;
    FillPointBox(I::cmbWhitePoints, w.WhitePoints);
    FillPointBox(I::cmbBlackPoints, w.BlackPoints);
}

void TOptionPanel::UpdatePointBoxHint(TMainId box) {
    TFormOf<I>& f = host_.Form();
    HWND combo = f.Control(box);
    const int sel = ComboSelection(combo);
    f.Component(box).SetShownHint(sel >= 0 ? WideComboText(combo, sel) : std::wstring());
}

void TOptionPanel::LanguageChanged() {
    TWorkflow& w = host_.State().Workflow;
    SetLevel(true, w.WhiteLevel);
    SetLevel(false, w.BlackLevel);
    for (const auto& [box, points] :
         {std::pair{I::cmbWhitePoints, &w.WhitePoints}, std::pair{I::cmbBlackPoints, &w.BlackPoints}}) {
        HWND combo = host_.Form().Control(box);
        const int sel = ComboSelection(combo);
        FillPointBox(box, *points);
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
        UpdatePointBoxHint(box);
    }
}
