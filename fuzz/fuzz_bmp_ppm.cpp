// colorcli's own BMP and binary PPM readers over arbitrary bytes. Whatever they accept must
// survive our own writer and reader unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "ImageIO.h"

namespace {

void ExpectSame(const TCliImage& a, const TCliImage& b) {
    if (a.width != b.width || a.height != b.height || a.hasAlpha != b.hasAlpha || a.alpha != b.alpha)
        std::abort();
    for (int32_t y = 0; y < a.height; ++y)
        if (std::memcmp(a.Row(y), b.Row(y), size_t(a.width) * 3) != 0) std::abort();
}

template <class Decode, class Encode>
void Check(const std::vector<uint8_t>& bytes, Decode decode, Encode encode) {
    TCliImage image;
    try {
        decode(bytes, image);
    } catch (const EImageError&) {
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    TCliImage again;
    decode(encode(image), again);
    ExpectSame(image, again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read one byte past the data is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    using TBytes = std::span<const uint8_t>;
    Check(
        bytes, [](TBytes b, TCliImage& i) { DecodeBmp(b, i); }, EncodeBmp);
    Check(
        bytes, [](TBytes b, TCliImage& i) { DecodePpm(b, i); }, EncodePpm);
    return 0;
}
