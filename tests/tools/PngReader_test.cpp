// Our PNG reader against libpng's: the same pixels for every colour type, depth, filter and size
// it takes; the files it does not take go to libpng; every damaged file is refused (or taken) as
// libpng does, with libpng's words.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BadImageFiles.h"
#include "ImageIO.h"
#include "PngReader.h"
#include "RowStream.h"

namespace {

using badimages::PngChunk;
using badimages::PutBe32;

int ChannelsOf(uint8_t colorType) {
    switch (colorType) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return 4;
    }
}

size_t RowBytes(uint32_t w, uint8_t depth, uint8_t colorType) {
    return (size_t(w) * size_t(ChannelsOf(colorType)) * depth + 7) / 8;
}

// Filtered rows of random bytes: any bytes under any filter type are a valid image. `filter` -1
// picks one at random for each row.
std::vector<uint8_t> RandomRows(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, int filter,
                                std::mt19937& rng) {
    const size_t rowBytes = RowBytes(w, depth, colorType);
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < h; ++y) {
        rows.push_back(uint8_t(filter >= 0 ? filter : int(rng() % 5)));
        for (size_t i = 0; i < rowBytes; ++i)
            rows.push_back(uint8_t(rng()));
    }
    return rows;
}

// The seven passes of an interlaced image, each its own filtered rows.
std::vector<uint8_t> RandomInterlacedRows(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType,
                                          std::mt19937& rng) {
    static const int kX0[] = {0, 4, 0, 2, 0, 1, 0}, kY0[] = {0, 0, 4, 0, 2, 0, 1};
    static const int kDx[] = {8, 8, 4, 4, 2, 2, 1}, kDy[] = {8, 8, 8, 4, 4, 2, 2};
    std::vector<uint8_t> rows;
    for (int p = 0; p < 7; ++p) {
        const uint32_t pw = (w + uint32_t(kDx[p] - kX0[p] - 1)) / uint32_t(kDx[p]);
        const uint32_t ph = (h + uint32_t(kDy[p] - kY0[p] - 1)) / uint32_t(kDy[p]);
        if (pw == 0 || ph == 0) continue;
        const std::vector<uint8_t> pass = RandomRows(pw, ph, depth, colorType, -1, rng);
        rows.insert(rows.end(), pass.begin(), pass.end());
    }
    return rows;
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw, int level = 6, int windowBits = 15) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, uLong(raw.size())) + 16);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

struct TPngParts {
    uint32_t w = 0, h = 0;
    uint8_t depth = 8, colorType = 2, interlace = 0;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> before;  // chunks between IHDR and IDAT
    std::vector<uint8_t> stream;                                       // the zlib stream
    size_t piece = 0;                                                  // IDAT size; 0: one chunk
    std::vector<std::pair<std::string, std::vector<uint8_t>>> between; // after the first IDAT
    bool end = true;                                                   // an IEND
};

std::vector<uint8_t> Build(const TPngParts& p) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, p.w);
    PutBe32(ihdr, p.h);
    ihdr.insert(ihdr.end(), {p.depth, p.colorType, 0, 0, p.interlace});
    PngChunk(png, "IHDR", ihdr);
    for (const auto& [type, data] : p.before)
        PngChunk(png, type.c_str(), data);
    const size_t piece = p.piece ? p.piece : std::max<size_t>(p.stream.size(), 1);
    for (size_t at = 0; at < p.stream.size() || at == 0; at += piece) {
        const size_t n = std::min(piece, p.stream.size() - at);
        PngChunk(png, "IDAT",
                 std::vector<uint8_t>(p.stream.begin() + std::ptrdiff_t(at),
                                      p.stream.begin() + std::ptrdiff_t(at + n)));
        if (at == 0)
            for (const auto& [type, data] : p.between)
                PngChunk(png, type.c_str(), data);
        if (n == 0) break;
    }
    if (p.end) PngChunk(png, "IEND", {});
    return png;
}

