#include "exchange/ExchangeFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "TestFiles.h"
#include "exchange/FileMapping.h"

using namespace exchange_test;

void PrintTo(TExchangeStatus status, std::ostream* os) {
    *os << ExchangeStatusText(status);
}
namespace fs = std::filesystem;

namespace {

// No test ever waits on the empty message box of a failed resize.
const bool hookInstalled = (SetResizeFailedHook(TResizeFailures::Count), true);

// A host buffer: rows of rowBytes, exactly rowBytes*height bytes, so any overrun is caught.
struct THost {
    int32_t width, height, planes, rowBytes;
    std::vector<uint8_t> bytes;
    THost(int32_t w, int32_t h, int32_t p, int32_t rb, uint8_t fill = 0)
        : width(w), height(h), planes(p), rowBytes(rb), bytes(size_t(rb) * size_t(h), fill) {}
    uint8_t& At(int x, int y, int c) { return bytes[size_t(y) * rowBytes + size_t(x) * planes + c]; }
    THostBuffer Buffer(int32_t mode = 3) { return {bytes.data(), rowBytes, width, height, planes, mode}; }
    TExchangeHeader Header(int32_t left = 0, int32_t top = 0) const {
        TExchangeHeader h;
        h.Mode = 3;
        h.Left = left;
        h.Top = top;
        h.Width = width;
        h.Height = height;
        h.RowBytes = rowBytes;
        h.Planes = planes;
        return h;
    }
};

TBgrImage Marked() {
    TBgrImage image;
    image.Allocate(3, 1);
    image.pixels.assign(image.pixels.size(), 0x42);
    return image;
}

void ExpectUnchanged(const TBgrImage& image) {
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(12, 0x42));
}

} // namespace

// Module writes the host's area, the workspace reads it, changes it and writes it back, the module
// copies it into the host's output buffer.
TEST(ExchangeRoundTrip, PixelsSurviveBothDirections) {
    ASSERT_TRUE(hookInstalled);
    TScratch scratch;
    std::mt19937 rng(20261224);
    for (int round = 0; round < 40; ++round) {
        const int32_t w = 1 + int32_t(rng() % 70), h = 1 + int32_t(rng() % 30);
        const int32_t planes = 3 + int32_t(rng() % 2);
        const int32_t rowBytes = w * planes + int32_t(rng() % 6);
        SCOPED_TRACE(testing::Message() << w << "x" << h << " planes " << planes << " rowBytes " << rowBytes);
        fs::path path = scratch.Path("PSP" + std::to_string(round) + ".tmp");

        THost in(w, h, planes, rowBytes);
        for (auto& b : in.bytes)
            b = uint8_t(rng());
        ASSERT_EQ(WriteHostExchange(path.string(), in.Header(17, 9), in.bytes.data()), TExchangeStatus::Ok);
        EXPECT_EQ(fs::file_size(path), 36u + uint64_t(rowBytes) * h);

        TBgrImage image;
        ASSERT_EQ(LoadPhotoshopData(path.string(), image), TExchangeStatus::Ok);
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        ASSERT_EQ(image.stride, (w * 3 + 3) / 4 * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(image.pixels[size_t(y) * image.stride + x * 3 + c], in.At(x, y, 2 - c));

        // The "correction": a per-channel change, so channel mix-ups show.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    image.pixels[size_t(y) * image.stride + x * 3 + c] ^= uint8_t(0x11 << c);
        ASSERT_TRUE(SavePhotoshopData(path.string(), image.Desc()));
        EXPECT_EQ(fs::file_size(path), 36u + uint64_t(image.stride) * h);

        THost out(w, h, planes, rowBytes, 0x77);
        ASSERT_EQ(ReadBackHostExchange(path.string(), out.Buffer()), TExchangeStatus::Ok);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(out.At(x, y, c), in.At(x, y, c) ^ uint8_t(0x11 << (2 - c))) << x << "," << y;
                if (planes == 4) {
                    ASSERT_EQ(out.At(x, y, 3), 0x77) << "transparency must stay as the host gave it";
                }
            }
    }
}

