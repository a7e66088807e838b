// colorcli's TIFF strips: written by our own packing and compression on several threads and read
// back by libtiff itself, sample for sample; read on several threads from files libtiff wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <tiffio.h>

#include "ImageIO.h"
#include "RowStream.h"

namespace fs = std::filesystem;

namespace {

// Noise (every code a fresh string) or a smooth ramp (long strings), at 8 or 16 bits.
TCliImage Picture(int32_t w, int32_t h, int depth, bool alpha, bool gray, bool smooth, uint32_t seed) {
    TCliImage img;
    img.Allocate(w, h, alpha);
    img.gray = gray;
    std::mt19937 rng(seed);
    auto sample = [&](int32_t x, int32_t y, int c) -> uint16_t {
        return smooth ? uint16_t((x * 97 + y * 41 + c * 5000) & 0xFFFF) : uint16_t(rng());
    };
    if (depth == 16) {
        SetImageDepth(img, 16);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint16_t* p = img.Row16(y) + size_t(x) * size_t(img.Channels16());
                const uint16_t g = sample(x, y, 0);
                for (int c = 0; c < img.Channels16(); ++c)
                    p[c] = gray && c < 3 ? g : sample(x, y, c);
            }
        ReduceImage16(img);
        return img;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t g = uint8_t(sample(x, y, 0) >> 8);
            for (int c = 0; c < 3; ++c)
                img.Row(y)[3 * x + c] = gray ? g : uint8_t(sample(x, y, c) >> 8);
            if (alpha) img.AlphaRow(y)[x] = uint8_t(sample(x, y, 3) >> 8);
        }
    return img;
}

// Names of this run's own, so that runs side by side do not meet.
std::string TempPath(const std::string& name) {
    static const std::string run =
        std::to_string(std::random_device{}()) + "_" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return (fs::temp_directory_path() / ("tiffcodec_" + run + "_" + name)).string();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// The file's samples as libtiff decodes them, row by row, in file order (red, green, blue or gray,
// then alpha), with what its tags say.
struct TLibtiffRead {
    uint16_t bps = 0, spp = 0, compression = 0, predictor = PREDICTOR_NONE;
    uint32_t strips = 0;
    std::vector<uint16_t> samples;
};
TLibtiffRead ReadWithLibtiff(const std::string& path) {
    TLibtiffRead r;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return r;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &r.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &r.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &r.compression);
    if (r.compression != COMPRESSION_NONE) TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &r.predictor);
    r.strips = TIFFNumberOfStrips(tif);
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0) {
            r.samples.clear();
            break;
        }
        for (size_t i = 0; i < size_t(w) * r.spp; ++i) {
            uint16_t v = line[i];
            if (r.bps == 16) std::memcpy(&v, line.data() + 2 * i, 2);
            r.samples.push_back(v);
        }
    }
    TIFFClose(tif);
    return r;
}

// The image's samples in file order.
std::vector<uint16_t> FileOrder(const TCliImage& img) {
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            uint16_t s[4];
            if (img.depth == 16) {
                const uint16_t* p = img.Row16(y) + size_t(x) * size_t(img.Channels16());
                s[0] = p[2], s[1] = p[1], s[2] = p[0], s[3] = img.hasAlpha ? p[3] : 0;
            } else {
                const uint8_t* p = img.Row(y) + 3 * size_t(x);
                s[0] = p[2], s[1] = p[1], s[2] = p[0], s[3] = img.hasAlpha ? img.AlphaRow(y)[x] : 0;
            }
            if (img.gray)
                out.push_back(s[2]);
            else
                out.insert(out.end(), s, s + 3);
            if (img.hasAlpha) out.push_back(s[3]);
        }
    return out;
}

TEncodeOptions Threads(int n) {
    TEncodeOptions o;
    o.threads = n;
    return o;
}

} // namespace