TPngParts RandomPng(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, int filter, uint32_t seed) {
    std::mt19937 rng(seed);
    TPngParts p;
    p.w = w, p.h = h, p.depth = depth, p.colorType = colorType;
    p.stream = Zlib(RandomRows(w, h, depth, colorType, filter, rng));
    return p;
}

struct TOutcome {
    bool ok = false;
    std::string message;
    TCliImage image;
};

template <typename F> TOutcome Run(F&& decode, const std::vector<uint8_t>& bytes) {
    TOutcome r;
    TSpanStream in(bytes);
    try {
        decode(in, r.image);
        r.ok = true;
    } catch (const EImageError& e) {
        r.message = e.what();
    }
    return r;
}

// Everything of the picture, padding bytes aside.
void ExpectSameImage(const TCliImage& a, const TCliImage& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.stride, b.stride);
    EXPECT_EQ(a.hasAlpha, b.hasAlpha);
    EXPECT_EQ(a.gray, b.gray);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.pixels16, b.pixels16);
    for (int32_t y = 0; y < a.height; ++y)
        ASSERT_EQ(0, std::memcmp(a.Row(y), b.Row(y), size_t(a.width) * 3)) << "row " << y;
}

// Ours takes the file and reads what libpng reads.
void ExpectOursTakesAsLibpng(const std::vector<uint8_t>& png) {
    TCliImage ours;
    TSpanStream in(png);
    ASSERT_TRUE(DecodePngFast(in, ours));
    const TOutcome libpng = Run(DecodePngLibpng, png);
    ASSERT_TRUE(libpng.ok) << libpng.message;
    ExpectSameImage(ours, libpng.image);
    const TOutcome both = Run([](TStream& s, TCliImage& i) { DecodePng(s, i); }, png);
    ASSERT_TRUE(both.ok);
    ExpectSameImage(both.image, libpng.image);
}

// Ours declines the file and DecodePng reads it as libpng does, or refuses it in libpng's words.
void ExpectLeftToLibpng(const std::vector<uint8_t>& png) {
    TCliImage ours;
    TSpanStream in(png);
    EXPECT_FALSE(DecodePngFast(in, ours));
    EXPECT_EQ(ours.width, 0);
    const TOutcome libpng = Run(DecodePngLibpng, png);
    const TOutcome both = Run([](TStream& s, TCliImage& i) { DecodePng(s, i); }, png);
    ASSERT_EQ(both.ok, libpng.ok) << both.message << " / " << libpng.message;
    EXPECT_EQ(both.message, libpng.message);
    if (libpng.ok) ExpectSameImage(both.image, libpng.image);
}

// DecodePng refuses the file in libpng's words, or reads libpng's pixels; and what ours takes,
// libpng takes too, with the same pixels.
void ExpectJudgedAsLibpng(const std::vector<uint8_t>& png) {
    TCliImage ours;
    TSpanStream in(png);
    const bool taken = DecodePngFast(in, ours);
    const TOutcome libpng = Run(DecodePngLibpng, png);
    const TOutcome both = Run([](TStream& s, TCliImage& i) { DecodePng(s, i); }, png);
    ASSERT_EQ(both.ok, libpng.ok) << both.message << " / " << libpng.message;
    EXPECT_EQ(both.message, libpng.message);
    if (taken) {
        ASSERT_TRUE(libpng.ok);
        ExpectSameImage(ours, libpng.image);
    } else {
        EXPECT_EQ(ours.width, 0);
    }
    if (libpng.ok) ExpectSameImage(both.image, libpng.image);
}

} // namespace

