// The player of the example shows: it plays an example back with the real pointer and keys,
// shows its notes in a pop-up, and starts the hint program for an example made on another image.
#include "workspace/win32/MainFormExamples.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "examples/ExampleSnapshot.h"
#include "forms/MessageFormat.h"
#include "forms/win32/FileDialog.h"
#include "forms/win32/Text.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "platform/FilePath.h"
#include "workspace/win32/ExperienceForms.h"
#include "workspace/win32/ImagePane.h"
#include "workspace/win32/MainFormOptions.h"
#include "workspace/win32/MainFormPalette.h"
#include "workspace/win32/MainFormSteps.h"

namespace {

constexpr UINT_PTR kShowPlayTimer = 0x5E01;
constexpr UINT_PTR kMouseMoveTimer = 0x5E02;
constexpr int32_t kHintMaxWidth = 200;
constexpr const wchar_t* kHintClass = L"TExampleHintWindow";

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

void TExamplePlayer::CreateNoteWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HintProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kHintClass;
    RegisterClassW(&wc); // a second main window finds it registered
    noteWindow_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kHintClass, L"",
                                      WS_POPUP, 0, 0, 10, 10, Window(), nullptr, GetModuleHandleA(nullptr),
                                      nullptr));
    if (noteWindow_) {
        SetWindowLongPtrW(noteWindow_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&noteText_));
    }
}

// --- The message filter --------------------------------------------------------------------------

