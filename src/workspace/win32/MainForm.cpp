#include "workspace/win32/MainForm.h"

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "workspace/PaneModel.h"
#include "localization/PathUtil.h"
#include "platform/win32/Win32Registry.h"
#include "localization/WindowTexts.h"
#include "localization/XLanguage.h"

namespace {

constexpr const char* kFormClass = "TMainForm";
constexpr UINT kHelpContext = 0x000F; // HH_HELP_CONTEXT
constexpr UINT kHelpToc = 0x0001;     // HH_DISPLAY_TOC
constexpr UINT kHelpCloseAll = 0x0012;
using THtmlHelp = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

TMainForm* gForm = nullptr; // the one window the message hook serves

// The help viewer, loaded on first use.
void HtmlHelpCall(HMODULE library, HWND owner, const char* file, UINT command, DWORD_PTR data) {
    if (!library) return;
    if (FARPROC f = GetProcAddress(library, "HtmlHelpA"))
        reinterpret_cast<THtmlHelp>(reinterpret_cast<void*>(f))(owner, file, command, data);
}

std::string ModuleFileName() {
    std::string name(MAX_PATH, '\0');
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

bool FileExistsA(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WindowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

std::string ComboText(HWND combo, int index) {
    LRESULT n = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == CB_ERR || n < 0) return {};
    std::string s(static_cast<size_t>(n) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

int ComboSelection(HWND combo) {
    return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
}

int ComboCount(HWND combo) {
    return static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
}

// The option panel's region buttons, in tool order from the white point region on.
constexpr const char* kRefToolButtons[4] = {"sbtRefWhiteV", "sbtRefBlackV", "sbtRefGrayV", "sbtRefRegionV"};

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

// --- Start-up -------------------------------------------------------------------------------

TMainForm::TMainForm(const TMainFormOptions& options) {
    instance_ = GetModuleHandleA(nullptr);
    try {
        // 1. The host's window; ours stands on the desktop.
        host_ = options.host ? options.host : GetForegroundWindow();
        // 2. The configuration key.
        if (options.registry) {
            registry_ = options.registry;
        } else {
            ownRegistry_ = std::make_unique<TWin32Registry>(TWin32Registry::TRoot::CurrentUser);
            registry_ = ownRegistry_.get();
        }
        // 3. The program folder.
        programFile_ = options.programFile.empty() ? ModuleFileName() : options.programFile;
        state_.ProgramFolder = ProgramFolderOf(programFile_);
        if (state_.ProgramFolder.empty()) {
            MessageBoxA(nullptr, MissingFilesText(programFile_).c_str(), kMessageCaption, MB_OK | MB_ICONERROR);
            throw std::runtime_error("no program folder");
        }
        // 4. A fixed dialog frame over the host's window, never below the minimum size.
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        font_ = CreateFontIndirectA(&metrics.lfMessageFont);
        LOGFONTA bold = metrics.lfMessageFont;
        bold.lfWeight = FW_BOLD;
        bold.lfHeight = bold.lfHeight < 0 ? bold.lfHeight - 3 : bold.lfHeight + 3;
        boldFont_ = CreateFontIndirectA(&bold);

        WNDCLASSA wc{};
        if (!GetClassInfoA(instance_, kFormClass, &wc)) {
            wc = {};
            wc.lpfnWndProc = WindowProc;
            wc.hInstance = instance_;
            wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
            wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            wc.hIcon = LoadIconA(instance_, "MAINICON");
            wc.lpszClassName = kFormClass;
            if (!RegisterClassA(&wc)) throw std::runtime_error("cannot register the window class");
        }
        RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        std::optional<TRect> hostRect;
        RECT hr;
        if (host_ && IsWindow(host_) && GetWindowRect(host_, &hr)) hostRect = TRect{hr.left, hr.top, hr.right, hr.bottom};
        const TPlacement place = PlaceOverHost(hostRect, {work.left, work.top, work.right, work.bottom}, MinimumWindowSize());
        hwnd_ = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, kFormClass,
                                kMessageCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                                place.left, place.top, place.width, place.height, nullptr, nullptr, instance_, this);
        if (!hwnd_) throw std::runtime_error("cannot create the main window (" + std::to_string(GetLastError()) + ")");
        const std::vector<TLayoutItem> layout = LayoutMainWindow(1280, 1024, {GetSystemMetrics(SM_CXVSCROLL)});
        components_.Create(hwnd_, instance_, font_, [&layout](const char* name) {
            const TLayoutItem* i = FindLayoutItem(layout, name);
            return i ? i->parent : std::string();
        });
        CreatePanes();

        // 5-7. The image, its copy as the result, the caption, the light and dark points.
        LoadInitialImage(state_, options.args);
        SetWindowTextA(hwnd_, WindowCaption(state_).c_str());

        // 8. The tool cursors by number.
        for (int i = 0; i < 10; ++i)
            cursors_[i] = PaneCursor(i);

        // 9. Both panes at 1:1 over the two images; the right one stays blank until processed.
        if (!initialBitmap_.Attach(state_.Workflow.Initial) || !resultBitmap_.Attach(state_.Workflow.Result))
            throw std::runtime_error("cannot describe the images");
        panes_[0]->SetImage(&initialBitmap_, true);
        panes_[1]->SetImage(&resultBitmap_, false);
        panes_[0]->SetRegions(&state_.Workflow.Regions);
        panes_[0]->SetActiveColor(&state_.Workflow.ActiveColor);
        state_.LeftScale = state_.Workflow.RightScale = 1;

        // 10-15. Lists, texts, settings, point lists, the active colour's model, the collection.
        TConfigurationResult config = LoadConfiguration(state_, *registry_, FileExistsA);
        FillPointBox("cmbWhitePoints", state_.Workflow.WhitePoints);
        FillPointBox("cmbBlackPoints", state_.Workflow.BlackPoints);
        if (config.collection != TCollectionMessage::None)
            Ask(Message(static_cast<int>(config.collection)), MB_OK | MB_ICONERROR);

        // 16. The help file.
        helpFile_ = state_.ProgramFolder + "\\" + kHelpFileName;

        // 17-18. Step 0 of the history; the configuration is kept on exit.
        StartHistory(state_, [](int index) { return UndoEntryText(Language(), index); });
        FillUndoBox();

        // 19. The application-wide message hook.
        gForm = this;
        hook_ = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());

        // 20. The colour clipboard format.
        clipboardFormat_ = RegisterClipboardFormatA("QZ_ColorCollection format");
        // Controls start as the enabling rules have them (the hook keeps them so once shown).
        UpdateControls();
        UpdateRegionControls();
    } catch (...) {
        // No shutdown for a window that never started: nothing is written back.
        if (hook_) UnhookWindowsHookEx(hook_);
        if (gForm == this) gForm = nullptr;
        if (hwnd_) DestroyWindow(hwnd_);
        if (font_) DeleteObject(font_);
        if (boldFont_) DeleteObject(boldFont_);
        throw;
    }
}

TMainForm::~TMainForm() {
    shown_ = false;
    try {
        Shutdown();
    } catch (...) {
        // Nothing may escape destruction; what could be saved was saved.
    }
    if (helpLibrary_) {
        HtmlHelpCall(helpLibrary_, nullptr, nullptr, kHelpCloseAll, 0);
        FreeLibrary(helpLibrary_);
    }
    if (hook_) UnhookWindowsHookEx(hook_);
    if (gForm == this) gForm = nullptr;
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    if (font_) DeleteObject(font_);
    if (boldFont_) DeleteObject(boldFont_);
}

void TMainForm::Shutdown() {
    // 1. A modified collection.
    if (state_.PaletteModified && state_.SaveOnExit && state_.Collection) {
        if (state_.Collection->FileName().empty()) {
            // "Save as" belongs to the palette strip's dialogs; the question is asked all the same.
            Ask(Message(4), MB_YESNO | MB_ICONWARNING);
        } else if (state_.Collection->SaveCollection(state_.Collection->FileName()) != TCollectionMessage::None) {
            Ask(Message(static_cast<int>(TCollectionMessage::SaveFailed)), MB_OK | MB_ICONERROR);
        }
    }
    // 2. Settings, point lists and the collection's name.
    if (state_.SaveOnExit) {
        ControlsToSettings();
        TShutdownResult r = SaveConfiguration(state_, *registry_);
        if (!r.settingsSaved) Ask(Message(2), MB_OK | MB_ICONERROR);
    }
}

// --- Modal loop -----------------------------------------------------------------------------

TModalResult TMainForm::ShowModal() {
    modal_ = TModalResult::None;
    FormShow();
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
    MSG msg;
    while (modal_ == TModalResult::None) {
        BOOL r = GetMessageA(&msg, nullptr, 0, 0);
        if (r == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            modal_ = TModalResult::Cancel;
            break;
        }
        if (r < 0) {
            modal_ = TModalResult::Cancel;
            break;
        }
        // Alt turns the panes' zoom tool into the reducing one; the key then stays with them.
        if ((msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP) && msg.wParam == VK_MENU) {
            const bool down = msg.message == WM_SYSKEYDOWN;
            const bool left = panes_[0]->HandleAltKey(down);
            const bool right = panes_[1]->HandleAltKey(down);
            if (left || right) continue;
        }
        if (!IsDialogMessageA(hwnd_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    ShowWindow(hwnd_, SW_HIDE);
    return modal_;
}

void TMainForm::Close(TModalResult result) {
    modal_ = result;
    // Closing also closes the help system.
    HtmlHelpCall(helpLibrary_, nullptr, nullptr, kHelpCloseAll, 0);
    PostMessageA(hwnd_, WM_NULL, 0, 0); // wake the loop
}

LRESULT CALLBACK TMainForm::GetMessageHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && wp == PM_REMOVE && gForm && gForm->shown_) {
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        if (m->message != WM_MOUSEMOVE && m->message != WM_NCMOUSEMOVE) {
            try {
                gForm->UpdateControls();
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
    // Scales, history step, shown step and tools from their current values.
    panes_[0]->SetScale(state_.LeftScale, false);
    panes_[1]->SetScale(state_.Workflow.RightScale, false);
    FillUndoBox();
    ShowSecondImageLabel();
    ApplyTools({true, true});
    std::string active;
    FormatSpaceColor(state_.Workflow.ActiveColor, active);
    SetText("lbActiveColor", active);
    SettingsToControls();
    BuildExperienceList();
    PostMessageA(hwnd_, kFirstRunMessage, 0, 0);
    shown_ = true;
    UpdateControls();
    UpdateRegionControls();
}

void TMainForm::ApplyLanguage() {
    ApplyMainWindowTexts(Language(), [this](std::string_view name) { return components_.Lookup(name); });
    XLanguage(state_.ProgramFolder).TranslateTree(components_, "Common");
}

void TMainForm::ApplyLayout() {
    RECT client;
    GetClientRect(hwnd_, &client);
    const std::vector<TLayoutItem> items =
        LayoutMainWindow(client.right, client.bottom, {TImagePane::ScrollBarThickness()});
    for (const TLayoutItem& i : items) {
        const int w = i.rect.right - i.rect.left, h = i.rect.bottom - i.rect.top;
        // The panes place their own paint box, scroll bars and zoom buttons.
        if (i.name == "Panel1" || i.name == "Panel2") {
            panes_[i.name == "Panel1" ? 0 : 1]->SetBounds(i.rect.left, i.rect.top, w, h);
            continue;
        }
        TControl* c = components_.Find(i.name);
        if (!c || c->Kind() == TControlKind::Pane) continue;
        MoveWindow(c->Handle(), i.rect.left, i.rect.top, w, h, TRUE);
        ShowWindow(c->Handle(), i.visible ? SW_SHOWNA : SW_HIDE);
    }
    panes_[0]->SetZoomStripPos(0, 0);
    panes_[1]->SetZoomStripPos(0, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void TMainForm::CreatePanes() {
    for (int p = 0; p < 2; ++p) {
        const std::string n = std::to_string(p + 1);
        panes_[p] = std::make_unique<TImagePane>(p + 1);
        if (!panes_[p]->Create(hwnd_, Control("pnlScale" + n))) throw std::runtime_error("cannot create the panes");
        TImagePane& pane = *panes_[p];
        components_.Adopt("Panel" + n, pane.Panel());
        components_.Adopt("PaintBox" + n, pane.PaintBox());
        components_.Adopt("HScrollBar" + n, pane.HScrollBar());
        components_.Adopt("VScrollBar" + n, pane.VScrollBar());
        components_.Adopt("sbtZoomIn" + n, pane.ZoomInButton());
        components_.Adopt("sbtZoomOut" + n, pane.ZoomOutButton());
        components_.Adopt("sbtScale" + n, pane.ScaleButton());
    }
    panes_[0]->SetPartner(panes_[1].get());
    panes_[1]->SetPartner(panes_[0].get());
    for (int p = 0; p < 2; ++p) {
        TImagePaneEvents events;
        events.Readout = [this](const TPixelReadout& r) { ShowReadout(r); };
        events.ViewChanged = [this, p] {
            (p == 0 ? state_.LeftScale : state_.Workflow.RightScale) = panes_[p]->Model().Scale();
        };
        if (p == 0) events.RegionsPainted = [this] { UpdateRegionControls(); };
        panes_[p]->SetEvents(std::move(events));
    }
}

void TMainForm::ResultChanged() {
    panes_[1]->SetImagePresent(state_.Workflow.Processed);
    panes_[1]->SetScale(panes_[1]->Model().Scale(), true);
}

void TMainForm::ShowReadout(const TPixelReadout& r) {
    SetText("lbXPosValue", r.x);
    SetText("lbYPosValue", r.y);
    SetText("lbRValue", r.r);
    SetText("lbGValue", r.g);
    SetText("lbBValue", r.b);
    SetText("lbCValue", r.c);
    SetText("lbMValue", r.m);
    SetText("lbYValue", r.yellow);
    SetText("lbKValue", r.k);
}

void TMainForm::SettingsToControls() {
    const TSettingsBlob& s = state_.Settings;
    SetLevel(true, s.WhiteLevel);
    SetLevel(false, s.BlackLevel);
    SetChecked("rbtWhiteColor", s.WhiteColor);
    SetChecked("rbtWhiteColorBrightness", s.WhiteColorBrightness);
    SetChecked("rbtBlackColor", s.BlackColor);
    SetChecked("rbtBlackColorBrightness", s.BlackColorBrightness);
    SetChecked("rbtColor", s.ColorOnly);
    SetChecked("rbtColorBrightness", s.ColorBrightness);
    SetChecked("chbSynchronize", s.Synchronize);
    panes_[0]->SetSynchronize(s.Synchronize);
    SetChecked("chbAutocorrection", s.Autocorrection);
    SendMessageA(Control("cmbWhitePoints"), CB_SETCURSEL, static_cast<WPARAM>(s.WhitePoint), 0);
    SendMessageA(Control("cmbBlackPoints"), CB_SETCURSEL, static_cast<WPARAM>(s.BlackPoint), 0);
    SendMessageA(Control("cmbExperience"), CB_SETCURSEL, static_cast<WPARAM>(s.Experience), 0);
    UpdatePointBoxHint("cmbWhitePoints");
    UpdatePointBoxHint("cmbBlackPoints");
}

void TMainForm::ControlsToSettings() {
    TSettingsBlob& s = state_.Settings;
    s.WhiteLevel = state_.Workflow.WhiteLevel;
    s.BlackLevel = state_.Workflow.BlackLevel;
    s.WhiteColor = Checked("rbtWhiteColor");
    s.WhiteColorBrightness = Checked("rbtWhiteColorBrightness");
    s.BlackColor = Checked("rbtBlackColor");
    s.BlackColorBrightness = Checked("rbtBlackColorBrightness");
    s.ColorOnly = Checked("rbtColor");
    s.ColorBrightness = Checked("rbtColorBrightness");
    s.WhitePoint = ComboSelection(Control("cmbWhitePoints"));
    s.BlackPoint = ComboSelection(Control("cmbBlackPoints"));
    s.Synchronize = Checked("chbSynchronize");
    s.Autocorrection = Checked("chbAutocorrection");
    s.Experience = ComboSelection(Control("cmbExperience"));
}

void TMainForm::BuildExperienceList() {
    HWND combo = Control("cmbExperience");
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((state_.ProgramFolder + "\\*.exp").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            TCorrectionList header;
            if (header.LoadHeaderFromFile(state_.ProgramFolder + "\\" + fd.cFileName))
                SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(header.Title.c_str()));
        } while (FindNextFileA(find, &fd));
        FindClose(find);
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

void TMainForm::UpdateControls() {
    TWorkflow& w = state_.Workflow;
    w.RightScale = panes_[1]->Model().Scale();
    const TExperienceChoice experiences{ComboSelection(Control("cmbExperience")), ComboCount(Control("cmbExperience"))};
    for (const TEnabled& e : NamedStates(::UpdateControls(w, experiences)))
        SetEnabled(e.name, e.enabled);
}

void TMainForm::UpdateRegionControls() {
    for (const TEnabled& e : NamedStates(RegionControls(state_.Workflow.Regions)))
        SetEnabled(e.name, e.enabled);
}

// --- Tools and options ----------------------------------------------------------------------

void TMainForm::SetLeftTool(uint8_t tool) {
    ApplyTools(state_.Workflow.SetLeftTool(tool));
}

void TMainForm::SetRightTool(uint8_t tool) {
    ApplyTools(state_.Workflow.SetRightTool(tool));
}

void TMainForm::ApplyTools(TToolChange change) {
    const TWorkflow& w = state_.Workflow;
    SetDown("sbtFromImage", w.FromImageDown);
    if (change.left) {
        const uint8_t t = w.LeftTool;
        for (uint8_t ref = kToolWhite; ref <= kToolRegion; ++ref)
            SetDown(kRefToolButtons[ref - kToolWhite], w.RefToolDown(ref));
        SetDown("sbtRefWhite", t == kToolWhite);
        SetDown("sbtRefBlack", t == kToolBlack);
        SetDown("sbtRefGray", t == kToolGray);
        SetDown("sbtRefRegion", t == kToolRegion);
        SetDown("sbtHand1", t == kToolHand);
        SetDown("btZoom1", t == kToolZoom || t == kToolZoomOut);
        SetDown("sbtEyeDropper1", t == kToolEyeDropper);
        SetDown("sbtFromImage1", t == kToolFromImage);
        panes_[0]->SetTool(t);
    }
    if (change.right) {
        const uint8_t t = w.RightTool;
        SetDown("sbtHand2", t == kToolHand);
        SetDown("btZoom2", t == kToolZoom || t == kToolZoomOut);
        SetDown("sbtEyeDropper2", t == kToolEyeDropper);
        SetDown("sbtFromImage2", t == kToolFromImage);
        panes_[1]->SetTool(t);
    }
}

void TMainForm::SetLevel(bool white, uint8_t level) {
    if (level > kLevelDeep) level = kLevelSoft;
    (white ? state_.Workflow.WhiteLevel : state_.Workflow.BlackLevel) = level;
    const TMenuEntry* entry = components_.Entry(kLevelMenuNames[level]);
    SetText(white ? "btWhiteLevel" : "btBlackLevel", entry ? entry->Caption() : kLevelCaptions[level]);
}

void TMainForm::btWhiteLevelClick() {
    levelForWhite_ = true;
    PopupAtCursor("LevelPopupMenu");
}

void TMainForm::btBlackLevelClick() {
    levelForWhite_ = false;
    PopupAtCursor("LevelPopupMenu");
}

void TMainForm::mnLevelClick(int level) {
    if (level >= 0 && level <= kLevelDeep) SetLevel(levelForWhite_, static_cast<uint8_t>(level));
}

void TMainForm::sbtFromImageClick() {
    // Both panes; the right one takes the tool once it has an image (after the next Start).
    ApplyTools(state_.Workflow.ChooseFromImage());
    SetDown("sbtFromImage", true);
}

void TMainForm::sbtDeleteActiveClick() {
    const TRegionRepaint r = state_.Workflow.DeleteActive();
    RepaintRegions(r);
}

void TMainForm::sbtDeleteAllClick() {
    RepaintRegions(state_.Workflow.DeleteAll());
}

void TMainForm::RepaintRegions(const TRegionRepaint&) {
    // Labels of colour regions renumber after a deletion: the whole overlay is drawn again.
    panes_[0]->PaintPane();
    UpdateRegionControls();
}

void TMainForm::ClickTwin(const std::string& name) {
    if (TControl* twin = components_.Find(name))
        SendMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(twin->Id(), BN_CLICKED), reinterpret_cast<LPARAM>(twin->Handle()));
}

void TMainForm::btBackClick() {
    GoToStep(state_.Workflow.CurrentStep() - 1);
}

void TMainForm::btForwardClick() {
    GoToStep(state_.Workflow.CurrentStep() + 1);
}

void TMainForm::cmbUndoChange() {
    const int sel = ComboSelection(Control("cmbUndo"));
    if (sel >= 0) GoToStep(sel);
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
    HWND undo = Control("cmbUndo");
    const TWorkspaceHistory& h = state_.Workflow.History;
    const int count = ComboCount(undo);
    // Entries keep the text they were added with: only the ones past the history go, new ones
    // are appended.
    int keep = std::min(count, h.EntryCount());
    for (int i = 0; i < keep; ++i)
        if (ComboText(undo, i) != h.Entries()[static_cast<size_t>(i)]) {
            keep = i;
            break;
        }
    for (int i = count - 1; i >= keep; --i)
        SendMessageA(undo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
    for (int i = keep; i < h.EntryCount(); ++i)
        SendMessageA(undo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.Entries()[static_cast<size_t>(i)].c_str()));
    SendMessageA(undo, CB_SETCURSEL, static_cast<WPARAM>(h.CurrentStep()), 0);
}

void TMainForm::ShowSecondImageLabel() {
    const int32_t shown = state_.Workflow.ShownStep();
    SetText("lbSecondImage", shown >= 0 ? FormatNumberMessage(Message(20), shown) : std::string());
}

void TMainForm::ControlsToWorkflow() {
    TWorkflow& w = state_.Workflow;
    // The box is read even while disabled: white and black regions leave it as the user set it.
    w.AutoCorrection = Checked("chbAutocorrection");
    w.WhitePointIndex = ComboSelection(Control("cmbWhitePoints"));
    w.BlackPointIndex = ComboSelection(Control("cmbBlackPoints"));
    w.WhiteColorAndBrightness = Checked("rbtWhiteColorBrightness");
    w.BlackColorAndBrightness = Checked("rbtBlackColorBrightness");
    w.ColorOnly = Checked("rbtColor");
    w.RightScale = panes_[1]->Model().Scale();
}

void TMainForm::chbSynchronizeClick() {
    state_.Settings.Synchronize = Checked("chbSynchronize");
    panes_[0]->SetSynchronize(state_.Settings.Synchronize);
}

// --- OK and Cancel --------------------------------------------------------------------------

void TMainForm::btOKClick() {
    if (!state_.Workflow.Processed || state_.Workflow.Busy) return;
    // The module takes the file's rows on exit code 0: only a written file may end with OK.
    if (!SavePhotoshopData(state_.ExchangeFileName, state_.Workflow.Result.Desc())) {
        Ask(Message(2), MB_OK | MB_ICONERROR);
        return;
    }
    Close(TModalResult::Ok);
}

void TMainForm::btCancelClick() {
    if (state_.Workflow.Busy) return;
    if (state_.Workflow.Cancel() == TCancelAction::Ask && Ask(Message(19), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Close(TModalResult::Cancel);
}

void TMainForm::FirstRunQuestion() {
    if (!state_.FirstRun) return;
    if (Ask(::FirstRunQuestion(Language()), MB_YESNO | MB_ICONINFORMATION) == IDYES) ShowHelpTopic(kFirstStepHelpTopic);
}

void TMainForm::ShowHelpTopic(int topic) {
    if (!helpLibrary_) helpLibrary_ = LoadLibraryA("hhctrl.ocx");
    HtmlHelpCall(helpLibrary_, hwnd_, helpFile_.c_str(), kHelpContext, static_cast<DWORD_PTR>(topic));
}

void TMainForm::ShowHelpContents() {
    if (!helpLibrary_) helpLibrary_ = LoadLibraryA("hhctrl.ocx");
    HtmlHelpCall(helpLibrary_, hwnd_, helpFile_.c_str(), kHelpToc, 0);
}

int TMainForm::Ask(const std::string& text, UINT style) const {
    return MessageBoxA(hwnd_ && IsWindowVisible(hwnd_) ? hwnd_ : nullptr, text.c_str(), kMessageCaption, style);
}

std::string TMainForm::Message(int n) const {
    return Language().GetSectionMessage("Messages", n);
}

// --- Messages -------------------------------------------------------------------------------

LRESULT CALLBACK TMainForm::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    TMainForm* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        form = static_cast<TMainForm*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        form->hwnd_ = hwnd;
    }
    if (!form) return DefWindowProcA(hwnd, msg, wp, lp);
    // Each message is the edge of a user command: nothing may unwind through the system's frames.
    try {
        return form->Handle(msg, wp, lp);
    } catch (const std::bad_alloc&) {
        form->Ask(form->Message(1), MB_OK | MB_ICONERROR);
    } catch (const std::exception& e) {
        form->Ask(e.what(), MB_OK | MB_ICONERROR);
    } catch (...) {
        form->Ask(form->Message(5), MB_OK | MB_ICONERROR);
    }
    return 0;
}

LRESULT TMainForm::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
        for (int p = 0; p < 2; ++p) {
            RECT frame = PaneFrame(p);
            DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
        }
        EndPaint(hwnd_, &ps);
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
    case WM_CLOSE:
        Close(TModalResult::Cancel);
        return 0;
    case WM_ACTIVATEAPP:
        // Activated while not the active window (the host's button in the taskbar): come to the front.
        if (wp && shown_ && GetForegroundWindow() != hwnd_) {
            if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
            else ShowWindow(hwnd_, SW_SHOW);
            BringWindowToTop(hwnd_);
        }
        break;
    case WM_COMMAND:
        if (lp) Command(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
        else if (LOWORD(wp) == IDCANCEL) btCancelClick();
        else if (HIWORD(wp) == 0) MenuCommand(LOWORD(wp));
        return 0;
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (TControl* c = components_.FromHandle(di->hwndItem)) {
            DrawToolButton(*di, *c, font_, boldFont_);
            return TRUE;
        }
        break;
    }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == TTN_GETDISPINFOA) {
            auto* di = reinterpret_cast<NMTTDISPINFOA*>(lp);
            if (TControl* c = components_.FromHandle(reinterpret_cast<HWND>(hdr->idFrom))) {
                // The palette strip shows its collection's file name, its buttons their own hints.
                di->lpszText = const_cast<char*>(c->Hint().c_str());
                di->hinst = nullptr;
            }
            return 0;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wp);
        TControl* c = components_.FromHandle(reinterpret_cast<HWND>(lp));
        if (c && c->Kind() == TControlKind::ValueLabel) {
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wp) == Control("PaintBox1")) {
            const bool any = state_.Workflow.Regions.Count() > 0;
            EnableMenuItem(Menu("ImagePopupMenu"), components_.Entry("mnDeleteActive")->Id(), any ? MF_ENABLED : MF_GRAYED);
            EnableMenuItem(Menu("ImagePopupMenu"), components_.Entry("mnDeleteAll")->Id(), any ? MF_ENABLED : MF_GRAYED);
            PopupAtCursor("ImagePopupMenu");
            return 0;
        }
        if (reinterpret_cast<HWND>(wp) == Control("cmpPalette")) {
            PopupAtCursor("CollectionPopupMenu");
            return 0;
        }
        break;
    case kPaintChildMessage:
        return PaintChild(reinterpret_cast<HWND>(wp), reinterpret_cast<HDC>(lp)) ? TRUE : FALSE;
    default:
        if (msg == kFirstRunMessage) {
            FirstRunQuestion();
            return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
}

void TMainForm::Command(int id, int notification, HWND) {
    TControl* c = components_.FromId(id);
    if (!c) return;
    const std::string& n = c->Name();
    if (c->Kind() == TControlKind::Combo) {
        if (notification == CBN_SELCHANGE && (n == "cmbWhitePoints" || n == "cmbBlackPoints")) UpdatePointBoxHint(n.c_str());
        if (notification == CBN_SELCHANGE && n == "cmbUndo") cmbUndoChange();
        return;
    }
    if (notification != BN_CLICKED) return;
    if (n == "btOK") btOKClick();
    else if (n == "btCancel") btCancelClick();
    else if (n == "btWhiteLevel") btWhiteLevelClick();
    else if (n == "btBlackLevel") btBlackLevelClick();
    else if (n == "sbtHand1") SetLeftTool(kToolHand);
    else if (n == "btZoom1") SetLeftTool(kToolZoom);
    else if (n == "sbtEyeDropper1") SetLeftTool(kToolEyeDropper);
    else if (n == "sbtFromImage1") SetLeftTool(kToolFromImage);
    else if (n == "sbtStart") sbtStartClick();
    else if (n == "sbtReplaceImage") sbtReplaceImageClick();
    else if (n == "sbtMoveImageRight") sbtMoveImageRightClick();
    else if (n == "btBack") btBackClick();
    else if (n == "btForward") btForwardClick();
    else if (n == "sbtHand2") SetRightTool(kToolHand);
    else if (n == "btZoom2") SetRightTool(kToolZoom);
    else if (n == "sbtEyeDropper2") SetRightTool(kToolEyeDropper);
    else if (n == "sbtFromImage2") SetRightTool(kToolFromImage);
    else if (n == "sbtRefWhite") SetLeftTool(kToolWhite);
    else if (n == "sbtRefBlack") SetLeftTool(kToolBlack);
    else if (n == "sbtRefGray") SetLeftTool(kToolGray);
    else if (n == "sbtRefRegion") SetLeftTool(kToolRegion);
    else if (n == "sbtRefWhiteV" || n == "sbtRefBlackV" || n == "sbtRefGrayV" || n == "sbtRefRegionV") {
        // Pressed here, the click goes on to the hidden twin in the left tool row.
        SetDown(n.c_str(), true);
        ClickTwin(n.substr(0, n.size() - 1));
    }
    else if (n == "sbtFromImage") sbtFromImageClick();
    else if (n == "sbtDeleteActive") sbtDeleteActiveClick();
    else if (n == "sbtDeleteAll") sbtDeleteAllClick();
    else if (n == "chbSynchronize") chbSynchronizeClick();
    else if (n == "btExamples") PopupAtCursor("ExamplesPopupMenu");
    else if (n == "btHelp") PopupAtCursor("HelpPopupMenu");
    // The colour and point-list dialogs, the experiences and the examples come with their own
    // parts of the workspace.
}

void TMainForm::MenuCommand(UINT id) {
    TMenuEntry* e = components_.EntryFromId(id);
    if (!e) return;
    const std::string& n = e->Name();
    for (int level = 0; level <= kLevelDeep; ++level)
        if (n == kLevelMenuNames[level]) return mnLevelClick(level);
    if (n == "mnYourFirstStep") ShowHelpTopic(kFirstStepHelpTopic);
    else if (n == "mnOurDevelopments") ShowHelpTopic(90);
    else if (n == "mnOurDealers") ShowHelpTopic(10);
    else if (n == "mnOrderingInformation") ShowHelpTopic(70);
    else if (n == "mnTechnicalSupport") ShowHelpTopic(80);
    else if (n == "mnContents") ShowHelpContents();
    else if (n == "mnDeleteActive") sbtDeleteActiveClick();
    else if (n == "mnDeleteAll") sbtDeleteAllClick();
    else if (n == "mnOtherExamples") {
        if (Ask(Message(33) + "\n\n" + Message(34), MB_YESNO | MB_ICONINFORMATION) == IDYES)
            ShowHelpTopic(kFirstStepHelpTopic);
    }
}

// --- Painting and the panes -----------------------------------------------------------------

bool TMainForm::PaintChild(HWND child, HDC dc) {
    TControl* c = components_.FromHandle(child);
    if (!c) return false;
    RECT client;
    GetClientRect(child, &client);
    if (c->Name() == "cmpPalette") {
        DrawPaletteFrame(dc, client, 10);
        return true;
    }
    if (c->Name() == "ToolPanel1" || c->Name() == "ToolPanel2") {
        // The pane's sunken frame begins in the tool row's last pixels.
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        RECT frame = PaneFrame(c->Name() == "ToolPanel1" ? 0 : 1);
        MapWindowPoints(hwnd_, child, reinterpret_cast<POINT*>(&frame), 2);
        DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
        return true;
    }
    return false;
}

RECT TMainForm::PaneFrame(int pane) const {
    // Around the paint box and both scroll bars, in the form's client coordinates.
    RECT r{};
    GetWindowRect(panes_[pane]->Panel(), &r);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    InflateRect(&r, 2, 2);
    return r;
}

// --- The images as the panes see them -------------------------------------------------------

bool TStateBitmap::Attach(TBgrImage& image) {
    L_FreeBitmap(&handle_);
    if (L_CreateBitmap(&handle_, image.width, image.height, 24, image.pixels.data(), image.pixels.size()) != kLSuccess)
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

// --- Small helpers --------------------------------------------------------------------------

HWND TMainForm::Control(const std::string& name) const {
    TControl* c = components_.Find(name);
    return c ? c->Handle() : nullptr;
}

HCURSOR TMainForm::ToolCursor(int number) const {
    return number >= 0 && number < 10 ? cursors_[number] : cursors_[0];
}

void TMainForm::SetEnabled(const char* name, bool enabled) {
    HWND h = Control(name);
    if (h && (IsWindowEnabled(h) != FALSE) != enabled) EnableWindow(h, enabled);
}

void TMainForm::SetChecked(const char* name, bool checked) {
    SendMessageA(Control(name), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TMainForm::Checked(const char* name) const {
    return SendMessageA(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TMainForm::SetDown(const char* name, bool down) {
    if (TControl* c = components_.Find(name)) c->SetDown(down);
}

void TMainForm::SetText(const char* name, const std::string& text) {
    if (TControl* c = components_.Find(name)) {
        if (c->Kind() == TControlKind::ToolButton || c->Kind() == TControlKind::Button) c->SetCaption(text);
        else if (WindowText(c->Handle()) != text) SetWindowTextA(c->Handle(), text.c_str());
    }
}

void TMainForm::FillPointBox(const char* name, const TSpaceColorList& points) {
    HWND combo = Control(name);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : PointBoxItems(points, Message(16)))
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    UpdatePointBoxHint(name);
}

void TMainForm::UpdatePointBoxHint(const char* name) {
    if (TControl* c = components_.Find(name)) {
        const int sel = ComboSelection(c->Handle());
        c->SetTextProperty("Hint", sel >= 0 ? ComboText(c->Handle(), sel) : std::string());
    }
}

void TMainForm::PopupAtCursor(const char* menu) {
    POINT p;
    GetCursorPos(&p);
    SetForegroundWindow(hwnd_);
    TrackPopupMenu(Menu(menu), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd_, nullptr);
    PostMessageA(hwnd_, WM_NULL, 0, 0);
}

// --- Main routine ---------------------------------------------------------------------------

uint32_t RunWorkspace(const TMainFormOptions& options) {
    return RunMainRoutine([&options] {
        TMainForm form(options);
        return form.ShowModal();
    });
}
