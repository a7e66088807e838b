#include "BenchUtil.h"

#include <cmath>

namespace bench {

namespace {
// xorshift: fast, deterministic, the same in every build.
struct Rng {
    uint32_t s = 2463534242u;
    uint32_t operator()() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};
uint8_t Clip(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}
} // namespace

BenchImage MakePhotoLike(int w, int h) {
    BenchImage img(w, h);
    Rng rng;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.pixels.data() + size_t(y) * img.stride;
        for (int x = 0; x < w; ++x) {
            const int gx = x * 200 / w, gy = y * 160 / h;
            // Texture: a coarse checker of varying contrast; noise on top.
            const int tex = ((x / 37 + y / 23) & 1) ? 18 : -18;
            const int n = int(rng() % 25) - 12;
            int b = 40 + gx / 2 + tex + n, g = 30 + gy + tex + n / 2, r = 60 + (gx + gy) / 2 + tex - n;
            // A blown highlight in the upper right quarter, a deep shadow at the bottom left.
            if (x > w * 3 / 4 && y < h / 4) b = g = r = 255 - int(rng() % 3);
            if (x < w / 8 && y > h * 7 / 8) b = g = r = int(rng() % 4);
            row[x * 3] = Clip(b);
            row[x * 3 + 1] = Clip(g);
            row[x * 3 + 2] = Clip(r);
        }
    }
    return img;
}

BenchImage MakeMostlyWhite(int w, int h) {
    BenchImage img(w, h);
    Rng rng;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.pixels.data() + size_t(y) * img.stride;
        for (int x = 0; x < w; ++x) {
            uint8_t b = 255, g = 255, r = 255;
            const uint32_t v = rng() % 100;
            if (v < 10) { // near-white unclipped pixels
                b = uint8_t(250 + rng() % 5), g = uint8_t(248 + rng() % 7), r = 255;
            } else if (v < 13) { // some real content
                b = uint8_t(rng()), g = uint8_t(rng()), r = uint8_t(rng());
            }
            row[x * 3] = b;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = r;
        }
    }
    return img;
}

} // namespace bench
