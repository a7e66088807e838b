// The metadata readers over arbitrary bytes: PNG's ancillary chunks after a signature, and JPEG
// application segments (marker, 16-bit length, payload). What is read is written again and read
// back unchanged, so the writers are exercised on whatever the readers accept. Whatever EXIF block
// they give is also written into a TIFF, which must read back, and whose EXIF block, written
// again, reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ImageIO.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

void CheckTiffExif(const std::vector<uint8_t>& exif) {
    TCliImage image;
    image.Allocate(2, 1, false);
    image.meta.exif = exif;
    TCliImage once, twice;
    DecodeImage(EncodeTiff(image), once);
    Require(once.width == 2 && once.height == 1);
    image.meta.exif = once.meta.exif;
    DecodeImage(EncodeTiff(image), twice);
    Require(twice.meta.exif == once.meta.exif);
}

void CheckPngRoundTrip(const TImageMetadata& meta) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::vector<uint8_t> chunks = PngMetadataChunks(meta);
    png.insert(png.end(), chunks.begin(), chunks.end());
    TSpanStream in(png);
    TImageMetadata again;
    ReadPngMetadata(in, again);
    Require(again.icc == meta.icc && again.exif == meta.exif && again.xmp == meta.xmp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    TImageMetadata meta;
    if (data[0] & 1) {
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        png.insert(png.end(), bytes.begin(), bytes.end());
        TSpanStream in(png);
        ReadPngMetadata(in, meta);
    } else {
        std::vector<TJpegSegment> segments;
        for (size_t p = 0; p + 3 <= bytes.size();) {
            const size_t n = std::min<size_t>(size_t(bytes[p + 1]) << 8 | bytes[p + 2], bytes.size() - p - 3);
            segments.push_back(
                {0xE0 + (bytes[p] & 15), std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(p + 3),
                                                              bytes.begin() + std::ptrdiff_t(p + 3 + n))});
            p += 3 + n;
        }
        MetadataFromJpegSegments(segments, meta);
        TImageMetadata again;
        MetadataFromJpegSegments(JpegSegmentsFromMetadata(meta), again);
        if (meta.exif.size() + 6 <= 65533) Require(again.exif == meta.exif);
        if (meta.icc.size() <= 255 * (65533 - 14)) Require(again.icc == meta.icc);
        if (bytes.size() >= 256) {
            uint16_t tables[128];
            std::memcpy(tables, bytes.data(), sizeof tables);
            const int q = EstimateJpegQuality(tables, tables + 64);
            Require(q >= 1 && q <= 100);
        }
    }
    if (meta.icc.size() + meta.exif.size() < (size_t(4) << 20)) CheckPngRoundTrip(meta);
    if (!meta.exif.empty()) CheckTiffExif(meta.exif);
    return 0;
}
