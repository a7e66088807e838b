// 16-bit documents through the exchange file: the host's 0..32768 samples, the workspace's 0..65535.
#include <gtest/gtest.h>

#include <random>

#include "TestFiles.h"
#include "exchange/ExchangeFile.h"

using namespace exchange_test;
namespace fs = std::filesystem;

namespace {

// A 16-bit host buffer: samples little-endian, rows of rowBytes bytes and no byte more.
struct THost16 {
    int32_t width, height, planes, rowBytes;
    std::vector<uint8_t> bytes;
    THost16(int32_t w, int32_t h, int32_t p, int32_t rb, uint8_t fill = 0)
        : width(w), height(h), planes(p), rowBytes(rb), bytes(size_t(rb) * size_t(h), fill) {}
    size_t Offset(int x, int y, int c) const { return size_t(y) * rowBytes + (size_t(x) * planes + c) * 2; }
    uint16_t Get(int x, int y, int c) const {
        const size_t o = Offset(x, y, c);
        return uint16_t(bytes[o] | bytes[o + 1] << 8);
    }
    void Set(int x, int y, int c, uint16_t v) {
        const size_t o = Offset(x, y, c);
        bytes[o] = uint8_t(v);
        bytes[o + 1] = uint8_t(v >> 8);
    }
    THostBuffer Buffer() { return {bytes.data(), rowBytes, width, height, planes, kExchangeModeRGB48}; }
    TExchangeHeader Header() const {
        TExchangeHeader h;
        h.Mode = kExchangeModeRGB48;
        h.Width = width;
        h.Height = height;
        h.RowBytes = rowBytes;
        h.Planes = planes;
        return h;
    }
};

} // namespace

TEST(Exchange16Samples, WideningIsExactAndNarrowingUndoesIt) {
    EXPECT_EQ(WidenHostSample(0), 0);
    EXPECT_EQ(WidenHostSample(32768), 65535);
    EXPECT_EQ(WidenHostSample(16384), 32768); // 32767.5, tie to even
    EXPECT_EQ(WidenHostSample(1), 2);         // 1.99997
    EXPECT_EQ(WidenHostSample(40000), 65535) << "beyond full scale counts as full scale";
    EXPECT_EQ(NarrowToHostSample(65535), 32768);
    EXPECT_EQ(NarrowToHostSample(1), 1); // 0.50001
    EXPECT_EQ(NarrowToHostSample(32768), 16384);
    uint16_t previous = 0;
    for (uint32_t v = 0; v <= 32768; ++v) {
        const uint16_t w = WidenHostSample(uint16_t(v));
        // The nearest full-scale value, compared in exact integers: |w*32768 - v*65535| <= 16384.
        const int64_t error = int64_t(w) * 32768 - int64_t(v) * 65535;
        ASSERT_LE(error < 0 ? -error : error, 16384) << v;
        ASSERT_EQ(NarrowToHostSample(w), v) << v;
        if (v) {
            ASSERT_GT(w, previous) << v;
        }
        previous = w;
    }
    for (uint32_t w = 0; w <= 65535; ++w) {
        const uint16_t v = NarrowToHostSample(uint16_t(w));
        const int64_t error = int64_t(v) * 65535 - int64_t(w) * 32768;
        ASSERT_LT(error < 0 ? -error : error, 65535 / 2 + 1) << w;
    }
}

