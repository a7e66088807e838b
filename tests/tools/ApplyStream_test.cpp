// apply's rows through the correction in bands: the files it writes are the bytes of correcting the
// whole image at once and encoding it, for every format, depth and layout; a reader that fails
// part way leaves no file; gray stays gray exactly when the tables allow it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ImageIO.h"
#include "RowStream.h"
#include "SolveCommand.h"
#include "engine/ApplyCorrection.h"
#include "engine/Lut16.h"
#include "experiences/CorrectionList.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    const std::string s = ReadText(p);
    return {s.begin(), s.end()};
}

// A strong cast taken out: every channel its own curve, none the identity.
TCorrection StrongCorrection(bool equalChannels) {
    TLutBlock b = TLutBlock::Identity();
    for (int v = 0; v < 256; ++v) {
        b.Table(0)[v] = uint8_t(std::clamp(v * 13 / 10 - 20, 0, 255));
        b.Table(1)[v] = equalChannels ? b.Table(0)[v] : uint8_t(255 * std::pow(v / 255.0, 0.8) + 0.5);
        b.Table(2)[v] = equalChannels ? b.Table(0)[v] : uint8_t(std::clamp(v * 7 / 10 + 30, 0, 255));
    }
    TCorrection c;
    c.blocks.push_back(b);
    return c;
}

// 8-bit rows, and 16-bit samples that are not all multiples of 257.
TCliImage Picture(int32_t w, int32_t h, int depth, bool alpha, bool gray, uint32_t seed) {
    TCliImage img;
    img.Allocate(w, h, alpha);
    img.gray = gray;
    std::mt19937 rng(seed);
    if (depth == 16) {
        img.depth = 16;
        img.pixels16.resize(size_t(w) * size_t(h) * size_t(img.Channels16()));
        for (int32_t y = 0; y < h; ++y) {
            uint16_t* p = img.Row16(y);
            for (int32_t x = 0; x < w; ++x, p += img.Channels16()) {
                const uint16_t v = uint16_t(rng());
                for (int c = 0; c < 3; ++c)
                    p[c] = gray ? v : uint16_t(rng());
                if (alpha) p[3] = uint16_t(rng());
            }
        }
        ReduceImage16(img);
        return img;
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = uint8_t(rng());
            for (int c = 0; c < 3; ++c)
                img.Row(y)[3 * x + c] = gray ? v : uint8_t(rng());
        }
        if (alpha)
            for (int32_t x = 0; x < w; ++x)
                img.AlphaRow(y)[x] = uint8_t(rng());
    }
    return img;
}

// What colorcli wrote before images went through in bands: the whole image corrected in place,
// brought to the written depth, then encoded at once.
std::vector<uint8_t> WholeImageBytes(const std::string& input, const TCorrection& correction,
                                     TImageFormat format, const TEncodeOptions& options) {
    TCliImage img;
    LoadImageFile(input, img);
    if (img.depth == 16) {
        const TLut16Set luts = BuildCorrectionLut16(correction);
        const int n = img.Channels16();
        const TImageDesc16 d{img.pixels16.data(), img.width, img.height, img.width * n, uint8_t(n), 3};
        ApplyLut16(luts, d, d);
    } else {
        ApplyCorrection(img.Desc(), img.Desc(), correction);
    }
    SetImageDepth(img, FormatHolds16(format) ? (options.depth ? options.depth : img.depth) : 8);
    if (img.gray && !ImageChannelsEqual(img)) img.gray = false;
    if (format == TImageFormat::Tiff) return EncodeTiff(img);
    std::vector<std::string> dropped;
    TEncodeOptions o = options;
    o.dropped = &dropped;
    return EncodeImage(img, format, o);
}

