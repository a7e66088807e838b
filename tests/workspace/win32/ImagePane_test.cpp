// The image panes in a real window: painted pixels, scroll bars, buttons, and the tools driven
// with real mouse input.

#include "workspace/win32/ImagePane.h"

#include "platform/win32/DesktopDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kImageW = 600, kImageH = 400;
constexpr int kViewW = 400, kViewH = 300;
constexpr ULONG_PTR kExtraInfo = 7;

// Image pixel (x, y): blue x, green y, red x + y (all mod 256), a white block at 100..119 x 60..79.
void FillImage(TGXLTBitmap& bmp, bool inverted) {
    ASSERT_TRUE(bmp.Create(kImageW, kImageH));
    for (int y = 0; y < kImageH; ++y)
        for (int x = 0; x < kImageW; ++x) {
            uint8_t* p = bmp.Pixels()->Pixel(x, y);
            const bool white = x >= 100 && x < 120 && y >= 60 && y < 80;
            p[0] = white ? 255 : static_cast<uint8_t>(x);
            p[1] = white ? 255 : static_cast<uint8_t>(y);
            p[2] = white ? 255 : static_cast<uint8_t>(x + y);
            if (inverted)
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>(255 - p[c]);
        }
}

COLORREF ImageColor(TGXLTBitmap& bmp, int x, int y) {
    const uint8_t* p = bmp.Pixels()->Pixel(x, y);
    return RGB(p[2], p[1], p[0]);
}

void Pump(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    do {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(1);
    } while (static_cast<LONG>(GetTickCount() - end) < 0);
}

// Injected input is queued at once; handle it and whatever it posts or paints.
void Settle() {
    Pump(10);
    const DWORD end = GetTickCount() + 1000;
    while (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0 && static_cast<LONG>(GetTickCount() - end) < 0)
        Pump(5);
}

template <class Pred> bool PumpUntil(Pred done, DWORD ms = 2000) {
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
        Pump(5);
    }
    return true;
}

HWND FindByName(HWND root, const std::string& name) {
    struct Search {
        std::string name;
        HWND found = nullptr;
    } search{name};
    struct Visit {
        static BOOL CALLBACK Proc(HWND hwnd, LPARAM lp) {
            auto* s = reinterpret_cast<Search*>(lp);
            if (!SameName(NameOf(hwnd), s->name)) return TRUE;
            s->found = hwnd;
            return FALSE;
        }
    };
    EnumChildWindows(root, Visit::Proc, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string TextOf(HWND hwnd) {
    char text[64] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

class PaneWindow : public ::testing::Test {
  protected:
    HWND host = nullptr;
    TGXLTBitmap leftImage, rightImage;
    TImagePane left{1}, right{2};
    TRefRegionList regions;
    TSpaceColor active{kModeRGB, {10, 20, 30, 0}};

    std::vector<std::pair<uint8_t, TRect>> created;
    std::vector<TSpaceColor> colors;
    std::vector<TPixelReadout> readouts;
    int viewChanges = 0;

    void SetUp() override {
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            wc.lpszClassName = "PaneTestHost";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        host = CreateWindowExA(0, "PaneTestHost", "Panes", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 900,
                               400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(host);
        FillImage(leftImage, false);
        FillImage(rightImage, true);
        ASSERT_TRUE(left.Create(host));
        ASSERT_TRUE(right.Create(host));
        const int b = TImagePane::ScrollBarThickness();
        left.SetBounds(8, 40, kViewW, kViewH);
        left.SetZoomStripPos(8, 8);
        right.SetBounds(8 + kViewW + b + 8, 40, kViewW, kViewH);
        right.SetZoomStripPos(8 + kViewW + b + 8, 8);
        left.SetPartner(&right);
        right.SetPartner(&left);
        left.SetRegions(&regions);
        left.SetActiveColor(&active);
        left.SetImage(&leftImage);
        right.SetImage(&rightImage, false);
        TImagePaneEvents events;
        events.RegionCreated = [this](uint8_t kind, const TRect& r) { created.emplace_back(kind, r); };
        events.ColorFromImage = [this](const TSpaceColor& c) { colors.push_back(c); };
        events.Readout = [this](const TPixelReadout& r) { readouts.push_back(r); };
        events.ViewChanged = [this] { ++viewChanges; };
        left.SetEvents(events);
        right.SetEvents(events);
        UpdateWindow(host);
        Pump(50);
    }

    void TearDown() override {
        // For looking at the window: PANES_HOLD_MS keeps it on screen after each test.
        if (const char* hold = getenv("PANES_HOLD_MS")) Pump(static_cast<DWORD>(atoi(hold)));
        mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, kExtraInfo);
        Pump(20);
        ClipCursor(nullptr);
        left.Destroy();
        right.Destroy();
        if (host) DestroyWindow(host);
        Pump(10);
    }

    POINT ScreenOf(const TImagePane& pane, int x, int y) {
        POINT p{x, y};
        ClientToScreen(pane.PaintBox(), &p);
        return p;
    }

    void MoveTo(const TImagePane& pane, int x, int y) {
        const POINT p = ScreenOf(pane, x, y);
        SetCursorPos(p.x, p.y);
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        const DWORD nx = static_cast<DWORD>((p.x * 65536LL + sw - 1) / sw);
        const DWORD ny = static_cast<DWORD>((p.y * 65536LL + sh - 1) / sh);
        mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, nx, ny, 0, kExtraInfo);
        Settle();
    }

    void Press() {
        mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, kExtraInfo);
        Settle();
    }

    void Release() {
        mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, kExtraInfo);
        Settle();
    }

    void Drag(const TImagePane& pane, POINT from, POINT to) {
        MoveTo(pane, from.x, from.y);
        Press();
        MoveTo(pane, (from.x + to.x) / 2, (from.y + to.y) / 2);
        MoveTo(pane, to.x, to.y);
        Release();
    }

    static COLORREF PixelAt(const TImagePane& pane, int x, int y) {
        HDC dc = GetDC(pane.PaintBox());
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(pane.PaintBox(), dc);
        return c;
    }
};

