// The colour dialog, the point-list dialog and the integer box as windows, driven through their
// named controls: kinds and enabled items, boxes that beep and restore, sliders, brightness,
// the point list's Add, Delete and OK, and the integer box's arrows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "WindowDriver.h"
#include "collections/win32/ColorForm.h"
#include "collections/win32/EditColListForm.h"
#include "collections/win32/IntEdit.h"
#include "localization/LanguageChoice.h"

namespace {

TSpaceColor Rgb(int r, int g, int b) {
    TSpaceColor c;
    c.kind = kModeRGB;
    c.c[0] = static_cast<uint16_t>(r);
    c.c[1] = static_cast<uint16_t>(g);
    c.c[2] = static_cast<uint16_t>(b);
    return c;
}

// Stored form of a CMYK colour given in percent.
TSpaceColor Cmyk(int c, int m, int y, int k) {
    TSpaceColor d;
    d.kind = kModeCMYK;
    d.c[0] = static_cast<uint16_t>(c);
    d.c[1] = static_cast<uint16_t>(m);
    d.c[2] = static_cast<uint16_t>(y);
    d.c[3] = static_cast<uint16_t>(k);
    return ColorToInternal(d);
}

// For screenshots: TINTGATE_SCREENSHOT_SECONDS holds each dialog open before it is closed, in
// the language file TINTGATE_SCREENSHOT_LANGUAGE (the texts checked below are the English ones).
DWORD HoldMs() {
    const char* s = std::getenv("TINTGATE_SCREENSHOT_SECONDS");
    return s ? static_cast<DWORD>(std::atoi(s)) * 1000 : 0;
}
bool Held() {
    static DWORD since = 0;
    if (!HoldMs()) return true;
    if (!since) since = GetTickCount();
    if (GetTickCount() - since < HoldMs()) return false;
    since = 0;
    return true;
}

struct TDialogTest : testing::Test {
    TBoxAnswerer boxes{IDOK};
    void SetUp() override {
        const char* language = std::getenv("TINTGATE_SCREENSHOT_LANGUAGE");
        ASSERT_TRUE(Language().LoadFromFile(
            (std::filesystem::path(TINTGATE_LANGUAGE_DIR) / (language ? language : "English.ini")).string()));
    }
    template <class Form, class Id> static std::string Text(Form& f, Id id) { return TextOf(f.Control(id)); }
    // The user types into a box: the text and the change notification the box sends.
    template <class Form, class Id> static void Type(Form& f, Id id, const std::string& text) {
        SetWindowTextA(f.Control(id), text.c_str());
    }
    template <class Form, class Id> static void Slide(Form& f, Id id, int pos) {
        SendMessageA(f.Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos),
                     reinterpret_cast<LPARAM>(f.Control(id)));
    }
    template <class Form, class Id> static void Press(Form& f, Id id) {
        SendMessageA(f.Control(id), BM_CLICK, 0, 0);
    }
    template <class Form, class Id> static int Pos(Form& f, Id id) {
        return GetScrollPos(f.Control(id), SB_CTL);
    }
};

} // namespace

TEST_F(TDialogTest, ColorDialogTextsKindsAndBadInput) {
    using I = TColorFormId;
    TfrmColor form(nullptr, TColorFormModel::TMode::Add, "Grass", Rgb(100, 50, 0));
    EXPECT_EQ(NameOf(form.Handle()), kColorFormName);
    EXPECT_EQ(TextOf(form.Handle()), "Add color");
    EXPECT_EQ(Text(form, I::lbComment), "Comment:");
    EXPECT_EQ(Text(form, I::lbBrightness), "Brightness:");
    EXPECT_EQ(Text(form, I::btCancel), "Cancel");
    EXPECT_EQ(Text(form, I::Memo), "Grass");
    EXPECT_FALSE(IsWindowEnabled(form.Control(I::btHelp))); // no help file yet
    EXPECT_TRUE(IsWindowEnabled(form.Control(I::rbtRGB)));
    EXPECT_TRUE(IsWindowEnabled(form.Control(I::rbtCMYK)));
    EXPECT_EQ(Text(form, I::edtComp0), "100");
    EXPECT_EQ(Text(form, I::lbComp0), "R");
    EXPECT_FALSE(GetWindowLongA(form.Control(I::edtComp3), GWL_STYLE) & WS_VISIBLE); // RGB: three components
    EXPECT_EQ(Text(form, I::edtBrightness), "100");

    // A cleared box beeps and shows the value again; 300 is 255 with the slider there.
    Type(form, I::edtComp0, "");
    EXPECT_EQ(form.Beeps(), 1);
    EXPECT_EQ(Text(form, I::edtComp0), "100");
    Type(form, I::edtComp0, "300");
    EXPECT_EQ(Text(form, I::edtComp0), "255");
    EXPECT_EQ(Pos(form, I::scrComp0), 255);
    Type(form, I::edtComp0, "100");
    // A slider writes its box.
    Slide(form, I::scrComp1, 50);
    EXPECT_EQ(Text(form, I::edtComp1), "50");

    // Brightness 200 of (100, 50, 0) is (200, 100, 0).
    Type(form, I::edtBrightness, "200");
    EXPECT_EQ(Text(form, I::edtComp0), "200");
    EXPECT_EQ(Text(form, I::edtComp1), "100");
    EXPECT_EQ(Text(form, I::edtComp2), "0");
    EXPECT_EQ(Pos(form, I::scrBrightness), 200);
    Type(form, I::edtBrightness, "x");
    EXPECT_EQ(form.Beeps(), 2);
    EXPECT_EQ(Text(form, I::edtBrightness), "200");

    // CMYK shows four components in percent.
    Press(form, I::rbtCMYK);
    EXPECT_EQ(Text(form, I::lbComp0), "C");
    EXPECT_EQ(Text(form, I::lbComp3), "K");
    TScript script([&] {
        if (!Held()) return false;
        Type(form, I::Memo, "Grass\r\nearly");
        Press(form, I::btOk);
        return true;
    });
    EXPECT_EQ(form.ShowModal(), TModalResult::Ok);
    EXPECT_EQ(form.Result().color.kind, kModeCMYK);
    EXPECT_EQ(form.Result().comment, "Grass\r\nearly");
}