TEST(ExchangeRoundTrip, OneByOneArea) {
    TScratch scratch;
    fs::path path = scratch.Path("PSPA.tmp");
    THost in(1, 1, 3, 3);
    in.bytes = {10, 20, 30};
    ASSERT_EQ(WriteHostExchange(path.string(), in.Header(), in.bytes.data()), TExchangeStatus::Ok);
    EXPECT_EQ(fs::file_size(path), 39u);

    TBgrImage image;
    ASSERT_EQ(LoadPhotoshopData(path.string(), image), TExchangeStatus::Ok);
    EXPECT_EQ(image.stride, 4);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{30, 20, 10, 0}));
    image.pixels = {1, 2, 3, 0x99};
    ASSERT_TRUE(SavePhotoshopData(path.string(), image.Desc()));
    std::vector<uint8_t> file = ReadBytes(path);
    ASSERT_EQ(file.size(), 40u);
    const int32_t expected[8] = {32, 3, 0, 0, 1, 1, 4, 3};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(GetLE32(file, 4 + 4 * i), expected[i]) << "field " << i;
    EXPECT_EQ(file[36], 3);
    EXPECT_EQ(file[37], 2);
    EXPECT_EQ(file[38], 1);
    EXPECT_EQ(file[39], 0) << "the padding byte is not the image's";

    // Host stride exactly Width*3: only the host's 3 bytes per row are written.
    THost out(1, 1, 3, 3, 0);
    ASSERT_EQ(ReadBackHostExchange(path.string(), out.Buffer()), TExchangeStatus::Ok);
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{3, 2, 1}));
}

TEST(ExchangeRoundTrip, TightHostStrideTakesOnlyItsOwnBytesPerRow) {
    TScratch scratch;
    fs::path path = scratch.Path("PSPB.tmp");
    TBgrImage image;
    image.Allocate(5, 7); // stride 16 against the host's 15
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint8_t(i);
    ASSERT_TRUE(SavePhotoshopData(path.string(), image.Desc()));
    THost out(5, 7, 3, 15, 0xCC);
    ASSERT_EQ(ReadBackHostExchange(path.string(), out.Buffer()), TExchangeStatus::Ok);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out.At(x, y, c), image.pixels[size_t(y) * 16 + x * 3 + (2 - c)]);
}

TEST(ExchangeRoundTrip, WorkspaceWritesOnlyPixelBytesAndKeepsPadding) {
    TScratch scratch;
    fs::path path = scratch.Path("PSPC.tmp");
    TFixture fx; // 2x2, RowBytes 8, padding bytes 6 and 7 of each row are 0xEE
    WriteBytes(path, fx.Bytes());
    TBgrImage image;
    image.Allocate(2, 2);
    image.pixels.assign(image.pixels.size(), 0x01);
    ASSERT_TRUE(SavePhotoshopData(path.string(), image.Desc()));
    std::vector<uint8_t> file = ReadBytes(path);
    ASSERT_EQ(file.size(), 36u + 16u);
    for (int y = 0; y < 2; ++y) {
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(file[36 + y * 8 + i], 0x01);
        EXPECT_EQ(file[36 + y * 8 + 6], 0xEE);
        EXPECT_EQ(file[36 + y * 8 + 7], 0xEE);
    }
}

TEST(ExchangeRoundTrip, ModulesOwnFileGivesBackTheHostsPixels) {
    TScratch scratch;
    for (int32_t planes : {3, 4}) {
        SCOPED_TRACE(planes);
        fs::path path = scratch.Path("PSPD" + std::to_string(planes) + ".tmp");
        THost in(9, 5, planes, 9 * planes + 2);
        for (size_t i = 0; i < in.bytes.size(); ++i)
            in.bytes[i] = uint8_t(i * 7 + 1);
        ASSERT_EQ(WriteHostExchange(path.string(), in.Header(3, 4), in.bytes.data()), TExchangeStatus::Ok);
        THost out(9, 5, planes, 9 * planes + 2, 0);
        ASSERT_EQ(ReadBackHostExchange(path.string(), out.Buffer()), TExchangeStatus::Ok);
        // The pixels come back; the two bytes after each host row's pixels may belong to the host's
        // wider image and are never written.
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < 9 * planes + 2; ++i) {
                const size_t at = size_t(y) * (9 * planes + 2) + i;
                ASSERT_EQ(out.bytes[at], i < 9 * planes ? in.bytes[at] : 0) << "row " << y << " byte " << i;
            }
    }
}

