// colorcli on photographers' files: 16-bit samples, gray, and the metadata that travels with the
// pixels, through the built program on fixtures the tests write; plus the 16-bit consistency of
// solve, apply and export-cube.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <tiffio.h>

#include "ImageIO.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    int code = -1;
    std::string out, err;
};

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class DepthMetadata : public ::testing::Test {
  protected:
    static fs::path dir;
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("colorcli_depth_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static std::string P(const std::string& name) { return (dir / name).string(); }

    static TRun Run(const std::vector<std::string>& args) {
        std::string cmd =
            "ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86 '" + std::string(COLORCLI_PATH) + "'";
        for (const auto& a : args)
            cmd += " '" + a + "'";
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        cmd += " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        TRun r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(out);
        r.err = ReadText(err);
        return r;
    }
    static std::string Write(const std::string& name, const TCliImage& img, const TEncodeOptions& o = {}) {
        const std::string path = P(name);
        SaveImageFile(path, img, FormatFromExtension(path), nullptr, o);
        return path;
    }
    static TCliImage Read(const std::string& path) {
        TCliImage img;
        LoadImageFile(path, img);
        return img;
    }
};
fs::path DepthMetadata::dir;

// Random samples (two low bits never the same as a level times 257 would give).
TCliImage Picture(int32_t w, int32_t h, int depth, bool alpha, bool gray, uint32_t seed) {
    TCliImage img;
    img.Allocate(w, h, alpha);
    img.gray = gray;
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t g = uint8_t(rng());
            for (int c = 0; c < 3; ++c)
                img.Row(y)[3 * x + c] = gray ? g : uint8_t(rng());
            if (alpha) img.AlphaRow(y)[x] = uint8_t(rng());
        }
    if (depth == 16) {
        SetImageDepth(img, 16);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint16_t* p = img.Row16(y) + size_t(x) * size_t(img.Channels16());
                const uint16_t g = uint16_t(rng());
                for (int c = 0; c < img.Channels16(); ++c)
                    p[c] = (gray && c < 3) ? g : uint16_t(rng());
            }
        ReduceImage16(img);
    }
    return img;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v)
        b = uint8_t(rng());
    return v;
}

double PerInch(double v, uint8_t unit) {
    return unit == 2 ? v * 2.54 : v;
}

// A TIFF stored from another corner: `samples` (spp a pixel, file order) at 8 or 16 bits.
void WriteOrientedTiff(const std::string& path, uint32_t w, uint32_t h, uint16_t spp, int bits,
                       uint16_t orientation, const std::vector<uint16_t>& samples) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (spp == 2 || spp == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<uint8_t> line(size_t(w) * spp * size_t(bits / 8));
    for (uint32_t y = 0; y < h; ++y) {
        for (size_t i = 0; i < size_t(w) * spp; ++i) {
            const uint16_t v = samples[size_t(y) * w * spp + i];
            if (bits == 16)
                std::memcpy(line.data() + 2 * i, &v, 2);
            else
                line[i] = uint8_t((v + 128) / 257);
        }
        ASSERT_GE(TIFFWriteScanline(tif, line.data(), y, 0), 0);
    }
    TIFFClose(tif);
}

// TIFF-structured bytes in either byte order: entries of {tag, type, count, value bytes}.
struct TTiffBytes {
    bool little;
    std::vector<uint8_t> b;
    void U16(uint16_t v) {
        little ? (b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)))
               : (b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)));
    }
    void U32(uint32_t v) {
        little ? (U16(uint16_t(v)), U16(uint16_t(v >> 16))) : (U16(uint16_t(v >> 16)), U16(uint16_t(v)));
    }
    uint32_t Get(size_t at, int n) const {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint32_t(b.at(at + size_t(i))) << (8 * (little ? i : n - 1 - i));
        return v;
    }
};
// A big-endian EXIF block laid out as our TIFF reader lays one out, so that every format keeps it
// byte for byte: the first directory (the camera's make, the EXIF and GPS pointers), the EXIF
// directory (exposure, date), the GPS directory (version, latitude), then their values.
std::vector<uint8_t> ExifBlock() {
    TTiffBytes t{false, {'M', 'M'}};
    t.U16(42), t.U32(8);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        t.U16(tag), t.U16(type), t.U32(count), t.U32(value);
    };
    t.U16(3);
    t.U16(271), t.U16(2), t.U32(4), t.b.insert(t.b.end(), {'C', 'a', 'm', 0});
    entry(34665, 4, 1, 50), entry(34853, 4, 1, 80);
    t.U32(0);
    t.U16(2), entry(33434, 5, 1, 110), entry(36867, 2, 20, 118), t.U32(0);
    t.U16(2), t.U16(0), t.U16(1), t.U32(4), t.b.insert(t.b.end(), {2, 3, 0, 0});
    entry(2, 5, 3, 138), t.U32(0);
    t.U32(1), t.U32(250);
    const std::string date = "2026:12:31 23:59:58";
    t.b.insert(t.b.end(), date.begin(), date.end()), t.b.push_back(0);
    t.U32(52), t.U32(1), t.U32(13), t.U32(1), t.U32(3012), t.U32(100);
    return t.b;
}