// Every layout, depth and compression we write: libtiff reads exactly our samples, and the bytes
// are the same for one thread as for four.
TEST(TiffWriter, LibtiffReadsEverySampleAndTheBytesDoNotDependOnTheThreads) {
    struct Layout {
        bool alpha, gray;
    } layouts[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    const uint16_t compressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE};
    int index = 0;
    for (const int depth : {8, 16})
        for (const Layout& l : layouts)
            for (const uint16_t compression : compressions)
                for (const bool smooth : {false, true}) {
                    const std::string tag = std::to_string(depth) + (l.alpha ? "a" : "") +
                                            (l.gray ? "g" : "") + "c" + std::to_string(compression) +
                                            (smooth ? "s" : "n");
                    SCOPED_TRACE(tag);
                    // Tall enough for several strips at every layout.
                    TCliImage img = Picture(301, 900, depth, l.alpha, l.gray, smooth, uint32_t(++index));
                    img.meta.tiffCompression = compression;
                    const std::vector<uint8_t> one = EncodeTiff(img, Threads(1));
                    const std::vector<uint8_t> four = EncodeTiff(img, Threads(4));
                    EXPECT_EQ(one, four);
                    const std::string path = TempPath(tag + ".tif");
                    WriteBytes(path, four);
                    const TLibtiffRead r = ReadWithLibtiff(path);
                    fs::remove(path);
                    EXPECT_EQ(r.bps, depth);
                    EXPECT_EQ(r.spp, (l.gray ? 1 : 3) + (l.alpha ? 1 : 0));
                    EXPECT_EQ(r.compression, compression);
                    EXPECT_EQ(r.predictor,
                              compression == COMPRESSION_NONE ? PREDICTOR_NONE : PREDICTOR_HORIZONTAL);
                    EXPECT_GT(r.strips, 1u);
                    ASSERT_EQ(r.samples, FileOrder(img));
                    // And our own reader gives back the image.
                    TCliImage back;
                    DecodeImage(four, back);
                    EXPECT_EQ(back.depth, depth);
                    EXPECT_EQ(back.pixels16, img.pixels16);
                    EXPECT_EQ(back.alpha, img.alpha);
                    for (int32_t y = 0; y < img.height; ++y)
                        ASSERT_EQ(0, std::memcmp(back.Row(y), img.Row(y), size_t(img.width) * 3));
                }
}

// One strip of every length around the points where the LZW code width grows (9 to 10 bits near
// 253 codes, 10 to 11 near 765) and where the table fills and starts again (3836 codes): the last
// code and End are where an encoder most easily disagrees with a reader.
TEST(TiffWriter, LzwStripsOfEveryLengthAroundTheCodeWidthChanges) {
    std::mt19937 rng(5);
    for (const int centre : {253, 765, 1789, 3836, 7672}) {
        for (int w = centre - 6; w <= centre + 6; ++w) {
            SCOPED_TRACE(w);
            TCliImage img;
            img.Allocate(w, 1, false);
            img.gray = true;
            // Noise: nearly every code is one byte, so the code count follows the width.
            for (int32_t x = 0; x < w; ++x)
                img.Row(0)[3 * x] = img.Row(0)[3 * x + 1] = img.Row(0)[3 * x + 2] = uint8_t(rng());
            img.meta.tiffCompression = COMPRESSION_LZW;
            const std::string path = TempPath("lzw" + std::to_string(w) + ".tif");
            WriteBytes(path, EncodeTiff(img));
            const TLibtiffRead r = ReadWithLibtiff(path);
            fs::remove(path);
            ASSERT_EQ(r.samples, FileOrder(img));
        }
    }
}

