#pragma once
// Entries and packed pictures for the strip and command tests, built byte by byte.

#include <cstdint>
#include <string>
#include <vector>

#include "ByteBuilder.h"
#include "collections/PalettePanelModel.h"

// A packed DIB: 40-byte header, `tableEntries` colour entries, then `pixelBytes` bytes of rows.
inline std::vector<uint8_t> PackedDibBytes(int32_t width, int32_t height, uint16_t bitCount, uint32_t clrUsed,
                                           uint32_t tableEntries, size_t pixelBytes, uint32_t compression = 0,
                                           uint32_t headerSize = 40) {
    TBytes b;
    b.u32(headerSize).i32(width).i32(height).u16(1).u16(bitCount).u32(compression).u32(0).u32(0).u32(0);
    b.u32(clrUsed).u32(0);
    b.zeros(headerSize - 40);
    b.fill(size_t(tableEntries) * 4, 0x11);
    b.fill(pixelBytes, 0x22);
    return b;
}

inline TPaletteColor RgbEntry(uint8_t r, uint8_t g, uint8_t b, const std::string& comment = std::string()) {
    return MakePaletteColor(TSpaceColor{kModeRGB, {r, g, b, 0}}, comment);
}

// A strip of `count` entries whose red byte is the index, as the main window places it.
inline void FillStrip(TPalettePanelModel& strip, int count) {
    strip.SetButtons(10);
    strip.SetButtonWidth(25);
    strip.SetButtonHeight(25);
    for (int i = 0; i < count; ++i)
        strip.AddColor(RgbEntry(uint8_t(i), 0, 0));
    strip.Reset();
    strip.Modified = false;
}