// Files made byte by byte, read by the workspace.
TEST(ExchangeWorkspaceReader, HandBuiltFilesAndTheirVerdicts) {
    struct TCase {
        const char* name;
        TFixture fx;
        TExchangeStatus expected;
    };
    auto with = [](auto change) {
        TFixture f;
        change(f);
        return f;
    };
    const TCase cases[] = {
        {"valid", TFixture{}, TExchangeStatus::Ok},
        {"four planes", with([](TFixture& f) {
             f.planes = 4;
             f.rowBytes = 8;
             f.left = 5;
             f.top = 6;
         }),
         TExchangeStatus::Ok},
        {"longer than its rows", with([](TFixture& f) { f.length = 36 + 16 + 100; }), TExchangeStatus::Ok},
        {"last row without padding", with([](TFixture& f) { f.length = 36 + 8 + 6; }), TExchangeStatus::Ok},
        {"lower-case magic", with([](TFixture& f) { f.magic = "pspf"; }), TExchangeStatus::BadMagic},
        {"other magic", with([](TFixture& f) { f.magic = "PSPG"; }), TExchangeStatus::BadMagic},
        {"mode 1", with([](TFixture& f) { f.mode = 1; }), TExchangeStatus::BadMode},
        {"mode 4", with([](TFixture& f) { f.mode = 4; }), TExchangeStatus::BadMode},
        {"negative width", with([](TFixture& f) { f.width = -2; }), TExchangeStatus::BadLayout},
        {"negative height", with([](TFixture& f) {
             f.height = -1;
             f.length = 52;
         }),
         TExchangeStatus::BadLayout},
        {"negative row bytes", with([](TFixture& f) {
             f.rowBytes = -8;
             f.length = 52;
         }),
         TExchangeStatus::BadLayout},
        {"negative header size", with([](TFixture& f) { f.headerSize = -4; }), TExchangeStatus::BadLayout},
        {"two planes", with([](TFixture& f) { f.planes = 2; }), TExchangeStatus::BadLayout},
        {"row shorter than pixels", with([](TFixture& f) { f.rowBytes = 5; }), TExchangeStatus::BadLayout},
        {"wider than 65535", with([](TFixture& f) {
             f.width = 65536;
             f.height = 1;
             f.rowBytes = 65536 * 3;
         }),
         TExchangeStatus::BadLayout},
        {"higher than 65535", with([](TFixture& f) {
             f.width = 1;
             f.height = 65536;
             f.rowBytes = 3;
         }),
         TExchangeStatus::BadLayout},
        {"one byte short", with([](TFixture& f) { f.length = 36 + 8 + 5; }), TExchangeStatus::Truncated},
        {"header only", with([](TFixture& f) { f.length = 36; }), TExchangeStatus::Truncated},
        {"header cut", with([](TFixture& f) { f.length = 20; }), TExchangeStatus::Truncated},
        {"huge rows", with([](TFixture& f) {
             f.rowBytes = INT_MAX;
             f.height = INT_MAX;
             f.length = 100;
         }),
         TExchangeStatus::Truncated},
        {"huge header size", with([](TFixture& f) { f.headerSize = INT_MAX; }), TExchangeStatus::Truncated},
        {"huge width and planes", with([](TFixture& f) {
             f.width = INT_MAX;
             f.planes = INT_MAX;
             f.rowBytes = INT_MAX;
             f.height = 1;
             f.length = 60;
         }),
         TExchangeStatus::BadLayout},
    };
    TScratch scratch;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = scratch.Path("PSPE.tmp");
        WriteBytes(path, c.fx.Bytes());
        TBgrImage image = Marked();
        ASSERT_EQ(LoadPhotoshopData(path.string(), image), c.expected);
        if (c.expected != TExchangeStatus::Ok) {
            ExpectUnchanged(image);
            continue;
        }
        ASSERT_EQ(image.width, c.fx.width);
        ASSERT_EQ(image.height, c.fx.height);
        for (int y = 0; y < c.fx.height; ++y)
            for (int x = 0; x < c.fx.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(image.pixels[size_t(y) * image.stride + x * 3 + ch],
                              TFixture::Pixel(x, y, 2 - ch));
    }
}