// Module writes, workspace reads and writes a changed image, module copies back: 3 and 4 planes,
// padded and tight host rows.
TEST(Exchange16RoundTrip, SamplesSurviveBothDirections) {
    TScratch scratch;
    std::mt19937 rng(20270104);
    for (int round = 0; round < 24; ++round) {
        const int32_t w = 1 + int32_t(rng() % 40), h = 1 + int32_t(rng() % 20);
        const int32_t planes = 3 + round % 2;
        const int32_t rowBytes = w * planes * 2 + int32_t(rng() % 3) * 2;
        SCOPED_TRACE(testing::Message() << w << "x" << h << " planes " << planes << " rowBytes " << rowBytes);
        const fs::path path = scratch.Path("PSP16" + std::to_string(round) + ".tmp");
        THost16 in(w, h, planes, rowBytes, 0x5A);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < planes; ++c)
                    in.Set(x, y, c, uint16_t(rng() % 32769));
        ASSERT_EQ(WriteHostExchange(path.string(), in.Header(), in.bytes.data()), TExchangeStatus::Ok);
        // The host's block, byte for byte, after the header.
        const std::vector<uint8_t> file = ReadBytes(path);
        ASSERT_EQ(file.size(), 36u + in.bytes.size());
        EXPECT_EQ(GetLE32(file, 8), 11);
        EXPECT_TRUE(std::equal(in.bytes.begin(), in.bytes.end(), file.begin() + 36));

        TBgrImage image;
        TBgr16Image deep;
        ASSERT_EQ(LoadPhotoshopData(path.string(), image, &deep), TExchangeStatus::Ok);
        ASSERT_EQ(deep.width, w);
        ASSERT_EQ(deep.height, h);
        ASSERT_EQ(image.width, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t wide = deep.Row(y)[x * 3 + c];
                    ASSERT_EQ(wide, WidenHostSample(in.Get(x, y, 2 - c)));
                    ASSERT_EQ(image.Row(y)[x * 3 + c], uint8_t((wide + 128) / 257));
                }

        // Red changed, green and blue left alone: those must come back as the host's own values.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                deep.Row(y)[x * 3 + 2] = uint16_t(65535 - deep.Row(y)[x * 3 + 2]);
        ASSERT_TRUE(SavePhotoshopData16(path.string(), deep));
        const int32_t stride = (w * 6 + 3) / 4 * 4;
        EXPECT_EQ(fs::file_size(path), 36u + uint64_t(stride) * h);

        THost16 out(w, h, planes, rowBytes, 0x77);
        ASSERT_EQ(ReadBackHostExchange(path.string(), out.Buffer()), TExchangeStatus::Ok);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(out.Get(x, y, 0),
                          NarrowToHostSample(uint16_t(65535 - WidenHostSample(in.Get(x, y, 0)))));
                ASSERT_EQ(out.Get(x, y, 1), in.Get(x, y, 1));
                ASSERT_EQ(out.Get(x, y, 2), in.Get(x, y, 2));
                if (planes == 4) {
                    ASSERT_EQ(out.Get(x, y, 3), 0x7777) << "transparency stays as the host gave it";
                }
            }
            // Bytes after a host row's pixels may belong to the host's wider image.
            for (int32_t i = w * planes * 2; i < rowBytes; ++i)
                ASSERT_EQ(out.bytes[size_t(y) * rowBytes + i], 0x77);
        }
    }
}

TEST(Exchange16RoundTrip, UnchangedImageGivesTheHostItsOwnBytes) {
    TScratch scratch;
    const fs::path path = scratch.Path("PSP16U.tmp");
    THost16 in(7, 3, 3, 7 * 6);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 3; ++c)
                in.Set(x, y, c, uint16_t((x * 4099 + y * 977 + c * 12345) % 32769));
    in.Set(0, 0, 0, 32768);
    in.Set(1, 0, 0, 0);
    in.Set(2, 0, 0, 1);
    ASSERT_EQ(WriteHostExchange(path.string(), in.Header(), in.bytes.data()), TExchangeStatus::Ok);
    TBgrImage image;
    TBgr16Image deep;
    ASSERT_EQ(LoadPhotoshopData(path.string(), image, &deep), TExchangeStatus::Ok);
    ASSERT_TRUE(SavePhotoshopData16(path.string(), deep));
    THost16 out(7, 3, 3, 7 * 6, 0);
    ASSERT_EQ(ReadBackHostExchange(path.string(), out.Buffer()), TExchangeStatus::Ok);
    EXPECT_EQ(out.bytes, in.bytes);
}