bool TExamplePlayer::Filter(const MSG& m) {
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        int32_t speed = host_.State().Settings.PlaySpeed;
        const TPlayKey k = PlayingKeyDown(static_cast<unsigned>(m.wParam), speed);
        host_.State().Settings.PlaySpeed = speed;
        if (k.beep) MessageBeep(MB_OK);
        // Stop and break act after the message: the question must not run inside the filter.
        // The key itself goes no further, so that Escape does not reach the Cancel button.
        if (k.action == TPlayKeyAction::Break || k.action == TPlayKeyAction::Stop) {
            PostMessageA(Window(), TExampleShows::kPlayKeyMessage, static_cast<WPARAM>(k.action), 0);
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

void TExamplePlayer::PlayKey(int action) {
    if (!playing_) return;
    if (action == static_cast<int>(TPlayKeyAction::Break))
        Break();
    else
        Stop(true);
}

// --- Playback ------------------------------------------------------------------------------------

bool TExamplePlayer::CheckExampleImage() {
    const TBgrImage& image = host_.State().Workflow.Initial;
    if (ImageMatches(session_.example.ImageInfo, image.width, image.height, HostImageChecksum(image)))
        return true;
    ShowImageHint(session_.example.ImageInfo.ImageName);
    return false;
}

bool TExamplePlayer::RestoreSnapshot() {
    TWorkspaceState& state = host_.State();
    TWorkspaceSnapshot snap;
    const TSnapshotRead read = ReadExampleSnapshot(session_.example, snap);
    if (snap.Blocks >= 1) state.Settings = snap.Settings;
    auto take = [](TSpaceColorList& from, TSpaceColorList& to) {
        to.Clear();
        while (from.Count() > 0)
            to.Add(from.Extract(0));
    };
    if (snap.Blocks >= 2) take(snap.WhitePoints, state.Workflow.WhitePoints);
    if (snap.Blocks >= 3) take(snap.BlackPoints, state.Workflow.BlackPoints);
    const bool collectionReached = read == TSnapshotRead::Ok || read == TSnapshotRead::BadCollection;
    if (collectionReached) strip_.TakeExampleCollection(snap.Collection, read, session_.example.FileName);
    options_.FillPointBoxes();
    options_.SettingsToControls();
    return collectionReached;
}

void TExamplePlayer::Start(bool fromMainWindow) {
    steps_.ReturnToFirstState();
    if (!CheckExampleImage()) {
        EndQuietly();
        return;
    }
    const int language = NotesLanguage(session_.example.Languages.size(), LanguageName());
    if (language < 0) {
        TSelectLanguageForm chooser(Window(), session_.example);
        if (chooser.ShowModal() != TModalResult::Ok) {
            EndQuietly();
            return;
        }
    } else {
        session_.example.SetCurrentLanguage(language);
    }
    if (!RestoreSnapshot()) {
        EndQuietly();
        return;
    }
    showEndMessage_ = fromMainWindow;
    playIndex_ = 0;
    host_.State().Settings.PlaySpeed = kStartPlaySpeed;
    playing_ = true;
    SetTimer(Window(), kShowPlayTimer, 1, nullptr);
}

void TExamplePlayer::EndQuietly() {
    KillTimer(Window(), kShowPlayTimer);
    KillTimer(Window(), kMouseMoveTimer);
    playing_ = false;
    session_.master->PlaybackEnded();
}

void TExamplePlayer::Stop(bool ask) {
    playing_ = false;
    if (ask && host_.Ask(host_.Message(31), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        playing_ = true;
        return;
    }
    KillTimer(Window(), kShowPlayTimer);
    KillTimer(Window(), kMouseMoveTimer);
    session_.master->PlaybackEnded();
    if (showEndMessage_) host_.Ask(host_.Message(28), MB_OK | MB_ICONINFORMATION);
}

void TExamplePlayer::Break() {
    KillTimer(Window(), kShowPlayTimer);
    KillTimer(Window(), kMouseMoveTimer);
    playing_ = false;
    // Recording goes on only where the Master shows it: after its own playback and a Yes.
    const bool fromMaster = session_.master->Playing;
    session_.master->AskContinueRecording(playIndex_ - 1);
    recorder_.SetRecording(fromMaster && session_.master->Recording);
}

bool TExamplePlayer::Timer(WPARAM id) {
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

void TExamplePlayer::ShowPlayTimerTimer() {
    if (host_.State().Workflow.Busy || !ApplicationActive() || !playing_) return;
    KillTimer(Window(), kShowPlayTimer);
    if (playIndex_ >= session_.example.Count()) {
        playing_ = false;
        Stop(false);
        return;
    }
    TPlayStep step = PlanPlayStep(session_.example, *session_.geometry, playIndex_);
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
            step.point = ResolveAnchor(*session_.geometry, session_.example, playIndex_);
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
    if (!glide && playing_) SetTimer(Window(), kShowPlayTimer, 1, nullptr);
}

bool TExamplePlayer::InWorkspace(TShowPoint p) const {
    const POINT at{p.x, p.y};
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (!PtInRect(&screen, at)) return false;
    HWND w = WindowFromPoint(at);
    if (!w) return false;
    // This window or one it owns; the host's window may own this one in turn.
    for (HWND h = GetAncestor(w, GA_ROOT); h; h = GetWindow(h, GW_OWNER))
        if (h == Window()) return true;
    // The menus this window opens have no owner of ours to name.
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    return std::string(cls) == "#32768" && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId();
}

void TExamplePlayer::RefuseStep(int index) {
    KillTimer(Window(), kShowPlayTimer);
    KillTimer(Window(), kMouseMoveTimer);
    playing_ = false;
    session_.master->PlaybackEnded();
    host_.Ask(FormatMessageText(host_.Message(136), {std::to_string(index + 1)}), MB_OK | MB_ICONERROR);
}

void TExamplePlayer::StartGlide(TShowPoint target) {
    KillTimer(Window(), kShowPlayTimer);
    moveTarget_ = target;
    SetTimer(Window(), kMouseMoveTimer, GlideInterval(host_.State().Settings.PlaySpeed), nullptr);
}

void TExamplePlayer::MouseMoveTimerTimer() {
    if (host_.State().Workflow.Busy || !ApplicationActive() || !playing_) return;
    KillTimer(Window(), kMouseMoveTimer);
    POINT p;
    GetCursorPos(&p);
    const TGlideStep step = GlideStep({p.x, p.y}, moveTarget_, host_.State().Settings.PlaySpeed);
    if (step.arrived) {
        SetTimer(Window(), kShowPlayTimer, 1, nullptr);
        return;
    }
    SetCursorPos(step.next.x, step.next.y);
    SetTimer(Window(), kMouseMoveTimer, GlideInterval(host_.State().Settings.PlaySpeed), nullptr);
}

// Notes in the language of the chosen language file are in that file's code page (the built-in
// Russian notes are Windows-1251, also on a Western system); those of any other language in the
// system's.
UINT TExamplePlayer::NoteCodePage() const {
    const int current = session_.example.CurrentLanguage();
    const bool own = current >= 0 && current < static_cast<int>(session_.example.Languages.size()) &&
                     session_.example.Languages[static_cast<size_t>(current)] == LanguageName();
    return own ? LanguageCodePage() : CP_ACP;
}

void TExamplePlayer::ShowNote(int32_t time, const std::string& text) {
    HWND hint = noteWindow_.Get();
    if (!hint) return;
    const std::wstring note = WideFrom(text, NoteCodePage());
    SetWindowTextW(hint, note.c_str()); // what the note says, for tests and screen readers
    // The pop-up shows what a screen can hold: laying out a huge note line by line would hold the
    // player for seconds, for a window taller than the screen.
    constexpr size_t kShownNoteChars = 1500; // about half of a small screen at 200 pixels wide
    noteText_ = note;
    if (noteText_.size() > kShownNoteChars) {
        noteText_.resize(kShownNoteChars);
        if (const size_t space = noteText_.rfind(L' ');
            space != std::wstring::npos && space > kShownNoteChars / 2)
            noteText_.resize(space);
        noteText_ += L" \u2026";
    }
    HDC dc = GetDC(hint);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, kHintMaxWidth, 0};
    DrawTextW(dc, noteText_.c_str(), static_cast<int>(noteText_.size()), &r,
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

void TExamplePlayer::RevealImageRect(const TRect& imageRect, int pane) {
    TImagePane& p = host_.Pane(pane == 0 ? 0 : 1);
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

void TExamplePlayer::RunExample(const std::string& name) {
    const std::string path = ExamplePath(host_.State().ProgramFolder, name);
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        host_.Ask(FormatMessageText(host_.Message(29), {name + ".epf", host_.State().ProgramFolder}),
                  MB_OK | MB_ICONWARNING);
        return;
    }
    // A damaged file is reported by the reader, which says what is wrong with it; message 30
    // only for a file that could not be opened at all.
    if (!session_.example.LoadFromFile(path)) {
        if (session_.example.LastError.Message == 0)
            host_.Ask(FormatMessageText(host_.Message(30), {path}), MB_OK | MB_ICONERROR);
        return;
    }
    Start(true);
}

void TExamplePlayer::OpenExampleClick() {
    const std::optional<std::filesystem::path> path =
        AskFileName(Window(), {false, kExampleFilter, PathFromSystem(host_.State().ProgramFolder),
                               kExampleExtension, OFN_FILEMUSTEXIST});
    if (!path) return;
    if (session_.example.LoadFromPath(*path)) Start(true);
}

void TExamplePlayer::ShowImageHint(const std::string& imageName) {
    char tempFolder[MAX_PATH + 1] = {};
    char tempFile[MAX_PATH + 1] = {};
    const std::string program = host_.State().ProgramFolder + "\\" + kHintProgram;
    bool started = false;
    if (GetTempPathA(sizeof tempFolder, tempFolder) &&
        GetTempFileNameA(tempFolder, kHintFilePrefix, 0, tempFile)) {
        const std::vector<uint8_t> bytes = HandOverBytes(ImageHintTexts(
            [this](int n) { return host_.Message(n); }, host_.State().ProgramFolder, imageName));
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
    if (!started) host_.Ask(FormatMessageText(host_.Message(30), {kHintProgram}), MB_OK | MB_ICONERROR);
}