// Every kind of metadata; the profile is no valid ICC data, so it can only travel as bytes, and it
// is large enough to need several JPEG segments.
TImageMetadata FullMetadata() {
    TImageMetadata m;
    m.icc = RandomBytes(150000, 7);
    m.exif = ExifBlock();
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
    m.xmp.assign(xmp.begin(), xmp.end());
    m.iptc = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04, 0x1C, 0x02,
              0x78, 0x00, 0x05, 'h',  'e',  'l',  'l',  'o'};
    m.texts = {{"Comment", "made by the test", false}, {"Title", "\xc3\xa9t\xc3\xa9", true}};
    m.xResolution = 300;
    m.yResolution = 150;
    m.resolutionUnit = 1;
    return m;
}

struct TEntry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> value; // as stored, in the file's byte order
    bool operator==(const TEntry&) const = default;
};

// Every entry of a directory and of the EXIF and GPS directories it points to, by tag (pointers
// kept as their tag only, since their offsets differ between files).
constexpr int kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

std::map<uint32_t, TEntry> TiffTags(const TTiffBytes& t) {
    std::map<uint32_t, TEntry> out;
    auto ifd = [&](uint32_t at, uint32_t exifPrefix, auto& self) -> void {
        const uint32_t n = t.Get(at, 2);
        for (uint32_t i = 0; i < n; ++i) {
            const size_t e = at + 2 + 12 * size_t(i);
            TEntry entry{uint16_t(t.Get(e, 2)), uint16_t(t.Get(e + 2, 2)), t.Get(e + 4, 4), {}};
            const size_t bytes = size_t(entry.count) * size_t(kTypeBytes[entry.type]);
            const size_t from = bytes <= 4 ? e + 8 : t.Get(e + 8, 4);
            entry.value.assign(t.b.begin() + long(from), t.b.begin() + long(from + bytes));
            if (entry.tag == 34665 || entry.tag == 34853) {
                self(t.Get(e + 8, 4), entry.tag == 34665 ? 0x10000 : 0x20000, self);
                entry.value.clear();
                entry.type = 4; // LONG or IFD, as the writer chose
            }
            out[exifPrefix + entry.tag] = entry;
        }
    };
    ifd(t.Get(4, 4), 0, ifd);
    return out;
}

