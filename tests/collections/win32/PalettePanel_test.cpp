// The palette strip as a window: its parts and their places, the buttons it enables, what a press,
// a double click and the arrow buttons do, its hints, and what it paints, read back as pixels.
#include "collections/win32/PalettePanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "WindowDriver.h"
#include "collections/PaletteList.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

// A visible top-level window for the strip to stand in.
struct THost {
    HWND hwnd = nullptr;
    THost() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = "TPaletteTestHost";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "strip", WS_POPUP | WS_VISIBLE, 40, 40, 400,
                               80, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~THost() { DestroyWindow(hwnd); }
};

TPaletteColor Entry(uint8_t r, uint8_t g, uint8_t b, const char* comment = "") {
    TPaletteColor e;
    e.Color = r | (g << 8) | (b << 16);
    e.Comment = comment;
    return e;
}

// An 8-bit picture of w x h whose two-entry colour table (biClrUsed 2) makes every pixel `rgb`.
std::vector<uint8_t> TwoColourDib(int w, int h, COLORREF rgb) {
    const int stride = (w + 3) & ~3;
    std::vector<uint8_t> dib(40 + 8 + static_cast<size_t>(stride) * h, 0);
    BITMAPINFOHEADER bh{};
    bh.biSize = 40;
    bh.biWidth = w;
    bh.biHeight = h;
    bh.biPlanes = 1;
    bh.biBitCount = 8;
    bh.biClrUsed = 2;
    std::memcpy(dib.data(), &bh, 40);
    const uint8_t table[8] = {0, 0, 0, 0, GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 0};
    std::memcpy(dib.data() + 40, table, 8);
    for (size_t i = 48; i < dib.size(); ++i)
        dib[i] = 1;
    return dib;
}

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The paint box's pixels as the window shows them, from its window DC.
struct TCapture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    explicit TCapture(HWND box) {
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Pump();
        RECT r;
        GetClientRect(box, &r);
        w = r.right;
        h = r.bottom;
        HDC src = GetDC(box);
        HDC mem = CreateCompatibleDC(src);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, w, h, src, 0, 0, SRCCOPY);
        GdiFlush();
        px.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + w * h);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(box, src);
    }
    // As a COLORREF.
    COLORREF At(int x, int y) const {
        const uint32_t p = px.at(static_cast<size_t>(y) * w + x);
        return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
    }
};

struct TStripTest : testing::Test {
    THost host;
    TPalettePanel strip;
    int changed = 0, clicks = 0, doubles = 0;
    void SetUp() override {
        TPalettePanelModel& m = strip.Model();
        m.SetButtons(10);
        m.SetButtonWidth(25);
        m.SetButtonHeight(25);
        ASSERT_TRUE(strip.Create(host.hwnd, "cmpPalette", 10, 10));
        strip.OnColorChanged = [this] { ++changed; };
        strip.OnColorClick = [this] { ++clicks; };
        strip.OnDblClick = [this] { ++doubles; };
    }
    void Fill(int n) {
        for (int i = 0; i < n; ++i)
            strip.Apply(strip.Model().AddColor(Entry(static_cast<uint8_t>(10 * i), 100, 200)));
        strip.Apply(strip.Model().Reset());
    }
    static RECT Bounds(HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static bool On(HWND h) { return IsWindowEnabled(h) != FALSE; }
};

} // namespace

TEST_F(TStripTest, PartsStandWhereTheLayoutPutsThemAndCarryTheirNames) {
    // Ten 25-pixel buttons: 12 + 252 + 12 + 25 = 301 wide, 25 high.
    const RECT s = Bounds(strip.Handle());
    EXPECT_EQ(s.right - s.left, 301);
    EXPECT_EQ(s.bottom - s.top, 25);
    EXPECT_EQ(NameOf(strip.Handle()), "cmpPalette");
    struct TCase {
        HWND part;
        const char* name;
        RECT at;
    } cases[] = {
        {strip.ScrollLeftButton(), kScrollLeftName, {0, 0, 12, 25}},
        {strip.PaintBox(), kPaletteBoxName, {12, 0, 264, 25}},
        {strip.ScrollRightButton(), kScrollRightName, {264, 0, 276, 25}},
        {strip.MoveLeftButton(), kMoveLeftName, {276, 0, 288, 25}},
        {strip.MoveRightButton(), kMoveRightName, {288, 0, 300, 25}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SameName(NameOf(c.part), c.name)) << NameOf(c.part) << " for " << c.name;
        const RECT r = Bounds(c.part);
        EXPECT_EQ(r.left, c.at.left);
        EXPECT_EQ(r.right, c.at.right);
        EXPECT_EQ(r.bottom, c.at.bottom);
    }
    // Moved to the left end, the move buttons come first and the rest shifts by one button.
    strip.Apply(strip.Model().SetMoveLeft(true));
    EXPECT_EQ(Bounds(strip.MoveLeftButton()).left, 0);
    EXPECT_EQ(Bounds(strip.ScrollLeftButton()).left, 25);
    strip.Apply(strip.Model().SetMoveVisible(false));
    EXPECT_FALSE(IsWindowVisible(strip.MoveLeftButton()));
    EXPECT_EQ(Bounds(strip.Handle()).right - Bounds(strip.Handle()).left, 276);
}

