// The main window's side of the example shows: the Example Master and its commands, the
// message filter's part for the shows and the recorder of the user's clicks.
#include "workspace/win32/MainFormExamples.h"

#include <cstring>

#include "examples/ExampleSnapshot.h"
#include "examples/win32/ExampleEditorForm.h"
#include "forms/MessageFormat.h"
#include "workspace/win32/ImagePane.h"
#include "workspace/win32/MainFormOptions.h"
#include "workspace/win32/MainFormPalette.h"
#include "workspace/win32/MainFormSteps.h"

using I = TMainId;

namespace {

// The controls of the anchors 3 to 26, by anchor.
constexpr I kAnchorControls[kAnchorCount] = {
    I::Count,           I::Count,          I::Count,       I::ToolPanel1,        I::ToolPanel2,
    I::PaintBox1,       I::PaintBox2,      I::HScrollBar1, I::HScrollBar2,       I::VScrollBar1,
    I::VScrollBar2,     I::pnlUndo,        I::sbtStart,    I::chbAutocorrection, I::grbColorPoint,
    I::sbtReplaceImage, I::chbSynchronize, I::cmpPalette,  I::btAddColor,        I::btEditColor,
    I::btDeleteColor,   I::sbtFromImage,   I::OptionPanel, I::pnlOkCancel,       I::pnlExperience,
    I::pnlScale1,       I::pnlScale2,
};

bool IsMenuWindow(HWND hwnd) {
    char cls[16] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    return std::strcmp(cls, "#32768") == 0;
}

} // namespace

// The main window's controls in screen coordinates, for the anchors.
class TMainFormGeometry : public TAnchorGeometry {
  public:
    explicit TMainFormGeometry(TMainFormHost& host, const TMasterForm& master)
        : host_(host), master_(master) {}

    std::optional<TShowPoint> DialogOrigin() const override {
        HWND active = GetActiveWindow();
        if (!active || active == host_.Form().Handle() || active == master_.Handle()) return std::nullopt;
        if (GetWindowThreadProcessId(active, nullptr) != GetCurrentThreadId()) return std::nullopt;
        POINT o{0, 0};
        ClientToScreen(active, &o);
        return TShowPoint{o.x, o.y};
    }
    uint8_t OpenDropDown() const override {
        auto open = [this](I id) {
            return SendMessageA(host_.Form().Control(id), CB_GETDROPPEDSTATE, 0, 0) != 0;
        };
        if (open(I::cmbWhitePoints) || open(I::cmbBlackPoints)) return snOptionPanel;
        if (open(I::cmbUndo)) return snUndoPanel;
        if (open(I::cmbExperience)) return snExperiencePanel;
        return snNone;
    }
    std::optional<TRect> ControlRect(uint8_t anchor) const override {
        if (anchor >= kAnchorCount || kAnchorControls[anchor] == I::Count) return std::nullopt;
        HWND w = host_.Form().Control(kAnchorControls[anchor]);
        if (!w || !IsWindowVisible(w)) return std::nullopt;
        RECT r;
        GetClientRect(w, &r);
        MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return TRect{r.left, r.top, r.right, r.bottom};
    }
    TShowPoint PaneToImage(int pane, TShowPoint local) const override {
        const TPanePoint p = Pane(pane).Model().ScreenToImage({local.x, local.y});
        return {p.x, p.y};
    }
    TShowPoint ImageToPane(int pane, TShowPoint image) const override {
        const TPanePoint p = Pane(pane).Model().ImageToScreen({image.x, image.y}, false);
        return {p.x, p.y};
    }
    int32_t OptionPanelWidth() const override { return ClientSize(I::OptionPanel).cx; }
    int32_t BottomPanelHeight() const override { return ClientSize(I::BottomPanel).cy; }
    int32_t ScreenWidth() const override { return GetSystemMetrics(SM_CXSCREEN); }
    int32_t ScreenHeight() const override { return GetSystemMetrics(SM_CYSCREEN); }

  private:
    TImagePane& Pane(int pane) const { return host_.Pane(pane == 0 ? 0 : 1); }
    SIZE ClientSize(I id) const {
        RECT r{};
        GetClientRect(host_.Form().Control(id), &r);
        return {r.right, r.bottom};
    }
    TMainFormHost& host_;
    const TMasterForm& master_;
};

// --- Set-up --------------------------------------------------------------------------------------

TExampleShows::TExampleShows(TMainFormHost& host, TStepCommands& steps, TOptionPanel& options,
                             TStripCommands& strip)
    : host_(host), steps_(steps), strip_(strip), recorder_(host, session_, steps, options),
      player_(host, session_, recorder_, steps, options, strip) {}

void TExampleShows::Create() {
    TPluginExample& example = session_.example;
    const std::string& folder = host_.State().ProgramFolder;
    example.OnError = [this](int message, const std::string& argument) {
        host_.Ask(FormatMessageText(host_.Message(message), {argument}), MB_OK | MB_ICONERROR);
    };
    session_.master = std::make_unique<TMasterForm>(host_.Form().Handle(), example, folder);
    session_.geometry = std::make_unique<TMainFormGeometry>(host_, *session_.master);
    TMasterForm& master = *session_.master;
    master.Events.OnRecord = [this](bool cont) { recorder_.Start(cont); };
    master.Events.OnPause = [this](bool paused) { recorder_.SetRecording(!paused); };
    master.Events.OnStop = [this] { recorder_.SetRecording(false); };
    master.Events.OnPlay = [this] { player_.Start(false); };
    master.Editor = [this, &master, &folder](TPluginExample& shown) {
        return RunExampleEditor(master.Handle(), shown, folder);
    };
    player_.CreateNoteWindow();
}