// A 2x1 8-bit gray TIFF with camera tags, an EXIF directory (that points on to an
// interoperability directory) and a GPS directory.
std::vector<uint8_t> TiffWithExif(bool little) {
    TTiffBytes t{little, {}};
    t.b = little ? std::vector<uint8_t>{'I', 'I'} : std::vector<uint8_t>{'M', 'M'};
    t.U16(42);
    t.U32(8);
    const std::string model = "ModelX1", date = "2026:12:31 23:59:58";
    // Main directory at 8 (13 entries), EXIF directory at 170 (4 entries), GPS directory at 224
    // (3 entries), then data.
    const uint32_t exifAt = 170, gpsAt = exifAt + 2 + 48 + 4, dataAt = gpsAt + 2 + 36 + 4;
    const uint32_t modelAt = dataAt, pixelsAt = modelAt + 8, exposureAt = pixelsAt + 2,
                   dateAt = exposureAt + 8, focalAt = dateAt + 20, latitudeAt = focalAt + 8,
                   interopAt = latitudeAt + 24;
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        t.U16(tag), t.U16(type), t.U32(count);
        if (type == 3 && count == 1)
            t.U16(uint16_t(value)), t.U16(0);
        else
            t.U32(value);
    };
    t.U16(13);
    entry(256, 3, 1, 2), entry(257, 3, 1, 1), entry(258, 3, 1, 8), entry(259, 3, 1, 1), entry(262, 3, 1, 1);
    t.U16(271), t.U16(2), t.U32(4), t.b.insert(t.b.end(), {'C', 'a', 'm', 0});
    entry(272, 2, 8, modelAt), entry(273, 4, 1, pixelsAt), entry(277, 3, 1, 1), entry(278, 3, 1, 1);
    entry(279, 4, 1, 2), entry(34665, 4, 1, exifAt), entry(34853, 4, 1, gpsAt);
    t.U32(0);
    t.U16(4);
    entry(33434, 5, 1, exposureAt), entry(36867, 2, 20, dateAt), entry(37386, 5, 1, focalAt);
    entry(40965, 4, 1, interopAt);
    t.U32(0);
    t.U16(3);
    t.U16(0), t.U16(1), t.U32(4), t.b.insert(t.b.end(), {2, 3, 0, 0});
    t.U16(1), t.U16(2), t.U32(2), t.b.insert(t.b.end(), {'N', 0, 0, 0});
    entry(2, 5, 3, latitudeAt);
    t.U32(0);
    t.b.insert(t.b.end(), model.begin(), model.end()), t.b.push_back(0);
    t.b.insert(t.b.end(), {40, 200});
    t.U32(1), t.U32(250);
    t.b.insert(t.b.end(), date.begin(), date.end()), t.b.push_back(0);
    t.U32(35), t.U32(1);
    t.U32(52), t.U32(1), t.U32(13), t.U32(1), t.U32(3012), t.U32(100);
    t.U16(1), t.U16(1), t.U16(2), t.U32(4), t.b.insert(t.b.end(), {'R', '9', '8', 0}), t.U32(0);
    return t.b;
}