// Files libtiff wrote in strips of a few rows and in tiles, every compression we keep and
// PackBits: the reading on several threads gives every sample, and a damaged strip in the middle
// fails the reading with the image left as it was.
TEST(TiffReader, StripsAndTilesFromLibtiffReadOnEveryThread) {
    struct Case {
        int depth;
        uint16_t spp, compression;
        bool tiled;
    } cases[] = {{8, 3, COMPRESSION_LZW, false},
                 {16, 3, COMPRESSION_LZW, false},
                 {16, 4, COMPRESSION_ADOBE_DEFLATE, false},
                 {8, 2, COMPRESSION_PACKBITS, false},
                 {16, 1, COMPRESSION_NONE, false},
                 {8, 3, COMPRESSION_LZW, true},
                 {16, 4, COMPRESSION_ADOBE_DEFLATE, true}};
    const uint32_t w = 150, h = 173; // not a multiple of the strips or tiles
    for (const Case& c : cases) {
        const std::string tag = std::to_string(c.depth) + "s" + std::to_string(c.spp) + "c" +
                                std::to_string(c.compression) + (c.tiled ? "t" : "");
        SCOPED_TRACE(tag);
        const std::string path = TempPath("lib" + tag + ".tif");
        std::mt19937 rng(c.spp * 7 + c.compression);
        std::vector<uint16_t> samples(size_t(w) * h * c.spp);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = uint16_t(c.depth == 16 ? rng() : (rng() & 0xFF));
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.depth);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.spp);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
        if (c.compression == COMPRESSION_LZW) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        if (c.spp == 2 || c.spp == 4) {
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        const size_t pixel = size_t(c.spp) * size_t(c.depth / 8);
        auto store = [&](uint8_t* d, size_t from, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                const uint16_t v = samples[from + i];
                if (c.depth == 16)
                    std::memcpy(d + 2 * i, &v, 2);
                else
                    d[i] = uint8_t(v);
            }
        };
        if (c.tiled) {
            const uint32_t tw = 32, th = 48;
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
            std::vector<uint8_t> tile(size_t(tw) * th * pixel);
            for (uint32_t ty = 0; ty < h; ty += th)
                for (uint32_t tx = 0; tx < w; tx += tw) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (uint32_t r = 0; r < th && ty + r < h; ++r)
                        store(tile.data() + size_t(r) * tw * pixel, (size_t(ty + r) * w + tx) * c.spp,
                              size_t(std::min(tw, w - tx)) * c.spp);
                    ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
                }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
            std::vector<uint8_t> line(w * pixel);
            for (uint32_t y = 0; y < h; ++y) {
                store(line.data(), size_t(y) * w * c.spp, size_t(w) * c.spp);
                ASSERT_GE(TIFFWriteScanline(tif, line.data(), y, 0), 0);
            }
        }
        TIFFClose(tif);
        TCliImage img;
        LoadImageFile(path, img);
        ASSERT_EQ(img.depth, c.depth);
        ASSERT_EQ(img.hasAlpha, c.spp == 2 || c.spp == 4);
        EXPECT_EQ(FileOrder(img), samples);
        if (img.depth == 16) {
            TCliImage reduced = img;
            ReduceImage16(reduced);
            EXPECT_EQ(reduced.pixels, img.pixels);
            EXPECT_EQ(reduced.alpha, img.alpha);
        }

        // Damage the stored bytes of one strip or tile half way through the file.
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        const uint32_t pieces = c.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
        const uint64_t offset = TIFFGetStrileOffset(tif, pieces / 2),
                       count = TIFFGetStrileByteCount(tif, pieces / 2);
        TIFFClose(tif);
        fs::remove(path);
        ASSERT_GT(count, 2u);
        // Uncompressed and PackBits data decode from any bytes.
        if (c.compression != COMPRESSION_LZW && c.compression != COMPRESSION_ADOBE_DEFLATE) continue;
        for (uint64_t i = 0; i < count; ++i)
            bytes[size_t(offset + i)] = 0xFF;
        TCliImage kept;
        kept.Allocate(2, 2, false);
        EXPECT_THROW(DecodeImage(bytes, kept), EImageError);
        EXPECT_EQ(kept.width, 2);
    }
}

// The streaming writer fed bands of any height (one row, a few, more than a band of strips, the
// rest at once) writes the whole-image writer's bytes; the streaming reader's bands, joined, are
// the whole-image reading of the file, with the same header.
TEST(TiffStream, BandsOfAnyHeightGiveTheWholeImagesBytesAndPixels) {
    struct Case {
        int depth;
        bool alpha, gray;
        uint16_t compression;
    } cases[] = {{8, false, false, COMPRESSION_LZW},
                 {8, true, false, COMPRESSION_NONE},
                 {16, false, true, COMPRESSION_ADOBE_DEFLATE},
                 {16, true, false, COMPRESSION_LZW}};
    for (const Case& c : cases) {
        const std::string tag = std::to_string(c.depth) + (c.alpha ? "a" : "") + (c.gray ? "g" : "") + "c" +
                                std::to_string(c.compression);
        SCOPED_TRACE(tag);
        TCliImage img = Picture(203, 6000, c.depth, c.alpha, c.gray, false, 77);
        img.meta.tiffCompression = c.compression;
        img.meta.xmp = {'<', 'x', '/', '>'};
        const std::vector<uint8_t> whole = EncodeTiff(img, Threads(3));

        TImageHeader header;
        header.width = img.width, header.height = img.height, header.hasAlpha = img.hasAlpha;
        header.depth = uint8_t(c.depth), header.gray = img.gray, header.meta = img.meta;
        const std::string path = TempPath("stream" + tag + ".tif");
        {
            TFileStream out(path, TFileStream::Mode::Create);
            TEncodeOptions o = Threads(4);
            const std::unique_ptr<TImageWriter> writer = OpenTiffWriter(out, header, o);
            const int32_t heights[] = {1, 7, 300, 2, 3000};
            int32_t y = 0;
            for (size_t k = 0; y < img.height; ++k) {
                const int32_t rows =
                    k < std::size(heights) ? std::min(heights[k], img.height - y) : img.height - y;
                TCliImage band;
                ShapeBand(band, header, rows);
                for (int32_t r = 0; r < rows; ++r) {
                    if (c.depth == 16) {
                        std::memcpy(band.Row16(r), img.Row16(y + r),
                                    size_t(img.width) * size_t(img.Channels16()) * 2);
                    } else {
                        std::memcpy(band.Row(r), img.Row(y + r), size_t(img.width) * 3);
                        if (c.alpha) std::memcpy(band.AlphaRow(r), img.AlphaRow(y + r), size_t(img.width));
                    }
                }
                writer->WriteBand(band);
                y += rows;
            }
            writer->Finish();
            out.Close();
        }
        {
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> streamed((std::istreambuf_iterator<char>(in)),
                                                std::istreambuf_iterator<char>());
            EXPECT_EQ(streamed, whole);
        }

        TCliImage decoded;
        DecodeImage(whole, decoded);
        auto file = std::make_unique<TFileStream>(path, TFileStream::Mode::Read);
        std::unique_ptr<TImageReader> reader = OpenTiffReader(*file, 4);
        const TImageHeader& got = reader->Header();
        EXPECT_EQ(got.width, decoded.width);
        EXPECT_EQ(got.height, decoded.height);
        EXPECT_EQ(got.depth, decoded.depth);
        EXPECT_EQ(got.gray, decoded.gray);
        EXPECT_EQ(got.hasAlpha, decoded.hasAlpha);
        EXPECT_EQ(got.meta.xmp, img.meta.xmp);
        EXPECT_EQ(got.meta.tiffCompression, c.compression);
        int32_t y = 0, bands = 0;
        for (TCliImage band; reader->ReadBand(band); ++bands) {
            ASSERT_LE(y + band.height, decoded.height);
            for (int32_t r = 0; r < band.height; ++r) {
                if (c.depth == 16) {
                    ASSERT_EQ(0, std::memcmp(band.Row16(r), decoded.Row16(y + r),
                                             size_t(img.width) * size_t(img.Channels16()) * 2))
                        << y + r;
                } else {
                    ASSERT_EQ(0, std::memcmp(band.Row(r), decoded.Row(y + r), size_t(img.width) * 3))
                        << y + r;
                    if (c.alpha) {
                        ASSERT_EQ(0,
                                  std::memcmp(band.AlphaRow(r), decoded.AlphaRow(y + r), size_t(img.width)));
                    }
                }
            }
            y += band.height;
        }
        EXPECT_EQ(y, decoded.height);
        EXPECT_GT(bands, 1);
        reader.reset();
        file.reset();
        fs::remove(path);
    }
}