TEST(ExchangeWorkspaceReader, EmptyAndMissingFilesLoadNothing) {
    TScratch scratch;
    WriteBytes(scratch.Path("empty.tmp"), {});
    for (fs::path path :
         {scratch.Path("empty.tmp"), scratch.Path("missing.tmp"), scratch.Path("no") / "such.tmp"}) {
        SCOPED_TRACE(path.string());
        TBgrImage image = Marked();
        EXPECT_EQ(LoadPhotoshopData(path.string(), image), TExchangeStatus::NoView);
        ExpectUnchanged(image);
    }
}

// Both readers open what exists and create nothing where a path leads nowhere.
TEST(ExchangeReaders, MissingFileIsNotCreated) {
    TScratch scratch;
    const fs::path path = scratch.Path("PSPM.tmp");
    TBgrImage image = Marked();
    EXPECT_EQ(LoadPhotoshopData(path.string(), image), TExchangeStatus::NoView);
    EXPECT_FALSE(fs::exists(path));
    THost out(2, 2, 3, 6, 0x33);
    EXPECT_EQ(ReadBackHostExchange(path.string(), out.Buffer()), TExchangeStatus::NoView);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(out.bytes, std::vector<uint8_t>(12, 0x33));
#ifdef _WIN32
    EXPECT_EQ(ReadBackHostExchange(path.wstring(), out.Buffer()), TExchangeStatus::NoView);
    EXPECT_FALSE(fs::exists(path));
#endif
}

// The host's image read again while the result is written: the file holds one or the other, whole.
TEST(ExchangeRoundTrip, WorkspaceSaveLeavesNoFileBesideIt) {
    TScratch scratch;
    const fs::path path = scratch.Path("PSPN.tmp");
    THost in(5, 4, 3, 15);
    for (size_t i = 0; i < in.bytes.size(); ++i)
        in.bytes[i] = uint8_t(i * 3);
    ASSERT_EQ(WriteHostExchange(path.string(), in.Header(), in.bytes.data()), TExchangeStatus::Ok);
    TBgrImage image;
    ASSERT_EQ(LoadPhotoshopData(path.string(), image), TExchangeStatus::Ok);
    ASSERT_TRUE(SavePhotoshopData(path.string(), image.Desc()));
    ASSERT_TRUE(SavePhotoshopData(path.string(), image.Desc()));
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(path.parent_path()))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<fs::path>{"PSPN.tmp"});
    THost out(5, 4, 3, 15, 0);
    ASSERT_EQ(ReadBackHostExchange(path.string(), out.Buffer()), TExchangeStatus::Ok);
    EXPECT_EQ(out.bytes, in.bytes);
}

// Every shorter length of a valid file: nothing is read beyond the data, nothing is half-loaded.
TEST(ExchangeTruncation, EveryLengthOfAFileIsRefusedOrComplete) {
    TFixture fx;
    fx.width = 5;
    fx.height = 4;
    fx.planes = 4;
    fx.rowBytes = 24;
    const std::vector<uint8_t> full = fx.Bytes();
    const size_t pixelsEnd = 36 + 3 * 24 + 5 * 4; // the last row's pixels end here
    TScratch scratch;
    fs::path path = scratch.Path("PSPT.tmp");
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        // Exactly the bytes of the file, on the heap, so any read past them is caught.
        std::vector<uint8_t> cut(full.begin(), full.begin() + length);
        TExchangeStatus expected = length == 0          ? TExchangeStatus::NoView
                                   : length < pixelsEnd ? TExchangeStatus::Truncated
                                                        : TExchangeStatus::Ok;
        TBgrImage image = Marked();
        EXPECT_EQ(LoadExchangeImage(cut, image), expected);
        if (expected != TExchangeStatus::Ok) ExpectUnchanged(image);

        THost out(5, 4, 4, 24, 0x33);
        THost out3(5, 4, 3, 16, 0x33);
        EXPECT_EQ(CopyExchangeToHost(cut, out.Buffer()), expected);
        EXPECT_EQ(CopyExchangeToHost(cut, out3.Buffer()), expected);
        if (expected != TExchangeStatus::Ok) {
            EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), 0x33));
            EXPECT_EQ(out3.bytes, std::vector<uint8_t>(out3.bytes.size(), 0x33));
        } else {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x)
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_EQ(out.At(x, y, c), TFixture::Pixel(x, y, c));
                        ASSERT_EQ(out3.At(x, y, c), TFixture::Pixel(x, y, c));
                    }
        }

        // The same through a mapped file.
        WriteBytes(path, cut);
        TBgrImage fromFile = Marked();
        EXPECT_EQ(LoadPhotoshopData(path.string(), fromFile), expected);
        THost outFile(5, 4, 4, 24, 0x33);
        EXPECT_EQ(ReadBackHostExchange(path.string(), outFile.Buffer()), expected);
        if (expected != TExchangeStatus::Ok) {
            EXPECT_EQ(outFile.bytes, std::vector<uint8_t>(outFile.bytes.size(), 0x33));
        }
    }
}

