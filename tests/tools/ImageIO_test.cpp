// Image I/O of colorcli: round trips through every format, and the BMP and PPM readers on
// truncated and lying files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "BadImageFiles.h"
#include "ImageIO.h"

namespace {

TCliImage Noise(int32_t w, int32_t h, bool alpha, uint32_t seed) {
    TCliImage img;
    img.Allocate(w, h, alpha);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w * 3; ++x)
            img.Row(y)[x] = uint8_t(rng());
        if (alpha)
            for (int32_t x = 0; x < w; ++x)
                img.AlphaRow(y)[x] = uint8_t(rng());
    }
    return img;
}

// Colour bytes only: padding bytes are not part of the picture.
void ExpectSamePixels(const TCliImage& a, const TCliImage& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.stride, b.stride);
    for (int32_t y = 0; y < a.height; ++y)
        ASSERT_EQ(0, std::memcmp(a.Row(y), b.Row(y), size_t(a.width) * 3)) << "row " << y;
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

} // namespace

struct TFormatCase {
    TImageFormat format;
    bool alpha;
};

class LosslessRoundTrip : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(LosslessRoundTrip, KeepsEveryPixelAndAlpha) {
    const auto [format, alpha] = GetParam();
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{64, 3}}) {
        const TCliImage in = Noise(w, h, alpha, uint32_t(w * 31 + h));
        const std::vector<uint8_t> bytes = EncodeImage(in, format);
        EXPECT_EQ(DetectImageFormat(bytes), format);
        TCliImage out;
        DecodeImage(bytes, out);
        ExpectSamePixels(in, out);
        ASSERT_EQ(out.hasAlpha, alpha);
        if (alpha) {
            EXPECT_EQ(out.alpha, in.alpha);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LosslessRoundTrip,
    ::testing::Values(TFormatCase{TImageFormat::Png, false}, TFormatCase{TImageFormat::Png, true},
                      TFormatCase{TImageFormat::Tiff, false}, TFormatCase{TImageFormat::Tiff, true},
                      TFormatCase{TImageFormat::Bmp, false}, TFormatCase{TImageFormat::Bmp, true},
                      TFormatCase{TImageFormat::Ppm, false}));

#if 1
// A picture with the smooth areas and fine noise of a photo, so that filters and matches matter.
TCliImage Photo(int32_t w, int32_t h, bool alpha, uint32_t seed) {
    TCliImage img;
    img.Allocate(w, h, alpha);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = img.Row(y) + 3 * x;
            p[0] = uint8_t((x * 255 / std::max(1, w - 1) + rng() % 2) & 0xFF);
            p[1] = uint8_t(((x + y) / 3 + (x * x + y) % 7) & 0xFF);
            p[2] = uint8_t((y * 7 / 5 + (x / 16 % 2) * 40 + (x * 13 % 11)) & 0xFF);
            if (alpha) img.AlphaRow(y)[x] = uint8_t(x < w / 2 ? 255 : (x ^ y) & 0xFF);
        }
    return img;
}

TCliImage DecodedPng(const std::vector<uint8_t>& bytes) {
    TCliImage out;
    TSpanStream in(bytes);
    DecodePng(in, out);
    return out;
}

// Sizes of one pixel, odd widths, and images of many compressed pieces (half a megabyte of rows
// each), with the piece boundaries where the next rows need the ones before.
TEST(PngWriter, EverySettingRoundTripsExactly) {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 300}, {5, 3}, {333, 7}, {1000, 700}, {4000, 90}};
    const TPngSettings settings[] = {
        PngSettingsFor(TPngCompression::Fast),          PngSettingsFor(TPngCompression::Small),
        {0, TPngFilter::None, TPngStrategy::Default},   {1, TPngFilter::Sub, TPngStrategy::Default},
        {3, TPngFilter::Up, TPngStrategy::HuffmanOnly}, {6, TPngFilter::Average, TPngStrategy::Filtered},
        {2, TPngFilter::Paeth, TPngStrategy::Rle},      {4, TPngFilter::Adaptive, TPngStrategy::Default},
    };
    for (const bool alpha : {false, true})
        for (const auto& [w, h] : sizes) {
            const TCliImage in = Photo(w, h, alpha, uint32_t(w + h));
            for (const TPngSettings& s : settings) {
                std::vector<uint8_t> bytes;
                WritePng(in, s, 3, [&](const uint8_t* d, size_t n) { bytes.insert(bytes.end(), d, d + n); });
                const TCliImage out = DecodedPng(bytes);
                SCOPED_TRACE(::testing::Message()
                             << w << "x" << h << (alpha ? " alpha" : "") << " level " << s.level << " filter "
                             << int(s.filter) << " strategy " << int(s.strategy));
                ExpectSamePixels(in, out);
                ASSERT_EQ(out.hasAlpha, alpha);
                if (alpha) {
                    EXPECT_EQ(out.alpha, in.alpha);
                }
            }
        }
}

