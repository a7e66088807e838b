// The streamed JPEG reader and writer against libjpeg used the plain way, one row after another on
// one thread: the same pixels out of every file, the same bytes out of every band and thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "ImageIO.h"
#include "RowStream.h"

namespace {

struct TPicture {
    const char* name;
    int32_t width, height;
    uint8_t h, v; // luma sampling of the written file; 0 for gray
};

// Sizes that leave partial MCUs at the right and bottom, one stripe and many.
const TPicture kPictures[] = {
    {"4:2:0, several stripes", 701, 523, 2, 2},
    {"4:2:2", 333, 701, 2, 1},
    {"4:4:4", 250, 613, 1, 1},
    {"4:4:0", 190, 400, 1, 2},
    {"gray", 517, 389, 0, 0},
    {"one pixel", 1, 1, 2, 2},
    {"one row", 613, 1, 2, 2},
    {"one column", 1, 613, 2, 2},
    {"wide", 4100, 40, 2, 2},
};

// A photograph's mix of smooth areas, edges and grain.
TCliImage Picture(const TPicture& p, uint32_t seed = 7) {
    TCliImage img;
    img.Allocate(p.width, p.height, false);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            uint8_t* px = img.Row(y) + 3 * x;
            const int grain = int(rng() % 17) - 8;
            const int edge = ((x / 37 + y / 29) % 2) * 60;
            for (int c = 0; c < 3; ++c)
                px[c] = uint8_t(std::clamp(40 + (x * (c + 1) + y * (3 - c)) % 150 + edge + grain, 0, 255));
            if (p.h == 0) px[1] = px[2] = px[0];
        }
    img.gray = p.h == 0;
    img.meta.jpegHSampling = p.h;
    img.meta.jpegVSampling = p.v;
    return img;
}

struct TLibjpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
void LibjpegExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<TLibjpegError*>(cinfo->err)->jump, 1);
}