TEST_F(PaneWindow, ComponentsCarryTheirNames) {
    for (const char* name : {"Panel1", "PaintBox1", "HScrollBar1", "VScrollBar1", "sbtZoomIn1", "sbtZoomOut1",
                             "sbtScale1", "pnlZoom1", "PaintBox2", "HScrollBar2", "sbtScale2"})
        EXPECT_TRUE(FindByName(host, name)) << name;
    EXPECT_EQ(FindByName(host, "PaintBox1"), left.PaintBox());
    EXPECT_EQ(FindByName(host, "sbtZoomIn2"), right.ZoomInButton());
    // The right pane's buttons wait for a processed image.
    EXPECT_TRUE(IsWindowEnabled(left.ZoomInButton()));
    EXPECT_FALSE(IsWindowEnabled(right.ZoomInButton()));
}

TEST_F(PaneWindow, CursorsComeFromTheResources) {
    for (const char* name :
         {"HANDPHS", "CROSSRECT", "CROSSW", "CROSSB", "CROSSG", "FROMIMAGE", "PEPETKA", "ZOOMIN", "ZOOMOUT"})
        EXPECT_TRUE(LoadCursorA(GetModuleHandleA(nullptr), name)) << name;
    left.SetTool(kToolBlack);
    MoveTo(left, 200, 150);
    MoveTo(left, 201, 150);
    EXPECT_EQ(left.CursorNumber(), kCursorCrossB);
    EXPECT_EQ(GetCursor(), LoadCursorA(GetModuleHandleA(nullptr), "CROSSB"));
    left.SetTool(kToolZoom);
    MoveTo(left, 202, 150);
    EXPECT_EQ(GetCursor(), LoadCursorA(GetModuleHandleA(nullptr), "ZOOMIN"));
}