TEST(PngReader, EveryColourTypeDepthFilterAndSizeReadsAsLibpng) {
    uint32_t seed = 1;
    for (uint8_t colorType : {0, 2, 4, 6})
        for (uint8_t depth : {8, 16})
            for (auto [w, h] : {std::pair{1u, 1u}, std::pair{2u, 3u}, std::pair{5u, 7u}, std::pair{33u, 17u},
                                std::pair{257u, 4u}})
                for (int filter : {0, 1, 2, 3, 4, -1}) {
                    SCOPED_TRACE("type " + std::to_string(colorType) + " depth " + std::to_string(depth) +
                                 " " + std::to_string(w) + "x" + std::to_string(h) + " filter " +
                                 std::to_string(filter));
                    ExpectOursTakesAsLibpng(Build(RandomPng(w, h, depth, colorType, filter, seed++)));
                }
}

TEST(PngReader, OurWriterAndLibpngsStreamsReadAsLibpng) {
    // Our writer: pieces of the stream in IDATs of their own, each filter, gray, alpha, 16 bits.
    std::mt19937 rng(9);
    for (bool gray : {false, true})
        for (bool alpha : {false, true})
            for (int depth : {8, 16})
                for (TPngFilter f : {TPngFilter::None, TPngFilter::Sub, TPngFilter::Up, TPngFilter::Average,
                                     TPngFilter::Paeth, TPngFilter::Adaptive}) {
                    TCliImage img;
                    img.Allocate(301, 40, alpha);
                    for (int32_t y = 0; y < img.height; ++y)
                        for (int32_t x = 0; x < img.width; ++x) {
                            // A smooth picture with noise, so that every filter gets picked.
                            const uint8_t v = uint8_t(x + y + int(rng() % 7));
                            uint8_t* p = img.Row(y) + 3 * x;
                            p[0] = v, p[1] = gray ? v : uint8_t(v * 3), p[2] = gray ? v : uint8_t(255 - v);
                            if (alpha) img.AlphaRow(y)[x] = uint8_t(rng());
                        }
                    img.gray = gray;
                    SetImageDepth(img, depth);
                    if (depth == 16)
                        for (uint16_t& s : img.pixels16)
                            s = uint16_t(s ^ (rng() & 0xFF));
                    std::vector<uint8_t> png;
                    WritePng(img, {6, f, TPngStrategy::Default}, 3,
                             [&](const uint8_t* d, size_t n) { png.insert(png.end(), d, d + n); });
                    ExpectOursTakesAsLibpng(png);
                }
    // A photograph-sized row count in many odd-sized IDATs, and one IDAT of a single byte each.
    for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(4093)}) {
        TPngParts p = RandomPng(97, piece <= 2 ? 5 : 300, 8, 2, -1, uint32_t(piece));
        p.piece = piece;
        // Ours reads the zlib header from the first IDAT.
        if (piece == 1)
            ExpectLeftToLibpng(Build(p));
        else
            ExpectOursTakesAsLibpng(Build(p));
    }
    // A blank picture, a thousandfold compressed.
    TPngParts blank;
    blank.w = 2000, blank.h = 1500;
    blank.stream = Zlib(std::vector<uint8_t>(size_t(1500) * (2000 * 3 + 1), 0), 9);
    ASSERT_LT(blank.stream.size() * 500, size_t(1500) * 6001);
    ExpectOursTakesAsLibpng(Build(blank));
    // A file that ends with its image data, no IEND.
    TPngParts noEnd = RandomPng(20, 20, 8, 6, -1, 3);
    noEnd.end = false;
    ExpectOursTakesAsLibpng(Build(noEnd));
    // Ancillary chunks before the data are passed over; after it they do not matter.
    TPngParts text = RandomPng(20, 20, 8, 2, -1, 4);
    text.before = {{"tEXt", {'a', 0, 'b'}}, {"gAMA", {0, 0, 0xB1, 0x8F}}, {"prVt", {1, 2, 3}}};
    text.between = {{"tEXt", {'c', 0, 'd'}}};
    text.piece = 100;
    ExpectLeftToLibpng(Build(text)); // the image data is split by a chunk: libpng's to read
    text.between.clear();
    ExpectOursTakesAsLibpng(Build(text));
    // One IDAT larger than any other chunk may be: 7-bit noise, 18 MB compressed.
    TPngParts large;
    large.w = 2600, large.h = 2600;
    std::vector<uint8_t> rows = RandomRows(2600, 2600, 8, 2, 0, rng);
    for (uint8_t& b : rows)
        b &= 0x7F;
    large.stream = Zlib(rows, 1);
    ASSERT_GT(large.stream.size(), size_t(16) << 20);
    ExpectOursTakesAsLibpng(Build(large));
}

