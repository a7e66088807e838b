// The main window's side of the example shows: the Example Master, recording the user's clicks
// from the message filter, playing an example back with the real pointer, the notes' pop-up, the
// Examples menu and the hint program for an example made on another image.
#include "workspace/win32/MainForm.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "examples/ExampleSnapshot.h"
#include "examples/win32/ExampleEditorForm.h"
#include "forms/MessageFormat.h"
#include "forms/win32/FileDialog.h"
#include "forms/win32/Text.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "platform/FilePath.h"
#include "workspace/win32/ExperienceForms.h"

using I = TMainId;

namespace {

constexpr UINT_PTR kShowPlayTimer = 0x5E01;
constexpr UINT_PTR kMouseMoveTimer = 0x5E02;
constexpr int32_t kHintMaxWidth = 200;
constexpr const wchar_t* kHintClass = L"TExampleHintWindow";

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

bool ApplicationActive() {
    DWORD process = 0;
    HWND foreground = GetForegroundWindow();
    if (!foreground) return false;
    GetWindowThreadProcessId(foreground, &process);
    return process == GetCurrentProcessId();
}

// Milliseconds since midnight, as the busy wait reads the time.
int64_t TimeOfDayMs() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return ((static_cast<int64_t>(t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

// Waits without processing messages; a wait across midnight ends early.
void Delay(int32_t ms) {
    const int64_t start = TimeOfDayMs();
    for (;;) {
        const int64_t d = TimeOfDayMs() - start;
        if ((d < 0 ? -d : d) >= ms) return;
    }
}

void SendButton(const TButtonEvent& e) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = e.right ? (e.down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                            : (e.down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    in.mi.dwExtraInfo = kSyntheticInputInfo;
    SendInput(1, &in, sizeof in);
}

LRESULT CALLBACK HintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
        FrameRect(dc, &r, GetSysColorBrush(COLOR_INFOTEXT));
        InflateRect(&r, -4, -3);
        const std::wstring* text =
            reinterpret_cast<const std::wstring*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        if (text)
            DrawTextW(dc, text->c_str(), static_cast<int>(text->size()), &r, DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

// The main window's controls in screen coordinates, for the anchors.
class TMainFormGeometry : public TAnchorGeometry {
  public:
    explicit TMainFormGeometry(TMainForm& form) : form_(form) {}

    std::optional<TShowPoint> DialogOrigin() const override {
        HWND active = GetActiveWindow();
        if (!active || active == form_.Handle() || active == form_.Master().Handle()) return std::nullopt;
        if (GetWindowThreadProcessId(active, nullptr) != GetCurrentThreadId()) return std::nullopt;
        POINT o{0, 0};
        ClientToScreen(active, &o);
        return TShowPoint{o.x, o.y};
    }
    uint8_t OpenDropDown() const override {
        auto open = [this](I id) { return SendMessageA(form_.Control(id), CB_GETDROPPEDSTATE, 0, 0) != 0; };
        if (open(I::cmbWhitePoints) || open(I::cmbBlackPoints)) return snOptionPanel;
        if (open(I::cmbUndo)) return snUndoPanel;
        if (open(I::cmbExperience)) return snExperiencePanel;
        return snNone;
    }
    std::optional<TRect> ControlRect(uint8_t anchor) const override {
        if (anchor >= kAnchorCount || kAnchorControls[anchor] == I::Count) return std::nullopt;
        HWND w = form_.Control(kAnchorControls[anchor]);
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
    TImagePane& Pane(int pane) const { return pane == 0 ? form_.LeftPane() : form_.RightPane(); }
    SIZE ClientSize(I id) const {
        RECT r{};
        GetClientRect(form_.Control(id), &r);
        return {r.right, r.bottom};
    }
    TMainForm& form_;
};

// --- Set-up --------------------------------------------------------------------------------------

void TMainForm::CreateExamples() {
    geometry_ = std::make_unique<TMainFormGeometry>(*this);
    example_.OnError = [this](int message, const std::string& argument) {
        Ask(FormatMessageText(Message(message), {argument}), MB_OK | MB_ICONERROR);
    };
    master_ = std::make_unique<TMasterForm>(Handle(), example_, state_.ProgramFolder);
    master_->Events.OnRecord = [this](bool cont) { StartRecording(cont); };
    master_->Events.OnPause = [this](bool paused) { recording_ = !paused; };
    master_->Events.OnStop = [this] { recording_ = false; };
    master_->Events.OnPlay = [this] { StartPlayback(false); };
    master_->Editor = [this](TPluginExample& example) {
        return RunExampleEditor(master_->Handle(), example, state_.ProgramFolder);
    };

    WNDCLASSW wc{};
    wc.lpfnWndProc = HintProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kHintClass;
    RegisterClassW(&wc); // a second main window finds it registered
    hintWindow_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kHintClass, L"",
                                      WS_POPUP, 0, 0, 10, 10, Handle(), nullptr, GetModuleHandleA(nullptr),
                                      nullptr));
    if (hintWindow_) {
        SetWindowLongPtrW(hintWindow_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&hintText_));
    }
}

void TMainForm::ConnectExampleHandlers() {
    OnClick(I::mnExample1, [this] { RunExample("Example1"); });
    OnClick(I::mnExample2, [this] { RunExample("Example2"); });
    OnClick(I::mnExample3, [this] { RunExample("Example3"); });
    OnClick(I::mnOpenExample, [this] { mnOpenExampleClick(); });
    // The commands of the popup menus reach the recorder as synthetic clicks (the buttons that do
    // the same are recorded as the clicks they are).
    OnClick(I::mnCancel, [this] { RecordSyntheticClick(); });
    OnClick(I::mnDeleteActive, [this] {
        RecordSyntheticClick();
        sbtDeleteActiveClick();
    });
    OnClick(I::mnDeleteAll, [this] {
        RecordSyntheticClick();
        sbtDeleteAllClick();
    });
    OnClick(I::mnAddColor, [this] {
        RecordSyntheticClick();
        btAddColorClick();
    });
    OnClick(I::mnEditColor, [this] {
        RecordSyntheticClick();
        btEditColorClick();
    });
    OnClick(I::mnDeleteColor, [this] {
        RecordSyntheticClick();
        btDeleteColorClick();
    });
}

// --- The message filter --------------------------------------------------------------------------

bool TMainForm::ExampleFilter(MSG& m) {
    if (playing_) {
        switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            int32_t speed = state_.Settings.PlaySpeed;
            const TPlayKey k = PlayingKeyDown(static_cast<unsigned>(m.wParam), speed);
            state_.Settings.PlaySpeed = speed;
            if (k.beep) MessageBeep(MB_OK);
            // Stop and break act after the message: the question must not run inside the filter.
            // The key itself goes no further, so that Escape does not reach the Cancel button.
            if (k.action == TPlayKeyAction::Break || k.action == TPlayKeyAction::Stop) {
                PostMessageA(Handle(), kPlayKeyMessage, static_cast<WPARAM>(k.action), 0);
                return true;
            }
            return !k.passOn;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_NCLBUTTONDBLCLK:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONUP:
        case WM_NCRBUTTONDBLCLK:
            if (GetMessageExtraInfo() == static_cast<LPARAM>(kSyntheticInputInfo)) return false;
            MessageBeep(MB_OK);
            return true;
        default:
            return false;
        }
    }
    // Ctrl+M brings the Master back.
    if (m.message == WM_KEYDOWN && m.wParam == 'M' && GetKeyState(VK_CONTROL) < 0) {
        if (!master_->Visible()) master_->ShowMaster();
        return true;
    }
    if (!recording_) return false;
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
        return false;
    }
    // The menus' own clicks reach the recorder as the commands' synthetic clicks.
    if (IsMenuWindow(m.hwnd)) return false;
    RECT master;
    if (master_->Visible() && GetWindowRect(master_->Handle(), &master) && PtInRect(&master, m.pt))
        return false;
    const bool leftHeld = kind == TRecordedMessage::MouseMove ? (m.wParam & MK_LBUTTON) != 0 : true;
    RecordMessage(example_, *geometry_, kind, {m.pt.x, m.pt.y}, leftHeld);
    return false;
}

void TMainForm::RecordSyntheticClick() {
    if (!recording_) return;
    POINT p;
    GetCursorPos(&p);
    RecordMessage(example_, *geometry_, TRecordedMessage::SyntheticClick, {p.x, p.y}, false);
}

void TMainForm::PlayKey(int action) {
    if (!playing_) return;
    if (action == static_cast<int>(TPlayKeyAction::Break))
        BreakPlayback();
    else
        StopPlayback(true);
}

// --- Recording -----------------------------------------------------------------------------------

void TMainForm::ReturnToFirstState() {
    TWorkflow& w = state_.Workflow;
    if (w.CurrentStep() != 0) GoToStep(0);
    w.History.Reset();
    w.Processed = false;
    if (w.Result.pixels.size() == w.Initial.pixels.size())
        std::copy(w.Initial.pixels.begin(), w.Initial.pixels.end(), w.Result.pixels.begin());
    if (w.Result16.samples.size() == w.Initial16.samples.size())
        std::copy(w.Initial16.samples.begin(), w.Initial16.samples.end(), w.Result16.samples.begin());
    w.DeleteAll();
    FillUndoBox();
    ShowSecondImageLabel();
    panes_[1]->SetImagePresent(false);
    panes_[0]->PaintPane();
    panes_[1]->PaintPane();
    UpdateRegionControls();
}

void TMainForm::StartRecording(bool cont) {
    if (!cont) {
        ReturnToFirstState();
        example_.Clear();
        example_.Header.Version = 3;
        example_.Header.ReferenceWidth = geometry_->OptionPanelWidth();
        example_.Header.ReferenceHeight = geometry_->BottomPanelHeight();
        const TBgrImage& image = state_.Workflow.Initial;
        example_.ImageInfo.Width = image.width;
        example_.ImageInfo.Height = image.height;
        example_.ImageInfo.Checksum = static_cast<int32_t>(HostImageChecksum(image));
        example_.ImageInfo.ImageName.clear();
        ControlsToSettings();
        WriteExampleSnapshot(example_, state_.Settings, state_.Workflow.WhitePoints,
                             state_.Workflow.BlackPoints, state_.Strip.List());
    }
    recording_ = true;
}

// --- Playback ------------------------------------------------------------------------------------

bool TMainForm::CheckExampleImage() {
    const TBgrImage& image = state_.Workflow.Initial;
    if (ImageMatches(example_.ImageInfo, image.width, image.height, HostImageChecksum(image))) return true;
    ShowImageHint(example_.ImageInfo.ImageName);
    return false;
}

bool TMainForm::RestoreSnapshot() {
    TWorkspaceSnapshot snap;
    const TSnapshotRead read = ReadExampleSnapshot(example_, snap);
    if (snap.Blocks >= 1) state_.Settings = snap.Settings;
    auto take = [](TSpaceColorList& from, TSpaceColorList& to) {
        to.Clear();
        while (from.Count() > 0)
            to.Add(from.Extract(0));
    };
    if (snap.Blocks >= 2) take(snap.WhitePoints, state_.Workflow.WhitePoints);
    if (snap.Blocks >= 3) take(snap.BlackPoints, state_.Workflow.BlackPoints);
    const bool collectionReached = read == TSnapshotRead::Ok || read == TSnapshotRead::BadCollection;
    if (collectionReached) {
        // The user's collection is kept in its file before the example's takes the strip.
        TMainCollection& c = *state_.Collection;
        if (state_.SaveOnExit && !c.FileName().empty()) {
            // A file that cannot be written would lose the changes: another name is offered.
            if (c.SaveCollection(c.FileName()) != TCollectionMessage::None && state_.Strip.Modified &&
                AskAboutCollection(kMsgCollectionSaveElsewhere, MB_YESNO | MB_ICONWARNING) == IDYES)
                SaveCollectionKeepingWork(false);
        } else if (state_.SaveOnExit && state_.Strip.Modified &&
                   Ask(Message(kMsgCollectionModified), MB_YESNO | MB_ICONWARNING) == IDYES) {
            SaveCollectionKeepingWork(false); // changed colours without a file of their own
        }
        c.SetFileName("");
        if (read == TSnapshotRead::Ok) {
            state_.Strip.List().Swap(snap.Collection);
        } else {
            state_.Strip.List().Clear();
            // The collection inside the example: the example's file is named.
            const std::string& file = example_.FileName;
            MessageBoxOwned(
                LanguageTextWith(
                    FormatMessageText(Message(static_cast<int>(TCollectionMessage::LoadFailed)), {file}),
                    file),
                kMessageCaption, MB_OK | MB_ICONERROR);
        }
        strip_->Apply(state_.Strip.Reset());
        state_.Strip.SetHint(c.Hint());
        strip_->SetHint(c.Hint());
        state_.Strip.Modified = false;
        StripColorChanged();
        state_.SaveOnExit = false;
    }
    FillPointBox(I::cmbWhitePoints, state_.Workflow.WhitePoints);
    FillPointBox(I::cmbBlackPoints, state_.Workflow.BlackPoints);
    SettingsToControls();
    return collectionReached;
}

void TMainForm::StartPlayback(bool fromMainWindow) {
    ReturnToFirstState();
    if (!CheckExampleImage()) {
        EndPlaybackQuietly();
        return;
    }
    const int language = NotesLanguage(example_.Languages.size(), LanguageName());
    if (language < 0) {
        TSelectLanguageForm chooser(Handle(), example_);
        if (chooser.ShowModal() != TModalResult::Ok) {
            EndPlaybackQuietly();
            return;
        }
    } else {
        example_.SetCurrentLanguage(language);
    }
    if (!RestoreSnapshot()) {
        EndPlaybackQuietly();
        return;
    }
    showEndMessage_ = fromMainWindow;
    playIndex_ = 0;
    state_.Settings.PlaySpeed = kStartPlaySpeed;
    playing_ = true;
    SetTimer(Handle(), kShowPlayTimer, 1, nullptr);
}

void TMainForm::EndPlaybackQuietly() {
    KillTimer(Handle(), kShowPlayTimer);
    KillTimer(Handle(), kMouseMoveTimer);
    playing_ = false;
    master_->PlaybackEnded();
}

void TMainForm::StopPlayback(bool ask) {
    playing_ = false;
    if (ask && Ask(Message(31), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        playing_ = true;
        return;
    }
    KillTimer(Handle(), kShowPlayTimer);
    KillTimer(Handle(), kMouseMoveTimer);
    master_->PlaybackEnded();
    if (showEndMessage_) Ask(Message(28), MB_OK | MB_ICONINFORMATION);
}

void TMainForm::BreakPlayback() {
    KillTimer(Handle(), kShowPlayTimer);
    KillTimer(Handle(), kMouseMoveTimer);
    playing_ = false;
    // Recording goes on only where the Master shows it: after its own playback and a Yes.
    const bool fromMaster = master_->Playing;
    master_->AskContinueRecording(playIndex_ - 1);
    recording_ = fromMaster && master_->Recording;
}

bool TMainForm::ExampleTimer(WPARAM id) {
    if (id == kShowPlayTimer) {
        ShowPlayTimerTimer();
        return true;
    }
    if (id == kMouseMoveTimer) {
        MouseMoveTimerTimer();
        return true;
    }
    return false;
}

void TMainForm::ShowPlayTimerTimer() {
    if (state_.Workflow.Busy || !ApplicationActive() || !playing_) return;
    KillTimer(Handle(), kShowPlayTimer);
    if (playIndex_ >= example_.Count()) {
        playing_ = false;
        StopPlayback(false);
        return;
    }
    TPlayStep step = PlanPlayStep(example_, *geometry_, playIndex_);
    bool glide = false;
    switch (step.kind) {
    case TPlayStepKind::Buttons:
        // A click outside the workspace would activate another window, which Esc no longer reaches.
        if (step.offScreen || !InWorkspace(step.point)) {
            RefuseStep(playIndex_);
            return;
        }
        SetCursorPos(step.point.x, step.point.y);
        for (const TButtonEvent& e : ButtonEvents(step.action))
            SendButton(e);
        break;
    case TPlayStepKind::Glide:
        if (step.reveal) {
            RevealImageRect(*step.reveal, step.revealPane);
            step.point = ResolveAnchor(*geometry_, example_, playIndex_);
        }
        StartGlide(step.point);
        glide = true;
        break;
    case TPlayStepKind::Note:
        ShowNote(step.time, step.text);
        break;
    case TPlayStepKind::Delay:
        Delay(step.time);
        break;
    default:
        break;
    }
    ++playIndex_;
    if (!glide && playing_) SetTimer(Handle(), kShowPlayTimer, 1, nullptr);
}

bool TMainForm::InWorkspace(TShowPoint p) const {
    const POINT at{p.x, p.y};
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (!PtInRect(&screen, at)) return false;
    HWND w = WindowFromPoint(at);
    if (!w) return false;
    // This window or one it owns; the host's window may own this one in turn.
    for (HWND h = GetAncestor(w, GA_ROOT); h; h = GetWindow(h, GW_OWNER))
        if (h == Handle()) return true;
    // The menus this window opens have no owner of ours to name.
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    return std::string(cls) == "#32768" && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId();
}

void TMainForm::RefuseStep(int index) {
    KillTimer(Handle(), kShowPlayTimer);
    KillTimer(Handle(), kMouseMoveTimer);
    playing_ = false;
    master_->PlaybackEnded();
    Ask(FormatMessageText(Message(136), {std::to_string(index + 1)}), MB_OK | MB_ICONERROR);
}

void TMainForm::StartGlide(TShowPoint target) {
    KillTimer(Handle(), kShowPlayTimer);
    moveTarget_ = target;
    SetTimer(Handle(), kMouseMoveTimer, GlideInterval(state_.Settings.PlaySpeed), nullptr);
}

void TMainForm::MouseMoveTimerTimer() {
    if (state_.Workflow.Busy || !ApplicationActive() || !playing_) return;
    KillTimer(Handle(), kMouseMoveTimer);
    POINT p;
    GetCursorPos(&p);
    const TGlideStep step = GlideStep({p.x, p.y}, moveTarget_, state_.Settings.PlaySpeed);
    if (step.arrived) {
        SetTimer(Handle(), kShowPlayTimer, 1, nullptr);
        return;
    }
    SetCursorPos(step.next.x, step.next.y);
    SetTimer(Handle(), kMouseMoveTimer, GlideInterval(state_.Settings.PlaySpeed), nullptr);
}

// Notes in the language of the chosen language file are in that file's code page (the built-in
// Russian notes are Windows-1251, also on a Western system); those of any other language in the
// system's.
UINT TMainForm::NoteCodePage() const {
    const int current = example_.CurrentLanguage();
    const bool own = current >= 0 && current < static_cast<int>(example_.Languages.size()) &&
                     example_.Languages[static_cast<size_t>(current)] == LanguageName();
    return own ? LanguageCodePage() : CP_ACP;
}

void TMainForm::ShowNote(int32_t time, const std::string& text) {
    HWND hint = hintWindow_.Get();
    if (!hint) return;
    const std::wstring note = WideFrom(text, NoteCodePage());
    SetWindowTextW(hint, note.c_str()); // what the note says, for tests and screen readers
    // The pop-up shows what a screen can hold: laying out a huge note line by line would hold the
    // player for seconds, for a window taller than the screen.
    constexpr size_t kShownNoteChars = 1500; // about half of a small screen at 200 pixels wide
    hintText_ = note;
    if (hintText_.size() > kShownNoteChars) {
        hintText_.resize(kShownNoteChars);
        if (const size_t space = hintText_.rfind(L' ');
            space != std::wstring::npos && space > kShownNoteChars / 2)
            hintText_.resize(space);
        hintText_ += L" \u2026";
    }
    HDC dc = GetDC(hint);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, kHintMaxWidth, 0};
    DrawTextW(dc, hintText_.c_str(), static_cast<int>(hintText_.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hint, dc);
    POINT p;
    GetCursorPos(&p);
    // Beside the pointer, raised where the screen ends below it, never taller than the screen.
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int height = std::min<int>(r.bottom + 6, screenHeight);
    const int top = std::max(0, std::min<int>(p.y, screenHeight - height));
    SetWindowPos(hint, HWND_TOPMOST, p.x + 10, top, r.right + 8, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(hint, nullptr, TRUE);
    UpdateWindow(hint);
    // On the screen before the wait, which processes no messages: a look at the queue (nothing is
    // taken from it) lets a compositing system show what was painted.
    GdiFlush();
    MSG peek;
    PeekMessageA(&peek, hint, WM_NULL, WM_NULL, PM_NOREMOVE | PM_NOYIELD);
    Delay(time);
    ShowWindow(hint, SW_HIDE);
}

void TMainForm::RevealImageRect(const TRect& imageRect, int pane) {
    TImagePane& p = *panes_[pane == 0 ? 0 : 1];
    TPaneModel& m = p.Model();
    TRect r = m.ImageRectToScreen(imageRect, true);
    // Zoomed out until the spot fits, as far as the pane can go.
    while ((r.right - r.left > m.ViewWidth() || r.bottom - r.top > m.ViewHeight()) && m.CanZoomOut()) {
        p.ZoomOut();
        r = m.ImageRectToScreen(imageRect, true);
    }
    int32_t h = m.HScroll().pos, v = m.VScroll().pos;
    if (r.left < 0) h += r.left - 1;
    if (r.top < 0) v += r.top - 1;
    if (r.right >= m.ViewWidth()) h += r.right - m.ViewWidth() + 1;
    if (r.bottom >= m.ViewHeight()) v += r.bottom - m.ViewHeight() + 1;
    p.SetScrollPositions(h, v);
}

// --- The Examples menu and the hint program ------------------------------------------------------

void TMainForm::RunExample(const std::string& name) {
    const std::string path = ExamplePath(state_.ProgramFolder, name);
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Ask(FormatMessageText(Message(29), {name + ".epf", state_.ProgramFolder}), MB_OK | MB_ICONWARNING);
        return;
    }
    // A damaged file is reported by the reader, which says what is wrong with it; message 30
    // only for a file that could not be opened at all.
    if (!example_.LoadFromFile(path)) {
        if (example_.LastError.Message == 0)
            Ask(FormatMessageText(Message(30), {path}), MB_OK | MB_ICONERROR);
        return;
    }
    StartPlayback(true);
}

void TMainForm::mnOpenExampleClick() {
    const std::optional<std::filesystem::path> path =
        AskFileName(Handle(), {false, kExampleFilter, PathFromSystem(state_.ProgramFolder), kExampleExtension,
                               OFN_FILEMUSTEXIST});
    if (!path) return;
    if (example_.LoadFromPath(*path)) StartPlayback(true);
}

void TMainForm::ShowImageHint(const std::string& imageName) {
    char tempFolder[MAX_PATH + 1] = {};
    char tempFile[MAX_PATH + 1] = {};
    const std::string program = state_.ProgramFolder + "\\" + kHintProgram;
    bool started = false;
    if (GetTempPathA(sizeof tempFolder, tempFolder) &&
        GetTempFileNameA(tempFolder, kHintFilePrefix, 0, tempFile)) {
        const std::vector<uint8_t> bytes = HandOverBytes(
            ImageHintTexts([this](int n) { return Message(n); }, state_.ProgramFolder, imageName));
        if (FILE* f = std::fopen(tempFile, "wb")) {
            const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            if (std::fclose(f) == 0 && written) {
                char shortPath[MAX_PATH + 1] = {};
                const DWORD n = GetShortPathNameA(program.c_str(), shortPath, sizeof shortPath);
                std::string command = (n > 0 && n < sizeof shortPath) ? std::string(shortPath) : program;
                command += ' ';
                command += tempFile;
                STARTUPINFOA si{};
                si.cb = sizeof si;
                si.dwFlags = STARTF_USESHOWWINDOW;
                si.wShowWindow = SW_SHOWNORMAL;
                PROCESS_INFORMATION pi{};
                if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, tempFolder,
                                   &si, &pi)) {
                    CloseHandle(pi.hThread);
                    CloseHandle(pi.hProcess);
                    started = true;
                }
            }
        }
    }
    if (!started) Ask(FormatMessageText(Message(30), {kHintProgram}), MB_OK | MB_ICONERROR);
}