TEST(PngWriter, BytesDoNotDependOnTheThreadsAndSmallIsSmaller) {
    for (const bool alpha : {false, true}) {
        const TCliImage in = Photo(1100, 700, alpha, 5); // several pieces
        for (const TPngCompression c : {TPngCompression::Fast, TPngCompression::Small}) {
            const std::vector<uint8_t> one = EncodePng(in, c, 1);
            for (const int threads : {3, 64})
                EXPECT_EQ(EncodePng(in, c, threads), one) << threads << " threads, alpha " << alpha;
        }
        const size_t fast = EncodePng(in, TPngCompression::Fast, 4).size();
        const size_t small = EncodePng(in, TPngCompression::Small, 4).size();
        EXPECT_LT(small, fast) << "alpha " << alpha;
    }
}

// The file as other readers see it: the chunks' checks, one zlib stream with its own check, and
// a write that fails part way leaves the writer's threads stopped, the error passed on.
TEST(PngWriter, ChunksAndStreamAreWellFormedAndASinkErrorStopsTheWriter) {
    const TCliImage in = Photo(900, 800, false, 9);
    const std::vector<uint8_t> bytes = EncodePng(in, TPngCompression::Fast, 4);
    auto u32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
               bytes[at + 3];
    };
    size_t at = 8, idat = 0;
    std::string order;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = u32(at);
        const std::string type(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8);
        ASSERT_LE(at + 12 + length, bytes.size());
        if (type == "IDAT") ++idat;
        if (order.empty() || order.substr(order.size() - 4) != type) order += type;
        at += 12 + length;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(order, "IHDRIDATIEND");
    EXPECT_GT(idat, 3u);

    for (const int threads : {1, 4}) {
        size_t given = 0;
        const auto failing = [&](const uint8_t*, size_t n) {
            given += n;
            if (given > 200000) throw std::runtime_error("disk full");
        };
        EXPECT_THROW(WritePng(in, PngSettingsFor(TPngCompression::Fast), threads, failing),
                     std::runtime_error);
    }
}

#endif

TEST(ImageIO, JpegRoundTripIsCloseAndDropsAlpha) {
    TCliImage in;
    in.Allocate(33, 17, true);
    for (int32_t y = 0; y < in.height; ++y)
        for (int32_t x = 0; x < in.width; ++x) {
            in.Row(y)[3 * x] = uint8_t(40 + x * 4);
            in.Row(y)[3 * x + 1] = uint8_t(90 + y * 3);
            in.Row(y)[3 * x + 2] = uint8_t(200 - x * 2);
        }
    TCliImage out;
    DecodeImage(EncodeImage(in, TImageFormat::Jpeg), out);
    ASSERT_EQ(out.width, 33);
    ASSERT_EQ(out.height, 17);
    EXPECT_FALSE(out.hasAlpha);
    int worst = 0;
    for (int32_t y = 0; y < in.height; ++y)
        for (int32_t i = 0; i < in.width * 3; ++i)
            worst = std::max(worst, std::abs(in.Row(y)[i] - out.Row(y)[i]));
    // A channel swap would be off by more than 100 here.
    EXPECT_LE(worst, 8);
}

