// ExHint.exe: the hint the workspace shows when an example was recorded on another picture. The
// command line names a hand-over file of four texts (caption, text, picture label, picture path);
// the window shows the caption as a heading, the picture scaled to fit with its label under it, the
// text and an OK button that closes it. The file is left where it is: the workspace owns it.
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <tlhelp32.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "HintFile.h"
#include "WicImage.h"

namespace {

constexpr wchar_t kFormClass[] = L"TExHintForm";
constexpr wchar_t kPictureClass[] = L"TExHintPicture";
constexpr wchar_t kErrorCaption[] = L"Chromira Plugin";
constexpr int kMargin = 18;
constexpr int kPictureBoxWidth = 520, kPictureBoxHeight = 360;
constexpr int kMinTextWidth = 400;
constexpr int kBarHeight = 52;

std::wstring Widen(const std::string& s, unsigned codePage) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), nullptr, 0);
    if (n <= 0) {
        codePage = CP_ACP;
        n = MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), nullptr, 0);
    }
    std::wstring w(size_t(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// Static controls break lines at CR LF.
std::wstring WithCrLf(const std::wstring& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'\n' && (i == 0 || s[i - 1] != L'\r')) out += L'\r';
        out += s[i];
    }
    return out;
}

void NameWindow(HWND hwnd, const char* name) {
    // The components' "Name" property, as the workspace's windows carry it, for tools that drive them.
    SetPropA(hwnd, "Name", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(GlobalAddAtomA(name))));
}

int ErrorBox(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), kErrorCaption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return 1;
}

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes, std::wstring& error) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        error = L"The file cannot be opened.";
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(f, &size) != FALSE;
    if (ok && uint64_t(size.QuadPart) > kMaxHintFileBytes) {
        error = L"The file is too large to be a hint file.";
        ok = false;
    } else if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD got = 0;
        ok = bytes.empty() ||
             (ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size());
        if (!ok) error = L"The file cannot be read.";
    } else {
        error = L"The file cannot be read.";
    }
    CloseHandle(f);
    return ok;
}

// The picture, shrunk to its box, as a bottom-up-free device-independent bitmap.
struct TPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr; // rows of BgrStride(width), top row first
    std::string refusal;      // why a picture that was read is not shown

    // False, and no picture, for a file that cannot be read or is too large to hold.
    bool Load(const std::wstring& path) {
        try {
            return LoadFile(path);
        } catch (const std::bad_alloc&) {
            *this = TPicture();
            refusal = "there is not enough memory to show the picture";
        } catch (const std::exception& e) {
            *this = TPicture();
            refusal = std::string("the picture cannot be shown: ") + e.what();
        }
        return false;
    }

  private:
    bool LoadFile(const std::wstring& path) {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        std::string error, tooLarge;
        const bool read = ReadImageFile(
            path, 3,
            [&](int32_t iw, int32_t ih) -> uint8_t* {
                size_t bytes = 0;
                if (!HintPictureBytes(iw, ih, bytes, tooLarge)) return nullptr;
                w = iw;
                h = ih;
                rgb.resize(bytes);
                return rgb.data();
            },
            error);
        if (!tooLarge.empty()) {
            refusal = tooLarge;
            return false;
        }
        if (!read || w <= 0 || h <= 0) {
            // The decoder's own size limit says so; an unreadable file leaves just the texts.
            if (error.find("too large") != std::string::npos) refusal = error;
            return false;
        }
        const TFitSize fit = FitInto(w, h, kPictureBoxWidth, kPictureBoxHeight);
        width = fit.width;
        height = fit.height;
        bgr.assign(BgrStride(width) * size_t(height), 0);
        ShrinkBgr(rgb.data(), w, h, size_t(w) * 3, bgr.data(), width, height);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = bgr.data() + BgrStride(width) * size_t(y);
            for (int x = 0; x < width; ++x)
                std::swap(row[3 * x], row[3 * x + 2]);
        }
        return true;
    }
};

struct THintWindow {
    std::wstring caption, body, pictureLabel;
    TPicture picture;
    bool hasPicture = false;
    HFONT textFont = nullptr, headingFont = nullptr;
    HBRUSH background = nullptr;
    HWND form = nullptr, heading = nullptr, text = nullptr, image = nullptr, label = nullptr, close = nullptr;
    int barTop = 0;
};

THintWindow* gHint = nullptr;

LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT || !gHint) return DefWindowProcW(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const TPicture& p = gHint->picture;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    SetDIBitsToDevice(dc, 1, 1, DWORD(p.width), DWORD(p.height), 0, 0, 0, UINT(p.height), p.bgr.data(), &bi,
                      DIB_RGB_COLORS);
    // A thin frame sets the picture off the page.
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH frame = CreateSolidBrush(RGB(0xB4, 0xB4, 0xB4));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) DestroyWindow(hwnd);
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        // The picture's label is quieter than the text that tells what to do.
        SetTextColor(
            reinterpret_cast<HDC>(wp),
            GetSysColor(reinterpret_cast<HWND>(lp) == gHint->label ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(gHint->background);
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wp);
        RECT r;
        GetClientRect(hwnd, &r);
        RECT page = r, bar = r;
        page.bottom = bar.top = gHint->barTop;
        FillRect(dc, &page, gHint->background);
        FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
        HPEN line = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DLIGHT));
        HGDIOBJ old = SelectObject(dc, line);
        MoveToEx(dc, 0, gHint->barTop, nullptr);
        LineTo(dc, r.right, gHint->barTop);
        SelectObject(dc, old);
        DeleteObject(line);
        return 1;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

SIZE TextExtent(HFONT font, const std::wstring& s, int width) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, width, 0};
    DrawTextW(dc, s.c_str(), int(s.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {r.right - r.left, r.bottom - r.top};
}

bool BuildWindow(THintWindow& h, HINSTANCE instance) {
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    LOGFONTW lf = m.lfMessageFont;
    lf.lfCharSet = DEFAULT_CHARSET;
    h.textFont = CreateFontIndirectW(&lf);
    lf.lfHeight = lf.lfHeight * 3 / 2;
    lf.lfWeight = FW_BOLD;
    h.headingFont = CreateFontIndirectW(&lf);
    h.background = GetSysColorBrush(COLOR_WINDOW);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(nullptr, IDI_INFORMATION);
    wc.lpszClassName = kFormClass;
    if (!RegisterClassExW(&wc)) return false;
    wc.lpfnWndProc = PictureProc;
    wc.hIcon = nullptr;
    wc.lpszClassName = kPictureClass;
    if (!RegisterClassExW(&wc)) return false;

    // The page: heading, picture and its label, text, each the width of the widest; the button bar
    // below.
    const int pictureWidth = h.hasPicture ? h.picture.width + 2 : 0;
    const int width = std::max(kMinTextWidth, pictureWidth);
    const SIZE heading = TextExtent(h.headingFont, h.caption, width);
    const SIZE text = TextExtent(h.textFont, h.body, width);
    int y = kMargin;
    const int headingTop = y;
    y += heading.cy + kMargin;
    const int pictureTop = y;
    const bool labelled = h.hasPicture && !h.pictureLabel.empty();
    const SIZE label = labelled ? TextExtent(h.textFont, h.pictureLabel, width) : SIZE{0, 0};
    const int labelTop = pictureTop + h.picture.height + 2 + 4;
    if (h.hasPicture) y = (labelled ? labelTop + label.cy : labelTop - 4) + kMargin;
    const int textTop = y;
    y += text.cy + kMargin;
    h.barTop = y;
    const int buttonWidth = 100, buttonHeight = 28;
    const int clientWidth = width + 2 * kMargin, clientHeight = y + kBarHeight;

    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int ww = r.right - r.left, wh = r.bottom - r.top;
    const int x0 = work.left + std::max(0L, (work.right - work.left - ww) / 2);
    const int y0 = work.top + std::max(0L, (work.bottom - work.top - wh) / 2);
    h.form = CreateWindowExW(WS_EX_DLGMODALFRAME, kFormClass, h.caption.c_str(), style, x0, y0, ww, wh,
                             nullptr, nullptr, instance, nullptr);
    if (!h.form) return false;
    NameWindow(h.form, "HintForm");
    auto child = [&](const wchar_t* cls, const std::wstring& s, DWORD st, int x, int cy, int cw, int ch,
                     int id, HFONT font, const char* name) {
        HWND c = CreateWindowExW(0, cls, s.c_str(), WS_CHILD | WS_VISIBLE | st, x, cy, cw, ch, h.form,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (c && font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c) NameWindow(c, name);
        return c;
    };
    h.heading = child(L"STATIC", h.caption, SS_LEFT | SS_NOPREFIX, kMargin, headingTop, width, heading.cy, 0,
                      h.headingFont, "lbCaption");
    if (h.hasPicture)
        h.image = child(kPictureClass, L"", 0, kMargin + (width - pictureWidth) / 2, pictureTop, pictureWidth,
                        h.picture.height + 2, 0, nullptr, "imgPicture");
    if (labelled)
        h.label = child(L"STATIC", h.pictureLabel, SS_CENTER | SS_NOPREFIX, kMargin, labelTop, width,
                        label.cy, 0, h.textFont, "lbPicture");
    h.text = child(L"STATIC", WithCrLf(h.body), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kMargin, textTop,
                   width, text.cy, 0, h.textFont, "lbText");
    h.close = child(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, clientWidth - kMargin - buttonWidth,
                    h.barTop + (kBarHeight - buttonHeight) / 2, buttonWidth, buttonHeight, IDOK, h.textFont,
                    "btClose");
    return h.heading && h.text && h.close && (!h.hasPicture || h.image) && (!labelled || h.label);
}

// The full, long form of a path, so that short and relative forms compare equal.
std::wstring LongPath(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4] = {};
    const DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(full)), full, nullptr);
    if (n == 0 || n >= std::size(full)) return path;
    wchar_t longer[MAX_PATH * 4] = {};
    const DWORD m = GetLongPathNameW(full, longer, DWORD(std::size(longer)));
    return m == 0 || m >= std::size(longer) ? std::wstring(full) : std::wstring(longer);
}

