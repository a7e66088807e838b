// 16-bit and metadata input that lies or that we do not take: sBIT, 12-bit and planar TIFF,
// profile and resource blocks with wrong sizes; and the JPEG quality estimate.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>
#include <random>

#include "BadImageFiles.h"
#include "ImageIO.h"
#include "ScratchFolder.h"
#include "engine/Lut16.h"

namespace {

TCliImage Picture16(int32_t w, int32_t h, bool alpha, uint32_t seed) {
    TCliImage img;
    img.Allocate(w, h, alpha);
    SetImageDepth(img, 16);
    std::mt19937 rng(seed);
    for (uint16_t& v : img.pixels16)
        v = uint16_t(rng());
    ReduceImage16(img);
    return img;
}

// The PNG with one more chunk right after IHDR.
std::vector<uint8_t> WithChunkAfterHeader(const std::vector<uint8_t>& png, const char type[4],
                                          const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    badimages::PutBe32(chunk, uint32_t(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    badimages::PutBe32(chunk, badimages::Crc32(chunk.data() + 4, chunk.size() - 4));
    std::vector<uint8_t> out = png;
    out.insert(out.begin() + 33, chunk.begin(), chunk.end()); // after the signature and IHDR
    return out;
}

TEST(JpegQuality, EstimateGivesTheTablesTheFileWasMadeWith) {
    TCliImage img;
    img.Allocate(16, 16, false);
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = uint8_t(i * 7);
    for (int q = 1; q <= 100; ++q) {
        const std::vector<uint8_t> file = EncodeJpeg(img, q);
        TCliImage back;
        DecodeImage(file, back);
        const int estimate = back.meta.jpegQuality;
        ASSERT_GE(estimate, 1);
        // Qualities whose tables coincide (the lowest ones clamp to 255) cannot be told apart;
        // re-encoding at the estimate must give the very same file.
        EXPECT_EQ(EncodeJpeg(img, estimate), file) << "quality " << q << " estimated " << estimate;
        if (q >= 10) {
            EXPECT_EQ(estimate, q);
        }
    }
    EXPECT_EQ(EstimateJpegQuality(nullptr, nullptr), 0);
}

TEST(SixteenBitInput, WrongSbitChangesNoSample) {
    const TCliImage pic = Picture16(9, 7, true, 4);
    const std::vector<uint8_t> png = EncodePng(pic);
    for (const std::vector<uint8_t>& sbit :
         std::vector<std::vector<uint8_t>>{{0, 0, 0, 0}, {17, 17, 17, 17}, {12, 12, 12, 12}, {1}}) {
        TCliImage back;
        ASSERT_NO_THROW(DecodeImage(WithChunkAfterHeader(png, "sBIT", sbit), back)) << int(sbit[0]);
        EXPECT_EQ(back.depth, 16);
        EXPECT_EQ(back.pixels16, pic.pixels16) << int(sbit[0]);
    }
}

void WriteTiff(const std::string& path, uint16_t bps, uint16_t spp, uint16_t planar, bool tiled,
               const std::vector<uint16_t>& samples, uint32_t w, uint32_t h) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (spp == 4 || spp == 2) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        std::vector<uint16_t> tile(16 * 16);
        for (uint16_t s = 0; s < spp; ++s)
            ASSERT_GE(TIFFWriteTile(tif, tile.data(), 0, 0, 0, s), 0);
        TIFFClose(tif);
        return;
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
    if (bps == 12) {
        // Two samples in three bytes; the values do not matter, the refusal does.
        std::vector<uint8_t> line((size_t(w) * spp * 12 + 7) / 8, 0x5A);
        for (uint32_t y = 0; y < h; ++y)
            ASSERT_GE(TIFFWriteScanline(tif, line.data(), y, 0), 0);
    } else if (planar == PLANARCONFIG_SEPARATE) {
        std::vector<uint16_t> line(w);
        for (uint16_t s = 0; s < spp; ++s)
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x)
                    line[x] = samples[(size_t(y) * w + x) * spp + s];
                ASSERT_GE(TIFFWriteScanline(tif, line.data(), y, s), 0);
            }
    } else {
        for (uint32_t y = 0; y < h; ++y)
            ASSERT_GE(
                TIFFWriteScanline(tif, const_cast<uint16_t*>(samples.data()) + size_t(y) * w * spp, y, 0), 0);
    }
    TIFFClose(tif);
}

