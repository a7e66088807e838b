#pragma once
// The colour value that every named colour travels as, and the engine's channel quad.

#include <array>
#include <cstdint>
#include <string>

class TStream;

// Image-mode codes used as colour kinds.
enum : uint32_t { kModeRGB = 3, kModeCMYK = 4, kModeLab = 9 };

// 12 bytes when stored: u32 kind, then four u16 components (stored 8-bit form, or the
// display form read as signed 16-bit values while a dialog edits it).
struct TSpaceColor {
    uint32_t kind = kModeRGB;
    uint16_t c[4] = {0, 0, 0, 0};

    int16_t Signed(int i) const { return static_cast<int16_t>(c[i]); }
    void SetSigned(int i, int v) { c[i] = static_cast<uint16_t>(static_cast<int16_t>(v)); }
    bool operator==(const TSpaceColor&) const = default;
};
constexpr size_t kSpaceColorSize = 12;

void ReadSpaceColor(TStream& s, TSpaceColor& color);
void WriteSpaceColor(TStream& s, const TSpaceColor& color);

// Byte c is the value of image channel c (blue, green, red, extra for this program's images).
using TColorQuad = std::array<uint8_t, 4>;

TSpaceColor ColorToInternal(const TSpaceColor& display);
TSpaceColor ColorToDisplay(const TSpaceColor& stored);
// Returns false (and leaves `text` as it was) for a kind other than RGB, CMYK or Lab.
bool FormatSpaceColor(const TSpaceColor& color, std::string& text);
// No colour conversion service exists: components stay as they are and the call succeeds.
bool ConvertSpaceColor(uint32_t kind, uint32_t targetMode, uint16_t components[4]);

struct TPaletteEntryColor {
    uint32_t Type = 0;      // 0 RGB, 1 CMYK, 2 Lab
    uint32_t Color = 0;     // bytes red, green, blue, 0 (screen colour)
    uint32_t RealColor = 0; // the components packed into four bytes
};
TPaletteEntryColor SpaceColorToEntry(const TSpaceColor& color);
TSpaceColor EntryToSpaceColor(uint32_t Type, uint32_t Color, uint32_t RealColor);