TEST(ImageIO, FilesOnDiskForEveryExtension) {
    const auto dir = std::filesystem::temp_directory_path() / ("colorcli_io_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const TCliImage in = Noise(9, 4, false, 5);
    for (const char* name : {"a.png", "a.TIF", "a.tiff", "a.bmp", "a.ppm"}) {
        const std::string path = (dir / name).string();
        SaveImageFile(path, in, FormatFromExtension(path));
        TCliImage out;
        LoadImageFile(path, out);
        ExpectSamePixels(in, out);
    }
    EXPECT_EQ(FormatFromExtension("x.JPEG"), TImageFormat::Jpeg);
    EXPECT_EQ(FormatFromExtension("x.gif"), TImageFormat::Unknown);
    EXPECT_EQ(FormatFromExtension("png"), TImageFormat::Unknown);
    TCliImage out;
    EXPECT_THROW(LoadImageFile((dir / "missing.png").string(), out), EImageError);
    EXPECT_THROW(SaveImageFile((dir / "no" / "such" / "dir.png").string(), in, TImageFormat::Png),
                 EImageError);
    std::filesystem::remove_all(dir);
}

TEST(ImageIO, LibraryFormatsRejectDamagedData) {
    const TCliImage in = Noise(20, 10, true, 9);
    for (TImageFormat f : {TImageFormat::Png, TImageFormat::Jpeg, TImageFormat::Tiff}) {
        const std::vector<uint8_t> good = EncodeImage(in, f);
        for (size_t keep : {size_t(4), size_t(16), good.size() / 3, good.size() / 2, good.size() - 20}) {
            TCliImage out;
            EXPECT_THROW(DecodeImage(std::span(good.data(), keep), out), EImageError)
                << ImageFormatName(f) << " cut to " << keep;
        }
        std::vector<uint8_t> garbage = good;
        for (size_t i = 8; i < garbage.size(); ++i)
            garbage[i] = uint8_t(i * 7);
        TCliImage out;
        EXPECT_THROW(DecodeImage(garbage, out), EImageError) << ImageFormatName(f);
    }
    TCliImage out;
    const uint8_t unknown[] = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_THROW(DecodeImage(unknown, out), EImageError);
    EXPECT_THROW(DecodeImage(std::span<const uint8_t>(), out), EImageError);
}

// ------------------------------------------------------------------------------------------ BMP

TEST(BmpReader, EveryTruncationFailsCleanly) {
    for (bool alpha : {false, true}) {
        const TCliImage in = Noise(5, 3, alpha, 3);
        const std::vector<uint8_t> good = EncodeBmp(in);
        const size_t rowBytes = alpha ? 20 : 16;
        const size_t lastRowPixels = alpha ? 20 : 15;
        for (size_t n = 0; n < good.size(); ++n) {
            // Copied so that ASan sees any read past the shortened data.
            std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
            TCliImage out;
            if (n >= good.size() - (rowBytes - lastRowPixels)) {
                // Only the padding of the last row is missing: still a complete picture.
                DecodeBmp(cut, out);
                ExpectSamePixels(in, out);
            } else {
                EXPECT_THROW(DecodeBmp(cut, out), EImageError) << "length " << n;
            }
        }
    }
}

TEST(BmpReader, LyingHeadersAreRejected) {
    const std::vector<uint8_t> good = EncodeBmp(Noise(6, 4, false, 1));
    struct Case {
        size_t offset;
        uint32_t value;
        const char* what;
    } cases[] = {
        {10, 0xFFFFFFF0u, "pixel offset past the end"},
        {10, 20, "pixel offset inside the header"},
        {10, uint32_t(good.size() - 10), "pixel offset leaves too few rows"},
        {14, 41, "unknown header size"},
        {14, 0xFFFFFFFFu, "huge header size"},
        {18, 0, "zero width"},
        {18, 0xFFFFFFFAu, "negative width"},
        {18, 1000, "width larger than the data"},
        {22, 0, "zero height"},
        {22, 0x80000000u, "most negative height"},
        {22, 100000, "height larger than the data"},
        {18, 1u << 21, "width beyond the limit"},
        {28, 8, "8-bit palette"},
        {28, 16, "16-bit"},
        {28, 0, "no bit count"},
        {30, 1, "RLE compression"},
        {30, 3, "bit fields on 24-bit"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.offset == 28)
            bad[28] = uint8_t(c.value), bad[29] = 0;
        else
            Put32(bad, c.offset, c.value);
        TCliImage out;
        EXPECT_THROW(DecodeBmp(bad, out), EImageError) << c.what;
    }
    // Width and height each within the limit but together too many pixels, in a tiny file.
    std::vector<uint8_t> big = good;
    Put32(big, 18, 1u << 20);
    Put32(big, 22, 1u << 20);
    TCliImage out;
    EXPECT_THROW(DecodeBmp(big, out), EImageError);
}

TEST(BmpReader, TopDownPlain32AndForeignMasks) {
    const TCliImage in = Noise(3, 2, false, 2);
    // Top-down: negative height, rows in file order.
    std::vector<uint8_t> bmp = EncodeBmp(in);
    std::vector<uint8_t> flipped = bmp;
    const size_t row = 12, off = 54;
    for (int y = 0; y < 2; ++y)
        std::memcpy(&flipped[off + y * row], &bmp[off + (1 - y) * row], row);
    Put32(flipped, 22, uint32_t(-2));
    TCliImage out;
    DecodeBmp(flipped, out);
    ExpectSamePixels(in, out);

    // Plain 32-bit: the fourth byte is not alpha.
    TCliImage withAlpha = Noise(3, 2, true, 4);
    std::vector<uint8_t> v4 = EncodeBmp(withAlpha);
    std::vector<uint8_t> plain = v4;
    Put32(plain, 30, 0); // BI_RGB
    DecodeBmp(plain, out);
    EXPECT_FALSE(out.hasAlpha);
    ExpectSamePixels(withAlpha, out);

    // Masks we do not take apart (5-6-5 in a 32-bit file) are refused, not misread.
    std::vector<uint8_t> odd = v4;
    Put32(odd, 54, 0xF800);
    EXPECT_THROW(DecodeBmp(odd, out), EImageError);
}

// ------------------------------------------------------------------------------------------ PPM

namespace {
std::vector<uint8_t> Bytes(const std::string& header, size_t samples, uint8_t fill = 7) {
    std::vector<uint8_t> v(header.begin(), header.end());
    v.resize(v.size() + samples, fill);
    return v;
}
} // namespace

TEST(PpmReader, EveryTruncationFailsCleanly) {
    const TCliImage in = Noise(4, 3, false, 8);
    const std::vector<uint8_t> good = EncodePpm(in);
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        TCliImage out;
        EXPECT_THROW(DecodePpm(cut, out), EImageError) << "length " << n;
    }
    TCliImage out;
    DecodePpm(good, out);
    ExpectSamePixels(in, out);
}