TEST_F(TDialogTest, ColorDialogEditModeKeepsTheModelAndBlackTakesBrightness) {
    using I = TColorFormId;
    TfrmColor cmyk(nullptr, TColorFormModel::TMode::Edit, "", Cmyk(10, 20, 30, 40));
    EXPECT_EQ(TextOf(cmyk.Handle()), "Edit color");
    EXPECT_FALSE(IsWindowEnabled(cmyk.Control(I::rbtRGB)));
    EXPECT_TRUE(IsWindowEnabled(cmyk.Control(I::rbtCMYK)));
    EXPECT_EQ(Text(cmyk, I::edtComp3), "40");

    // A Lab colour shows as CMYK.
    TSpaceColor lab;
    lab.kind = kModeLab;
    TfrmColor labForm(nullptr, TColorFormModel::TMode::Add, "", lab);
    EXPECT_EQ(SendMessageA(labForm.Control(I::rbtCMYK), BM_GETCHECK, 0, 0), BST_CHECKED);

    TfrmColor black(nullptr, TColorFormModel::TMode::Add, "", Rgb(0, 0, 0));
    Type(black, I::edtBrightness, "80");
    for (I box : {I::edtComp0, I::edtComp1, I::edtComp2})
        EXPECT_EQ(Text(black, box), "80");
    TScript script([&] {
        Press(black, I::btCancel);
        return true;
    });
    EXPECT_EQ(black.ShowModal(), TModalResult::Cancel);
}

