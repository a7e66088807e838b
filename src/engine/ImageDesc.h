#pragma once
#include <cstdint>

// An image handed to the engine. Pixel (x, y) starts at pixels + y*stride + x*channels.
struct TImageDesc {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    uint8_t channels = 3;
};

// Half-open rectangle: columns left..right-1, rows top..bottom-1.
struct TRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TRect&) const = default;
};