TEST(PpmReader, Headers) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        const char* what;
    } cases[] = {
        {Bytes("P6\n2 2\n255\n", 12), true, "plain"},
        {Bytes("P6 2 2 255 ", 12), true, "blanks only"},
        {Bytes("P6\n# made by hand\n2 # inline\n2\n255\n", 12), true, "comments"},
        {Bytes("P6\n2 2\n255\n", 20), true, "trailing data ignored"},
        {Bytes("P6\n2 2\n255\n", 11), false, "one sample short"},
        {Bytes("P6\n2 2\n255", 0), false, "no byte after the maximum value"},
        {Bytes("P6\n2 2\n256\n", 24), false, "16-bit samples"},
        {Bytes("P6\n2 2\n0\n", 12), false, "zero maximum value"},
        {Bytes("P6\n0 2\n255\n", 12), false, "zero width"},
        {Bytes("P6\n-2 2\n255\n", 12), false, "negative width"},
        {Bytes("P6\n99999999999 1\n255\n", 12), false, "width overflows"},
        {Bytes("P6\n4000000 1\n255\n", 12), false, "width beyond the limit"},
        {Bytes("P6\n60000 60000\n255\n", 12), false, "lying size in a small file"},
        {Bytes("P6\n2x2\n255\n", 12), false, "no separator"},
        {Bytes("P6\n# comment to the end", 0), false, "comment runs to the end"},
        {Bytes("P6", 0), false, "magic only"},
        {Bytes("P5\n2 2\n255\n", 4), false, "gray map"},
    };
    for (const Case& c : cases) {
        TCliImage out;
        if (c.ok) {
            EXPECT_NO_THROW(DecodePpm(c.bytes, out)) << c.what;
            EXPECT_EQ(out.width, 2) << c.what;
        } else {
            EXPECT_THROW(DecodePpm(c.bytes, out), EImageError) << c.what;
        }
    }
    TCliImage out;
    EXPECT_THROW(DecodeImage(Bytes("P3\n1 1\n255\n1 2 3\n", 0), out), EImageError);
}

TEST(PpmReader, SmallMaximumValueScalesAndSampleAboveItFails) {
    std::vector<uint8_t> v = Bytes("P6\n1 1\n15\n", 0);
    v.insert(v.end(), {15, 7, 0}); // red, green, blue
    TCliImage out;
    DecodePpm(v, out);
    EXPECT_EQ(out.Row(0)[2], 255); // red
    EXPECT_EQ(out.Row(0)[1], 119); // 7 * 255 / 15
    EXPECT_EQ(out.Row(0)[0], 0);
    v.back() = 16;
    EXPECT_THROW(DecodePpm(v, out), EImageError);
}

