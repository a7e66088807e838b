#include "forms/win32/Drawing.h"

#include <string>

#include "forms/win32/Handles.h"
#include "forms/win32/Text.h"

namespace {

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void DottedRect(HDC dc, int l, int t, int r, int b, COLORREF color) {
    for (int x = l; x < r; x += 2) {
        SetPixel(dc, x, t, color);
        SetPixel(dc, x, b - 1, color);
    }
    for (int y = t; y < b; y += 2) {
        SetPixel(dc, l, y, color);
        SetPixel(dc, r - 1, y, color);
    }
}

void Magnifier(HDC dc, int cx, int cy, COLORREF ink) {
    const TPen pen = MakePen(PS_SOLID, 2, ink);
    TSelection usePen(dc, pen.Get());
    TSelection noBrush(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, cx - 7, cy - 7, cx + 4, cy + 4);
    Line(dc, cx + 3, cy + 3, cx + 8, cy + 8);
}

} // namespace

void DrawTriangle(HDC dc, int cx, int cy, bool right, COLORREF ink) {
    POINT p[3];
    if (right) {
        p[0] = {cx - 4, cy - 6};
        p[1] = {cx + 4, cy};
        p[2] = {cx - 4, cy + 6};
    } else {
        p[0] = {cx + 4, cy - 6};
        p[1] = {cx - 4, cy};
        p[2] = {cx + 4, cy + 6};
    }
    const TBrush brush = MakeBrush(ink);
    TSelection useBrush(dc, brush.Get());
    TSelection noPen(dc, GetStockObject(NULL_PEN));
    Polygon(dc, p, 3);
}

namespace {

void Swatch(HDC dc, int l, int t, int r, int b, COLORREF fill, COLORREF frame) {
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, MakeBrush(fill).Get());
    FrameRect(dc, &rc, MakeBrush(frame).Get());
}

void RedCross(HDC dc, int cx, int cy) {
    const TPen pen = MakePen(PS_SOLID, 2, RGB(200, 30, 30));
    TSelection usePen(dc, pen.Get());
    Line(dc, cx - 4, cy - 4, cx + 4, cy + 4);
    Line(dc, cx + 4, cy - 4, cx - 4, cy + 4);
}

} // namespace

void DrawGlyph(HDC dc, const RECT& r, TGlyph glyph, bool enabled) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const COLORREF ink = enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
    const TPen pen = MakePen(PS_SOLID, 1, ink);
    TSelection usePen(dc, pen.Get());
    switch (glyph) {
    case TGlyph::Hand: {
        // Palm and four fingers.
        const TBrush brush = MakeBrush(enabled ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE));
        TSelection useBrush(dc, brush.Get());
        RoundRect(dc, cx - 6, cy - 1, cx + 6, cy + 8, 4, 4);
        for (int f = 0; f < 4; ++f)
            RoundRect(dc, cx - 6 + 3 * f, cy - 8 + (f == 0 || f == 3 ? 2 : 0), cx - 3 + 3 * f, cy + 1, 2, 2);
        break;
    }
    case TGlyph::Zoom:
        Magnifier(dc, cx, cy, ink);
        DottedRect(dc, cx - 5, cy - 5, cx + 3, cy + 3, ink);
        break;
    case TGlyph::EyeDropper: {
        {
            const TPen thick = MakePen(PS_SOLID, 3, ink);
            TSelection useThick(dc, thick.Get());
            Line(dc, cx - 6, cy + 6, cx + 3, cy - 3);
        }
        const TBrush brush = MakeBrush(ink);
        TSelection useBrush(dc, brush.Get());
        Ellipse(dc, cx + 1, cy - 8, cx + 8, cy - 1);
        break;
    }
    case TGlyph::FromImage:
        DottedRect(dc, cx - 8, cy - 8, cx + 3, cy + 3, ink);
        Swatch(dc, cx - 1, cy - 1, cx + 8, cy + 8, enabled ? RGB(230, 120, 40) : GetSysColor(COLOR_BTNFACE),
               ink);
        break;
    case TGlyph::RefWhite:
    case TGlyph::RefBlack:
    case TGlyph::RefGray:
    case TGlyph::RefRegion: {
        const COLORREF fill = glyph == TGlyph::RefWhite   ? RGB(255, 255, 255)
                              : glyph == TGlyph::RefBlack ? RGB(0, 0, 0)
                              : glyph == TGlyph::RefGray  ? RGB(128, 128, 128)
                                                          : RGB(40, 140, 220);
        Swatch(dc, cx - 4, cy - 4, cx + 5, cy + 5, enabled ? fill : GetSysColor(COLOR_BTNFACE), ink);
        DottedRect(dc, cx - 8, cy - 8, cx + 9, cy + 9, ink);
        break;
    }
    case TGlyph::DeleteActive:
        DottedRect(dc, cx - 8, cy - 7, cx + 5, cy + 6, ink);
        if (enabled)
            RedCross(dc, cx + 3, cy + 4);
        else
            Line(dc, cx, cy + 1, cx + 7, cy + 8);
        break;
    case TGlyph::DeleteAll:
        DottedRect(dc, cx - 9, cy - 8, cx + 1, cy + 2, ink);
        DottedRect(dc, cx - 5, cy - 4, cx + 5, cy + 6, ink);
        if (enabled)
            RedCross(dc, cx + 4, cy + 4);
        else
            Line(dc, cx + 1, cy + 1, cx + 8, cy + 8);
        break;
    case TGlyph::Back:
        DrawTriangle(dc, cx, cy, false, ink);
        break;
    case TGlyph::Forward:
        DrawTriangle(dc, cx, cy, true, ink);
        break;
    case TGlyph::ReplaceImage:
        // Right image becomes the left one.
        Swatch(dc, cx + 2, cy - 7, cx + 11, cy + 2, enabled ? RGB(120, 180, 120) : GetSysColor(COLOR_BTNFACE),
               ink);
        DrawTriangle(dc, cx - 4, cy + 3, false, ink);
        Line(dc, cx - 2, cy + 3, cx + 6, cy + 3);
        break;
    case TGlyph::MoveRight:
        Swatch(dc, cx - 11, cy - 7, cx - 2, cy + 2, enabled ? RGB(180, 150, 110) : GetSysColor(COLOR_BTNFACE),
               ink);
        DrawTriangle(dc, cx + 4, cy + 3, true, ink);
        Line(dc, cx - 6, cy + 3, cx + 2, cy + 3);
        break;
    case TGlyph::None:
        break;
    }
}

void DrawToolButton(const DRAWITEMSTRUCT& item, const TToolButtonLook& look, HFONT font, HFONT boldFont) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool enabled = !(item.itemState & ODS_DISABLED);
    const bool pushed = (item.itemState & ODS_SELECTED) || look.down;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (look.down) {
        // A button that stays down shows a lighter face, as flat speed buttons do.
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        FillRect(dc, &inner, MakeBrush(RGB(232, 232, 240)).Get());
    }
    DrawEdge(dc, &r, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    RECT content = r;
    if (pushed) OffsetRect(&content, 1, 1);
    if (look.glyph != TGlyph::None) {
        DrawGlyph(dc, content, look.glyph, enabled);
    } else if (look.caption || look.shownCaption) {
        TSelection useFont(dc, look.bold ? boldFont : font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        const std::wstring text = look.shownCaption ? *look.shownCaption : LanguageText(*look.caption);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &content,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (item.itemState & ODS_FOCUS) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
    }
}
