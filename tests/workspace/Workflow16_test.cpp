// A 16-bit document in the workflow: measured on its 8-bit reduction, corrected at 16 bits.
#include <gtest/gtest.h>

#include <random>

#include "ScratchFolder.h"
#include "engine/ApplyCorrection.h"
#include "engine/Lut16.h"
#include "engine/Measurements.h"
#include "workspace/Workflow.h"

namespace {

void AddRegion(TRefRegionList& regions, uint8_t kind, TRect r) {
    TSpaceColor none;
    CreateRegionFromRect(regions, r, kind, none);
}

// The host's 16-bit block of a dim, blue-cast picture (samples 0..32768, red first, 3 planes).
std::vector<uint8_t> HostBlock(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> block(size_t(w) * h * 6);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int base = 7000 + x * 16000 / w;
            const int rgb[3] = {base - 2500 + int(rng() % 1500), base + int(rng() % 2000),
                                base + 3800 + int(rng() % 900)};
            for (int c = 0; c < 3; ++c) {
                const size_t at = (size_t(y) * w + x) * 6 + c * 2;
                block[at] = uint8_t(rgb[c]);
                block[at + 1] = uint8_t(rgb[c] >> 8);
            }
        }
    return block;
}

TImageDesc16 Desc(TBgr16Image& image) {
    return {image.samples.data(), image.width, image.height, image.width * 3, 3, 3};
}

struct Workflow16 : ::testing::Test {
    TScratchFolder scratch;
    std::string path = scratch.Path("PSP16.tmp").string();
    TWorkflow wf;
    TBgrImage reduced;
    TBgr16Image deep;

    void SetUp() override {
        TExchangeHeader h;
        h.Mode = kExchangeModeRGB48;
        h.Width = 40;
        h.Height = 24;
        h.RowBytes = 40 * 6;
        const std::vector<uint8_t> block = HostBlock(40, 24, 7);
        ASSERT_EQ(WriteHostExchange(path, h, block.data()), TExchangeStatus::Ok);
        ASSERT_EQ(LoadPhotoshopData(path, reduced, &deep), TExchangeStatus::Ok);
        ASSERT_FALSE(deep.Empty());
        wf.History.SetReload16(ExchangeFileReload16(path));
        wf.Begin(reduced, deep);
        AddRegion(wf.Regions, kRegionWhite, {30, 2, 40, 22});
        AddRegion(wf.Regions, kRegionBlack, {0, 2, 6, 22});
        wf.WhiteLevel = kLevelSuperSoft;
        wf.BlackLevel = kLevelSuperSoft;
    }
    TBgr16Image Through(const TCorrection& c, TBgr16Image from) {
        const TLut16Set luts = BuildCorrectionLut16(c);
        ApplyLut16(luts, Desc(from), Desc(from));
        return from;
    }
    static TBgrImage Reduced(const TBgr16Image& image) {
        TBgrImage out;
        ReduceTo8Bits(image, out);
        return out;
    }
};

} // namespace

TEST_F(Workflow16, StartMeasuresTheReductionAndCorrectsTheSamples) {
    ASSERT_TRUE(wf.Deep());
    // The same regions on an 8-bit document holding the reduction: the same correction.
    TWorkflow eight;
    eight.Begin(reduced);
    AddRegion(eight.Regions, kRegionWhite, {30, 2, 40, 22});
    AddRegion(eight.Regions, kRegionBlack, {0, 2, 6, 22});
    eight.WhiteLevel = eight.BlackLevel = kLevelSuperSoft;
    EXPECT_EQ(wf.LightPoint, eight.LightPoint);
    EXPECT_EQ(wf.DarkPoint, eight.DarkPoint);
    ASSERT_EQ(eight.Start().result, TStartResult::Done);
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    const TCorrection& solved = *wf.History.Corrections()[0];
    ASSERT_EQ(solved.blocks, eight.History.Corrections()[0]->blocks);
    ASSERT_NE(solved.blocks[0], TLutBlock::Identity()) << "the regions must ask for a change";

    const TBgr16Image expected = Through(solved, deep);
    EXPECT_EQ(wf.Result16.samples, expected.samples);
    EXPECT_NE(wf.Result16.samples, deep.samples);
    EXPECT_EQ(wf.Result.pixels, Reduced(expected).pixels) << "the pane shows the 16-bit result reduced";
    EXPECT_EQ(wf.Initial16.samples, deep.samples);
    // More levels than 8 bits could carry.
    std::vector<bool> seen(65536);
    int levels = 0;
    for (size_t i = 0; i < wf.Result16.samples.size(); i += 3)
        if (!seen[wf.Result16.samples[i]]) {
            seen[wf.Result16.samples[i]] = true;
            ++levels;
        }
    EXPECT_GT(levels, 256);
}