// The module's read-back: magic, then width, height and mode against the host, then the copy.
TEST(ExchangeModuleReader, ChecksInOrderAndCopiesNothingOnFailure) {
    struct TCase {
        const char* name;
        TFixture fx;
        THostBuffer host; // data is filled in below
        TExchangeStatus expected;
    };
    auto with = [](auto change) {
        TFixture f;
        change(f);
        return f;
    };
    const THostBuffer host{nullptr, 8, 2, 2, 3, 3};
    auto hostWith = [&](auto change) {
        THostBuffer h = host;
        change(h);
        return h;
    };
    const TCase cases[] = {
        {"matching", TFixture{}, host, TExchangeStatus::Ok},
        {"wrong magic", with([](TFixture& f) { f.magic = "XSPF"; }), host, TExchangeStatus::BadMagic},
        {"wrong magic before size", with([](TFixture& f) {
             f.magic = "XSPF";
             f.width = 9;
         }),
         host, TExchangeStatus::BadMagic},
        {"width differs", with([](TFixture& f) { f.width = 1; }), host, TExchangeStatus::SizeMismatch},
        {"height differs", with([](TFixture& f) { f.height = 1; }), host, TExchangeStatus::SizeMismatch},
        {"mode differs", with([](TFixture& f) { f.mode = 1; }), host, TExchangeStatus::SizeMismatch},
        {"host mode differs", TFixture{}, hostWith([](THostBuffer& h) { h.mode = 4; }),
         TExchangeStatus::SizeMismatch},
        {"size checked before length", with([](TFixture& f) {
             f.width = 3;
             f.length = 40;
         }),
         host, TExchangeStatus::SizeMismatch},
        {"truncated", with([](TFixture& f) { f.length = 40; }), host, TExchangeStatus::Truncated},
        {"header cut", with([](TFixture& f) { f.length = 30; }), host, TExchangeStatus::Truncated},
        {"two planes", with([](TFixture& f) { f.planes = 2; }),
         hostWith([](THostBuffer& h) { h.planes = 2; }), TExchangeStatus::BadLayout},
        {"gray host, RGB pixels", with([](TFixture& f) { f.mode = 1; }), hostWith([](THostBuffer& h) {
             h.mode = 1;
             h.planes = 1;
             h.rowBytes = 2;
         }),
         TExchangeStatus::BadLayout},
    };
    TScratch scratch;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = scratch.Path("PSPM.tmp");
        WriteBytes(path, c.fx.Bytes());
        std::vector<uint8_t> out(size_t(c.host.rowBytes) * c.host.height, 0x33);
        THostBuffer buffer = c.host;
        buffer.data = out.data();
        ASSERT_EQ(ReadBackHostExchange(path.string(), buffer), c.expected);
        if (c.expected != TExchangeStatus::Ok) {
            EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x33));
            continue;
        }
        // Each row's pixels come from the file; the host's bytes after them are left alone.
        std::vector<uint8_t> expected = c.fx.Bytes();
        expected.erase(expected.begin(), expected.begin() + 36);
        const size_t pixels = size_t(c.host.width) * c.host.planes;
        for (size_t at = 0; at < expected.size(); ++at)
            if (at % size_t(c.host.rowBytes) >= pixels) expected[at] = 0x33;
        EXPECT_EQ(out, expected);
    }

    TScratch more;
    WriteBytes(more.Path("empty.tmp"), {});
    std::vector<uint8_t> out(16, 0x33);
    THostBuffer buffer = host;
    buffer.data = out.data();
    EXPECT_EQ(ReadBackHostExchange(more.Path("empty.tmp").string(), buffer), TExchangeStatus::NoView);
    EXPECT_EQ(ReadBackHostExchange(more.Path("missing.tmp").string(), buffer), TExchangeStatus::NoView);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0x33));
}