TEST_F(DepthMetadata, TiffExifAndGpsTravelTagByTag) {
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        const std::string tag = little ? "ii" : "mm";
        const std::vector<uint8_t> file = TiffWithExif(little);
        const std::string in = P("exif_" + tag + ".tif");
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
        const TCliImage loaded = Read(in);
        ASSERT_FALSE(loaded.meta.exif.empty());
        EXPECT_FALSE(loaded.meta.tiffExifNotRead);
        // The camera, EXIF and GPS tags, values as stored; the interoperability pointer is not carried.
        std::map<uint32_t, TEntry> want = TiffTags({little, file});
        for (auto it = want.begin(); it != want.end();)
            it = (it->first < 0x10000 && it->first != 271 && it->first != 272 && it->first != 34665 &&
                  it->first != 34853) ||
                         it->first == 0x10000 + 40965
                     ? want.erase(it)
                     : std::next(it);
        ASSERT_EQ(want.size(), 10u);
        EXPECT_EQ(TiffTags({little, loaded.meta.exif}), want);
        // JPEG, PNG and TIFF carry the block byte for byte.
        for (const char* ext : {"jpg", "png", "tif"}) {
            const std::string out = P("exif_" + tag + "_out." + ext);
            const TRun r = Run({"solve", in, "--out", out});
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err.find("EXIF"), std::string::npos) << r.err;
            EXPECT_EQ(Read(out).meta.exif, loaded.meta.exif) << ext;
        }
        // The TIFF written holds the entries themselves, in the input's byte order.
        const std::string text = ReadText(P("exif_" + tag + "_out.tif"));
        const TTiffBytes written{little, std::vector<uint8_t>(text.begin(), text.end())};
        ASSERT_EQ(written.b.at(0), little ? 'I' : 'M');
        const std::map<uint32_t, TEntry> got = TiffTags(written);
        for (const auto& [key, entry] : want) {
            ASSERT_EQ(got.count(key), 1u) << key;
            EXPECT_EQ(got.at(key), entry) << key;
        }
        // A TIFF from the JPEG keeps them as well.
        ASSERT_EQ(Run({"solve", P("exif_" + tag + "_out.jpg"), "--out", P("exif_" + tag + "_jpg.tif")}).code,
                  0);
        EXPECT_EQ(Read(P("exif_" + tag + "_jpg.tif")).meta.exif, loaded.meta.exif);
    }
    // An EXIF block whose directories lie outside it cannot become TIFF directories: the TIFF is
    // written without them and says so.
    TCliImage pic = Picture(8, 4, 8, false, false, 2);
    pic.meta.exif = {'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0, 0, 0};
    const std::string png = Write("bad_exif.png", pic);
    const TRun r = Run({"solve", png, "--out", P("bad_exif.tif")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("EXIF entries that do not read soundly"), std::string::npos) << r.err;
    EXPECT_TRUE(Read(P("bad_exif.tif")).meta.exif.empty());
}

TEST_F(DepthMetadata, FormatsDepthsAndMetadataKinds) {
    struct Kinds {
        bool icc, exif, xmp, iptc, texts, resolution;
    };
    // What each output format keeps.
    const std::map<std::string, Kinds> keeps = {
        {"png", {true, true, true, false, true, true}},
        {"jpg", {true, true, true, true, false, true}},
        {"tif", {true, true, true, true, false, true}},
        {"bmp", {false, false, false, false, false, false}},
    };
    struct In {
        const char* ext;
        int depth;
    } inputs[] = {{"png", 8}, {"png", 16}, {"tif", 8}, {"tif", 16}, {"jpg", 8}};
    const TImageMetadata full = FullMetadata();
    for (const In& in : inputs) {
        TCliImage pic = Picture(24, 16, in.depth, false, false, 3);
        pic.meta = full;
        const std::string tag = std::string(in.ext) + std::to_string(in.depth);
        const std::string inPath = Write("in" + tag + "." + in.ext, pic);
        // What the input file itself holds is what the reader gives back.
        const TCliImage loaded = Read(inPath);
        const Kinds& had = keeps.at(in.ext);
        for (const auto& [ext, k] : keeps) {
            SCOPED_TRACE(tag + " -> " + ext);
            const std::string out = P("out" + tag + "." + ext);
            const TRun r = Run({"solve", inPath, "--out", out});
            ASSERT_EQ(r.code, 0) << r.err;
            const TCliImage got = Read(out);
            const TImageMetadata& m = got.meta;
            EXPECT_EQ(m.icc == full.icc, had.icc && k.icc);
            EXPECT_EQ(m.icc.empty(), !(had.icc && k.icc));
            EXPECT_EQ(m.exif == full.exif, had.exif && k.exif);
            EXPECT_EQ(m.xmp == full.xmp, had.xmp && k.xmp);
            EXPECT_EQ(m.iptc == full.iptc, had.iptc && k.iptc);
            EXPECT_EQ(m.texts == full.texts, had.texts && k.texts);
            const bool res = had.resolution && k.resolution;
            ASSERT_EQ(m.xResolution > 0, res);
            if (res) {
                EXPECT_NEAR(PerInch(m.xResolution, m.resolutionUnit), 300, 1.5);
                EXPECT_NEAR(PerInch(m.yResolution, m.resolutionUnit), 150, 1.5);
            }
            // Every kind the output lacks and the input had is named on stderr.
            if (had.iptc && !k.iptc) {
                EXPECT_NE(r.err.find("IPTC"), std::string::npos) << r.err;
            }
            if (had.icc && !k.icc) {
                EXPECT_NE(r.err.find("ICC profile"), std::string::npos) << r.err;
            }
            // Depth follows the input where the output holds it; no regions leave the pixels as read.
            const int depth = (ext == "png" || ext == "tif") ? in.depth : 8;
            EXPECT_EQ(got.depth, depth);
            if (ext == "png" || ext == "tif" || ext == "bmp") {
                if (depth == 16) {
                    EXPECT_EQ(got.pixels16, loaded.pixels16);
                }
                for (int32_t y = 0; y < got.height; ++y)
                    ASSERT_EQ(0, std::memcmp(got.Row(y), loaded.Row(y), size_t(got.width) * 3));
            }
        }
        // --strip drops every kind, in every output.
        for (const char* ext : {"png", "jpg", "tif"}) {
            const std::string out = P("strip" + tag + "." + ext);
            ASSERT_EQ(Run({"solve", inPath, "--strip", "--out", out}).code, 0);
            const TImageMetadata m = Read(out).meta;
            EXPECT_TRUE(m.icc.empty() && m.exif.empty() && m.xmp.empty() && m.iptc.empty() &&
                        m.texts.empty() && m.xResolution == 0)
                << tag << " -> " << ext;
        }
    }
    // TIFFs stored from every corner, RGB and gray with alpha: 16 bits stay 16, and the pixels are
    // turned round exactly as the 8-bit reading of the same file turns them.
    struct Corner {
        uint16_t orientation;
        bool mirror, upsideDown;
    } corners[] = {{1, false, false}, {2, true, false}, {3, true, true}, {4, false, true},
                   {5, false, false}, {6, true, false}, {7, true, true}, {8, false, true}};
    const uint32_t w = 5, h = 3;
    for (const uint16_t spp : {uint16_t(3), uint16_t(2)}) {
        std::vector<uint16_t> samples(size_t(w) * h * spp);
        std::mt19937 rng(spp);
        for (uint16_t& v : samples)
            v = uint16_t(rng());
        for (const Corner& c : corners) {
            const std::string tag = "o" + std::to_string(c.orientation) + "s" + std::to_string(spp);
            SCOPED_TRACE(tag);
            const std::string in16 = P(tag + "_16.tif"), in8 = P(tag + "_8.tif");
            WriteOrientedTiff(in16, w, h, spp, 16, c.orientation, samples);
            WriteOrientedTiff(in8, w, h, spp, 8, c.orientation, samples);
            const TCliImage deep = Read(in16), eight = Read(in8);
            ASSERT_EQ(deep.depth, 16);
            EXPECT_EQ(deep.gray, spp == 2);
            ASSERT_EQ(eight.depth, 8);
            EXPECT_EQ(deep.pixels, eight.pixels);
            EXPECT_EQ(deep.alpha, eight.alpha);
            const int colors = spp >= 3 ? 3 : 1;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint32_t sx = c.mirror ? w - 1 - x : x, sy = c.upsideDown ? h - 1 - y : y;
                    const uint16_t* s = samples.data() + (size_t(sy) * w + sx) * spp;
                    const uint16_t* d = deep.Row16(int32_t(y)) + size_t(x) * size_t(deep.Channels16());
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(d[k], s[colors == 3 ? 2 - k : 0]) << x << "," << y;
                    if (colors == 1) {
                        ASSERT_EQ(d[3], s[1]) << x << "," << y;
                    }
                }
            // Written upright, at 16 bits, with the same samples.
            const std::string out = P(tag + "_out.tif");
            ASSERT_EQ(Run({"solve", in16, "--out", out}).code, 0);
            const TCliImage back = Read(out);
            EXPECT_EQ(back.depth, 16);
            EXPECT_EQ(back.pixels16, deep.pixels16);
        }
    }
}

