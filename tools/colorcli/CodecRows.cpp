// Row helpers the PNG, JPEG and TIFF codecs share.

#include "CodecRows.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

void SplitBgraRow(const uint8_t* src, int32_t width, uint8_t* dst, uint8_t* a) {
    for (int32_t x = 0; x < width; ++x, src += 4) {
        dst[3 * x] = src[0];
        dst[3 * x + 1] = src[1];
        dst[3 * x + 2] = src[2];
        a[x] = src[3];
    }
}

void Store16Row(const uint16_t* src, TCliImage& image, int32_t y) {
    std::memcpy(image.Row16(y), src, size_t(image.width) * size_t(image.Channels16()) * 2);
    ReduceImage16Rows(image, y, y + 1);
}

void ReduceInParallel(TCliImage& image) {
    const int threads = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 16));
    const int workers = std::clamp(image.height / 256, 1, threads);
    auto part = [&image, workers](int t) {
        const int32_t y0 = int32_t(int64_t(image.height) * t / workers),
                      y1 = int32_t(int64_t(image.height) * (t + 1) / workers);
        ReduceImage16Rows(image, y0, y1);
    };
    std::vector<std::thread> pool;
    int t = 1;
    for (; t < workers; ++t) {
        try {
            pool.emplace_back(part, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    part(0);
    for (int rest = t; rest < workers; ++rest)
        part(rest);
    for (std::thread& th : pool)
        th.join();
}
