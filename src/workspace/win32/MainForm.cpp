#include "workspace/win32/MainForm.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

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
constexpr UINT kHelpTopic = 0x0000;   // HH_DISPLAY_TOPIC
constexpr UINT kHelpContext = 0x000F; // HH_HELP_CONTEXT
constexpr UINT kHelpToc = 0x0001;     // HH_DISPLAY_TOC
constexpr UINT kHelpCloseAll = 0x0012;
using THtmlHelp = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

// The option panel's region buttons and their hidden twins in the left tool row.
constexpr std::pair<I, I> kRegionTwins[] = {
    {I::sbtRefWhiteV, I::sbtRefWhite},
    {I::sbtRefBlackV, I::sbtRefBlack},
    {I::sbtRefGrayV, I::sbtRefGray},
    {I::sbtRefRegionV, I::sbtRefRegion},
};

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

// The hourglass for the length of a synchronous operation, restored on every way out.
class THourglass {
  public:
    THourglass() : old_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~THourglass() { SetCursor(old_); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

  private:
    HCURSOR old_;
};

} // namespace

// --- The hook's form and the help viewer ----------------------------------------------------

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

THelpViewer::~THelpViewer() {
    CloseAll();
}

void THelpViewer::Call(HWND owner, const char* file, UINT command, DWORD_PTR data) {
    if (!library_) library_.Reset(LoadLibraryA("hhctrl.ocx"));
    if (!library_) return;
    if (FARPROC f = GetProcAddress(library_.Get(), "HtmlHelpA"))
        reinterpret_cast<THtmlHelp>(reinterpret_cast<void*>(f))(owner, file, command, data);
}

void THelpViewer::ShowTopic(HWND owner, const std::string& file, int topic) {
    // Our help files' pages by name; another help file through its own context map.
    if (const char* page = HelpTopicPage(topic)) {
        Call(owner, (file + "::/" + page).c_str(), kHelpTopic, 0);
        return;
    }
    Call(owner, file.c_str(), kHelpContext, static_cast<DWORD_PTR>(topic));
}

void THelpViewer::ShowContents(HWND owner, const std::string& file) {
    Call(owner, file.c_str(), kHelpToc, 0);
}

void THelpViewer::CloseAll() {
    // Closing needs nothing loaded when nothing was shown.
    if (library_) Call(nullptr, nullptr, kHelpCloseAll, 0);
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
    CreatePaletteStrip();
    LoadInitialImage(state_, options.args);
    SetWindowTextA(Handle(), WindowCaption(state_).c_str());
    for (int i = 0; i < 10; ++i)
        cursors_[i] = PaneCursor(i);
    ShowImagesAtActualSize();
    ReadConfiguration();
    StartHistory(state_, [](int index) { return UndoEntryText(Language(), index); });
    FillUndoBox();
    CreateExamples();
    InstallMessageHook();
    clipboardFormat_ = RegisterClipboardFormatA("QZ_ColorCollection format");
    ConnectHandlers();
    // Controls start as the enabling rules have them (the hook keeps them so once shown).
    for (I id : UnbuiltComponents())
        SetEnabled(id, false);
    ChooseHelpFile();
    UpdateControls();
    UpdateRegionControls();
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
        };
        if (p == 0) {
            events.RegionsPainted = [this] { UpdateRegionControls(); };
            events.ContextMenu = [this](POINT at) {
                UpdateRegionControls(); // the two delete entries need a region
                Popup(I::ImagePopupMenu, at);
            };
        }
        events.ColorFromImage = [this](const TSpaceColor& c) { ColorFromImage(c); };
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
    FillPointBox(I::cmbWhitePoints, state_.Workflow.WhitePoints);
    FillPointBox(I::cmbBlackPoints, state_.Workflow.BlackPoints);
    // Told once the window is up, so that the user sees whose collection it is.
    startupCollectionMessage_ = static_cast<int>(config.collection);
}

int TMainForm::AskAboutCollection(int message, UINT style) const {
    return MessageBoxOwned(LanguageTextWithFile(Message(message), state_.Collection->LastPath()),
                           kMessageCaption, style);
}

void TMainForm::InstallMessageHook() {
    hooked_.Install(this, GetMessageHook);
}