TEST_F(DepthMetadata, DepthOptionAndAlphaGrayLayouts) {
    struct Case {
        const char* ext;
        bool alpha, gray;
    } cases[] = {{"png", false, false}, {"png", true, false}, {"png", false, true}, {"png", true, true},
                 {"tif", false, false}, {"tif", true, false}, {"tif", false, true}, {"tif", true, true}};
    for (const Case& c : cases) {
        const std::string tag = std::string(c.ext) + (c.alpha ? "a" : "") + (c.gray ? "g" : "");
        SCOPED_TRACE(tag);
        const TCliImage pic = Picture(20, 12, 16, c.alpha, c.gray, 11);
        const std::string in = Write("lay" + tag + "." + c.ext, pic);
        const TCliImage back = Read(in);
        EXPECT_EQ(back.depth, 16);
        EXPECT_EQ(back.gray, c.gray);
        EXPECT_EQ(back.hasAlpha, c.alpha);
        EXPECT_EQ(back.pixels16, pic.pixels16);
        // --depth 8 writes the reduction; --depth 16 of that gives every level times 257.
        const std::string out8 = P("lay8" + tag + "." + c.ext), out16 = P("lay16" + tag + "." + c.ext);
        ASSERT_EQ(Run({"solve", in, "--depth", "8", "--out", out8}).code, 0);
        const TCliImage eight = Read(out8);
        EXPECT_EQ(eight.depth, 8);
        EXPECT_EQ(eight.gray, c.gray);
        EXPECT_EQ(eight.pixels, pic.pixels);
        EXPECT_EQ(eight.alpha, pic.alpha);
        ASSERT_EQ(Run({"solve", out8, "--depth", "16", "--out", out16}).code, 0);
        const TCliImage sixteen = Read(out16);
        ASSERT_EQ(sixteen.depth, 16);
        for (int32_t y = 0; y < pic.height; ++y)
            for (int32_t x = 0; x < pic.width; ++x) {
                const uint16_t* p = sixteen.Row16(y) + size_t(x) * size_t(sixteen.Channels16());
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(p[k], eight.Row(y)[3 * x + k] * 257);
                if (c.alpha) {
                    ASSERT_EQ(p[3], eight.AlphaRow(y)[x] * 257);
                }
            }
    }
    // A correction that makes a gray image's channels differ writes RGB and says so.
    const std::string gray = Write("gray.png", Picture(20, 12, 16, false, true, 5));
    const TRun r = Run({"solve", gray, "--white", "0,0,20,12", "--white-target", "rgb:255,200,150", "--out",
                        P("gray_rgb.png")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(Read(P("gray_rgb.png")).gray);
    EXPECT_NE(r.err.find("written as RGB"), std::string::npos) << r.err;
    // One that leaves them equal keeps it gray.
    ASSERT_EQ(Run({"solve", gray, "--auto", "--out", P("gray_gray.png")}).code, 0);
    EXPECT_TRUE(Read(P("gray_gray.png")).gray);
    EXPECT_NE(Run({"solve", gray, "--depth", "12", "--out", P("x.png")}).code, 0);
    // Gray travels through JPEG too, both ways.
    ASSERT_EQ(Run({"solve", gray, "--auto", "--out", P("gray.jpg")}).code, 0);
    EXPECT_TRUE(Read(P("gray.jpg")).gray);
    ASSERT_EQ(Run({"solve", P("gray.jpg"), "--out", P("gray_again.tif")}).code, 0);
    EXPECT_TRUE(Read(P("gray_again.tif")).gray);
}

TEST_F(DepthMetadata, JpegQualityAndSubsamplingFollowTheInput) {
    TCliImage pic = Picture(32, 32, 8, false, false, 9);
    pic.meta.jpegHSampling = pic.meta.jpegVSampling = 1; // 4:4:4
    const std::string in77 = Write("q77.jpg", pic, [] {
        TEncodeOptions o;
        o.quality = 77;
        return o;
    }());
    EXPECT_EQ(Read(in77).meta.jpegQuality, 77);
    ASSERT_EQ(Run({"solve", in77, "--out", P("q77_out.jpg")}).code, 0);
    const TCliImage same = Read(P("q77_out.jpg"));
    EXPECT_EQ(same.meta.jpegQuality, 77);
    EXPECT_EQ(same.meta.jpegHSampling, 1);
    EXPECT_EQ(same.meta.jpegVSampling, 1);
    ASSERT_EQ(Run({"solve", in77, "--quality", "40", "--out", P("q40.jpg")}).code, 0);
    EXPECT_EQ(Read(P("q40.jpg")).meta.jpegQuality, 40);
    // Other inputs get 92 and libjpeg's 4:2:0.
    const std::string png = Write("q.png", Picture(32, 32, 8, false, false, 9));
    ASSERT_EQ(Run({"solve", png, "--out", P("q92.jpg")}).code, 0);
    const TCliImage def = Read(P("q92.jpg"));
    EXPECT_EQ(def.meta.jpegQuality, 92);
    EXPECT_EQ(def.meta.jpegHSampling, 2);
    EXPECT_EQ(def.meta.jpegVSampling, 2);
    EXPECT_EQ(Run({"solve", png, "--quality", "0", "--out", P("x.jpg")}).code, 2);
    EXPECT_EQ(Run({"solve", png, "--quality", "101", "--out", P("x.jpg")}).code, 2);
}

std::vector<std::vector<int>> LutOf(const std::string& json) {
    std::vector<std::vector<int>> t;
    std::vector<int> cur;
    int depth = 0, value = -1;
    for (char ch : json) {
        if (ch == '[') ++depth, cur.clear(), value = -1;
        if (ch >= '0' && ch <= '9') value = (value < 0 ? 0 : value * 10) + (ch - '0');
        if ((ch == ',' || ch == ']') && value >= 0 && depth == 2) cur.push_back(value), value = -1;
        if (ch == ']' && depth-- == 2) t.push_back(cur);
    }
    return t;
}

TEST_F(DepthMetadata, SixteenBitSolveMeasuresTheReductionAndHitsTheLevels) {
    // Rows 0..7 random 16-bit samples; row 8 every level times 257 in every channel.
    TCliImage pic = Picture(256, 9, 16, false, false, 17);
    for (int32_t x = 0; x < 256; ++x)
        for (int c = 0; c < 3; ++c)
            pic.Row16(8)[3 * x + c] = uint16_t(x * 257);
    ReduceImage16(pic);
    const std::string in16 = Write("solve16.png", pic);
    TCliImage reduced = pic;
    SetImageDepth(reduced, 8);
    const std::string in8 = Write("solve8.png", reduced);
    const std::vector<std::string> regions = {"--color",        "10,0,200,8", "--active-color",
                                              "rgb:220,120,40", "--white",    "0,0,256,8",
                                              "--white-level",  "mean",       "--auto"};
    std::vector<std::string> a16 = {"solve", in16, "--lut", P("lut16.json"), "--out", P("solved16.tif")};
    std::vector<std::string> a8 = {"solve", in8, "--lut", P("lut8.json"), "--out", P("solved8.png")};
    a16.insert(a16.end(), regions.begin(), regions.end());
    a8.insert(a8.end(), regions.begin(), regions.end());
    ASSERT_EQ(Run(a16).code, 0);
    ASSERT_EQ(Run(a8).code, 0);
    const std::string lut = ReadText(P("lut16.json"));
    EXPECT_EQ(lut, ReadText(P("lut8.json")));
    const auto tables = LutOf(lut);
    ASSERT_EQ(tables.size(), 4u);
    const TCliImage out16 = Read(P("solved16.tif")), out8 = Read(P("solved8.png"));
    ASSERT_EQ(out16.depth, 16);
    bool moved = false;
    for (int32_t x = 0; x < 256; ++x)
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(out16.Row16(8)[3 * x + c], tables[size_t(c)][size_t(x)] * 257) << x << " " << c;
            ASSERT_EQ(out8.Row(8)[3 * x + c], tables[size_t(c)][size_t(x)]);
            moved = moved || tables[size_t(c)][size_t(x)] != x;
        }
    EXPECT_TRUE(moved);
    // Between two levels the 16-bit result lies between the table's values at them.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = pic.Row16(y)[3 * x + c], i = std::min(254, v / 257);
                const int a = tables[size_t(c)][size_t(i)] * 257, b = tables[size_t(c)][size_t(i) + 1] * 257;
                const int out = out16.Row16(y)[3 * x + c];
                ASSERT_GE(out, std::min(a, b)) << v;
                ASSERT_LE(out, std::max(a, b)) << v;
            }
}