TEST(Exchange16Readers, ModeDecidesWhoReadsIt) {
    TScratch scratch;
    const fs::path path = scratch.Path("PSP16M.tmp");
    THost16 in(2, 2, 3, 12);
    ASSERT_EQ(WriteHostExchange(path.string(), in.Header(), in.bytes.data()), TExchangeStatus::Ok);
    // A reader that knows only 8 bits refuses the file as before.
    TBgrImage image;
    EXPECT_EQ(LoadPhotoshopData(path.string(), image), TExchangeStatus::BadMode);
    EXPECT_EQ(image.width, 0);

    // An 8-bit file read with the 16-bit reader: 8 bits, and no stale deep image left behind.
    TFixture fx;
    WriteBytes(path, fx.Bytes());
    TBgr16Image deep;
    deep.Allocate(5, 5);
    ASSERT_EQ(LoadPhotoshopData(path.string(), image, &deep), TExchangeStatus::Ok);
    EXPECT_TRUE(deep.Empty());
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.Row(1)[0], TFixture::Pixel(0, 1, 2));

    // Other modes stay refused.
    for (int32_t mode : {1, 4, 9, 10, 12, 16}) {
        fx.mode = mode;
        WriteBytes(path, fx.Bytes());
        EXPECT_EQ(LoadPhotoshopData(path.string(), image, &deep), TExchangeStatus::BadMode) << mode;
    }
}

// Rows of 16-bit samples are twice as long: a file sized for 8-bit rows is short.
TEST(Exchange16Readers, SizesCountTwoBytesASample) {
    struct TCase {
        int32_t rowBytes;
        int64_t length;
        TExchangeStatus expected;
    } cases[] = {
        {12, 36 + 24, TExchangeStatus::Ok},        {12, 36 + 23, TExchangeStatus::Truncated},
        {11, 36 + 22, TExchangeStatus::BadLayout}, // a row shorter than its 2 pixels of 6 bytes
        {6, 36 + 12, TExchangeStatus::BadLayout},  // 8-bit row length
        {16, 36 + 16 + 12, TExchangeStatus::Ok},   // the last row may end at its pixels
    };
    TScratch scratch;
    const fs::path path = scratch.Path("PSP16S.tmp");
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rowBytes " << c.rowBytes << " length " << c.length);
        TFixture fx;
        fx.mode = 11;
        fx.rowBytes = c.rowBytes;
        fx.length = c.length;
        const std::vector<uint8_t> bytes = fx.Bytes();
        TBgrImage image;
        TBgr16Image deep;
        EXPECT_EQ(LoadExchangeImage(bytes, image, &deep), c.expected);
        // The module's reader applies the same rule to what it copies.
        std::vector<uint8_t> host(24, 0);
        THostBuffer out{host.data(), 12, 2, 2, 3, 11};
        EXPECT_EQ(CopyExchangeToHost(bytes, out), c.expected);
    }
}

// A 4-plane host gets three samples a pixel from the workspace's 3-plane file.
TEST(Exchange16RoundTrip, PixelCopyMovesSixBytesAPixel) {
    TScratch scratch;
    const fs::path path = scratch.Path("PSP16P.tmp");
    TBgr16Image result;
    result.Allocate(3, 2);
    for (size_t i = 0; i < result.samples.size(); ++i)
        result.samples[i] = uint16_t(i * 5000);
    ASSERT_TRUE(SavePhotoshopData16(path.string(), result));
    THost16 out(3, 2, 4, 3 * 8, 0xAB);
    ASSERT_EQ(ReadBackHostExchange(path.string(), out.Buffer()), TExchangeStatus::Ok);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(out.Get(x, y, c), NarrowToHostSample(result.Row(y)[x * 3 + 2 - c]));
            EXPECT_EQ(out.Get(x, y, 3), 0xABAB);
        }
}