TEST_F(PaneWindow, PaintsTheImageAtPlainMagnifiedAndReducedScale) {
    // 1:1, image larger than the pane: both bars shown.
    EXPECT_TRUE(IsWindowVisible(left.HScrollBar()));
    EXPECT_TRUE(IsWindowVisible(left.VScrollBar()));
    for (POINT p : {POINT{0, 0}, POINT{37, 211}, POINT{399, 299}, POINT{110, 70}})
        EXPECT_EQ(PixelAt(left, p.x, p.y), ImageColor(leftImage, p.x, p.y)) << p.x << "," << p.y;

    SendMessageA(left.ZoomInButton(), BM_CLICK, 0, 0);
    Pump(20);
    ASSERT_EQ(left.Model().Scale(), 2);
    EXPECT_EQ(TextOf(left.ScaleButton()), "2:1");
    const int h = left.Model().HScroll().pos, v = left.Model().VScroll().pos;
    for (POINT p : {POINT{0, 0}, POINT{37, 211}, POINT{399, 299}})
        EXPECT_EQ(PixelAt(left, p.x, p.y), ImageColor(leftImage, (p.x + h) / 2, (p.y + v) / 2)) << p.x;

    SendMessageA(left.ScaleButton(), BM_CLICK, 0, 0);
    SendMessageA(left.ZoomOutButton(), BM_CLICK, 0, 0);
    Pump(20);
    ASSERT_EQ(left.Model().Scale(), -2);
    EXPECT_EQ(TextOf(left.ScaleButton()), "1:2");
    // 300x200 in 400x300: no scroll bars, background around the image.
    EXPECT_FALSE(IsWindowVisible(left.HScrollBar()));
    EXPECT_FALSE(IsWindowVisible(left.VScrollBar()));
    EXPECT_EQ(PixelAt(left, 350, 250), GetSysColor(COLOR_BTNFACE));
    for (POINT p : {POINT{10, 10}, POINT{150, 100}, POINT{299, 199}}) {
        const COLORREF c = PixelAt(left, p.x, p.y);
        bool matches = false;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                matches = matches || c == ImageColor(leftImage, 2 * p.x + dx, 2 * p.y + dy);
        EXPECT_TRUE(matches) << p.x << "," << p.y;
    }
}

