#pragma once
// The two clipboard payloads for colour entries, as byte buffers. They are independent formats:
// the palette strip's chunk stream and the collection organizer's data tree.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "collections/PaletteList.h"

inline constexpr const char* kQZClipboardFormat = "QZ_ColorCollection format";
inline constexpr const char* kChromiraClipboardFormat = "Chromira Colors Format";

using TPaletteEntries = std::vector<std::unique_ptr<TPaletteColor>>;

// "COLC" group, one "COLR" group holding "RGB" (Color), "TEXT" (comment), "HDIB" (picture).
std::vector<uint8_t> EncodeQZColors(const TPaletteColor& entry);
// The colours of the first "COLC" group, each a zeroed RGB entry with Color, comment and picture;
// other chunks and nested groups are skipped. False, with `entries` untouched, when the data is
// short or malformed.
bool DecodeQZColors(std::span<const uint8_t> payload, TPaletteEntries& entries);

// Root node "Colors" with a "Color" node per entry: "Type", "Color", "RealColor", "Comment", "DIB".
std::vector<uint8_t> EncodeChromiraColors(std::span<const TPaletteColor* const> entries);
// Larger payloads are refused: a collection of many thousands of colours with pictures is far smaller.
inline constexpr size_t kMaxChromiraPayloadBytes = size_t(64) << 20;
// The root's "Color" children that hold all five elements (the three colour words exactly 4
// bytes); others are skipped. False, with `entries` untouched, when the tree cannot be read or
// the payload is larger than kMaxChromiraPayloadBytes. Read where it lies: the memory taken is
// that of the entries made, about twice the payload at most. May throw std::bad_alloc.
bool DecodeChromiraColors(std::span<const uint8_t> payload, TPaletteEntries& entries);
