#pragma once
// The header of a packed device-independent bitmap (40-byte info header, colour table, pixel
// rows), read without trusting any of its numbers. The palette strip and the organizer draw
// entry pictures with it: the window hands the block to StretchDIBits with the bits at
// BitsOffset.

#include <cstdint>
#include <optional>
#include <span>

inline constexpr uint32_t kDibInfoHeaderSize = 40;
inline constexpr uint32_t kDibRgb = 0;       // BI_RGB
inline constexpr uint32_t kDibBitfields = 3; // BI_BITFIELDS

struct TDibInfo {
    uint32_t HeaderSize = 0;
    int32_t Width = 0;
    int32_t Height = 0; // absolute value of the stored height
    bool BottomUp = true;
    uint16_t BitCount = 0;
    uint32_t Compression = kDibRgb;
    uint32_t ClrUsed = 0;
    uint32_t ColorTableBytes = 0; // colour table, or the three masks of a 16/32-bit bitfields picture
    uint32_t BitsOffset = 0;      // first pixel row, from the start of the block
    uint32_t Stride = 0;          // bytes per row, a multiple of 4
};

// Entries of the colour table: biClrUsed, or 2 to the power of biBitCount when that is 0 and
// the picture has a palette at all (1, 4 and 8 bits).
uint32_t DibColorTableEntries(uint16_t bitCount, uint32_t clrUsed);

// None unless the header, the colour table and every pixel row lie inside the block, the size is
// positive and the format is one GDI draws uncompressed (1, 4, 8, 16, 24 or 32 bits, BI_RGB, or
// BI_BITFIELDS for 16 and 32 bits).
std::optional<TDibInfo> ReadPackedDib(std::span<const uint8_t> dib);