TEST(PngReader, FilesItDoesNotTakeGoToLibpng) {
    std::mt19937 rng(11);
    auto with = [&](uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType) {
        TPngParts p;
        p.w = w, p.h = h, p.depth = depth, p.colorType = colorType;
        p.stream = Zlib(RandomRows(w, h, depth, colorType, -1, rng));
        return p;
    };
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256 * 3; ++i)
        palette.push_back(uint8_t(i * 7));
    for (uint8_t depth : {1, 2, 4, 8}) {
        TPngParts p = with(13, 9, depth, 3);
        p.before = {{"PLTE", palette}};
        // Every index in range: random ones would be a palette too short for some depth.
        p.stream = Zlib(std::vector<uint8_t>(RowBytes(13, depth, 3) * 9 + 9, 0));
        ExpectLeftToLibpng(Build(p));
    }
    for (uint8_t depth : {1, 2, 4})
        ExpectLeftToLibpng(Build(with(13, 9, depth, 0)));
    TPngParts trnsRgb = with(13, 9, 8, 2);
    trnsRgb.before = {{"tRNS", {0, 1, 0, 2, 0, 3}}};
    ExpectLeftToLibpng(Build(trnsRgb));
    TPngParts trnsGray = with(13, 9, 16, 0);
    trnsGray.before = {{"tRNS", {0, 1}}};
    ExpectLeftToLibpng(Build(trnsGray));
    TPngParts suggested = with(13, 9, 8, 2);
    suggested.before = {{"PLTE", {1, 2, 3, 4, 5, 6}}};
    ExpectLeftToLibpng(Build(suggested));
    for (uint8_t colorType : {0, 2, 4, 6})
        for (uint8_t depth : {8, 16}) {
            TPngParts adam7;
            adam7.w = 19, adam7.h = 11, adam7.depth = depth, adam7.colorType = colorType, adam7.interlace = 1;
            adam7.stream = Zlib(RandomInterlacedRows(19, 11, depth, colorType, rng));
            ExpectLeftToLibpng(Build(adam7));
        }
    // A stream with a window smaller than 32 KiB, as libpng writes small images.
    TPngParts small = with(40, 30, 8, 2);
    std::mt19937 r2(12);
    small.stream = Zlib(RandomRows(40, 30, 8, 2, -1, r2), 6, 10);
    ExpectLeftToLibpng(Build(small));
    ExpectLeftToLibpng(EncodePngLibpng(badimages::Gradient(60, 40)));
}

namespace {

struct TDamage {
    const char* what;
    std::vector<uint8_t> bytes;
};

// Offset of the first chunk of `type`.
size_t ChunkAt(const std::vector<uint8_t>& png, const char* type) {
    for (size_t at = 8; at + 8 <= png.size();) {
        if (std::memcmp(png.data() + at + 4, type, 4) == 0) return at;
        at +=
            12 + (size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3]);
    }
    return 0;
}