// Gives an image in bands of `rows` rows, and fails instead of giving band `failAt`.
class TBandsOf final : public TImageReader {
  public:
    TBandsOf(TCliImage image, int32_t rows, int failAt = -1)
        : image_(std::move(image)), rows_(rows), failAt_(failAt) {
        header_.width = image_.width;
        header_.height = image_.height;
        header_.hasAlpha = image_.hasAlpha;
        header_.depth = image_.depth;
        header_.gray = image_.gray;
        header_.meta = image_.meta;
    }
    bool ReadBand(TCliImage& band) override {
        if (next_ >= image_.height) return false;
        if (given_++ == failAt_) throw EImageError("PNG: data truncated in the middle");
        const int32_t n = std::min(rows_, image_.height - next_);
        ShapeBand(band, header_, n);
        for (int32_t y = 0; y < n; ++y) {
            if (image_.depth == 16) {
                std::memcpy(band.Row16(y), image_.Row16(next_ + y),
                            size_t(image_.width) * size_t(image_.Channels16()) * 2);
            } else {
                std::memcpy(band.Row(y), image_.Row(next_ + y), size_t(image_.stride));
                if (image_.hasAlpha)
                    std::memcpy(band.AlphaRow(y), image_.AlphaRow(next_ + y), size_t(image_.width));
            }
        }
        next_ += n;
        return true;
    }

  private:
    TCliImage image_;
    int32_t rows_, next_ = 0;
    int given_ = 0, failAt_;
};

class ApplyStream : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("apply_stream_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }

    // The experience file of `correction`, and the correction as apply reads it back.
    TCorrection Experience(const TCorrection& correction, const std::string& name) {
        TCorrectionList list;
        list.AddCopy(correction);
        EXPECT_TRUE(list.SaveToFile(P(name)));
        TCorrection stored;
        stored.blocks.push_back(list.Composed());
        return stored;
    }

    int Run(const std::vector<std::string>& args, std::string* err = nullptr) {
        std::string cmd = "ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86 " + Quote(COLORCLI_PATH);
        for (const auto& a : args)
            cmd += " " + Quote(a);
        cmd += " >" + Quote(P("stdout.txt")) + " 2>" + Quote(P("stderr.txt"));
        const int status = std::system(cmd.c_str());
        if (err) *err = ReadText(P("stderr.txt"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

struct TLayout {
    const char* ext;
    int depth;
    bool alpha, gray;
};

const TLayout kLayouts[] = {
    {"png", 8, false, false},  {"png", 8, true, false},  {"png", 16, false, false}, {"png", 16, true, false},
    {"png", 8, false, true},   {"png", 16, true, true},  {"tif", 8, false, false},  {"tif", 8, true, false},
    {"tif", 16, false, false}, {"tif", 16, true, false}, {"tif", 16, false, true},  {"jpg", 8, false, false},
    {"jpg", 8, false, true},
};

} // namespace

TEST_F(ApplyStream, BandsGiveTheBytesOfTheWholeImageInEveryFormatDepthAndLayout) {
    const TCorrection stored = Experience(StrongCorrection(false), "cast.exp");
    for (const TLayout& c : kLayouts) {
        const std::string tag =
            std::string(c.ext) + std::to_string(c.depth) + (c.alpha ? "a" : "") + (c.gray ? "g" : "");
        SCOPED_TRACE(tag);
        const std::string name = "in_" + tag + "." + c.ext, input = P(name);
        // 300 rows: many bands of 7 rows, the last one short.
        SaveImageFile(input, Picture(53, 300, c.depth, c.alpha, c.gray, 7), FormatFromExtension(input));
        const TImageFormat format = FormatFromExtension(input);
        const std::vector<uint8_t> expected = WholeImageBytes(input, stored, format, {});
        ASSERT_FALSE(expected.empty());

        // The program, whose readers give bands of their own heights.
        std::string err;
        ASSERT_EQ(Run({"apply", "--exp", P("cast.exp"), input, "--out-dir", P("out"), "--jobs", "3"}, &err),
                  0)
            << err;
        EXPECT_EQ(ReadBytes(dir_ / "out" / name), expected);
        if (c.gray) {
            EXPECT_NE(err.find("written as RGB"), std::string::npos) << err;
        }

        // Bands of 7 rows through the same steps in this process.
        TCliImage img;
        LoadImageFile(input, img);
        TBandsOf reader(std::move(img), 7);
        std::vector<std::string> notes;
        TEncodeOptions options;
        options.threads = 2;
        const std::string banded = P("banded_" + name);
        WriteCorrectedImage(reader, input, TPreparedCorrection(stored), banded, format, options, notes);
        EXPECT_EQ(ReadBytes(banded), expected);
    }
}

TEST_F(ApplyStream, WrittenDepthFollowsTheOptionBandByBand) {
    const TCorrection stored = Experience(StrongCorrection(false), "cast.exp");
    for (const auto& [from, to, ext] :
         {std::tuple{8, 16, "png"}, {16, 8, "png"}, {8, 16, "tif"}, {16, 8, "tif"}}) {
        SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to) + " " + ext);
        const std::string input = P("d" + std::to_string(from) + "." + ext);
        SaveImageFile(input, Picture(31, 90, from, true, false, 3), FormatFromExtension(input));
        TEncodeOptions options;
        options.depth = to;
        const std::vector<uint8_t> expected =
            WholeImageBytes(input, stored, FormatFromExtension(input), options);
        TCliImage img;
        LoadImageFile(input, img);
        TBandsOf reader(std::move(img), 16);
        std::vector<std::string> notes;
        WriteCorrectedImage(reader, input, TPreparedCorrection(stored), P("d.out." + std::string(ext)),
                            FormatFromExtension(input), options, notes);
        EXPECT_EQ(ReadBytes(P("d.out." + std::string(ext))), expected);
    }
}

TEST_F(ApplyStream, GrayStaysGrayExactlyWhenTheChannelTablesAreEqual) {
    const TImageFormat png = TImageFormat::Png;
    TCorrection equal = StrongCorrection(true);
    // Equal everywhere except at level 3, which the picture below never holds.
    TCorrection almost = equal;
    almost.blocks[0].Table(2)[3] = 200;
    for (const auto& [correction, gray] : {std::pair{&equal, true}, {&almost, false}}) {
        TCliImage picture = Picture(40, 40, 8, false, true, 5);
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width * 3; ++x)
                picture.Row(y)[x] = std::max<uint8_t>(picture.Row(y)[x], 10);
        TBandsOf reader(std::move(picture), 16);
        std::vector<std::string> notes;
        WriteCorrectedImage(reader, "gray.png", TPreparedCorrection(*correction), P("gray.png"), png, {},
                            notes);
        TCliImage back;
        LoadImageFile(P("gray.png"), back);
        EXPECT_EQ(back.gray, gray);
        EXPECT_TRUE(ImageChannelsEqual(back)) << "the pixels are gray either way";
        EXPECT_EQ(notes.size(), gray ? 0u : 1u);
    }
    // 16-bit input: the 16-bit tables decide.
    EXPECT_TRUE(TPreparedCorrection(equal).KeepsGray(16));
    EXPECT_FALSE(TPreparedCorrection(almost).KeepsGray(16));
}