// libjpeg on its own: every row in order, optimised tables, one restart interval every
// `restart` MCUs, the picture's sampling.
bool PlainEncode(const TCliImage& img, int quality, unsigned restart, unsigned char** out,
                 unsigned long* size, bool optimize = true) {
    jpeg_compress_struct c{};
    TLibjpegError e;
    c.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = LibjpegExit;
    std::vector<uint8_t> gray(size_t(img.width));
    if (setjmp(e.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, size);
    c.image_width = JDIMENSION(img.width);
    c.image_height = JDIMENSION(img.height);
    c.input_components = img.gray ? 1 : 3;
    c.in_color_space = img.gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (!img.gray) {
        c.comp_info[0].h_samp_factor = img.meta.jpegHSampling;
        c.comp_info[0].v_samp_factor = img.meta.jpegVSampling;
    }
    c.optimize_coding = optimize;
    c.restart_interval = restart;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.Row(int32_t(c.next_scanline)));
        if (img.gray) {
            for (int32_t x = 0; x < img.width; ++x)
                gray[size_t(x)] = row[3 * x];
            row = gray.data();
        }
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// A picture of several decoder stripes.
const TPicture kTall = {"tall", 1203, 1801, 2, 2};

struct TLibjpegLayout {
    const char* name;
    int h0, v0, h1, v1; // luma and chroma sampling
    bool gray, progressive, arithmetic;
};
const TLibjpegLayout kLibjpegLayouts[] = {
    {"libjpeg 4:2:0", 2, 2, 1, 1, false, false, false},
    {"libjpeg 4:2:2", 2, 1, 1, 1, false, false, false},
    {"libjpeg 4:4:4", 1, 1, 1, 1, false, false, false},
    {"libjpeg 4:1:1", 4, 1, 1, 1, false, false, false},
    {"libjpeg 1x4 luma", 1, 4, 1, 1, false, false, false},
    {"libjpeg 2x2 chroma", 2, 2, 1, 2, false, false, false},
    {"libjpeg gray", 1, 1, 1, 1, true, false, false},
    {"libjpeg progressive", 2, 2, 1, 1, false, true, false},
    {"libjpeg arithmetic", 2, 2, 1, 1, false, false, true},
};

std::vector<uint8_t> LibjpegFile(const TCliImage& img, const TLibjpegLayout& l) {
    jpeg_compress_struct c{};
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(img.width);
    c.image_height = JDIMENSION(img.height);
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    if (l.gray) {
        jpeg_set_colorspace(&c, JCS_GRAYSCALE);
    } else {
        c.comp_info[0].h_samp_factor = l.h0;
        c.comp_info[0].v_samp_factor = l.v0;
        for (int i = 1; i < 3; ++i) {
            c.comp_info[i].h_samp_factor = l.h1;
            c.comp_info[i].v_samp_factor = l.v1;
        }
    }
    if (l.progressive) jpeg_simple_progression(&c);
    c.arith_code = l.arithmetic;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.Row(int32_t(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    free(out);
    return file;
}

// libjpeg's rows of a file, one after another, as blue, green, red.
std::vector<uint8_t> PlainDecode(const std::vector<uint8_t>& file, int32_t& w, int32_t& h) {
    jpeg_decompress_struct d{};
    TLibjpegError e;
    d.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = LibjpegExit;
    std::vector<uint8_t> px;
    if (setjmp(e.jump)) {
        jpeg_destroy_decompress(&d);
        return {};
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    w = int32_t(d.output_width);
    h = int32_t(d.output_height);
    px.resize(size_t(w) * size_t(h) * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = px.data() + size_t(d.output_scanline) * size_t(w) * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return px;
}

// The restart interval a file declares (0 without one).
unsigned RestartInterval(const std::vector<uint8_t>& file) {
    for (size_t i = 2; i + 6 <= file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDD) return unsigned(file[i + 4]) << 8 | file[i + 5];
    return 0;
}

TImageHeader HeaderOf(const TCliImage& img) {
    TImageHeader h;
    h.width = img.width;
    h.height = img.height;
    h.gray = img.gray;
    h.meta = img.meta;
    return h;
}

// Through OpenJpegWriter in bands of `bandRows` (the last one shorter).
std::vector<uint8_t> Streamed(const TCliImage& img, int quality, int threads, int32_t bandRows,
                              uint64_t budget = TEncodeOptions().jpegOptimizeBudget) {
    TMemoryStream out;
    TEncodeOptions options;
    options.threads = threads;
    options.quality = quality;
    options.jpegOptimizeBudget = budget;
    const TImageHeader header = HeaderOf(img);
    auto writer = OpenJpegWriter(out, header, options);
    TCliImage band;
    for (int32_t y = 0; y < img.height; y += bandRows) {
        const int32_t rows = std::min(bandRows, img.height - y);
        ShapeBand(band, header, rows);
        std::memcpy(band.pixels.data(), img.Row(y), size_t(img.stride) * size_t(rows));
        writer->WriteBand(band);
    }
    writer->Finish();
    return out.Bytes();
}

// Every band of OpenJpegReader, joined.
std::vector<uint8_t> StreamedPixels(const std::vector<uint8_t>& file, int threads,
                                    TImageHeader* header = nullptr) {
    TSpanStream in(file);
    auto reader = OpenJpegReader(in, threads);
    if (header) *header = reader->Header();
    std::vector<uint8_t> px;
    TCliImage band;
    while (reader->ReadBand(band)) {
        EXPECT_GT(band.height, 0);
        EXPECT_EQ(band.width, reader->Header().width);
        for (int32_t y = 0; y < band.height; ++y)
            px.insert(px.end(), band.Row(y), band.Row(y) + size_t(band.width) * 3);
    }
    EXPECT_FALSE(reader->ReadBand(band)); // and stays at the end
    return px;
}

} // namespace

TEST(ImageJpeg, WrittenBytesAreLibjpegsOwnForTheSameRestartIntervalsAndOptimisedTables) {
    for (const TPicture& p : kPictures) {
        SCOPED_TRACE(p.name);
        const TCliImage img = Picture(p);
        const std::vector<uint8_t> ours = EncodeJpeg(img, 90);
        unsigned char* plain = nullptr;
        unsigned long size = 0;
        ASSERT_TRUE(PlainEncode(img, 90, RestartInterval(ours), &plain, &size));
        const std::vector<uint8_t> theirs(plain, plain + size);
        free(plain);
        EXPECT_TRUE(ours == theirs) << ours.size() << " bytes against " << theirs.size();
    }
    // The bigger pictures really are cut into intervals.
    EXPECT_NE(RestartInterval(EncodeJpeg(Picture(kPictures[0]), 90)), 0u);
}

TEST(ImageJpeg, BandsAndThreadsNeverChangeTheBytes) {
    for (const TPicture& p : kPictures) {
        SCOPED_TRACE(p.name);
        TCliImage img = Picture(p, 11);
        // Metadata goes into the header; segments above 64 KiB are split.
        img.meta.exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0};
        img.meta.xmp = std::vector<uint8_t>(300, 'x');
        img.meta.icc = std::vector<uint8_t>(70000, 3);
        img.meta.iptc = {0x1C, 2, 5, 0, 3, 'a', 'b', 'c'};
        img.meta.xResolution = img.meta.yResolution = 300;
        img.meta.resolutionUnit = 1;
        const std::vector<uint8_t> whole = EncodeJpeg(img, 85);
        for (int threads : {1, 2, 5})
            for (int32_t rows : {1, 7, 16, 100000}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, bands of " + std::to_string(rows));
                EXPECT_TRUE(Streamed(img, 85, threads, rows) == whole);
            }
        TCliImage back;
        DecodeImage(whole, back);
        EXPECT_EQ(back.meta.exif, img.meta.exif);
        EXPECT_EQ(back.meta.xmp, img.meta.xmp);
        EXPECT_EQ(back.meta.icc, img.meta.icc);
        EXPECT_EQ(back.meta.iptc, img.meta.iptc);
        EXPECT_EQ(back.meta.xResolution, 300);
        EXPECT_EQ(back.meta.jpegQuality, 85);
        EXPECT_EQ(back.gray, img.gray);
        if (!img.gray) {
            EXPECT_EQ(back.meta.jpegHSampling, p.h);
            EXPECT_EQ(back.meta.jpegVSampling, p.v);
        }
    }
}

TEST(ImageJpeg, APictureBeyondTheBudgetForOptimisingGetsTheStandardTables) {
    const TCliImage img = Picture(kTall);
    const std::vector<uint8_t> optimised = Streamed(img, 90, 3, 64);
    unsigned char* plain = nullptr;
    unsigned long size = 0;
    ASSERT_TRUE(PlainEncode(img, 90, RestartInterval(optimised), &plain, &size, false));
    const std::vector<uint8_t> standard(plain, plain + size);
    free(plain);
    ASSERT_LT(optimised.size(), standard.size());
    // Never, from the start, part way (after the first stripes are held) and just short of the end.
    for (uint64_t budget :
         {uint64_t(0), uint64_t(1), uint64_t(standard.size() / 3), uint64_t(standard.size() - 2000)})
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(budget) + " bytes, " + std::to_string(threads) + " threads");
            EXPECT_TRUE(Streamed(img, 90, threads, 64, budget) == standard);
        }
    EXPECT_TRUE(Streamed(img, 90, 4, 64, standard.size() + 100000) == optimised);
}

TEST(ImageJpeg, OptimisedTablesMakeASmallerFileOfTheSamePixels) {
    const TCliImage img = Picture(kPictures[0]);
    const std::vector<uint8_t> ours = EncodeJpeg(img, 92);
    // libjpeg's defaults: standard tables, no restart intervals.
    jpeg_compress_struct c{};
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* plain = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &plain, &size);
    c.image_width = JDIMENSION(img.width);
    c.image_height = JDIMENSION(img.height);
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.Row(int32_t(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const std::vector<uint8_t> standard(plain, plain + size);
    free(plain);
    EXPECT_LT(ours.size(), standard.size());
    int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<uint8_t> a = PlainDecode(ours, w1, h1), b = PlainDecode(standard, w2, h2);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
}

TEST(ImageJpeg, StreamedReadGivesLibjpegsPixelsForEveryLayoutAndThreadCount) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const TPicture& p : kPictures)
        files.emplace_back(p.name, EncodeJpeg(Picture(p), 88)); // with restart intervals
    // Tall enough for several decoders' stripes (about 2 MiB of pixels each); libjpeg's own files
    // have no restart intervals, and some have layouts our writer never makes.
    const TCliImage tall = Picture(kTall);
    files.emplace_back("tall, ours", EncodeJpeg(tall, 88));
    for (const TLibjpegLayout& l : kLibjpegLayouts)
        files.emplace_back(l.name, LibjpegFile(tall, l));
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> plain = PlainDecode(file, w, h);
        ASSERT_FALSE(plain.empty());
        TCliImage whole;
        DecodeImage(file, whole);
        for (int threads : {1, 3, 6}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            TImageHeader header;
            EXPECT_TRUE(StreamedPixels(file, threads, &header) == plain);
            EXPECT_EQ(header.width, w);
            EXPECT_EQ(header.height, h);
            EXPECT_EQ(header.gray, whole.gray);
            EXPECT_EQ(header.meta.jpegQuality, whole.meta.jpegQuality);
            EXPECT_EQ(header.meta.jpegHSampling, whole.meta.jpegHSampling);
        }
        ASSERT_EQ(whole.width, w);
        for (int32_t y = 0; y < h; ++y)
            ASSERT_EQ(0, std::memcmp(whole.Row(y), plain.data() + size_t(y) * size_t(w) * 3, size_t(w) * 3));
    }
}