std::vector<TDamage> DamageTable() {
    std::vector<TDamage> t;
    std::mt19937 rng(21);
    const TPngParts good = RandomPng(61, 40, 8, 2, -1, 21);
    auto rowsWith = [&](uint32_t h) { return Zlib(RandomRows(61, h, 8, 2, -1, rng)); };
    const std::vector<uint8_t> base = [&] {
        TPngParts p = good;
        p.piece = 1000;
        return Build(p);
    }();
    auto flipped = [&](const char* type, size_t offset) {
        std::vector<uint8_t> v = base;
        v[ChunkAt(v, type) + offset] ^= 0x40;
        return v;
    };
    t.push_back({"bad CRC of the header", flipped("IHDR", 8 + 13)});
    t.push_back({"bad CRC of an IDAT", flipped("IDAT", 8 + 1000)});
    t.push_back({"a bit changed inside an IDAT, CRC kept wrong", flipped("IDAT", 8 + 500)});
    {
        TPngParts p = good;
        p.before = {{"tEXt", {'k', 0, 'v'}}};
        std::vector<uint8_t> v = Build(p);
        v[ChunkAt(v, "tEXt") + 8 + 3] ^= 1;
        t.push_back({"bad CRC of a text chunk before the data", v});
    }
    for (size_t keep : {size_t(40), size_t(200), base.size() / 2, base.size() - 30})
        t.push_back(
            {"cut inside the data", std::vector<uint8_t>(base.begin(), base.begin() + std::ptrdiff_t(keep))});
    {
        TPngParts p = good;
        p.stream[p.stream.size() - 1] ^= 1;
        t.push_back({"wrong zlib check", Build(p)});
        p = good;
        p.stream.resize(p.stream.size() - 4);
        t.push_back({"zlib check missing", Build(p)});
        p = good;
        p.stream.insert(p.stream.end(), {1, 2, 3});
        t.push_back({"bytes after the zlib stream", Build(p)});
        p = good;
        p.stream = rowsWith(41);
        t.push_back({"a row too many", Build(p)});
        p.stream = rowsWith(80);
        t.push_back({"twice the rows", Build(p)});
        p.stream = rowsWith(39);
        t.push_back({"a row too few", Build(p)});
        p.stream = rowsWith(1);
        t.push_back({"one row of 40", Build(p)});
        std::mt19937 r(22);
        std::vector<uint8_t> rows = RandomRows(61, 40, 8, 2, -1, r);
        rows.push_back(0);
        p.stream = Zlib(rows);
        t.push_back({"one byte too many", Build(p)});
        rows.resize(rows.size() - 2);
        p.stream = Zlib(rows);
        t.push_back({"one byte too few", Build(p)});
        rows = RandomRows(61, 40, 8, 2, -1, r);
        rows[size_t(17) * (61 * 3 + 1)] = 5;
        p.stream = Zlib(rows);
        t.push_back({"filter type 5", Build(p)});
        rows[size_t(17) * (61 * 3 + 1)] = 255;
        p.stream = Zlib(rows);
        t.push_back({"filter type 255", Build(p)});
        p = good;
        p.stream[1] = uint8_t(p.stream[1] ^ 0x20);
        t.push_back({"a preset dictionary flagged", Build(p)});
        p = good;
        p.stream[1] = uint8_t(p.stream[1] + 1);
        t.push_back({"a zlib header whose check fails", Build(p)});
        p = good;
        p.stream[0] = 0x79;
        t.push_back({"not deflate", Build(p)});
        p = good;
        p.stream.clear();
        t.push_back({"an empty IDAT", Build(p)});
        p = good;
        p.before = {{"IEND", {}}};
        t.push_back({"IEND before the data", Build(p)});
        p.before = {{"IHDR", std::vector<uint8_t>(base.begin() + 16, base.begin() + 29)}};
        t.push_back({"a second header", Build(p)});
        p.before = {{"QQQQ", {1}}};
        t.push_back({"an unknown critical chunk", Build(p)});
        p.before = {{"qq1q", {1}}};
        t.push_back({"a chunk name that is not letters", Build(p)});
        p.before = {{"qqqq", {1}}};
        t.push_back({"a reserved chunk name", Build(p)});
    }
    for (auto [field, value] : {std::pair{24, 3}, std::pair{24, 12}, std::pair{25, 5}, std::pair{25, 1},
                                std::pair{26, 1}, std::pair{27, 1}, std::pair{28, 2}}) {
        std::vector<uint8_t> v = base;
        v[size_t(field)] = uint8_t(value);
        const uint32_t crc = badimages::Crc32(v.data() + 12, 17);
        for (int i = 0; i < 4; ++i)
            v[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        t.push_back({"a header field out of range", v});
    }
    for (auto [w, h] :
         {std::pair{0u, 40u}, std::pair{61u, 0u}, std::pair{0x80000000u, 1u}, std::pair{(1u << 20) + 1, 1u},
          std::pair{16384u, 16385u}, std::pair{61u, 41u}, std::pair{61u, 39u}, std::pair{62u, 40u}}) {
        std::vector<uint8_t> v = base;
        v.erase(v.begin() + 16, v.begin() + 24);
        std::vector<uint8_t> size;
        PutBe32(size, w);
        PutBe32(size, h);
        v.insert(v.begin() + 16, size.begin(), size.end());
        const uint32_t crc = badimages::Crc32(v.data() + 12, 17);
        for (int i = 0; i < 4; ++i)
            v[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        t.push_back({"a size that does not match the data", v});
    }
    {
        std::vector<uint8_t> v = base;
        const size_t at = ChunkAt(v, "IDAT");
        v[at] = 0x80;
        t.push_back({"an IDAT length over 2^31", v});
        v = base;
        v[at + 1] = 0x10;
        t.push_back({"an IDAT length past the end of the file", v});
    }
    for (const badimages::TBadFile& f : badimages::BadFileTable())
        if (std::string(f.what).rfind("PNG", 0) == 0) t.push_back({f.what, f.bytes});
    return t;
}

} // namespace

namespace {

// The streamed reader on the same file, given one thread or several: DecodePng's
// refusal, or its rows band after band.
void ExpectStreamedAsDecodePng(const std::vector<uint8_t>& png) {
    const TOutcome whole = Run([](TStream& s, TCliImage& i) { DecodePng(s, i); }, png);
    for (int threads : {1, 3}) {
        TSpanStream in(png);
        std::string message;
        int32_t rows = 0;
        try {
            auto reader = OpenPngReader(in, threads);
            TCliImage band;
            while (reader->ReadBand(band)) {
                ASSERT_TRUE(whole.ok);
                ASSERT_LE(rows + band.height, whole.image.height);
                for (int32_t y = 0; y < band.height; ++y)
                    ASSERT_EQ(0, std::memcmp(band.Row(y), whole.image.Row(rows + y), size_t(band.width) * 3));
                rows += band.height;
            }
        } catch (const EImageError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, whole.message) << threads << " threads";
        if (whole.ok) {
            EXPECT_EQ(rows, whole.image.height);
        }
    }
}

} // namespace

TEST(PngReader, DamagedFilesAreJudgedAsLibpngJudgesThem) {
    std::vector<std::string> taken;
    for (const TDamage& d : DamageTable()) {
        SCOPED_TRACE(d.what);
        ExpectJudgedAsLibpng(d.bytes);
        ExpectStreamedAsDecodePng(d.bytes);
        TSpanStream in(d.bytes);
        try {
            TCliImage image;
            DecodePng(in, image);
            taken.push_back(d.what);
        } catch (const EImageError&) {
        }
    }
    // libpng refuses every other fault; these it reads (extra data is dropped, an ancillary chunk
    // with a bad CRC passed over), and so do we, through libpng.
    const std::vector<std::string> expected = {"bad CRC of a text chunk before the data",
                                               "bytes after the zlib stream",
                                               "a row too many",
                                               "twice the rows",
                                               "one byte too many",
                                               "a reserved chunk name",
                                               "a size that does not match the data"};
    EXPECT_EQ(taken, expected);
}