TEST(ExchangeModuleWriter, RefusesWhatCannotBeWritten) {
    TResizeFailures failures;
    TScratch scratch;
    fs::path path = scratch.Path("PSPW.tmp");
    TExchangeHeader header;
    header.Width = 4;
    header.Height = 2;
    header.RowBytes = -12;
    uint8_t block[24] = {};
    EXPECT_EQ(WriteHostExchange(path.string(), header, block), TExchangeStatus::BadLayout);

    // A size no file can take: the empty box, then "no view" instead of writing past the mapping,
    // which still covers the file's old length.
    WriteBytes(path, std::vector<uint8_t>(100, 0x61));
    header.Width = INT_MAX / 3;
    header.Height = INT_MAX;
    header.RowBytes = INT_MAX;
    EXPECT_EQ(WriteHostExchange(path.string(), header, block), TExchangeStatus::NoView);
    EXPECT_EQ(failures.count, 1);
    EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>(100, 0x61));

    // The workspace's save into a folder that does not exist: no file to write the result into, so
    // nothing is resized (no empty box) and nothing is created.
    TBgrImage image;
    image.Allocate(2, 2);
    EXPECT_FALSE(SavePhotoshopData((scratch.Path("none") / "x.tmp").string(), image.Desc()));
    EXPECT_EQ(failures.count, 1);
    EXPECT_FALSE(fs::exists(scratch.Path("none")));
}

TEST(ExchangeModuleWriter, HeaderAndBlockAtTheirOffsets) {
    TScratch scratch;
    fs::path path = scratch.Path("PSPH.tmp");
    WriteBytes(path, std::vector<uint8_t>(500, 0xAB)); // an older, longer content is cut away
    TExchangeHeader header;
    header.Mode = 3;
    header.Left = -7;
    header.Top = 123456;
    header.Width = 3;
    header.Height = 2;
    header.RowBytes = 13;
    header.Planes = 4;
    std::vector<uint8_t> block(26);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(200 + i);
    ASSERT_EQ(WriteHostExchange(path.string(), header, block.data()), TExchangeStatus::Ok);
    std::vector<uint8_t> file = ReadBytes(path);
    ASSERT_EQ(file.size(), 36u + 26u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "PSPF");
    const int32_t expected[8] = {32, 3, -7, 123456, 3, 2, 13, 4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(GetLE32(file, 4 + 4 * i), expected[i]) << "field " << i;
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 36, file.end()), block);
}

TEST(ExchangeImage, AllocationBeyondTheAddressSpaceThrows) {
    TBgrImage image;
    EXPECT_THROW(image.Allocate(INT_MAX, 1), std::bad_alloc);
    if (sizeof(size_t) == 4) {
        EXPECT_THROW(image.Allocate(65535, 65535), std::bad_alloc);
    }
}

#ifdef _WIN32
TEST(ExchangeRoundTrip, WidePathsOnTheModuleSide) {
    TScratch scratch;
    fs::path path = scratch.Path("x").parent_path() / L"PSP\u0416 1.tmp";
    THost in(4, 3, 3, 12);
    for (size_t i = 0; i < in.bytes.size(); ++i)
        in.bytes[i] = uint8_t(i + 5);
    ASSERT_EQ(WriteHostExchange(path.wstring(), in.Header(), in.bytes.data()), TExchangeStatus::Ok);
    THost out(4, 3, 3, 12, 0);
    ASSERT_EQ(ReadBackHostExchange(path.wstring(), out.Buffer()), TExchangeStatus::Ok);
    EXPECT_EQ(out.bytes, in.bytes);
}
#endif