void TMainForm::ConnectHandlers() {
    OnClick(I::btOK, [this] { btOKClick(); });
    OnClick(I::btCancel, [this] { btCancelClick(); });
    OnClick(I::btWhiteLevel, [this] { LevelButtonClick(true); });
    OnClick(I::btBlackLevel, [this] { LevelButtonClick(false); });
    for (I entry : kLevelEntries) {
        TLevel level = kLevelSoft;
        LevelOfEntry(entry, level);
        OnClick(entry, [this, level] { mnLevelClick(level); });
    }
    for (const TToolButton& b : ToolButtons())
        OnClick(b.id, [this, &b] { ToolButtonClick(b); });
    for (const auto& [button, twin] : kRegionTwins)
        OnClick(button, [this, button, twin] { RegionButtonClick(button, twin); });
    OnClick(I::sbtFromImage, [this] { sbtFromImageClick(); });
    OnClick(I::sbtDeleteActive, [this] { sbtDeleteActiveClick(); });
    OnClick(I::sbtDeleteAll, [this] { sbtDeleteAllClick(); });
    OnClick(I::mnDeleteActive, [this] { sbtDeleteActiveClick(); });
    OnClick(I::mnDeleteAll, [this] { sbtDeleteAllClick(); });
    OnClick(I::sbtStart, [this] { sbtStartClick(); });
    OnClick(I::sbtReplaceImage, [this] { sbtReplaceImageClick(); });
    OnClick(I::sbtMoveImageRight, [this] { sbtMoveImageRightClick(); });
    OnClick(I::btBack, [this] { GoToStep(state_.Workflow.CurrentStep() - 1); });
    OnClick(I::btForward, [this] { GoToStep(state_.Workflow.CurrentStep() + 1); });
    OnChange(I::cmbUndo, [this] { cmbUndoChange(); });
    OnChange(I::cmbWhitePoints, [this] { UpdatePointBoxHint(I::cmbWhitePoints); });
    OnChange(I::cmbBlackPoints, [this] { UpdatePointBoxHint(I::cmbBlackPoints); });
    OnClick(I::chbSynchronize, [this] { chbSynchronizeClick(); });
    OnClick(I::btExamples, [this] { PopupBelow(I::ExamplesPopupMenu, Control(I::btExamples)); });
    OnClick(I::btHelp, [this] { PopupBelow(I::HelpPopupMenu, Control(I::btHelp)); });
    OnClick(I::mnOtherExamples, [this] { mnOtherExamplesClick(); });
    for (const auto& [entry, topic] : kHelpMenuTopics)
        OnClick(entry, [this, topic = topic] { ShowHelpTopic(topic); });
    OnClick(I::mnContents, [this] { help_.ShowContents(Handle(), helpFile_); });
    OnClick(I::mnLanguage, [this] { mnLanguageClick(); });
    ConnectExperienceHandlers();
    ConnectTranslateHandlers();
    ConnectPaletteHandlers();
    ConnectOrganizerHandlers();
    ConnectExampleHandlers();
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
    if (state_.Collection && commands_) SaveModifiedAtExit();
    // Settings, point lists and the collection's name.
    if (state_.SaveOnExit) {
        ControlsToSettings();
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
    if (!playing_ && !recording_ && (msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP) &&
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
            if (form->ExampleFilter(*m)) m->message = WM_NULL;
        } catch (...) {
        }
        if (m->message != WM_MOUSEMOVE && m->message != WM_NCMOUSEMOVE) {
            try {
                form->UpdateControls();
            } catch (...) {
            }
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// --- FormShow -------------------------------------------------------------------------------

void TMainForm::FormShow() {
    ApplyLanguage();
    ApplyLayout();
    ShowCurrentViewAndTools();
    SettingsToControls();
    RefreshExperiences();
    PostMessageA(Handle(), kFirstRunMessage, 0, 0);
    shown_ = true;
    UpdateControls();
    UpdateRegionControls();
}

void TMainForm::ApplyLanguage() {
    ApplyTexts(Language(), state_.ProgramFolder);
    ApplyPaletteTexts();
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
    PlacePaletteStrip(layout);
    panes_[0]->SetZoomStripPos(0, 0);
    panes_[1]->SetZoomStripPos(0, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Scales, history step, shown step and tools from their current values.
void TMainForm::ShowCurrentViewAndTools() {
    panes_[0]->SetScale(state_.LeftScale, false);
    panes_[1]->SetScale(state_.Workflow.RightScale, false);
    FillUndoBox();
    ShowSecondImageLabel();
    ApplyTools({true, true});
    StripColorChanged();
}

void TMainForm::SettingsToControls() {
    const TSettingsBlob& s = state_.Settings;
    SetLevel(true, StoredLevel(s.WhiteLevel));
    SetLevel(false, StoredLevel(s.BlackLevel));
    SetChecked(I::rbtWhiteColor, s.WhiteColor);
    SetChecked(I::rbtWhiteColorBrightness, s.WhiteColorBrightness);
    SetChecked(I::rbtBlackColor, s.BlackColor);
    SetChecked(I::rbtBlackColorBrightness, s.BlackColorBrightness);
    SetChecked(I::rbtColor, s.ColorOnly);
    SetChecked(I::rbtColorBrightness, s.ColorBrightness);
    SetChecked(I::chbSynchronize, s.Synchronize);
    panes_[0]->SetSynchronize(s.Synchronize);
    SetChecked(I::chbAutocorrection, s.Autocorrection);
    SendMessageA(Control(I::cmbWhitePoints), CB_SETCURSEL, static_cast<WPARAM>(s.WhitePoint), 0);
    SendMessageA(Control(I::cmbBlackPoints), CB_SETCURSEL, static_cast<WPARAM>(s.BlackPoint), 0);
    SendMessageA(Control(I::cmbExperience), CB_SETCURSEL, static_cast<WPARAM>(s.Experience), 0);
    UpdatePointBoxHint(I::cmbWhitePoints);
    UpdatePointBoxHint(I::cmbBlackPoints);
}

void TMainForm::ControlsToSettings() {
    TSettingsBlob& s = state_.Settings;
    s.WhiteLevel = state_.Workflow.WhiteLevel;
    s.BlackLevel = state_.Workflow.BlackLevel;
    s.WhiteColor = Checked(I::rbtWhiteColor);
    s.WhiteColorBrightness = Checked(I::rbtWhiteColorBrightness);
    s.BlackColor = Checked(I::rbtBlackColor);
    s.BlackColorBrightness = Checked(I::rbtBlackColorBrightness);
    s.ColorOnly = Checked(I::rbtColor);
    s.ColorBrightness = Checked(I::rbtColorBrightness);
    s.WhitePoint = ComboSelection(Control(I::cmbWhitePoints));
    s.BlackPoint = ComboSelection(Control(I::cmbBlackPoints));
    s.Synchronize = Checked(I::chbSynchronize);
    s.Autocorrection = Checked(I::chbAutocorrection);
    s.Experience = ComboSelection(Control(I::cmbExperience));
}

void TMainForm::UpdateControls() {
    TWorkflow& w = state_.Workflow;
    w.RightScale = panes_[1]->Model().Scale();
    HWND experiences = Control(I::cmbExperience);
    ApplyEnabled(EnabledStates(::UpdateControls(w, {ComboSelection(experiences), ComboCount(experiences)})));
}

void TMainForm::UpdateRegionControls() {
    ApplyEnabled(EnabledStates(RegionControls(state_.Workflow.Regions)));
}

// --- Tools and options ----------------------------------------------------------------------

void TMainForm::ApplyTools(TToolChange change) {
    ApplyDown(ToolButtonStates(state_.Workflow, change));
    if (change.left) panes_[0]->SetTool(state_.Workflow.LeftTool);
    if (change.right) panes_[1]->SetTool(state_.Workflow.RightTool);
}

void TMainForm::ToolButtonClick(const TToolButton& b) {
    ApplyTools(b.leftPane ? state_.Workflow.SetLeftTool(b.tool) : state_.Workflow.SetRightTool(b.tool));
}

void TMainForm::RegionButtonClick(TMainId button, TMainId twin) {
    // Pressed here, the click goes on to the hidden twin in the left tool row.
    SetDown(button, true);
    SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(Component(twin).CommandId(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(twin)));
}

void TMainForm::SetLevel(bool white, TLevel level) {
    (white ? state_.Workflow.WhiteLevel : state_.Workflow.BlackLevel) = level;
    SetText(white ? I::btWhiteLevel : I::btBlackLevel, Component(kLevelEntries[level]).Caption());
}

void TMainForm::LevelButtonClick(bool white) {
    levelForWhite_ = white;
    PopupBelow(I::LevelPopupMenu, Control(white ? I::btWhiteLevel : I::btBlackLevel));
}

void TMainForm::mnLevelClick(TLevel level) {
    SetLevel(levelForWhite_, level);
}

void TMainForm::sbtFromImageClick() {
    // Both panes; the right one takes the tool once it has an image (after the next Start).
    ApplyTools(state_.Workflow.ChooseFromImage());
    SetDown(I::sbtFromImage, true);
}

void TMainForm::sbtDeleteActiveClick() {
    RepaintRegions(state_.Workflow.DeleteActive());
}

void TMainForm::sbtDeleteAllClick() {
    RepaintRegions(state_.Workflow.DeleteAll());
}

void TMainForm::RepaintRegions(const TRegionRepaint& repaint) {
    if (repaint.wholePane) {
        panes_[0]->PaintPane();
    } else {
        // The deleted region's area, and the regions after it whose colour numbers shifted.
        for (const TRect& r : repaint.rects)
            panes_[0]->RepaintImageRect(r);
    }
    UpdateRegionControls();
}

void TMainForm::cmbUndoChange() {
    const int sel = ComboSelection(Control(I::cmbUndo));
    if (sel >= 0) GoToStep(sel);
}

void TMainForm::chbSynchronizeClick() {
    state_.Settings.Synchronize = Checked(I::chbSynchronize);
    panes_[0]->SetSynchronize(state_.Settings.Synchronize);
}

void TMainForm::ControlsToWorkflow() {
    TWorkflow& w = state_.Workflow;
    // The box is read even while disabled: white and black regions leave it as the user set it.
    w.AutoCorrection = Checked(I::chbAutocorrection);
    w.WhitePointIndex = ComboSelection(Control(I::cmbWhitePoints));
    w.BlackPointIndex = ComboSelection(Control(I::cmbBlackPoints));
    w.WhiteColorAndBrightness = Checked(I::rbtWhiteColorBrightness);
    w.BlackColorAndBrightness = Checked(I::rbtBlackColorBrightness);
    w.ColorOnly = Checked(I::rbtColor);
    w.RightScale = panes_[1]->Model().Scale();
}

// --- Start, the image moves and the history -------------------------------------------------

void TMainForm::sbtStartClick() {
    TWorkflow& w = state_.Workflow;
    if (w.Busy) return;
    ControlsToWorkflow();
    TStartOutcome out;
    {
        THourglass wait;
        out = w.Start();
    }
    if (out.result == TStartResult::NoMemory) {
        Ask(Message(3), MB_OK | MB_ICONERROR);
        return;
    }
    if (out.result != TStartResult::Done) return;
    FillUndoBox();
    ResultChanged();
    ShowSecondImageLabel();
    ApplyTools(out.tools);
}

void TMainForm::ResultChanged() {
    panes_[1]->SetImagePresent(state_.Workflow.Processed);
    panes_[1]->SetScale(panes_[1]->Model().Scale(), true);
}

void TMainForm::sbtReplaceImageClick() {
    TWorkflow& w = state_.Workflow;
    if (w.Busy) return;
    TStepMove m;
    {
        THourglass wait;
        m = w.ReplaceImage();
    }
    HistoryMoved(m);
}

void TMainForm::sbtMoveImageRightClick() {
    TWorkflow& w = state_.Workflow;
    if (w.Busy) return;
    bool moved;
    {
        THourglass wait;
        moved = w.MoveImageRight();
    }
    if (!moved) return;
    ShowSecondImageLabel();
    panes_[1]->PaintPane();
}

void TMainForm::GoToStep(int32_t n) {
    TWorkflow& w = state_.Workflow;
    if (w.Busy) return;
    TStepMove m;
    {
        THourglass wait;
        m = w.GoToStep(n);
    }
    HistoryMoved(m);
}

void TMainForm::HistoryMoved(TStepMove move) {
    // The host's image could not be read again: the step stays as it was.
    if (move == TStepMove::ReloadFailed) Ask(Message(5), MB_OK | MB_ICONERROR);
    // The entries and their selection follow the history whatever happened.
    FillUndoBox();
    if (move != TStepMove::Moved) return;
    // The regions went with the image they were drawn on.
    panes_[0]->PaintPane();
    UpdateRegionControls();
}

void TMainForm::FillUndoBox() {
    HWND undo = Control(I::cmbUndo);
    std::vector<std::string> shown;
    // The entries are texts of the language file.
    for (int i = 0, n = ComboCount(undo); i < n; ++i)
        shown.push_back(ComboTextIn(undo, i, LanguageCodePage()));
    const TWorkspaceHistory& h = state_.Workflow.History;
    const TUndoBoxUpdate u = UndoBoxUpdate(shown, h.Entries(), h.CurrentStep());
    ComboReplaceFrom(undo, u.keep, LanguageTexts(u.append), u.select);
}

void TMainForm::ShowSecondImageLabel() {
    const int32_t shown = state_.Workflow.ShownStep();
    SetText(I::lbSecondImage, shown >= 0 ? FormatMessageText(Message(20), {shown}) : std::string());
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

void TMainForm::FillPointBox(TMainId box, const TSpaceColorList& points) {
    ComboReplaceFrom(Control(box), 0, LanguageTexts(PointBoxItems(points, Message(16))), 0);
    UpdatePointBoxHint(box);
}

void TMainForm::UpdatePointBoxHint(TMainId box) {
    HWND combo = Control(box);
    const int sel = ComboSelection(combo);
    Component(box).SetShownHint(sel >= 0 ? WideComboText(combo, sel) : std::wstring());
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
    // Texts made from the new messages: the level buttons show their entries, the step label.
    SetLevel(true, state_.Workflow.WhiteLevel);
    SetLevel(false, state_.Workflow.BlackLevel);
    ShowSecondImageLabel();
    // The entries made from messages: the undo list's steps, the first entry of each point list.
    state_.Workflow.History.RenewEntryTexts();
    FillUndoBox();
    for (const auto& [box, points] : {std::pair{I::cmbWhitePoints, &state_.Workflow.WhitePoints},
                                      std::pair{I::cmbBlackPoints, &state_.Workflow.BlackPoints}}) {
        const int sel = ComboSelection(Control(box));
        FillPointBox(box, *points);
        SendMessageA(Control(box), CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
        UpdatePointBoxHint(box);
    }
}

void TMainForm::ShowHelpTopic(int topic) {
    help_.ShowTopic(Handle(), helpFile_, topic);
}

int TMainForm::Ask(const std::string& text, UINT style) const {
    return MessageBoxOwned(text, kMessageCaption, style);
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
        if (lp == 0 && HIWORD(wp) == 0 && CollectionCommand(LOWORD(wp))) return 0;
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
    case WM_TIMER:
        if (ExampleTimer(wp)) return 0;
        break;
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
        if (msg == kSyntheticClick) {
            RecordSyntheticClick();
            return 0;
        }
        if (msg == kPlayKeyMessage) {
            PlayKey(static_cast<int>(wp));
            return 0;
        }
        break;
    }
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

HCURSOR TMainForm::ToolCursor(int number) const {
    return number >= 0 && number < 10 ? cursors_[number] : cursors_[0];
}

// --- The images as the panes see them -------------------------------------------------------

bool TStateBitmap::Attach(TBgrImage& image) {
    L_FreeBitmap(&handle_);
    if (L_CreateBitmap(&handle_, image.width, image.height, 24, image.pixels.data(), image.pixels.size()) !=
        kLSuccess)
        return false;
    pixels_.Memory = image.pixels.data();
    pixels_.Left = pixels_.Top = 0;
    pixels_.Width = image.width;
    pixels_.Height = image.height;
    pixels_.Stride = image.stride;
    pixels_.Format = kFormatBGR24;
    pixels_.BytesPerPixel = 3;
    return true;
}

bool TStateBitmap::Paint(HDC dc, const RECT& src, const RECT& dst) {
    return L_PaintDC(dc, &handle_, &src, &dst, SRCCOPY) == kLSuccess;
}

// --- Main routine ---------------------------------------------------------------------------

uint32_t RunWorkspace(const TMainFormOptions& options) {
    return RunMainRoutine([&options] {
        TMainForm form(options);
        return form.ShowModal();
    });
}