TEST_F(PaneWindow, ScrollBarsScrollAndRepaint) {
    const int before = viewChanges;
    SendMessageA(left.Panel(), WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(left.HScrollBar()));
    EXPECT_EQ(left.Model().HScroll().pos, 5);
    SendMessageA(left.Panel(), WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(left.HScrollBar()));
    EXPECT_EQ(left.Model().HScroll().pos, 30);
    SendMessageA(left.Panel(), WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(left.VScrollBar()));
    EXPECT_EQ(left.Model().VScroll().pos, 100);
    EXPECT_GT(viewChanges, before);
    EXPECT_EQ(PixelAt(left, 0, 0), ImageColor(leftImage, 30, 100));
    EXPECT_EQ(PixelAt(left, 250, 120), ImageColor(leftImage, 280, 220));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    GetScrollInfo(left.HScrollBar(), SB_CTL, &si);
    EXPECT_EQ(si.nPos, 30);
    // At 2:1 the relative position is kept and a line is 10 display pixels.
    SendMessageA(left.ZoomInButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(left.Model().HScroll().pos, 120); // 30 of 200, now of 800
    SendMessageA(left.Panel(), WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(left.HScrollBar()));
    EXPECT_EQ(left.Model().HScroll().pos, 110);
}

TEST_F(PaneWindow, DrawsEachKindOfRegionWithTheMouse) {
    const struct {
        TPaneTool tool;
        uint8_t kind;
    } tools[] = {{kToolWhite, kRegionWhite},
                 {kToolBlack, kRegionBlack},
                 {kToolGray, kRegionGray},
                 {kToolRegion, kRegionColor}};
    for (int i = 0; i < 4; ++i) {
        left.SetTool(tools[i].tool);
        const int x0 = 20 + 90 * i;
        MoveTo(left, x0 + 60, 180);
        Press();
        ASSERT_TRUE(left.Mouse().Pressed());
        // The pointer is held inside the image part of the pane while dragging.
        RECT clip;
        GetClipCursor(&clip);
        const POINT origin = ScreenOf(left, 0, 0);
        EXPECT_EQ(clip.left, origin.x);
        EXPECT_EQ(clip.right, origin.x + kViewW);
        MoveTo(left, x0 + 30, 150);
        MoveTo(left, x0, 120); // bottom right to top left
        Release();
        GetClipCursor(&clip);
        EXPECT_GT(clip.right - clip.left, kViewW) << "pointer freed";
        ASSERT_EQ(created.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(created.back().first, tools[i].kind);
        EXPECT_EQ(created.back().second, (TRect{x0, 120, x0 + 60, 180}));
    }
    ASSERT_EQ(regions.Count(), 4);
    TRefRegion* colour = regions.FindKind(kRegionColor);
    ASSERT_TRUE(colour && colour->active);

    // Inside a region the image shows unchanged: the band was erased.
    EXPECT_EQ(PixelAt(left, 20 + 90 * 3 + 30, 160), ImageColor(leftImage, 20 + 90 * 3 + 30, 160));
    // The gray region, not active: white dots on the edge, black dots one pixel right and down;
    // the label "G" sits on white at the top-left corner.
    const int x0 = 20 + 90 * 2;
    int white = 0, black = 0, labelWhite = 0, labelDark = 0;
    for (int x = x0 + 15; x < x0 + 55; ++x) {
        white += PixelAt(left, x, 180 - 1) == RGB(255, 255, 255);
        black += PixelAt(left, x, 180) == RGB(0, 0, 0);
    }
    for (int y = 121; y < 131; ++y)
        for (int x = x0 + 1; x < x0 + 6; ++x) {
            labelWhite += PixelAt(left, x, y) == RGB(255, 255, 255);
            labelDark += PixelAt(left, x, y) == RGB(0, 0, 0);
        }
    EXPECT_GT(white, 10);
    EXPECT_GT(black, 10);
    EXPECT_GT(labelWhite, 10);
    EXPECT_GT(labelDark, 3);
}

TEST_F(PaneWindow, ClickMakesAOnePixelRegionAndALabelClickOnlySelects) {
    left.SetTool(kToolWhite);
    MoveTo(left, 200, 150);
    Press();
    Release();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].second, (TRect{200, 150, 201, 151}));
    left.SetTool(kToolRegion);
    Drag(left, {20, 20}, {60, 60});
    ASSERT_EQ(regions.Count(), 2);
    TRefRegion* white = regions.FindKind(kRegionWhite);
    EXPECT_FALSE(white->active);

    // Over the "W" label the arrow shows; a click there selects without drawing.
    MoveTo(left, 203, 155);
    EXPECT_EQ(left.CursorNumber(), kCursorDefault);
    Press();
    Release();
    EXPECT_EQ(created.size(), 2u);
    EXPECT_EQ(regions.Count(), 2);
    EXPECT_TRUE(white->active);
    MoveTo(left, 300, 250);
    EXPECT_EQ(left.CursorNumber(), kCursorCrossRect);
}

TEST_F(PaneWindow, PressOutsideTheImageDoesNothing) {
    left.SetScale(-2); // the image covers 300x200 of the pane
    left.SetTool(kToolRegion);
    MoveTo(left, 350, 250);
    Press();
    EXPECT_FALSE(left.Mouse().Pressed());
    Release();
    EXPECT_TRUE(created.empty());
}

TEST_F(PaneWindow, ZoomToolClicksAndDrags) {
    left.SetTool(kToolZoom);
    MoveTo(left, 100, 100);
    Press();
    MoveTo(left, 101, 101);
    Release();
    ASSERT_EQ(left.Model().Scale(), 2);
    TPanePoint mid = left.Model().ScreenToImage(TPanePoint{kViewW / 2, kViewH / 2});
    EXPECT_NEAR(mid.x, 101, 1);
    EXPECT_NEAR(mid.y, 101, 1);

    // A drag over a quarter of the view in each direction zooms by 4.
    const TPanePoint a = left.Model().ScreenToImage(TPanePoint{100, 76});
    Drag(left, {100, 76}, {200, 151});
    EXPECT_EQ(left.Model().Scale(), 8);
    mid = left.Model().ScreenToImage(TPanePoint{kViewW / 2, kViewH / 2});
    EXPECT_NEAR(mid.x, a.x + 25, 2);
    EXPECT_NEAR(mid.y, a.y + 18, 2);
    EXPECT_EQ(TextOf(left.ScaleButton()), "8:1");
}

