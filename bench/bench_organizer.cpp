// The collection organizer on a large collection: opening it and each change (Cut, Paste, Delete,
// Edit), with 10,000 colours and with 6 in the same run, on a display (run under xvfb-run).
// Usage: bench_organizer [--colours N] [--runs R] [--shot FILE.bmp]  (the large list as opened)
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "BenchUtil.h"
#include "collections/ColorForms.h"
#include "collections/win32/CollectionOrganizerForm.h"
#include "collections/win32/ColorForm.h"
#include "collections/win32/PalettePanel.h"
#include "forms/win32/Windows.h"
#include "localization/GXLocalizer.h"
#include "platform/win32/DesktopDriver.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

// Every message waiting, so that what a change makes the window paint is part of its time.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The colour dialog that Edit opens is answered with OK as soon as it is up.
BOOL CALLBACK PressOk(HWND h, LPARAM) {
    if (ComponentName(h) == kColorFormName)
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (ComponentName(c) == "btOk") PostMessageA(c, BM_CLICK, 0, 0);
    return TRUE;
}
void CALLBACK AnswerEdit(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), PressOk, 0);
}

// Where the open goes: the window and its controls, the list's count and icons, showing it, its
// first paint, and the messages left after that.
enum TOpenPhase { kCreate, kAttach, kShow, kFirstPaint, kPump, kOpenPhases };
constexpr const char* kOpenPhaseNames[kOpenPhases] = {"  create", "  attach", "  show", "  first paint",
                                                      "  messages"};

struct TTimes {
    double open = 0, cut = 0, paste = 0, del = 0, edit = 0, dialog = 0;
    double phase[kOpenPhases] = {};
};

double Since(std::chrono::steady_clock::time_point& t) {
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - t).count();
    t = now;
    return s;
}

// What the organizer shows once open, for a look at the arrangement of a large list.
const wchar_t* g_shot = nullptr;

TTimes Measure(int colours, int runs) {
    HWND host = CreateWindowExA(0, "TBenchOrganizerHost", "host", WS_POPUP | WS_VISIBLE, 20, 20, 900, 700,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    TPalettePanel strip;
    strip.Model().SetButtons(10);
    strip.Model().SetButtonWidth(25);
    strip.Model().SetButtonHeight(25);
    strip.Create(host, "cmpPalette", 10, 10);
    for (int i = 0; i < colours; ++i) {
        TPaletteColor e = MakePaletteColor(
            TSpaceColor{kModeRGB, {uint16_t(i % 256), uint16_t(i / 256 % 256), uint16_t(i * 7 % 256), 0}},
            "Colour " + std::to_string(i));
        strip.Model().List().Add(std::make_unique<TPaletteColor>(e));
    }
    strip.Apply(strip.Model().Reset());
    TGXLocalizer localizer{""};
    TTimes t;
    std::unique_ptr<TCollectionOrganizerForm> form;
    t.open = 1e30;
    for (int run = 0; run < runs; ++run) {
        form.reset();
        Pump();
        double phase[kOpenPhases];
        auto at = std::chrono::steady_clock::now();
        const auto start = at;
        form = std::make_unique<TCollectionOrganizerForm>(host, &localizer);
        phase[kCreate] = Since(at);
        form->AttachStrip(strip);
        phase[kAttach] = Since(at);
        ShowWindow(form->Handle(), SW_SHOWNA);
        phase[kShow] = Since(at);
        UpdateWindow(form->Handle());
        phase[kFirstPaint] = Since(at);
        Pump();
        phase[kPump] = Since(at);
        const double total = std::chrono::duration<double>(at - start).count();
        if (total < t.open) {
            t.open = total;
            std::copy(phase, phase + kOpenPhases, t.phase);
        }
    }
    if (g_shot) {
        RECT r;
        GetWindowRect(form->Handle(), &r);
        TScreenShot shot;
        if (CaptureScreen(r, shot)) WriteScreenShot(g_shot, shot);
    }
    const auto change = [&](void (TCollectionOrganizerForm::*command)()) {
        return bench::BestSeconds(
            [&] {
                // The middle of the list as it now is: Delete leaves fewer each run.
                form->Select({form->ItemCount() / 2});
                (form.get()->*command)();
                UpdateWindow(form->Handle());
                Pump();
            },
            runs);
    };
    // Cut and Paste put back what was cut; Delete is timed on the colours that remain.
    t.cut = change(&TCollectionOrganizerForm::CutActionExecute);
    t.paste = change(&TCollectionOrganizerForm::PasteActionExecute);
    t.del = change(&TCollectionOrganizerForm::DeleteActionExecute);
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, AnswerEdit);
    t.edit = change(&TCollectionOrganizerForm::EditActionExecute);
    // What the colour dialog alone takes to open and answer, whatever the collection's size. Under
    // Wine without a window manager nearly all of it is hiding the closed dialog (ShowWindow takes
    // two seconds there), so Edit is compared without it.
    t.dialog = bench::BestSeconds(
        [&] {
            TfrmColor dialog(form->Handle(), TColorFormModel::TMode::Edit, "x",
                             TSpaceColor{kModeRGB, {1, 2, 3, 0}});
            dialog.ShowModal();
        },
        runs);
    KillTimer(nullptr, timer);
    form.reset();
    DestroyWindow(host);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    int colours = 10000, runs = 3;
    std::string shotFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--colours")) colours = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--shot")) shotFile = argv[i + 1];
    }
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TBenchOrganizerHost";
    RegisterClassA(&wc);
    const TTimes small = Measure(6, runs);
    const std::wstring shot(shotFile.begin(), shotFile.end());
    if (!shotFile.empty()) g_shot = shot.c_str();
    const TTimes large = Measure(colours, runs);
    std::printf("%-10s %12s %12s %10s   (best of %d; target for %d colours: under 0.3 s)\n", "step",
                "6 colours", "large", "ratio", runs, colours);
    const auto row = [&](const char* name, double a, double b) {
        std::printf("%-10s %10.4f s %10.4f s %9.1fx   %s\n", name, a, b, b / a,
                    b < 0.3 ? "under 0.3 s" : "OVER 0.3 s");
    };
    row("open", small.open, large.open);
    for (int p = 0; p < kOpenPhases; ++p)
        std::printf("%-14s %6.4f s %10.4f s\n", kOpenPhaseNames[p], small.phase[p], large.phase[p]);
    row("cut", small.cut, large.cut);
    row("paste", small.paste, large.paste);
    row("delete", small.del, large.del);
    row("edit", small.edit, large.edit);
    row("edit - dialog", small.edit - small.dialog, large.edit - large.dialog);
    std::printf("(edit includes the colour dialog, opened and answered OK: %.4f s and %.4f s alone)\n",
                small.dialog, large.dialog);
    return 0;
}
