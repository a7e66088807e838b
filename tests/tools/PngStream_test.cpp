// PNG in bands: the streamed writer writes the whole-image writer's bytes for any band heights and
// threads; the streamed reader gives DecodePng's pixels, and refuses what DecodePng refuses with
// the same words.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BadImageFiles.h"
#include "ImageIO.h"
#include "PngReader.h"
#include "RowStream.h"
#include "engine/Stream.h"

namespace {

// A picture with smooth parts and noise, so that every filter is picked somewhere.
TCliImage Picture(int32_t w, int32_t h, bool alpha, bool gray, int depth, uint32_t seed) {
    TCliImage img;
    img.Allocate(w, h, alpha);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool noisy = (x / 64 + y / 32) % 3 == 0;
            const uint8_t v = uint8_t(noisy ? rng() : uint32_t(x + 2 * y));
            uint8_t* p = img.Row(y) + 3 * x;
            p[0] = v, p[1] = gray ? v : uint8_t(v + x), p[2] = gray ? v : uint8_t(y - v);
            if (alpha) img.AlphaRow(y)[x] = uint8_t(noisy ? rng() : uint32_t(x));
        }
    img.gray = gray;
    SetImageDepth(img, depth);
    if (depth == 16)
        for (uint16_t& s : img.pixels16)
            s = uint16_t(s ^ (rng() & 0x3F));
    return img;
}

TImageHeader HeaderOf(const TCliImage& img) {
    TImageHeader h;
    h.width = img.width;
    h.height = img.height;
    h.hasAlpha = img.hasAlpha;
    h.depth = img.depth;
    h.gray = img.gray;
    h.meta = img.meta;
    return h;
}

// Rows y0..y0+rows-1 of `img` as a band.
void CopyBand(const TCliImage& img, const TImageHeader& header, int32_t y0, int32_t rows, TCliImage& band) {
    ShapeBand(band, header, rows);
    for (int32_t y = 0; y < rows; ++y) {
        if (img.depth == 16) {
            std::memcpy(band.Row16(y), img.Row16(y0 + y), size_t(img.width) * size_t(img.Channels16()) * 2);
        } else {
            std::memcpy(band.Row(y), img.Row(y0 + y), size_t(img.stride));
            if (img.hasAlpha) std::memcpy(band.AlphaRow(y), img.AlphaRow(y0 + y), size_t(img.width));
        }
    }
}

std::vector<uint8_t> Streamed(const TCliImage& img, TPngCompression compression, int threads,
                              int32_t bandRows) {
    TMemoryStream out;
    const TImageHeader header = HeaderOf(img);
    TEncodeOptions options;
    options.png = compression;
    options.threads = threads;
    auto writer = OpenPngWriter(out, header, options);
    TCliImage band;
    for (int32_t y = 0; y < img.height; y += bandRows) {
        CopyBand(img, header, y, std::min(bandRows, img.height - y), band);
        writer->WriteBand(band);
    }
    writer->Finish();
    return out.Bytes();
}

// Everything a reader gives, band after band, gathered into one image.
TCliImage ReadAllBands(TImageReader& reader) {
    const TImageHeader& h = reader.Header();
    TCliImage img;
    img.depth = h.depth;
    img.gray = h.gray;
    img.meta = h.meta;
    BeginImageRows(img, h.width, h.height, h.hasAlpha);
    GrowImageRows(img, h.height);
    TCliImage band;
    int32_t y0 = 0;
    while (reader.ReadBand(band)) {
        EXPECT_LE(y0 + band.height, h.height);
        for (int32_t y = 0; y < band.height; ++y) {
            if (h.depth == 16) {
                std::memcpy(img.Row16(y0 + y), band.Row16(y), size_t(h.width) * size_t(img.Channels16()) * 2);
            } else {
                std::memcpy(img.Row(y0 + y), band.Row(y), size_t(h.width) * 3);
                if (h.hasAlpha) std::memcpy(img.AlphaRow(y0 + y), band.AlphaRow(y), size_t(h.width));
            }
        }
        y0 += band.height;
    }
    EXPECT_EQ(y0, h.height);
    if (h.depth == 16) ReduceImage16(img);
    return img;
}

void ExpectSameImage(const TCliImage& a, const TCliImage& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(a.hasAlpha, b.hasAlpha);
    EXPECT_EQ(a.gray, b.gray);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.pixels16, b.pixels16);
    EXPECT_EQ(a.meta.icc, b.meta.icc);
    EXPECT_EQ(a.meta.texts, b.meta.texts);
    for (int32_t y = 0; y < a.height; ++y)
        ASSERT_EQ(0, std::memcmp(a.Row(y), b.Row(y), size_t(a.width) * 3)) << "row " << y;
}

} // namespace

