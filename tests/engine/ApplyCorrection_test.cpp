#include "engine/ApplyCorrection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/Kernels.h"

namespace {

struct Buffer {
    int width, height, channels, stride;
    std::vector<uint8_t> bytes;
    Buffer(int w, int h, int ch, int pad, uint8_t fill = 0)
        : width(w), height(h), channels(ch), stride(w * ch + pad), bytes(size_t(stride) * h + 1, fill) {}
    TImageDesc Desc() { return {bytes.data(), width, height, stride, uint8_t(channels)}; }
};

TLutBlock RandomBlock(std::mt19937& rng) {
    TLutBlock b;
    for (auto& v : b.bytes)
        v = uint8_t(rng());
    return b;
}

// The plain reading of the algorithm: every block in turn, pixel by pixel.
void Reference(Buffer& src, Buffer& dst, const TCorrection& corr) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < src.channels; ++c) {
                uint8_t v = src.bytes[y * src.stride + x * src.channels + c];
                for (const TLutBlock& b : corr.blocks)
                    v = b.Table(c)[v];
                dst.bytes[y * dst.stride + x * dst.channels + c] = v;
            }
}

// Every check runs with each level of kernels the processor has; the portable loops everywhere.
class ApplyCorrectionKernels : public ::testing::TestWithParam<TKernelLevel> {
  protected:
    void SetUp() override {
        if (!ForceKernelLevel(GetParam()))
            GTEST_SKIP() << "the processor has no " << KernelLevelName(GetParam()) << " kernels";
    }
    void TearDown() override { UseBestKernels(); }
};
INSTANTIATE_TEST_SUITE_P(Kernels, ApplyCorrectionKernels,
                         ::testing::Values(TKernelLevel::Portable, TKernelLevel::Ssse3, TKernelLevel::Avx2,
                                           TKernelLevel::Avx512Vbmi),
                         [](const auto& info) { return std::string(KernelLevelName(info.param)); });

} // namespace

TEST_P(ApplyCorrectionKernels, MatchesBlockByBlockReferenceAndKeepsPadding) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 60; ++trial) {
        const int w = 1 + int(rng() % 37), h = 1 + int(rng() % 9), ch = trial % 4 == 0 ? 4 : 3;
        const int blocks = int(rng() % 9); // 0..8 blocks
        TCorrection corr;
        for (int i = 0; i < blocks; ++i)
            corr.blocks.push_back(RandomBlock(rng));
        Buffer src(w, h, ch, int(rng() % 4));
        for (auto& v : src.bytes)
            v = uint8_t(rng());
        const int pad = int(rng() % 4);
        Buffer got(w, h, ch, pad, 0xA5), want(w, h, ch, pad, 0xA5);
        ASSERT_TRUE(ApplyCorrection(src.Desc(), got.Desc(), corr));
        Reference(src, want, corr);
        ASSERT_EQ(got.bytes, want.bytes) << "w=" << w << " h=" << h << " ch=" << ch << " blocks=" << blocks;
    }
}

TEST_P(ApplyCorrectionKernels, IdentityAndEmptyCorrectionCopySource) {
    Buffer src(5, 3, 3, 1), dst(5, 3, 3, 1, 0x11);
    for (size_t i = 0; i < src.bytes.size(); ++i)
        src.bytes[i] = uint8_t(i * 31);
    TCorrection identity, empty;
    identity.blocks.push_back(TLutBlock::Identity());
    for (const TCorrection* corr : {&identity, &empty}) {
        ApplyCorrection(src.Desc(), dst.Desc(), *corr);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 15; ++i)
                EXPECT_EQ(dst.bytes[y * 16 + i], src.bytes[y * 16 + i]);
    }
}

