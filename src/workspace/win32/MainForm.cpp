#include "workspace/win32/MainForm.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "examples/win32/TranslateExampleForm.h"
#include "forms/MessageFormat.h"
#include "forms/win32/ApplicationHelp.h"
#include "forms/win32/Drawing.h"
#include "forms/win32/FileDialog.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "platform/win32/Win32Registry.h"
#include "workspace/HelpTopics.h"
#include "workspace/PaneModel.h"
#include "workspace/win32/LanguageForm.h"

namespace {

using I = TMainId;

constexpr const char* kFormClass = "TMainForm";

// The components each pane makes, in the order of the pane's own accessors.
struct TPaneRows {
    I panel, paintBox, hScroll, vScroll, zoomIn, zoomOut, scale, strip;
};
constexpr TPaneRows kPaneRows[2] = {
    {I::Panel1, I::PaintBox1, I::HScrollBar1, I::VScrollBar1, I::sbtZoomIn1, I::sbtZoomOut1, I::sbtScale1,
     I::pnlScale1},
    {I::Panel2, I::PaintBox2, I::HScrollBar2, I::VScrollBar2, I::sbtZoomIn2, I::sbtZoomOut2, I::sbtScale2,
     I::pnlScale2},
};

TMainForm* gForm = nullptr; // the one window the message hook serves

std::string ModuleFileName() {
    std::string name(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

bool FileExistsA(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// --- The hook's form ------------------------------------------------------------------------

void THookedForm::Install(TMainForm* form, HOOKPROC hook) {
    gForm = form;
    hook_.Reset(SetWindowsHookExA(WH_GETMESSAGE, hook, nullptr, GetCurrentThreadId()));
    // What escapes the panes' handlers is shown by the form, as its own handlers' errors are.
    SetErrorSink([](HWND, TErrorKind kind, const char* what) {
        if (gForm) gForm->ReportError(kind, what);
    });
}

THookedForm::~THookedForm() {
    SetErrorSink(nullptr);
    hook_.Reset();
    gForm = nullptr;
}

TMainForm* THookedForm::Current() {
    return gForm;
}

// --- Start-up -------------------------------------------------------------------------------

TMainForm::TMainForm(const TMainFormOptions& options)
    : TFormOf<TMainId>(MainFormRows(), MainFormExtraTexts()) {
    // The host's window; ours stands on the desktop.
    host_ = options.host ? options.host : GetForegroundWindow();
    ChooseRegistry(options);
    TakeProgramFolder(options);
    CreateWindowOverHost();
    CreatePanes();
    strip_.CreateStrip();
    AdoptWindow(RowIndex(I::cmpPalette), strip_.Strip().Handle());
    LoadInitialImage(state_, options.args);
    SetWindowTextA(Handle(), WindowCaption(state_).c_str());
    ShowImagesAtActualSize();
    ReadConfiguration();
    StartHistory(state_, [](int index) { return UndoEntryText(Language(), index); });
    steps_.ShowHistory();
    examples_.Create();
    hooked_.Install(this, GetMessageHook);
    ConnectHandlers();
    // Controls start as the enabling rules have them; every change of what they read applies
    // them again.
    for (I id : UnbuiltComponents())
        SetEnabled(id, false);
    ChooseHelpFile();
    StateChanged();
}

void TMainForm::ChooseHelpFile() {
    // The help of the language in use; the help entries are enabled only when it is there.
    helpFile_ = ::ChooseHelpFile(state_.ProgramFolder, LanguageHelpFile(Language().FileName()), FileExistsA);
    const bool present = FileExistsA(helpFile_);
    ApplyEnabled(HelpEnabledStates(present));
    ApplicationHelp() = present ? THelpSink([this](int topic) { ShowHelpTopic(topic); }) : THelpSink();
}

void TMainForm::ChooseRegistry(const TMainFormOptions& options) {
    if (options.registry) {
        registry_ = options.registry;
    } else {
        ownRegistry_ = std::make_unique<TWin32Registry>(TWin32Registry::TRoot::CurrentUser);
        registry_ = ownRegistry_.get();
    }
}

void TMainForm::TakeProgramFolder(const TMainFormOptions& options) {
    programFile_ = options.programFile.empty() ? ModuleFileName() : options.programFile;
    state_.ProgramFolder = ProgramFolderOf(programFile_);
    if (state_.ProgramFolder.empty()) {
        MessageBoxA(nullptr, MissingFilesText(programFile_).c_str(), kMessageCaption, MB_OK | MB_ICONERROR);
        throw std::runtime_error("no program folder");
    }
}

// A fixed dialog frame over the host's window, never below the minimum size.
void TMainForm::CreateWindowOverHost() {
    font_ = MakeMessageFont();
    boldFont_ = MakeMessageFont(true, 3);

    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    std::optional<TRect> hostRect;
    RECT hr;
    if (host_ && IsWindow(host_) && GetWindowRect(host_, &hr))
        hostRect = TRect{hr.left, hr.top, hr.right, hr.bottom};
    const TPlacement place =
        PlaceOverHost(hostRect, {work.left, work.top, work.right, work.bottom}, MinimumWindowSize());
    HINSTANCE instance = GetModuleHandleA(nullptr);
    CreateFormWindow({kFormClass, kMainFormName, kMessageCaption,
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                      WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, place.left, place.top,
                      place.width, place.height, LoadIconA(instance, "MAINICON"), nullptr});
    CreateComponents(font_.Get(), boldFont_.Get());
    SetCancelComponent(RowIndex(I::btCancel));
}

void TMainForm::CreatePanes() {
    for (int p = 0; p < 2; ++p) {
        const TPaneRows& rows = kPaneRows[p];
        panes_[p] = std::make_unique<TImagePane>(p + 1);
        if (!panes_[p]->Create(Handle(), Control(rows.strip)))
            throw std::runtime_error("cannot create the panes");
        TImagePane& pane = *panes_[p];
        AdoptWindow(RowIndex(rows.panel), pane.Panel());
        AdoptWindow(RowIndex(rows.paintBox), pane.PaintBox());
        AdoptWindow(RowIndex(rows.hScroll), pane.HScrollBar());
        AdoptWindow(RowIndex(rows.vScroll), pane.VScrollBar());
        AdoptWindow(RowIndex(rows.zoomIn), pane.ZoomInButton());
        AdoptWindow(RowIndex(rows.zoomOut), pane.ZoomOutButton());
        AdoptWindow(RowIndex(rows.scale), pane.ScaleButton());
    }
    panes_[0]->SetPartner(panes_[1].get());
    panes_[1]->SetPartner(panes_[0].get());
    for (int p = 0; p < 2; ++p) {
        TImagePaneEvents events;
        events.Readout = [this, p](TPixelReadout r) {
            const TBgr16Image& deep = p == 0 ? state_.Workflow.Initial16 : state_.Workflow.Result16;
            const int32_t x = std::atoi(r.x.c_str()), y = std::atoi(r.y.c_str());
            // Beside the 8-bit values only where the layout gave them the room.
            RECT value{};
            GetClientRect(Control(I::lbRValue), &value);
            if (!deep.Empty() && x < deep.width && y < deep.height && value.right >= kDeepValueWidth) {
                const uint16_t* s = deep.Row(y) + size_t(x) * 3;
                AddDeepValues(r, s[2], s[1], s[0]);
            }
            ShowReadout(r);
        };
        events.ViewChanged = [this, p] {
            (p == 0 ? state_.LeftScale : state_.Workflow.RightScale) = panes_[p]->Model().Scale();
            if (p == 1) StateChanged(); // the right pane's zoom buttons
        };
        if (p == 0) {
            events.RegionsPainted = [this] { StateChanged(); };
            events.ContextMenu = [this](POINT at) {
                StateChanged(); // the two delete entries need a region
                Popup(I::ImagePopupMenu, at);
            };
        }
        events.ColorFromImage = [this](const TSpaceColor& c) { strip_.AddFromImage(c); };
        panes_[p]->SetEvents(std::move(events));
    }
}

// Both panes at 1:1 over the two images; the right one stays blank until processed.
void TMainForm::ShowImagesAtActualSize() {
    if (!initialBitmap_.Attach(state_.Workflow.Initial) || !resultBitmap_.Attach(state_.Workflow.Result))
        throw std::runtime_error("cannot describe the images");
    panes_[0]->SetImage(&initialBitmap_, true);
    panes_[1]->SetImage(&resultBitmap_, false);
    panes_[0]->SetRegions(&state_.Workflow.Regions);
    panes_[0]->SetActiveColor(&state_.Workflow.ActiveColor);
    state_.LeftScale = state_.Workflow.RightScale = 1;
}

// Lists, texts, settings, point lists, the active colour's model, the collection.
void TMainForm::ReadConfiguration() {
    const TConfigurationResult config = LoadConfiguration(state_, *registry_, FileExistsA);
    options_.FillPointBoxes();
    // Told once the window is up, so that the user sees whose collection it is.
    startupCollectionMessage_ = static_cast<int>(config.collection);
}

int TMainForm::AskAboutCollection(int message, UINT style) const {
    return MessageBoxOwned(LanguageTextWithFile(Message(message), state_.Collection->LastPath()),
                           kMessageCaption, style);
}

void TMainForm::ConnectHandlers() {
    OnClick(I::btOK, [this] { btOKClick(); });
    OnClick(I::btCancel, [this] { btCancelClick(); });
    OnClick(I::btExamples, [this] { PopupBelow(I::ExamplesPopupMenu, Control(I::btExamples)); });
    OnClick(I::btHelp, [this] { PopupBelow(I::HelpPopupMenu, Control(I::btHelp)); });
    OnClick(I::mnOtherExamples, [this] { mnOtherExamplesClick(); });
    for (const auto& [entry, topic] : kHelpMenuTopics)
        OnClick(entry, [this, topic = topic] { ShowHelpTopic(topic); });
    OnClick(I::mnContents, [this] { help_.ShowContents(Handle(), helpFile_); });
    OnClick(I::mnLanguage, [this] { mnLanguageClick(); });
    // The translation window works on example files of its own: the window only opens it.
    OnClick(I::mnTranslateExample, [this] { RunTranslateExample(Handle(), state_.ProgramFolder); });
    options_.ConnectHandlers();
    steps_.ConnectHandlers();
    experiences_.ConnectHandlers();
    strip_.ConnectHandlers(*registry_);
    examples_.ConnectHandlers(); // last: the popup menus' commands are also recorded
}

TMainForm::~TMainForm() {
    shown_ = false;
    ApplicationHelp() = nullptr;
    try {
        Shutdown();
    } catch (...) {
        // Nothing may escape destruction; what could be saved was saved.
    }
}

void TMainForm::Shutdown() {
    // A modified collection.
    strip_.SaveModifiedAtExit();
    // Settings, point lists and the collection's name.
    if (state_.SaveOnExit) {
        options_.ControlsToSettings();
        const TShutdownResult r = SaveConfiguration(state_, *registry_);
        if (!r.settingsSaved) Ask(Message(2), MB_OK | MB_ICONERROR);
    }
}

// --- Modal loop -----------------------------------------------------------------------------

TModalResult TMainForm::ShowModal() {
    FormShow();
    return TFormOf<TMainId>::ShowModal();
}

void TMainForm::Close(TModalResult result) {
    // Closing also closes the help system.
    help_.CloseAll();
    EndModal(result);
}

bool TMainForm::PreTranslate(MSG& msg) {
    // Alt turns the panes' zoom tool into the reducing one; the key then stays with them. Not
    // while an example records or plays: the tool would differ from the one the show expects.
    if (!examples_.Running() && (msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP) &&
        msg.wParam == VK_MENU) {
        const bool down = msg.message == WM_SYSKEYDOWN;
        const bool left = panes_[0]->HandleAltKey(down);
        const bool right = panes_[1]->HandleAltKey(down);
        return left || right;
    }
    return false;
}

LRESULT CALLBACK TMainForm::GetMessageHook(int code, WPARAM wp, LPARAM lp) {
    TMainForm* form = THookedForm::Current();
    if (code == HC_ACTION && wp == PM_REMOVE && form && form->shown_) {
        MSG* m = reinterpret_cast<MSG*>(lp);
        try {
            if (form->examples_.Filter(*m)) m->message = WM_NULL;
        } catch (...) {
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// --- FormShow -------------------------------------------------------------------------------

void TMainForm::FormShow() {
    ApplyLanguage();
    ApplyLayout();
    ShowCurrentViewAndTools();
    options_.SettingsToControls();
    experiences_.Refresh();
    PostMessageA(Handle(), kFirstRunMessage, 0, 0);
    shown_ = true;
    StateChanged();
}

void TMainForm::ApplyLanguage() {
    ApplyTexts(Language(), state_.ProgramFolder);
    strip_.ApplyTexts();
}

void TMainForm::ApplyLayout() {
    RECT client;
    GetClientRect(Handle(), &client);
    const TFormLayout layout = LayoutMainWindow(client.right, client.bottom,
                                                {TImagePane::ScrollBarThickness(), state_.Workflow.Deep()});
    // The panes place their own paint box, scroll bars and zoom buttons.
    for (int p = 0; p < 2; ++p) {
        const TRect& r = layout.Rect(kPaneRows[p].panel);
        panes_[p]->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    PlaceComponents(layout, nullptr);
    strip_.Place(layout);
    panes_[0]->SetZoomStripPos(0, 0);
    panes_[1]->SetZoomStripPos(0, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Scales, history step, shown step and tools from their current values.
void TMainForm::ShowCurrentViewAndTools() {
    panes_[0]->SetScale(state_.LeftScale, false);
    panes_[1]->SetScale(state_.Workflow.RightScale, false);
    steps_.ShowHistory();
    steps_.ApplyTools({true, true});
    strip_.SelectionChanged();
}

void TMainForm::ShowReadout(const TPixelReadout& r) {
    SetText(I::lbXPosValue, r.x);
    SetText(I::lbYPosValue, r.y);
    SetText(I::lbRValue, r.r);
    SetText(I::lbGValue, r.g);
    SetText(I::lbBValue, r.b);
    SetText(I::lbCValue, r.c);
    SetText(I::lbMValue, r.m);
    SetText(I::lbYValue, r.yellow);
    SetText(I::lbKValue, r.k);
}

// --- OK, Cancel and help --------------------------------------------------------------------

void TMainForm::btOKClick() {
    if (!state_.Workflow.Processed || state_.Workflow.Busy) return;
    // The module takes the file's rows on exit code 0: only a written file may end with OK.
    const TWorkflow& w = state_.Workflow;
    if (!(w.Deep() ? SavePhotoshopData16(state_.ExchangeFileName, w.Result16)
                   : SavePhotoshopData(state_.ExchangeFileName, w.Result.Desc()))) {
        Ask(Message(2), MB_OK | MB_ICONERROR);
        return;
    }
    Close(TModalResult::Ok);
}

void TMainForm::btCancelClick() {
    if (state_.Workflow.Busy) return;
    if (state_.Workflow.Cancel() == TCancelAction::Ask &&
        Ask(Message(19), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Close(TModalResult::Cancel);
}

void TMainForm::FirstRunQuestion() {
    if (startupCollectionMessage_)
        AskAboutCollection(std::exchange(startupCollectionMessage_, 0), MB_OK | MB_ICONERROR);
    if (!state_.FirstRun) return;
    if (Ask(::FirstRunQuestion(Language()), MB_YESNO | MB_ICONINFORMATION) == IDYES)
        ShowHelpTopic(kFirstStepHelpTopic);
}

void TMainForm::mnOtherExamplesClick() {
    if (Ask(Message(33) + "\n\n" + Message(34), MB_YESNO | MB_ICONINFORMATION) == IDYES)
        ShowHelpTopic(kFirstStepHelpTopic);
}

void TMainForm::mnLanguageClick() {
    std::function<void(int)> help;
    if (FileExistsA(helpFile_)) help = [this](int topic) { ShowHelpTopic(topic); };
    TLanguageForm dialog(Handle(), state_.ProgramFolder, *registry_, std::move(help));
    // The new file's texts at once, in this window and in every other one that is open.
    if (dialog.ShowModal() == TModalResult::Ok) LanguageChangedInOpenForms(state_.ProgramFolder);
}

void TMainForm::LanguageChanged(const std::string&) {
    ApplyLanguage();
    ChooseHelpFile();
    // Texts made from the new messages: the level buttons, the step label, the undo list's
    // steps, the first entry of each point list.
    options_.LanguageChanged();
    steps_.LanguageChanged();
}

void TMainForm::ShowHelpTopic(int topic) {
    help_.ShowTopic(Handle(), helpFile_, topic);
}

int TMainForm::Ask(const std::string& text, UINT style) const {
    return MessageBoxOwned(text, kMessageCaption, style);
}

int TMainForm::Ask(const std::wstring& text, UINT style) const {
    return MessageBoxOwned(text, kMessageCaption, style);
}

void TMainForm::StateChanged() {
    TWorkflow& w = state_.Workflow;
    w.RightScale = panes_[1]->Model().Scale();
    HWND experiences = Control(I::cmbExperience);
    ApplyEnabled(EnabledStates(::UpdateControls(w, {ComboSelection(experiences), ComboCount(experiences)})));
    ApplyEnabled(EnabledStates(RegionControls(w.Regions)));
}

std::string TMainForm::Message(int n) const {
    return Language().GetSectionMessage("Messages", n);
}

void TMainForm::ReportError(TErrorKind kind, const char* what) {
    switch (kind) {
    case TErrorKind::NoMemory:
        Ask(Message(1), MB_OK | MB_ICONERROR);
        break;
    case TErrorKind::Failure:
        Ask(what, MB_OK | MB_ICONERROR);
        break;
    case TErrorKind::Unknown:
        Ask(Message(5), MB_OK | MB_ICONERROR);
        break;
    }
}

// --- Messages -------------------------------------------------------------------------------

LRESULT TMainForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        // The Collection submenu's entries have no rows.
        if (lp == 0 && HIWORD(wp) == 0 && strip_.CollectionCommand(LOWORD(wp))) return 0;
        break;
    case WM_PAINT: {
        TPaintDC paint(Handle());
        FillRect(paint.Get(), &paint.Dirty(), GetSysColorBrush(COLOR_BTNFACE));
        for (int p = 0; p < 2; ++p) {
            RECT frame = PaneFrame(p);
            DrawEdge(paint.Get(), &frame, EDGE_SUNKEN, BF_RECT);
        }
        return 0;
    }
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        const TSize m = MinimumWindowSize();
        mm->ptMinTrackSize = {m.width, m.height};
        return 0;
    }
    case WM_SIZE:
        if (shown_) ApplyLayout();
        return 0;
    case WM_ACTIVATEAPP:
        // Activated while not the active window (the host's button in the taskbar): come to the front.
        if (wp && shown_ && GetForegroundWindow() != Handle()) {
            if (IsIconic(Handle()))
                ShowWindow(Handle(), SW_RESTORE);
            else
                ShowWindow(Handle(), SW_SHOW);
            BringWindowToTop(Handle());
        }
        break;
    default:
        if (msg == kFirstRunMessage) {
            FirstRunQuestion();
            return 0;
        }
        break;
    }
    if (examples_.HandleMessage(msg, wp)) return 0;
    return TFormOf<TMainId>::HandleMessage(msg, wp, lp);
}

bool TMainForm::PaintChild(uint16_t index, HDC dc) {
    const I id = static_cast<I>(index);
    RECT client;
    GetClientRect(Control(id), &client);
    if (id == I::ToolPanel1 || id == I::ToolPanel2) {
        // The pane's sunken frame begins in the tool row's last pixels.
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        RECT frame = PaneFrame(id == I::ToolPanel1 ? 0 : 1);
        MapWindowPoints(Handle(), Control(id), reinterpret_cast<POINT*>(&frame), 2);
        DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
        return true;
    }
    return false;
}

RECT TMainForm::PaneFrame(int pane) const {
    // Around the paint box and both scroll bars, in the form's client coordinates.
    RECT r{};
    GetWindowRect(panes_[pane]->Panel(), &r);
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&r), 2);
    InflateRect(&r, 2, 2);
    return r;
}

// --- Main routine ---------------------------------------------------------------------------

uint32_t RunWorkspace(const TMainFormOptions& options) {
    return RunMainRoutine([&options] {
        TMainForm form(options);
        return form.ShowModal();
    });
}