TEST(PngStreamWriter, SameBytesAsTheWholeImageForAnyBandsAndThreads) {
    uint32_t seed = 1;
    for (auto [alpha, gray, depth] :
         {std::tuple{false, false, 8}, std::tuple{true, false, 8}, std::tuple{false, true, 8},
          std::tuple{true, true, 16}, std::tuple{false, false, 16}}) {
        // Several pieces of the stream (a piece is half a megabyte of rows), and a last short one.
        TCliImage img = Picture(700, 1100, alpha, gray, depth, seed++);
        img.meta.texts = {{"Comment", "bands", false}};
        for (TPngCompression compression : {TPngCompression::Fast, TPngCompression::Small}) {
            // Small is slow and the same code but for zlib's settings: on one picture only.
            if (compression == TPngCompression::Small && seed != 2) continue;
            const std::vector<uint8_t> whole = EncodePng(img, compression, 1);
            for (int threads : {1, 2, 5})
                for (int32_t bandRows : {1, 16, 249, 250, 1100}) {
                    SCOPED_TRACE("threads " + std::to_string(threads) + ", bands of " +
                                 std::to_string(bandRows));
                    EXPECT_TRUE(Streamed(img, compression, threads, bandRows) == whole);
                }
        }
    }
    // One row, one column.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 300}, std::pair{300, 1}}) {
        const TCliImage img = Picture(w, h, true, false, 8, seed++);
        EXPECT_TRUE(Streamed(img, TPngCompression::Fast, 3, 7) == EncodePng(img, TPngCompression::Fast, 1));
    }
}

TEST(PngStreamWriter, RefusesRowsThatDoNotFitAndUnfinishedImages) {
    const TCliImage img = Picture(40, 30, false, false, 8, 3);
    const TImageHeader header = HeaderOf(img);
    TMemoryStream out;
    auto writer = OpenPngWriter(out, header, {});
    TCliImage band;
    CopyBand(img, header, 0, 20, band);
    writer->WriteBand(band);
    CopyBand(img, header, 0, 20, band);
    EXPECT_THROW(writer->WriteBand(band), EImageError); // 40 rows of 30
    EXPECT_THROW(writer->Finish(), EImageError);
    // Destroyed part way with threads running: nothing is left behind (the sanitizer build checks).
    TMemoryStream other;
    TEncodeOptions options;
    options.threads = 4;
    auto partial = OpenPngWriter(other, HeaderOf(Picture(700, 1100, false, false, 8, 4)), options);
    const TCliImage big = Picture(700, 1100, false, false, 8, 4);
    CopyBand(big, HeaderOf(big), 0, 600, band);
    partial->WriteBand(band);
    partial.reset();
}

TEST(PngStreamReader, BandsAreDecodePngsPixelsWhicheverReaderTakesTheFile) {
    uint32_t seed = 10;
    std::vector<std::vector<uint8_t>> files;
    for (auto [alpha, gray, depth] :
         {std::tuple{false, false, 8}, std::tuple{true, false, 8}, std::tuple{false, true, 8},
          std::tuple{true, true, 8}, std::tuple{true, false, 16}, std::tuple{false, true, 16}}) {
        TCliImage img = Picture(333, 250, alpha, gray, depth, seed++);
        img.meta.icc = {1, 2, 3, 4};
        img.meta.texts = {{"Title", "streamed", false}};
        files.push_back(EncodePng(img));
    }
    // Wide enough for bands of 48 rows: several bands.
    files.push_back(EncodePng(Picture(9000, 200, false, false, 8, seed++)));
    files.push_back(EncodePng(Picture(5000, 100, true, false, 16, seed++)));
    // libpng's own files (a small window) go to libpng.
    files.push_back(EncodePngLibpng(Picture(90, 70, true, false, 8, seed++)));
    for (const std::vector<uint8_t>& file : files) {
        TSpanStream in(file);
        TCliImage whole;
        DecodePng(in, whole);
        for (int threads : {1, 2}) {
            auto reader = OpenPngReader(in, threads);
            ExpectSameImage(ReadAllBands(*reader), whole);
        }
    }
}

TEST(PngStreamReader, DamagedFilesAreRefusedInDecodePngsWords) {
    std::vector<std::vector<uint8_t>> files;
    // Several bands: the fault comes after the first bands were given.
    const std::vector<uint8_t> good = EncodePng(Picture(9000, 200, false, false, 8, 20));
    for (size_t keep : {size_t(4000), good.size() / 2, good.size() - 20}) // cut inside the data
        files.push_back(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(keep)));
    for (size_t at : {good.size() / 2, good.size() - 20}) { // inside an IDAT: its CRC fails
        std::vector<uint8_t> crc = good;
        crc[at] ^= 1;
        files.push_back(crc);
    }
    for (const badimages::TBadFile& f : badimages::BadFileTable())
        if (std::string(f.what).rfind("PNG", 0) == 0) files.push_back(f.bytes);
    for (const std::vector<uint8_t>& file : files) {
        TSpanStream in(file);
        std::string expected, got;
        try {
            TCliImage image;
            DecodePng(in, image);
        } catch (const EImageError& e) {
            expected = e.what();
        }
        EXPECT_FALSE(expected.empty());
        for (int threads : {1, 3}) {
            try {
                auto reader = OpenPngReader(in, threads);
                TCliImage band;
                while (reader->ReadBand(band)) {
                }
                got.clear();
            } catch (const EImageError& e) {
                got = e.what();
            }
            EXPECT_EQ(got, expected) << threads << " threads";
        }
    }
}