TEST_F(DepthMetadata, SixteenBitApplyIsTheCubeReadAtSixteenBits) {
    const TCliImage base = Picture(64, 8, 8, false, false, 23);
    const std::string in8 = Write("cube_base.png", base);
    ASSERT_EQ(Run({"solve", in8, "--color", "0,0,64,8", "--active-color", "rgb:200,150,60", "--auto",
                   "--exp-out", P("c.exp")})
                  .code,
              0);
    ASSERT_EQ(Run({"export-cube", "--exp", P("c.exp"), P("c.cube")}).code, 0);
    std::istringstream cube(ReadText(P("c.cube")));
    std::vector<std::array<double, 3>> rows;
    for (std::string line; std::getline(cube, line);) {
        std::istringstream ls(line);
        std::array<double, 3> v;
        if (line.empty() || !(line[0] == '0' || line[0] == '1')) continue;
        if (ls >> v[0] >> v[1] >> v[2]) rows.push_back(v);
    }
    ASSERT_EQ(rows.size(), 256u);
    const TCliImage pic = Picture(64, 8, 16, true, false, 29);
    const std::string in16 = Write("cube16.tif", pic);
    fs::create_directories(P("cube_out"));
    ASSERT_EQ(Run({"apply", "--exp", P("c.exp"), in16, "--out-dir", P("cube_out")}).code, 0);
    const TCliImage got = Read(P("cube_out/cube16.tif"));
    ASSERT_EQ(got.depth, 16);
    for (int32_t y = 0; y < pic.height; ++y)
        for (int32_t x = 0; x < pic.width; ++x)
            for (int c = 0; c < 4; ++c) {
                const uint16_t v = pic.Row16(y)[4 * x + c], out = got.Row16(y)[4 * x + c];
                if (c == 3) {
                    ASSERT_EQ(out, v); // alpha
                    continue;
                }
                // A 16-bit consumer: the position in the table, linear between entries. Cube rows are R G B.
                const double pos = v / 65535.0 * 255;
                const int i = std::min(254, int(pos));
                const double t = pos - i, a = rows[size_t(i)][2 - c], b = rows[size_t(i) + 1][2 - c];
                const double want = (a + (b - a) * t) * 65535;
                ASSERT_LE(std::fabs(out - want), 1.0) << x << "," << y << " c" << c << " v" << v;
            }
}

} // namespace
