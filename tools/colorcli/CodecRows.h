#pragma once
// Row helpers the PNG, JPEG and TIFF codecs share.

#include <cstdint>

#include "ImageIO.h"

// Deflate codes 258 bytes in no fewer than 2 bits, so no stream inflates more than 1032-fold.
constexpr uint64_t kDeflateMaxRatio = 1032;

// Splits one interleaved blue, green, red, alpha row into the image row and its alpha row.
void SplitBgraRow(const uint8_t* src, int32_t width, uint8_t* dst, uint8_t* a);
// One 16-bit row of blue, green, red (alpha) into pixels16 and its reduction into the 8-bit rows.
void Store16Row(const uint16_t* src, TCliImage& image, int32_t y);
// The 8-bit rows of a 16-bit image, rows shared among the cores.
void ReduceInParallel(TCliImage& image);