// The process that started us (the workspace), to end with it; none when it is gone already
// (its number may then belong to a later process, which is not our owner).
HANDLE OwnerProcess() {
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL more = Process32FirstW(snapshot, &e); more; more = Process32NextW(snapshot, &e))
        if (e.th32ProcessID == self) parent = e.th32ParentProcessID;
    CloseHandle(snapshot);
    if (parent == 0) return nullptr;
    HANDLE owner = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent);
    if (!owner) return nullptr;
    FILETIME ownerStart{}, selfStart{}, unused{};
    if (!GetProcessTimes(owner, &ownerStart, &unused, &unused, &unused) ||
        !GetProcessTimes(GetCurrentProcess(), &selfStart, &unused, &unused, &unused) ||
        CompareFileTime(&ownerStart, &selfStart) > 0) {
        CloseHandle(owner);
        return nullptr;
    }
    return owner;
}

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(DWORD(std::size(temp)), temp);
    return n == 0 || n >= std::size(temp) ? std::wstring() : std::wstring(temp);
}

} // namespace

namespace {

int Run(HINSTANCE instance, int show) {
    const std::wstring path = HintFileArgument(GetCommandLineW());
    if (path.empty()) return ErrorBox(L"Start this program with the path of a hint file.");
    std::vector<uint8_t> bytes;
    std::wstring readError;
    if (!ReadWholeFile(path, bytes, readError))
        return ErrorBox(L"The hint file \"" + path + L"\" cannot be shown.\n\n" + readError);
    THintTexts texts;
    std::string parseError;
    if (!ParseHintFile(bytes, texts, parseError))
        return ErrorBox(L"The hint file \"" + path + L"\" is damaged.\n\n" + Widen(parseError, CP_ACP));
    if (IsHandOverFile(LongPath(path), LongPath(TempFolder()))) DeleteFileW(path.c_str());

    THintWindow h;
    const unsigned codePage =
        ChooseCodePage(texts.caption + "\n" + texts.body + "\n" + texts.pictureLabel, GetACP());
    h.caption = Widen(texts.caption, codePage);
    h.body = Widen(texts.body, codePage);
    h.pictureLabel = Widen(texts.pictureLabel, codePage);
    // The workspace makes the path with its single-byte file calls: the system's code page first.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (!texts.imagePath.empty()) {
        h.hasPicture = h.picture.Load(Widen(texts.imagePath, CP_ACP));
        if (!h.hasPicture && codePage != GetACP())
            h.hasPicture = h.picture.Load(Widen(texts.imagePath, codePage));
        if (!h.hasPicture && !h.picture.refusal.empty())
            h.body += L"\n\n" + Widen("The picture \"" + texts.imagePath +
                                          "\" is not shown: " + h.picture.refusal + ".",
                                      codePage);
    }
    gHint = &h;
    if (!BuildWindow(h, instance)) return ErrorBox(L"The hint window cannot be created.");
    ShowWindow(h.form, show == SW_HIDE ? SW_SHOWNORMAL : show);
    SetForegroundWindow(h.form);
    SetFocus(h.close);
    // The hint belongs to the workspace's run: when the workspace ends, so does the hint.
    HANDLE owner = OwnerProcess();
    MSG msg{};
    bool running = true;
    while (running) {
        const DWORD woke = MsgWaitForMultipleObjects(owner ? 1 : 0, &owner, FALSE, INFINITE, QS_ALLINPUT);
        if (owner && woke == WAIT_OBJECT_0) {
            DestroyWindow(h.form);
            break;
        }
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                running = false;
                break;
            }
            if (IsDialogMessageW(h.form, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (owner) CloseHandle(owner);
    DeleteObject(h.textFont);
    DeleteObject(h.headingFont);
    gHint = nullptr;
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // Whatever escapes is said, never left to end the process without a word.
    try {
        return Run(instance, show);
    } catch (const std::bad_alloc&) {
        return ErrorBox(L"The hint cannot be shown: there is not enough memory.");
    } catch (const std::exception& e) {
        return ErrorBox(L"The hint cannot be shown: " + Widen(e.what(), CP_ACP));
    }
}
