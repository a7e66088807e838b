#pragma once
// The one image that owns its pixels: 24-bit blue-green-red rows padded to a multiple of 4 bytes,
// as the exchange file, the workspace's bitmaps and colorcli's files hold them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ImageDesc.h"

// Bytes of a 24-bit row padded to a multiple of 4; -1 for a negative width or a row longer than
// any int32 stride.
int32_t StrideFor(int32_t width);

// Bytes of `count` x `rows` items of `itemBytes` each, checked before anything is allocated: false
// for a negative factor or a product that does not fit in size_t (in a 32-bit build a picture's
// size wraps long before memory runs out).
bool CheckedBytes(int64_t count, int64_t rows, int64_t itemBytes, size_t& bytes);

struct TBgrImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> pixels;

    // Zeroed pixels. Throws std::bad_alloc when the memory cannot be had (including sizes beyond
    // the address space); the image is then left as it was.
    void Allocate(int32_t w, int32_t h);
    uint8_t* Row(int32_t y) { return pixels.data() + size_t(y) * size_t(stride); }
    const uint8_t* Row(int32_t y) const { return pixels.data() + size_t(y) * size_t(stride); }
    TImageDesc Desc() { return {pixels.data(), width, height, stride, 3}; }
    // The engine reads through a non-const descriptor; callers of this one only read.
    TImageDesc Desc() const { return {const_cast<uint8_t*>(pixels.data()), width, height, stride, 3}; }
};