TEST_F(ApplyStream, AReaderThatFailsPartWayLeavesNoFileAndNamesTheImage) {
    const TCorrection stored = Experience(StrongCorrection(false), "cast.exp");
    for (const char* ext : {"png", "jpg", "tif"}) {
        SCOPED_TRACE(ext);
        const std::string out = (dir_ / "out" / (std::string("failed.") + ext)).string();
        TBandsOf reader(Picture(64, 200, 8, false, false, 9), 16, 3);
        std::vector<std::string> notes;
        try {
            WriteCorrectedImage(reader, "input-name.png", TPreparedCorrection(stored), out,
                                TImageFormat::Unknown, {}, notes);
            ADD_FAILURE() << "no error";
        } catch (const EImageError& e) {
            EXPECT_EQ(std::string(e.what()), "input-name.png: PNG: data truncated in the middle");
        }
        EXPECT_FALSE(fs::exists(out));
    }
    // Truncated files through the program: the image is named, nothing is written for it, the
    // next image is still done.
    for (const char* ext : {"png", "jpg", "tif"}) {
        SCOPED_TRACE(ext);
        const std::string whole = P(std::string("whole.") + ext), cut = P(std::string("cut.") + ext);
        SaveImageFile(whole, Picture(120, 400, 8, false, false, 4), FormatFromExtension(whole));
        std::vector<uint8_t> bytes = ReadBytes(whole);
        bytes.resize(bytes.size() / 2);
        std::ofstream(cut, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::string err;
        EXPECT_EQ(Run({"apply", "--exp", P("cast.exp"), cut, whole, "--out-dir", P("out")}, &err), 1);
        EXPECT_NE(err.find("[1/2] " + cut + ": "), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir_ / "out" / (std::string("cut.") + ext)));
        EXPECT_TRUE(fs::exists(dir_ / "out" / (std::string("whole.") + ext)));
    }
    // No temporary file of a failed save is left.
    for (const auto& entry : fs::directory_iterator(dir_ / "out"))
        EXPECT_EQ(entry.path().filename().string().find(".tgsave-"), std::string::npos) << entry.path();
}