TEST(SixteenBitInput, PlanarTiffKeepsEverySampleAndTwelveBitsAreRefused) {
    TScratchFolder dir;
    const uint32_t w = 21, h = 10;
    for (uint16_t spp : {uint16_t(1), uint16_t(2), uint16_t(3), uint16_t(4)}) {
        std::mt19937 rng(spp);
        std::vector<uint16_t> samples(size_t(w) * h * spp);
        for (uint16_t& v : samples)
            v = uint16_t(rng());
        for (uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
            const std::string path =
                dir.File("p" + std::to_string(spp) + "_" + std::to_string(planar) + ".tif");
            WriteTiff(path, 16, spp, planar, false, samples, w, h);
            TCliImage img;
            ASSERT_NO_THROW(LoadImageFile(path, img)) << spp << " " << planar;
            ASSERT_EQ(img.depth, 16);
            EXPECT_EQ(img.gray, spp < 3);
            EXPECT_EQ(img.hasAlpha, spp == 2 || spp == 4);
            const int colors = spp < 3 ? 1 : 3;
            int wrong = 0;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint16_t* p = img.Row16(int32_t(y)) + size_t(x) * size_t(img.Channels16());
                    const uint16_t* s = samples.data() + (size_t(y) * w + x) * spp;
                    for (int c = 0; c < 3; ++c)
                        wrong += p[c] != (colors == 1 ? s[0] : s[2 - c]);
                    if (img.hasAlpha) wrong += p[3] != s[colors];
                    wrong += img.Row(int32_t(y))[3 * x] != Reduce16To8(p[0]);
                }
            EXPECT_EQ(wrong, 0) << spp << " " << planar;
        }
    }
    const std::string tiled = dir.File("tiled_planar.tif");
    WriteTiff(tiled, 16, 3, PLANARCONFIG_SEPARATE, true, {}, 16, 16);
    TCliImage img;
    try {
        LoadImageFile(tiled, img);
        ADD_FAILURE() << "tiled planar 16-bit was read";
    } catch (const EImageError& e) {
        EXPECT_NE(std::string(e.what()).find("separate tiled planes"), std::string::npos) << e.what();
    }
    const std::string twelve = dir.File("twelve.tif");
    WriteTiff(twelve, 12, 3, PLANARCONFIG_CONTIG, false, {}, w, h);
    try {
        LoadImageFile(twelve, img);
        ADD_FAILURE() << "12-bit TIFF was read";
    } catch (const EImageError& e) {
        EXPECT_NE(std::string(e.what()).find("12-bit samples are not supported"), std::string::npos)
            << e.what();
    }
}