TEST_F(PaneWindow, AltTurnsTheZoomIntoReducing) {
    left.SetTool(kToolZoom);
    SendMessageA(left.PaintBox(), WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    EXPECT_EQ(left.Tool(), kToolZoomOut);
    EXPECT_EQ(left.CursorNumber(), kCursorZoomOut);
    MoveTo(left, 200, 150);
    Press();
    Release();
    EXPECT_EQ(left.Model().Scale(), -2);
    SendMessageA(left.PaintBox(), WM_SYSKEYUP, VK_MENU, 0xC0000001);
    EXPECT_EQ(left.Tool(), kToolZoom);
    // Not while the host forbids it (an example running).
    TImagePaneEvents events;
    events.AltKeyAllowed = [] { return false; };
    left.SetEvents(events);
    EXPECT_FALSE(left.HandleAltKey(true));
    EXPECT_EQ(left.Tool(), kToolZoom);
}

TEST_F(PaneWindow, HandToolDragScrolls) {
    left.SetTool(kToolHand);
    Drag(left, {300, 250}, {250, 210});
    EXPECT_EQ(left.Model().HScroll().pos, 50);
    EXPECT_EQ(left.Model().VScroll().pos, 40);
    EXPECT_EQ(PixelAt(left, 0, 0), ImageColor(leftImage, 50, 40));
}

TEST_F(PaneWindow, ReadsOutAPureWhitePixel) {
    left.SetTool(kToolEyeDropper);
    MoveTo(left, 110, 70);
    ASSERT_TRUE(PumpUntil([&] { return !readouts.empty() && readouts.back().x == "110"; }));
    const TPixelReadout& r = readouts.back();
    EXPECT_EQ(r.y, "70");
    EXPECT_EQ(r.r, "255");
    EXPECT_EQ(r.g, "255");
    EXPECT_EQ(r.b, "255");
    EXPECT_EQ(r.c, "0%");
    EXPECT_EQ(r.m, "0%");
    EXPECT_EQ(r.yellow, "0%");
    EXPECT_EQ(r.k, "100%");
    // No read-out from the right pane until it has a processed image.
    readouts.clear();
    MoveTo(right, 110, 70);
    MoveTo(right, 111, 70);
    EXPECT_TRUE(readouts.empty());
}

TEST_F(PaneWindow, ColourFromImageOnBothPanes) {
    right.SetImagePresent(true);
    right.SetTool(kToolFromImage);
    left.SetTool(kToolFromImage);
    Drag(right, {103, 63}, {115, 75}); // the white block, black in the processed image
    Drag(left, {103, 63}, {115, 75});
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0], (TSpaceColor{kModeRGB, {0, 0, 0, 0}}));
    EXPECT_EQ(colors[1], (TSpaceColor{kModeRGB, {255, 255, 255, 0}}));
    EXPECT_EQ(regions.Count(), 0);
}

TEST_F(PaneWindow, SynchronizedPanesFollowEachOther) {
    right.SetImagePresent(true);
    EXPECT_TRUE(IsWindowEnabled(right.ZoomInButton()));
    left.SetSynchronize(true);
    EXPECT_TRUE(right.Synchronize());
    SendMessageA(left.ZoomInButton(), BM_CLICK, 0, 0);
    SendMessageA(left.Panel(), WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(left.HScrollBar()));
    Pump(20);
    EXPECT_EQ(right.Model().Scale(), 2);
    EXPECT_EQ(right.Model().HScroll().pos, left.Model().HScroll().pos);
    EXPECT_EQ(TextOf(right.ScaleButton()), "2:1");
    const int h = right.Model().HScroll().pos, v = right.Model().VScroll().pos;
    EXPECT_EQ(PixelAt(right, 10, 10), ImageColor(rightImage, (10 + h) / 2, (10 + v) / 2));
    // And the other way round.
    SendMessageA(right.ZoomOutButton(), BM_CLICK, 0, 0);
    Pump(20);
    EXPECT_EQ(left.Model().Scale(), 1);
    left.SetSynchronize(false);
    SendMessageA(left.ZoomInButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(right.Model().Scale(), 1);
}

// --- The bitmap layer --------------------------------------------------------------------------

TEST(GXBitmap, HolderLayoutAndClone) {
    TGXLTBitmap bmp;
    ASSERT_TRUE(bmp.Create(5, 3));
    EXPECT_EQ(bmp.Width(), 5);
    EXPECT_EQ(bmp.Height(), 3);
    EXPECT_EQ(bmp.Stride(), 16);
    EXPECT_EQ(bmp.Size(), 48u);
    TGXPixels* px = bmp.Pixels();
    EXPECT_EQ(px->Format, 4114u);
    EXPECT_EQ(px->BytesPerPixel, 3);
    EXPECT_EQ(px->Pixel(2, 1), bmp.Memory() + 16 + 6);
    px->Pixel(4, 2)[2] = 77;
    auto copy = bmp.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Stride(), 16);
    EXPECT_EQ(std::memcmp(copy->Memory(), bmp.Memory(), 48), 0);
    EXPECT_NE(copy->Memory(), bmp.Memory());

    EXPECT_FALSE(bmp.Create(5, 3, 0x1008));
    EXPECT_TRUE(bmp.Empty());
    EXPECT_FALSE(bmp.Create(0, 3));
    EXPECT_FALSE(bmp.Create(0x7FFFFFFF, 1)); // no stride for that width
}

