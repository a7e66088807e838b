#include "engine/Image.h"

#include <climits>
#include <limits>
#include <new>

int32_t StrideFor(int32_t width) {
    if (width < 0) return -1;
    const int64_t stride = ((int64_t(width) * 24 + 31) / 32) * 4;
    return stride <= INT32_MAX ? static_cast<int32_t>(stride) : -1;
}

bool CheckedBytes(int64_t count, int64_t rows, int64_t itemBytes, size_t& bytes) {
    if (count < 0 || rows < 0 || itemBytes < 0) return false;
    const uint64_t limit = std::numeric_limits<size_t>::max();
    uint64_t n = uint64_t(count);
    for (const uint64_t f : {uint64_t(rows), uint64_t(itemBytes)}) {
        if (f != 0 && n > limit / f) return false;
        n *= f;
    }
    bytes = size_t(n);
    return true;
}

void TBgrImage::Allocate(int32_t w, int32_t h) {
    const int32_t s = StrideFor(w);
    if (s < 0 || h < 0) throw std::bad_alloc();
    const uint64_t bytes = uint64_t(s) * uint64_t(h);
    std::vector<uint8_t> memory;
    if (bytes > memory.max_size()) throw std::bad_alloc();
    memory.resize(static_cast<size_t>(bytes));
    pixels.swap(memory);
    width = w;
    height = h;
    stride = s;
}