TEST(LyingMetadata, JpegSegmentsThatLieAreDroppedOrJoinedInFileOrder) {
    auto icc = [](int seq, int count, std::vector<uint8_t> body) {
        std::vector<uint8_t> data{'I', 'C', 'C', '_', 'P', 'R',          'O',
                                  'F', 'I', 'L', 'E', 0,   uint8_t(seq), uint8_t(count)};
        data.resize(data.size() + body.size());
        std::copy(body.begin(), body.end(), data.end() - std::ptrdiff_t(body.size()));
        return TJpegSegment{0xE2, std::move(data)};
    };
    auto photoshop = [](uint32_t declared, std::vector<uint8_t> body) {
        TJpegSegment s{0xED, {'P', 'h', 'o', 't', 'o', 's', 'h', 'o',  'p',  ' ', '3',
                              '.', '0', 0,   '8', 'B', 'I', 'M', 0x04, 0x04, 0,   0}};
        badimages::PutBe32(s.data, declared);
        s.data.insert(s.data.end(), body.begin(), body.end());
        return s;
    };
    struct Case {
        const char* name;
        std::vector<TJpegSegment> segments;
        std::vector<uint8_t> icc, iptc;
    } cases[] = {
        {"chunks out of order", {icc(2, 2, {3, 4}), icc(1, 2, {1, 2})}, {1, 2, 3, 4}, {}},
        {"a chunk missing", {icc(3, 3, {5}), icc(1, 3, {1, 2})}, {5, 1, 2}, {}},
        {"counts disagree", {icc(1, 2, {1}), icc(2, 3, {2})}, {1, 2}, {}},
        {"IPTC as declared", {photoshop(3, {0x1C, 2, 0})}, {}, {0x1C, 2, 0}},
        {"IPTC longer than its segment", {photoshop(4000, {0x1C, 2, 0})}, {}, {}},
        {"IPTC size near 4 GiB", {photoshop(0xFFFFFFF0u, {0x1C})}, {}, {}},
        {"headers alone",
         {{0xE1, {'E', 'x', 'i', 'f', 0, 0}}, {0xE2, {'I', 'C', 'C'}}, {0xED, {'P'}}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        TImageMetadata m;
        MetadataFromJpegSegments(c.segments, m);
        EXPECT_EQ(m.icc, c.icc) << c.name;
        EXPECT_EQ(m.iptc, c.iptc) << c.name;
        EXPECT_TRUE(m.exif.empty()) << c.name;
    }
}

TEST(LyingMetadata, PngChunksThatLieCostNoPixels) {
    const TCliImage pic = Picture16(8, 8, false, 9);
    TCliImage withText = pic;
    withText.meta.texts = {{"Comment", "kept", false}};
    withText.meta.exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    const std::vector<uint8_t> good = EncodePng(withText);
    // A damaged profile stream, an EXIF chunk whose CRC is wrong, and after the pixels a chunk
    // that claims two gigabytes.
    std::vector<uint8_t> png = WithChunkAfterHeader(good, "iCCP", {'P', 0, 0, 0x78, 0x9C, 1, 2, 3});
    png = WithChunkAfterHeader(png, "eXIf", {'I', 'I', 42, 0});
    png[33 + 8 + 4 + 4 - 1] ^= 0xFF; // the new eXIf chunk's CRC (it sits right after IHDR)
    const std::vector<uint8_t> iend(png.end() - 12, png.end());
    png.resize(png.size() - 12);
    badimages::PutBe32(png, 0x7FFFFFF0u);
    png.insert(png.end(), {'t', 'E', 'X', 't', 'a', 0, 'b'});
    TCliImage back;
    ASSERT_NO_THROW(DecodeImage(png, back));
    EXPECT_EQ(back.pixels16, pic.pixels16);
    EXPECT_TRUE(back.meta.icc.empty());
    EXPECT_EQ(back.meta.exif, withText.meta.exif); // the written one; the damaged one is skipped
    EXPECT_EQ(back.meta.texts, withText.meta.texts);
}

} // namespace

namespace {

TEST(LyingMetadata, TiffExifDirectoryIsNamedAsNotCarried) {
    TScratchFolder dir;
    const std::string path = dir.File("exif.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_EXIFIFD, uint64_t(8)); // at the pixels: no directory reads there
    std::vector<uint8_t> line(12, 100);
    for (uint32_t y = 0; y < 2; ++y)
        ASSERT_GE(TIFFWriteScanline(tif, line.data(), y, 0), 0);
    TIFFClose(tif);
    TCliImage img;
    ASSERT_NO_THROW(LoadImageFile(path, img));
    EXPECT_TRUE(img.meta.tiffExifNotRead);
    for (TImageFormat f : {TImageFormat::Png, TImageFormat::Jpeg, TImageFormat::Tiff, TImageFormat::Bmp}) {
        const std::vector<std::string> lost = MetadataNotHeld(img.meta, f);
        EXPECT_EQ(lost.size(), 1u) << ImageFormatName(f);
    }
    img.meta.Strip();
    EXPECT_TRUE(MetadataNotHeld(img.meta, TImageFormat::Png).empty());
}

} // namespace