TEST(GXBitmap, LayerChecksItsArguments) {
    std::vector<uint8_t> mem(48);
    TLBitmapHandle h;
    EXPECT_NE(L_CreateBitmap(&h, 5, 3, 24, mem.data(), 47), kLSuccess); // too small
    EXPECT_NE(L_CreateBitmap(&h, 5, 3, 32, mem.data(), 48), kLSuccess);
    EXPECT_NE(L_CreateBitmap(&h, 5, 3, 24, nullptr, 48), kLSuccess);
    ASSERT_EQ(L_CreateBitmap(&h, 5, 3, 24, mem.data(), 48), kLSuccess);
    EXPECT_EQ(h.BytesPerLine, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    const RECT outside{0, 0, 6, 3}, dst{0, 0, 6, 3};
    EXPECT_NE(L_PaintDC(dc, &h, &outside, &dst, SRCCOPY), kLSuccess);
    DeleteDC(dc);
    EXPECT_EQ(L_FreeBitmap(&h), kLSuccess);
    EXPECT_EQ(h.Data, nullptr);
}

TEST(GXBitmap, PaintsSubRectanglesExactlyAndScaled) {
    TGXLTBitmap bmp;
    ASSERT_TRUE(bmp.Create(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            uint8_t* p = bmp.Pixels()->Pixel(x, y);
            p[0] = static_cast<uint8_t>(10 * x);
            p[1] = static_cast<uint8_t>(10 * y);
            p[2] = 200;
        }
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(target);
    HGDIOBJ old = SelectObject(dc, target);
    auto at = [&](int x, int y) { return static_cast<uint32_t*>(bits)[y * 16 + x] & 0xFFFFFF; };

    // Columns 2..4, rows 1..3 onto (0,0): every pixel where it belongs.
    ASSERT_TRUE(bmp.Paint(dc, RECT{2, 1, 5, 4}, RECT{0, 0, 3, 3}));
    GdiFlush();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(x, y), (200u << 16) | (10u * (y + 1) << 8) | (10u * (x + 2))) << x << "," << y;
    // Twice the size, nearest pixel.
    ASSERT_TRUE(bmp.Paint(dc, RECT{3, 2, 5, 4}, RECT{6, 6, 10, 10}));
    GdiFlush();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(6 + x, 6 + y), (200u << 16) | (10u * (2 + y / 2) << 8) | (10u * (3 + x / 2)));
    // The whole bitmap printed at three times its size.
    TGXLTBitmap flat;
    ASSERT_TRUE(flat.Create(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = flat.Pixels()->Pixel(x, y);
            p[0] = 40;
            p[1] = 80;
            p[2] = 120;
        }
    ASSERT_EQ(L_PrintBitmapExt(dc, &flat.Handle(), 2, 2, 12, 12), kLSuccess);
    GdiFlush();
    EXPECT_EQ(at(2, 2), 0x785028u);
    EXPECT_EQ(at(13, 13), 0x785028u);
    EXPECT_NE(at(14, 14), 0x785028u);
    EXPECT_NE(L_PrintBitmapExt(dc, &flat.Handle(), 0, 0, 0, 5), kLSuccess);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

} // namespace