TEST_F(TStripTest, ArrowButtonsFollowSelectionPositionAndCount) {
    // Empty: nothing to scroll or move.
    EXPECT_EQ(strip.Model().PressedButton(), -1);
    for (HWND b : {strip.ScrollLeftButton(), strip.ScrollRightButton(), strip.MoveLeftButton(),
                   strip.MoveRightButton()})
        EXPECT_FALSE(On(b));
    Fill(12);
    EXPECT_TRUE(On(strip.ScrollRightButton()));
    EXPECT_FALSE(On(strip.ScrollLeftButton()));
    EXPECT_FALSE(On(strip.MoveLeftButton())); // the first is selected
    EXPECT_TRUE(On(strip.MoveRightButton()));
    SendMessageA(strip.ScrollRightButton(), BM_CLICK, 0, 0);
    SendMessageA(strip.ScrollRightButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(strip.Model().Position(), 2);
    EXPECT_FALSE(On(strip.ScrollRightButton()));
    EXPECT_TRUE(On(strip.ScrollLeftButton()));
    // Moving the first entry right exchanges it with the second and marks the list modified.
    strip.Model().Modified = false;
    strip.Apply(strip.Model().SetPosition(0));
    const uint32_t first = strip.Model().List()[0]->Color;
    SendMessageA(strip.MoveRightButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(strip.Model().List()[1]->Color, first);
    EXPECT_EQ(strip.Model().PressedButton(), 1);
    EXPECT_TRUE(strip.Model().Modified);
    EXPECT_TRUE(On(strip.MoveLeftButton()));
}

TEST_F(TStripTest, PressesSelectAndFireTheirEvents) {
    Fill(3);
    changed = clicks = 0;
    // The third button: x / 25 = 2.
    SendMessageA(strip.PaintBox(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 10));
    EXPECT_EQ(strip.Model().PressedButton(), 2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(clicks, 1);
    // Beyond the last entry nothing happens; the right button selects nothing.
    SendMessageA(strip.PaintBox(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 10));
    SendMessageA(strip.PaintBox(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(strip.Model().PressedButton(), 2);
    EXPECT_EQ(clicks, 1);
    // The same button again: a click, but the selection was not assigned.
    SendMessageA(strip.PaintBox(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 10));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(changed, 1);
    SendMessageA(strip.PaintBox(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(60, 10));
    EXPECT_EQ(doubles, 1);
}

TEST_F(TStripTest, HintsOfTheStripAndItsArrowButtons) {
    strip.SetHint("default.col");
    strip.SetScrollHint("Scroll the colors");
    strip.SetMoveHint("Move the selected color");
    EXPECT_EQ(strip.HintOf(strip.PaintBox()), L"default.col");
    EXPECT_EQ(strip.HintOf(strip.ScrollLeftButton()), L"Scroll the colors");
    EXPECT_EQ(strip.HintOf(strip.ScrollRightButton()), L"Scroll the colors");
    EXPECT_EQ(strip.HintOf(strip.MoveLeftButton()), L"Move the selected color");
    EXPECT_EQ(strip.HintOf(strip.MoveRightButton()), L"Move the selected color");
}

TEST_F(TStripTest, PaintsFramesPatternColoursAndPictures) {
    const COLORREF pictureColour = RGB(10, 200, 30);
    TPaletteColor withPicture = Entry(255, 0, 0);
    withPicture.DIB = TwoColourDib(6, 4, pictureColour);
    strip.Apply(strip.Model().AddColor(Entry(0, 0, 255)));
    strip.Apply(strip.Model().AddColor(withPicture));
    strip.Apply(strip.Model().SetPressedButton(0));
    strip.Apply(strip.Model().SetDrawPictures(true));
    const TCapture c(strip.PaintBox());
    ASSERT_EQ(c.w, 252);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), white = RGB(255, 255, 255);
    // The box's sunken frame: shadow at the top and left, white at the bottom and right.
    EXPECT_EQ(c.At(100, 0), shadow);
    EXPECT_EQ(c.At(0, 12), shadow);
    EXPECT_EQ(c.At(100, 24), white);
    EXPECT_EQ(c.At(251, 12), white);
    // Button 0 pressed: rect (1, 1)-(26, 24), sunken frame, the pattern inside, the colour shifted by one.
    EXPECT_EQ(c.At(1, 10), shadow);
    EXPECT_EQ(c.At(25, 10), white);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(c.At(3, 3), highlight); // x and y of the same parity
    EXPECT_EQ(c.At(4, 3), face);
    EXPECT_EQ(c.At(4, 4), highlight);
    EXPECT_EQ(c.At(6, 6), RGB(0, 0, 255)); // inner (6, 6)-(22, 21)
    EXPECT_EQ(c.At(5, 10), face);          // left of the inner rect: still the pattern
    // Button 1 raised: rect (26, 1)-(51, 24), white frame at its top-left.
    EXPECT_EQ(c.At(26, 10), white);
    EXPECT_EQ(c.At(50, 10), shadow);
    // Its picture: 6 x 4 centred in a 17 x 15 area at the inner rect (30, 5): from (35, 10).
    for (auto [x, y] : {std::pair{35, 10}, {40, 13}})
        EXPECT_EQ(c.At(x, y), pictureColour) << x << "," << y;
    EXPECT_NE(c.At(34, 10), pictureColour);
    EXPECT_NE(c.At(41, 10), pictureColour);
    // For screenshots: the strip with its picture held on the screen.
    if (const char* hold = std::getenv("TINTGATE_SCREENSHOT_SECONDS")) {
        const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(hold)) * 1000;
        while (GetTickCount() < until) {
            Pump();
            Sleep(20);
        }
    }
    // Without pictures the entry shows its own colour.
    strip.Apply(strip.Model().SetDrawPictures(false));
    EXPECT_EQ(TCapture(strip.PaintBox()).At(38, 12), RGB(255, 0, 0));
}