void TExampleShows::ConnectHandlers() {
    TFormOf<I>& f = host_.Form();
    f.OnClick(I::mnExample1, [this] { player_.RunExample("Example1"); });
    f.OnClick(I::mnExample2, [this] { player_.RunExample("Example2"); });
    f.OnClick(I::mnExample3, [this] { player_.RunExample("Example3"); });
    f.OnClick(I::mnOpenExample, [this] { player_.OpenExampleClick(); });
    // The commands of the popup menus reach the recorder as synthetic clicks (the buttons that do
    // the same are recorded as the clicks they are).
    const std::pair<I, std::function<void()>> recorded[] = {
        {I::mnCancel, [] {}},
        {I::mnDeleteActive, [this] { steps_.DeleteActive(); }},
        {I::mnDeleteAll, [this] { steps_.DeleteAll(); }},
        {I::mnAddColor, [this] { strip_.AddColor(); }},
        {I::mnEditColor, [this] { strip_.EditColor(); }},
        {I::mnDeleteColor, [this] { strip_.DeleteColor(); }},
    };
    for (const auto& [entry, command] : recorded)
        f.OnClick(entry, [this, command] {
            recorder_.RecordSyntheticClick();
            command();
        });
}

bool TExampleShows::HandleMessage(UINT msg, WPARAM wp) {
    switch (msg) {
    case WM_TIMER:
        return player_.Timer(wp);
    case kSyntheticClick:
        recorder_.RecordSyntheticClick();
        return true;
    case kPlayKeyMessage:
        player_.PlayKey(static_cast<int>(wp));
        return true;
    default:
        return false;
    }
}

// --- The message filter --------------------------------------------------------------------------

bool TExampleShows::Filter(MSG& m) {
    if (player_.Playing()) return player_.Filter(m);
    // Ctrl+M brings the Master back.
    if (m.message == WM_KEYDOWN && m.wParam == 'M' && GetKeyState(VK_CONTROL) < 0) {
        if (!session_.master->Visible()) session_.master->ShowMaster();
        return true;
    }
    if (recorder_.Recording()) recorder_.Filter(m);
    return false;
}

// --- Recording -----------------------------------------------------------------------------------

void TExampleRecorder::Filter(const MSG& m) {
    TRecordedMessage kind;
    switch (m.message) {
    case WM_LBUTTONDOWN:
        kind = TRecordedMessage::LeftDown;
        break;
    case WM_LBUTTONDBLCLK:
        kind = TRecordedMessage::LeftDblClk;
        break;
    case WM_RBUTTONDOWN:
        kind = TRecordedMessage::RightDown;
        break;
    case WM_RBUTTONDBLCLK:
        kind = TRecordedMessage::RightDblClk;
        break;
    case WM_LBUTTONUP:
        kind = TRecordedMessage::LeftUp;
        break;
    case WM_RBUTTONUP:
        kind = TRecordedMessage::RightUp;
        break;
    case WM_MOUSEMOVE:
        kind = TRecordedMessage::MouseMove;
        break;
    default:
        return;
    }
    // The menus' own clicks reach the recorder as the commands' synthetic clicks.
    if (IsMenuWindow(m.hwnd)) return;
    const TMasterForm& master = *session_.master;
    RECT masterRect;
    if (master.Visible() && GetWindowRect(master.Handle(), &masterRect) && PtInRect(&masterRect, m.pt))
        return;
    const bool leftHeld = kind == TRecordedMessage::MouseMove ? (m.wParam & MK_LBUTTON) != 0 : true;
    RecordMessage(session_.example, *session_.geometry, kind, {m.pt.x, m.pt.y}, leftHeld);
}

void TExampleRecorder::RecordSyntheticClick() {
    if (!recording_) return;
    POINT p;
    GetCursorPos(&p);
    RecordMessage(session_.example, *session_.geometry, TRecordedMessage::SyntheticClick, {p.x, p.y}, false);
}

void TExampleRecorder::Start(bool cont) {
    if (!cont) {
        steps_.ReturnToFirstState();
        TPluginExample& example = session_.example;
        TWorkspaceState& state = host_.State();
        example.Clear();
        example.Header.Version = 3;
        example.Header.ReferenceWidth = session_.geometry->OptionPanelWidth();
        example.Header.ReferenceHeight = session_.geometry->BottomPanelHeight();
        const TBgrImage& image = state.Workflow.Initial;
        example.ImageInfo.Width = image.width;
        example.ImageInfo.Height = image.height;
        example.ImageInfo.Checksum = static_cast<int32_t>(HostImageChecksum(image));
        example.ImageInfo.ImageName.clear();
        options_.ControlsToSettings();
        WriteExampleSnapshot(example, state.Settings, state.Workflow.WhitePoints, state.Workflow.BlackPoints,
                             state.Strip.List());
    }
    recording_ = true;
}
