// colorcli's image reading over arbitrary bytes, through the same dispatch on the first bytes
// that reading a file uses: PNG, JPEG, TIFF, BMP and PPM. A refused file leaves the image alone;
// an accepted one is complete and survives our PNG writer and reader unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ImageIO.h"
#include "RowStream.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

// A JPEG read band by band on the caller's thread (DecodeImage reads it with decoders ahead on
// threads): refused exactly when DecodeImage refuses it, else the same rows.
void CompareStreamedJpeg(const std::vector<uint8_t>& bytes, const TCliImage* decoded) {
    std::vector<uint8_t> rows;
    bool refused = false;
    try {
        TSpanStream in(bytes);
        auto reader = OpenJpegReader(in, 1);
        TCliImage band;
        while (reader->ReadBand(band))
            for (int32_t y = 0; y < band.height; ++y)
                rows.insert(rows.end(), band.Row(y), band.Row(y) + size_t(band.width) * 3);
    } catch (const EImageError&) {
        refused = true;
    }
    Require(refused == (decoded == nullptr));
    if (!decoded) return;
    Require(rows.size() == size_t(decoded->width) * size_t(decoded->height) * 3);
    for (int32_t y = 0; y < decoded->height; ++y)
        Require(std::memcmp(decoded->Row(y), rows.data() + size_t(y) * size_t(decoded->width) * 3,
                            size_t(decoded->width) * 3) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read one byte past the data is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    TCliImage image;
    const bool jpeg = DetectImageFormat(bytes) == TImageFormat::Jpeg;
    try {
        DecodeImage(bytes, image);
    } catch (const EImageError&) {
        Require(image.width == 0 && image.pixels.empty());
        if (jpeg) CompareStreamedJpeg(bytes, nullptr);
        return 0;
    }
    // Large pictures from small inputs are legitimate; rows are compared on the smaller ones.
    if (jpeg && uint64_t(image.width) * uint64_t(image.height) <= (uint64_t(1) << 22))
        CompareStreamedJpeg(bytes, &image);
    Require(image.width > 0 && image.height > 0 && image.stride == StrideFor(image.width));
    Require(image.pixels.size() == size_t(image.stride) * size_t(image.height));
    Require(image.hasAlpha ? image.alpha.size() == size_t(image.width) * size_t(image.height)
                           : image.alpha.empty());
    // 16-bit samples are whole, and the 8-bit rows are their reduction.
    Require(image.depth == 8
                ? image.pixels16.empty()
                : image.depth == 16 && image.pixels16.size() == size_t(image.width) * size_t(image.height) *
                                                                    size_t(image.Channels16()));
    if (image.depth == 16) {
        TCliImage reduced = image;
        ReduceImage16(reduced);
        Require(reduced.pixels == image.pixels && reduced.alpha == image.alpha);
    }
    // Large pictures from small inputs are legitimate; the round trip is kept to small ones.
    if (uint64_t(image.width) * uint64_t(image.height) > (uint64_t(1) << 20)) return 0;
    TCliImage again;
    DecodeImage(EncodePng(image), again);
    Require(again.width == image.width && again.height == image.height && again.hasAlpha == image.hasAlpha &&
            again.alpha == image.alpha && again.depth == image.depth && again.pixels16 == image.pixels16 &&
            again.gray == image.gray);
    // What PNG holds comes back byte for byte.
    Require(again.meta.icc == image.meta.icc && again.meta.exif == image.meta.exif &&
            again.meta.xmp == image.meta.xmp);
    for (int32_t y = 0; y < image.height; ++y)
        Require(std::memcmp(image.Row(y), again.Row(y), size_t(image.width) * 3) == 0);
    return 0;
}