TEST_P(ApplyCorrectionKernels, TwoBlocksEqualTheirComposition) {
    std::mt19937 rng(11);
    TCorrection two, one;
    two.blocks = {RandomBlock(rng), RandomBlock(rng)};
    one.blocks = {two.Composed()};
    Buffer src(64, 4, 3, 0), a(64, 4, 3, 0), b(64, 4, 3, 0);
    for (auto& v : src.bytes)
        v = uint8_t(rng());
    ApplyCorrection(src.Desc(), a.Desc(), two);
    ApplyCorrection(src.Desc(), b.Desc(), one);
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST_P(ApplyCorrectionKernels, OnePixelAndEmptyImages) {
    TCorrection invert;
    TLutBlock b;
    for (int i = 0; i < 1024; ++i)
        b.bytes[i] = uint8_t(255 - (i & 255));
    invert.blocks.push_back(b);

    Buffer src(1, 1, 3, 1), dst(1, 1, 3, 1, 0x5A);
    src.bytes = {10, 20, 30, 99, 0};
    ApplyCorrection(src.Desc(), dst.Desc(), invert);
    EXPECT_EQ(dst.bytes, (std::vector<uint8_t>{245, 235, 225, 0x5A, 0x5A}));

    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}}) {
        Buffer s(3, 3, 3, 0), d(3, 3, 3, 0, 0x77);
        TImageDesc sd = s.Desc();
        sd.width = w;
        sd.height = h;
        ApplyCorrection(sd, d.Desc(), invert);
        EXPECT_EQ(d.bytes, std::vector<uint8_t>(d.bytes.size(), 0x77));
    }
}

// Large enough for the paired-table path; odd width leaves a tail of single pixels in each row.
TEST_P(ApplyCorrectionKernels, LargeImagesMatchReferenceOutOfPlaceAndInPlace) {
    std::mt19937 rng(5);
    TCorrection corr;
    for (int i = 0; i < 3; ++i)
        corr.blocks.push_back(RandomBlock(rng));
    for (int w : {301, 302, 303, 304}) {
        Buffer src(w, 250, 3, (4 - w * 3 % 4) % 4);
        for (auto& v : src.bytes)
            v = uint8_t(rng());
        Buffer got(w, 250, 3, (4 - w * 3 % 4) % 4, 0xC3), want(w, 250, 3, (4 - w * 3 % 4) % 4, 0xC3);
        ApplyCorrection(src.Desc(), got.Desc(), corr);
        Reference(src, want, corr);
        ASSERT_EQ(got.bytes, want.bytes) << "width " << w;

        // The history applies corrections to the initial image in place.
        Buffer inPlace = src;
        Reference(src, want, corr);
        ApplyCorrection(inPlace.Desc(), inPlace.Desc(), corr);
        for (int y = 0; y < 250; ++y)
            ASSERT_TRUE(std::equal(inPlace.bytes.begin() + y * src.stride,
                                   inPlace.bytes.begin() + y * src.stride + w * 3,
                                   want.bytes.begin() + y * src.stride))
                << "row " << y;
    }
}

// The byte-permute kernel against the portable loops on the same images: every row length modulo
// its 64- and 192-byte steps, tables that differ in every quarter, padding that must stay, photo
// rows, and in place.
TEST(ApplyCorrectionVbmi, EqualsPortableOnTheSameImages) {
    if (!ForceKernelLevel(TKernelLevel::Avx512Vbmi)) GTEST_SKIP() << "the processor has no AVX-512 VBMI";
    UseBestKernels();
    std::mt19937 rng(31);
    std::vector<int> widths = {1000, 6000};
    for (int w = 1; w <= 200; ++w)
        widths.push_back(w);
    for (int w : widths) {
        const int h = 1 + w % 5, pad = w % 4;
        TCorrection corr;
        for (int i = 0; i < 1 + w % 3; ++i)
            corr.blocks.push_back(RandomBlock(rng));
        Buffer src(w, h, 3, pad);
        for (size_t i = 0; i < src.bytes.size(); ++i)
            src.bytes[i] =
                w % 2 ? uint8_t(rng()) : uint8_t((i % 3 * 40 + i / 3 % w * 200 / w + rng() % 9) & 255);
        Buffer portable(w, h, 3, pad, 0x3C), vbmi(w, h, 3, pad, 0x3C);
        ASSERT_TRUE(ForceKernelLevel(TKernelLevel::Portable));
        ApplyCorrection(src.Desc(), portable.Desc(), corr);
        ASSERT_TRUE(ForceKernelLevel(TKernelLevel::Avx512Vbmi));
        ApplyCorrection(src.Desc(), vbmi.Desc(), corr);
        Buffer inPlace = src;
        ApplyCorrection(inPlace.Desc(), inPlace.Desc(), corr);
        UseBestKernels();
        ASSERT_EQ(vbmi.bytes, portable.bytes) << "width " << w;
        for (int y = 0; y < h; ++y)
            ASSERT_TRUE(std::equal(inPlace.bytes.begin() + y * src.stride,
                                   inPlace.bytes.begin() + y * src.stride + w * 3,
                                   portable.bytes.begin() + y * src.stride))
                << "in place, width " << w << " row " << y;
    }
}