TEST_F(Workflow16, HistoryMovesKeepSixteenBits) {
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    const TBgr16Image step1 = wf.Result16;
    ASSERT_EQ(wf.ReplaceImage(), TStepMove::Moved);
    EXPECT_EQ(wf.Initial16.samples, step1.samples);
    EXPECT_EQ(wf.Initial.pixels, Reduced(step1).pixels);

    // A second correction on top, then back to the host's image (read again from the file) and forward.
    AddRegion(wf.Regions, kRegionWhite, {20, 0, 40, 12});
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    const TBgr16Image step2 = Through(*wf.History.Corrections()[1], step1);
    EXPECT_EQ(wf.Result16.samples, step2.samples);
    ASSERT_EQ(wf.ReplaceImage(), TStepMove::Moved);
    ASSERT_EQ(wf.GoToStep(0), TStepMove::Moved);
    EXPECT_EQ(wf.Initial16.samples, deep.samples);
    EXPECT_EQ(wf.Initial.pixels, reduced.pixels);
    ASSERT_EQ(wf.GoToStep(2), TStepMove::Moved);
    EXPECT_EQ(wf.Initial16.samples, step2.samples) << "forward composes the same tables";
    ASSERT_EQ(wf.GoToStep(1), TStepMove::Moved);
    EXPECT_EQ(wf.Initial16.samples, step1.samples) << "back reloads the host's samples through step 1";
    EXPECT_EQ(wf.Initial.pixels, Reduced(step1).pixels);

    // A file that no longer holds this document's samples changes nothing.
    {
        TExchangeHeader h;
        h.Width = 40;
        h.Height = 24;
        h.RowBytes = 120;
        std::vector<uint8_t> eightBit(120 * 24, 9);
        ASSERT_EQ(WriteHostExchange(path, h, eightBit.data()), TExchangeStatus::Ok);
    }
    EXPECT_EQ(wf.GoToStep(0), TStepMove::ReloadFailed);
    EXPECT_EQ(wf.Initial16.samples, step1.samples);
    EXPECT_EQ(wf.CurrentStep(), 1);
}

TEST_F(Workflow16, ExperienceAndMoveRightAtSixteenBits) {
    TCorrectionList experience;
    TCorrection c;
    c.blocks.push_back(TLutBlock::Identity());
    for (int i = 0; i < 256; ++i)
        c.blocks[0].Table(0)[i] = uint8_t(std::min(255, i + 40));
    experience.AddCopy(c);
    experience.AddCopy(c);
    wf.ApplyExperience(experience);
    const TBgr16Image expected = Through(c, Through(c, deep));
    EXPECT_EQ(wf.Result16.samples, expected.samples);
    EXPECT_EQ(wf.Result.pixels, Reduced(expected).pixels);
    // Blue moved, green and red are the document's own samples.
    for (size_t i = 0; i < deep.samples.size(); ++i)
        if (i % 3) {
            ASSERT_EQ(wf.Result16.samples[i], deep.samples[i]) << i;
        }

    ASSERT_EQ(wf.ReplaceImage(), TStepMove::Moved);
    AddRegion(wf.Regions, kRegionWhite, {30, 2, 40, 22});
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    ASSERT_TRUE(wf.MoveImageRight());
    EXPECT_EQ(wf.Result16.samples, wf.Initial16.samples);
    EXPECT_EQ(wf.Result.pixels, wf.Initial.pixels);
}

TEST_F(Workflow16, OkWritesTheSamplesTheHostGetsBack) {
    ASSERT_EQ(wf.Start().result, TStartResult::Done);
    ASSERT_TRUE(SavePhotoshopData16(path, wf.Result16));
    std::vector<uint8_t> host(40 * 24 * 6, 0);
    ASSERT_EQ(ReadBackHostExchange(path, THostBuffer{host.data(), 40 * 6, 40, 24, 3, kExchangeModeRGB48}),
              TExchangeStatus::Ok);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t at = (size_t(y) * 40 + x) * 6 + c * 2;
                ASSERT_EQ(uint16_t(host[at] | host[at + 1] << 8),
                          NarrowToHostSample(wf.Result16.Row(y)[x * 3 + 2 - c]));
            }
}