TEST_F(TDialogTest, PointListAddsDeletesAndProtectsTheFirstPoint) {
    using I = TEditColListId;
    TSpaceColorList list;
    list.Add(std::make_unique<TSpaceColor>(Rgb(255, 255, 255)));
    list.Add(std::make_unique<TSpaceColor>(Cmyk(5, 3, 3, 0)));
    {
        // OK at once: the shown colour is the first point, nothing is added.
        TfrmEditColList form(nullptr, "White points", list, kModeRGB);
        EXPECT_EQ(NameOf(form.Handle()), kEditColListName);
        EXPECT_EQ(TextOf(form.Handle()), "White points");
        EXPECT_EQ(Text(form, I::btAdd), "Add");
        EXPECT_EQ(Text(form, I::lbSumName), "Points:");
        EXPECT_EQ(SendMessageA(form.Control(I::lstPoints), LB_GETCOUNT, 0, 0), 2);
        char first[64] = {};
        SendMessageA(form.Control(I::lstPoints), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
        EXPECT_EQ(std::string(first), "Default: R:255, G:255, B:255");
        EXPECT_EQ(Text(form, I::lbSum), "765");
        TScript script([&] {
            if (!Held()) return false;
            Press(form, I::btOk);
            return true;
        });
        EXPECT_EQ(form.ShowModal(), TModalResult::Ok);
        EXPECT_EQ(list.Count(), 2);
    }
    {
        TfrmEditColList form(nullptr, "White points", list, kModeRGB);
        HWND points = form.Control(I::lstPoints);
        int step = 0;
        TScript script([&] {
            switch (step++) {
            case 0: // the first point cannot go
                Press(form, I::btDelete);
                return false;
            case 1: {
                // The second one (CMYK) shows its sum of inks, then goes; the first is selected.
                SendMessageA(points, LB_SETCURSEL, 1, 0);
                SendMessageA(form.Handle(), WM_COMMAND,
                             MAKEWPARAM(form.Component(I::lstPoints).CommandId(), LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(points));
                EXPECT_EQ(Text(form, I::lbSum), "11");
                EXPECT_EQ(Text(form, I::lbComp3), "K");
                Press(form, I::btDelete);
                EXPECT_EQ(SendMessageA(points, LB_GETCOUNT, 0, 0), 1);
                EXPECT_EQ(SendMessageA(points, LB_GETCURSEL, 0, 0), 0);
                // A changed colour is added as a new point on OK.
                Type(form, I::edtComp1, "200");
                Press(form, I::btOk);
                return true;
            }
            }
            return true;
        });
        EXPECT_EQ(form.ShowModal(), TModalResult::Ok);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The first point of the list cannot be deleted."});
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list[0]->c[1], 255);
        EXPECT_EQ(list[1]->c[1], 200);
    }
    {
        // Cancel leaves the list alone.
        TfrmEditColList form(nullptr, "White points", list, kModeRGB);
        TScript script([&] {
            Press(form, I::btAdd);
            Press(form, I::btCancel);
            return true;
        });
        EXPECT_EQ(form.ShowModal(), TModalResult::Cancel);
        EXPECT_EQ(list.Count(), 2);
    }
}

TEST_F(TDialogTest, IntEditArrowsLimitsAndBadText) {
    TBoxAnswerer none;
    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    TIntEdit edit;
    ASSERT_TRUE(edit.Create(host, "edtDelay", 4, 4, 120, nullptr));
    EXPECT_EQ(NameOf(edit.Handle()), "edtDelay");
    EXPECT_EQ(TextOf(edit.EditBox()), "5");
    int changes = 0;
    edit.OnValueChanged = [&] { ++changes; };
    edit.SetMin(0);
    edit.SetMax(100000);
    edit.SetIncrement(500);
    edit.SetValue(99800);
    EXPECT_EQ(TextOf(edit.EditBox()), "99800");
    SendMessageA(edit.UpButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(edit.Value(), 100000);
    EXPECT_EQ(TextOf(edit.EditBox()), "100000");
    SendMessageA(edit.DownButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(edit.Value(), 99500);
    SetWindowTextA(edit.EditBox(), "abc");
    EXPECT_EQ(edit.Beeps(), 1);
    EXPECT_EQ(TextOf(edit.EditBox()), "99500");
    EXPECT_GT(changes, 0);
    // Up at the top, down at the bottom edge, both half the height and ArrowWidth wide.
    RECT up, down, all;
    GetWindowRect(edit.UpButton(), &up);
    GetWindowRect(edit.DownButton(), &down);
    GetWindowRect(edit.Handle(), &all);
    EXPECT_EQ(up.right - up.left, 16);
    EXPECT_EQ(up.top, all.top);
    EXPECT_EQ(down.bottom, all.bottom);
    EXPECT_EQ(up.bottom - up.top, (all.bottom - all.top) / 2);
    EXPECT_EQ(down.bottom - down.top, up.bottom - up.top);
    edit.SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(edit.EditBox()));
    EXPECT_FALSE(IsWindowEnabled(edit.UpButton()));
    DestroyWindow(host);
}

// White and near-white colours are framed: the colour box sits in a sunken edge that is
// neither the colour nor the dialog's face, in both dialogs.
TEST_F(TDialogTest, ColourBoxesHaveAFrame) {
    const auto framed = [](HWND panel, HWND box) {
        UpdateWindow(panel);
        UpdateWindow(box);
        HDC dc = GetDC(panel);
        const COLORREF edge = GetPixel(dc, 0, 0);
        ReleaseDC(panel, dc);
        dc = GetDC(box);
        const COLORREF inside = GetPixel(dc, 10, 10);
        ReleaseDC(box, dc);
        EXPECT_EQ(inside, RGB(255, 255, 255));
        EXPECT_NE(edge, GetSysColor(COLOR_BTNFACE));
        EXPECT_NE(edge, inside);
    };
    {
        using I = TColorFormId;
        TfrmColor form(nullptr, TColorFormModel::TMode::Add, "", Rgb(255, 255, 255));
        TScript script([&] {
            framed(form.Control(I::Panel1), form.Control(I::ColorBox));
            Press(form, I::btCancel);
            return true;
        });
        form.ShowModal();
    }
    using I = TEditColListId;
    TSpaceColorList list;
    list.Add(std::make_unique<TSpaceColor>(Rgb(255, 255, 255)));
    TfrmEditColList form(nullptr, "White points", list, kModeRGB);
    TScript script([&] {
        framed(form.Control(I::Panel1), form.Control(I::ColorBox));
        Press(form, I::btCancel);
        return true;
    });
    form.ShowModal();
}
