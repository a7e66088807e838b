#pragma once
// Owner drawing of the flat tool buttons and their glyphs.

#include <windows.h>

#include <string>

#include "forms/FormTable.h"

struct TToolButtonLook {
    TGlyph glyph = TGlyph::None;
    const std::string* caption = nullptr; // drawn when there is no glyph
    bool down = false;                    // stays down (a chosen tool)
    bool bold = false;
    const std::wstring* shownCaption = nullptr; // the caption as converted; else `caption` is converted
};

void DrawToolButton(const DRAWITEMSTRUCT& item, const TToolButtonLook& look, HFONT font, HFONT boldFont);
void DrawGlyph(HDC dc, const RECT& r, TGlyph glyph, bool enabled);
// Left- or right-pointing filled triangle centred on (cx, cy).
void DrawTriangle(HDC dc, int cx, int cy, bool right, COLORREF ink);