TEST(ImageJpeg, CutFilesAreRefusedAtTheirCutWithEveryThreadCount) {
    const std::vector<uint8_t> file = EncodeJpeg(Picture(kTall), 90);
    for (size_t keep : {size_t(200), file.size() / 3, file.size() / 2, file.size() - 40, file.size() - 1}) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(keep));
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(keep) + " bytes, " + std::to_string(threads) + " threads");
            std::string error;
            int32_t rows = 0;
            try {
                TSpanStream in(cut);
                auto reader = OpenJpegReader(in, threads);
                TCliImage band;
                while (reader->ReadBand(band))
                    rows += band.height;
            } catch (const EImageError& e) {
                error = e.what();
            }
            EXPECT_EQ(error.rfind("JPEG: ", 0), 0u) << error;
            EXPECT_LT(rows, kTall.height);
            TCliImage image;
            EXPECT_THROW(DecodeImage(cut, image), EImageError);
            EXPECT_EQ(image.width, 0);
        }
    }
}

TEST(ImageJpeg, ReaderLetGoMidwayAndWriterNeverFinishedReleaseEverything) {
    const TCliImage img = Picture(kPictures[0]);
    const std::vector<uint8_t> file = EncodeJpeg(img, 90);
    for (int threads : {1, 4}) {
        TSpanStream in(file);
        auto reader = OpenJpegReader(in, threads);
        TCliImage band;
        ASSERT_TRUE(reader->ReadBand(band));
        reader.reset(); // the sanitizer build reports a leak or a thread still running

        TMemoryStream out;
        TEncodeOptions options;
        options.threads = threads;
        auto writer = OpenJpegWriter(out, HeaderOf(img), options);
        ShapeBand(band, HeaderOf(img), 100);
        std::memcpy(band.pixels.data(), img.Row(0), band.pixels.size());
        writer->WriteBand(band);
        writer.reset();
    }
    // More rows than the picture has, or fewer, are refused.
    TMemoryStream out;
    TEncodeOptions options;
    auto writer = OpenJpegWriter(out, HeaderOf(img), options);
    TCliImage band;
    ShapeBand(band, HeaderOf(img), 100);
    writer->WriteBand(band);
    EXPECT_THROW(writer->Finish(), EImageError);
    ShapeBand(band, HeaderOf(img), img.height);
    EXPECT_THROW(writer->WriteBand(band), EImageError);
}

TEST(ImageJpeg, AFullDiskPassesThroughTheWriter) {
    struct TFull : TStream {
        size_t room;
        explicit TFull(size_t n) : room(n) {}
        size_t Read(void*, size_t) override { return 0; }
        void Write(const void*, size_t n) override {
            if (n > room) throw EStreamError("disk full");
            room -= n;
        }
        uint64_t Position() const override { return 0; }
        uint64_t Size() const override { return 0; }
        void Seek(uint64_t) override {}
    };
    const TCliImage img = Picture(kPictures[0]);
    for (int threads : {1, 3}) {
        TFull out(5000);
        TEncodeOptions options;
        options.threads = threads;
        EXPECT_THROW(
            {
                auto writer = OpenJpegWriter(out, HeaderOf(img), options);
                TCliImage band = img;
                writer->WriteBand(band);
                writer->Finish();
            },
            EStreamError);
    }
}