// Random damage to the headers and the length: every outcome is a picture or EImageError, and
// (under the sanitizers) no read beyond the data.
TEST(BmpPpmReaders, SurviveRandomDamage) {
    std::mt19937 rng(1234);
    const std::vector<uint8_t> seeds[] = {EncodeBmp(Noise(5, 4, false, 1)), EncodeBmp(Noise(3, 6, true, 2)),
                                          EncodePpm(Noise(4, 3, false, 3))};
    int decoded = 0, refused = 0;
    for (const auto& seed : seeds) {
        for (int round = 0; round < 3000; ++round) {
            std::vector<uint8_t> v = seed;
            const int flips = 1 + int(rng() % 4);
            const size_t headerSpan = std::min<size_t>(v.size(), 140);
            for (int f = 0; f < flips; ++f)
                v[rng() % headerSpan] = uint8_t(rng());
            if (rng() % 3 == 0) v.resize(rng() % (v.size() + 1));
            std::vector<uint8_t> exact(v); // no slack behind the data
            TCliImage out;
            try {
                DecodeImage(exact, out);
                ASSERT_GT(out.width, 0);
                ASSERT_GT(out.height, 0);
                ASSERT_EQ(out.pixels.size(), size_t(out.stride) * size_t(out.height));
                ++decoded;
            } catch (const EImageError&) {
                ++refused;
            }
        }
    }
    // Both outcomes occur, so the damage reaches the checks and not only the magic.
    EXPECT_GT(decoded, 100);
    EXPECT_GT(refused, 100);
}

// Sides up to 65535 on 64-bit builds, bounded only by memory; a 32-bit build stops at 2^28 pixels.
// Every message names the limit. The files only declare their size: nothing of it is allocated.
TEST(ImageSize, SidesUpTo65535AreTakenAndEveryLimitIsNamed) {
    struct Case {
        int64_t w, h;
        bool taken64, taken32;
    } cases[] = {
        {1, 1, true, true},
        {65535, 1, true, true},
        {1, 65535, true, true},
        {16384, 16384, true, true},
        {16385, 16384, true, false},
        {20000, 20000, true, false},
        {65535, 65535, true, false},
        {65536, 1, false, false},
        {1, 65536, false, false},
        {65536, 65536, false, false},
        {int64_t(1) << 31, 1, false, false},
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(size);
        const bool taken = kImageSizeBounded32 ? c.taken32 : c.taken64;
        const std::string limit =
            c.w > 65535 || c.h > 65535 ? "at most 65535 pixels a side" : "at most 268435456 pixels (2^28)";
        try {
            CheckImageSize(c.w, c.h);
            EXPECT_TRUE(taken);
        } catch (const EImageError& e) {
            EXPECT_FALSE(taken);
            EXPECT_EQ(std::string(e.what()).find("image too large (" + size + "): "), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(limit), std::string::npos) << e.what();
        }
        if (c.w > 65536 || c.h > 65536) continue; // no file format field holds these
        // Files that declare the size and hold a few bytes: one that passes the size check is
        // refused for its data instead.
        const std::vector<std::vector<uint8_t>> files = {
            [&] {
                std::vector<uint8_t> png = badimages::PngStart(uint32_t(c.w), uint32_t(c.h));
                badimages::PngChunk(png, "IDAT", {0x78, 0x01, 0x00, 0x05, 0x00, 0xFA, 0xFF, 0, 1, 2, 3, 4});
                badimages::PngChunk(png, "IEND", {});
                return png;
            }(),
            badimages::BmpDeclaring(int32_t(c.w), int32_t(c.h)),
            badimages::TiffDeclaringHugeSize(uint32_t(c.w), uint32_t(c.h), badimages::kTiffLzw),
        };
        for (size_t f = 0; f < files.size(); ++f) {
            TCliImage image;
            try {
                DecodeImage(files[f], image);
                EXPECT_TRUE(c.w * c.h <= 16) << "a file of a few bytes decoded whole";
            } catch (const EImageError& e) {
                // A 32-bit libtiff refuses a strip of 2^32 bytes or more in its own words, first.
                const bool tiffFirst = kImageSizeBounded32 && f == 2 && c.w * c.h * 3 >= int64_t(1) << 32;
                if (!tiffFirst) {
                    EXPECT_EQ(std::string(e.what()).find("image too large") != std::string::npos, !taken)
                        << e.what();
                }
                EXPECT_TRUE(image.pixels.empty());
            }
        }
    }
}