// Strips of several megabytes, fewer to a band than the threads: they are decoded ahead while the
// bands go out one by one, in order and the same as the whole reading; a damaged strip fails the
// band that holds it, and the reader ends its threads when it is dropped there.
TEST(TiffStream, LargeStripsAreDecodedAheadInOrder) {
    const uint32_t w = 2000, h = 6000, rowsPerStrip = 600; // 3.6 MB a strip
    const std::string path = TempPath("large_strips.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    std::vector<uint8_t> line(size_t(w) * 3);
    for (uint32_t y = 0; y < h; ++y) {
        for (size_t i = 0; i < line.size(); ++i)
            line[i] = uint8_t((i * 7 + y * 3 + (i * y) % 13) & 0xFF);
        ASSERT_GE(TIFFWriteScanline(tif, line.data(), y, 0), 0);
    }
    TIFFClose(tif);
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    TCliImage whole;
    DecodeImage(bytes, whole);
    int32_t stripsPerBand = 0;
    {
        TSpanStream in(bytes);
        std::unique_ptr<TImageReader> reader = OpenTiffReader(in, 4);
        int32_t y = 0, bands = 0;
        for (TCliImage band; reader->ReadBand(band); ++bands) {
            ASSERT_LE(y + band.height, whole.height);
            if (bands == 0) stripsPerBand = band.height / int32_t(rowsPerStrip);
            for (int32_t r = 0; r < band.height; ++r)
                ASSERT_EQ(0, std::memcmp(band.Row(r), whole.Row(y + r), size_t(w) * 3)) << y + r;
            y += band.height;
        }
        EXPECT_EQ(y, int32_t(h));
        EXPECT_GT(bands, 2);
    }
    ASSERT_GE(stripsPerBand, 1);
    // Strip 6 of 10 damaged: the bands before the one that holds it arrive, that one fails.
    tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const uint64_t offset = TIFFGetStrileOffset(tif, 6), count = TIFFGetStrileByteCount(tif, 6);
    TIFFClose(tif);
    fs::remove(path);
    for (uint64_t i = 0; i < count; ++i)
        bytes[size_t(offset + i)] = 0xFF;
    TSpanStream in(bytes);
    std::unique_ptr<TImageReader> reader = OpenTiffReader(in, 4);
    TCliImage band;
    for (int k = 0; k < 6 / stripsPerBand; ++k)
        ASSERT_TRUE(reader->ReadBand(band)) << k;
    EXPECT_THROW(reader->ReadBand(band), EImageError);
    reader.reset();
}
