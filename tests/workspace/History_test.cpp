#include "workspace/History.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "engine/ApplyCorrection.h"

namespace {

TBgrImage RandomImage(int w, int h, std::mt19937& rng) {
    TBgrImage img;
    img.Allocate(w, h);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            img.pixels[size_t(y) * img.stride + x] = uint8_t(byte(rng));
    return img;
}

// A correction of 1 to 3 blocks of random tables, with the dark end pulled up so that steps
// really differ.
std::unique_ptr<TCorrection> RandomCorrection(std::mt19937& rng) {
    auto c = std::make_unique<TCorrection>();
    std::uniform_int_distribution<int> blocks(1, 3), byte(0, 255);
    for (int b = blocks(rng); b > 0; --b) {
        TLutBlock lut;
        for (auto& v : lut.bytes)
            v = uint8_t(byte(rng));
        c->blocks.push_back(lut);
    }
    return c;
}

std::unique_ptr<TCorrection> OffsetCorrection(int offset) {
    auto c = std::make_unique<TCorrection>();
    TLutBlock lut;
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i)
            lut.Table(ch)[i] = uint8_t((i + offset) & 255);
    c->blocks.push_back(lut);
    return c;
}

// The pixels of a step, built the plain way: every table of every correction, pixel by pixel.
TBgrImage StepByHand(const TBgrImage& host, const TCorrectionList& list, int step) {
    TBgrImage out = host;
    for (int y = 0; y < host.height; ++y)
        for (int x = 0; x < host.width; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                uint8_t& v = out.pixels[size_t(y) * out.stride + size_t(x) * 3 + ch];
                for (int i = 0; i < step; ++i)
                    for (const TLutBlock& b : list[i]->blocks)
                        v = b.Table(ch)[v];
            }
    return out;
}

TRefRegionList& WithRegion(TRefRegionList& regions) {
    auto r = std::make_unique<TRefRegion>();
    r->right = r->bottom = 1;
    regions.Add(std::move(r));
    return regions;
}

// The host's image kept in memory; counts the reloads.
struct HistoryFixture : ::testing::Test {
    std::mt19937 rng{12345};
    TBgrImage host = RandomImage(13, 7, rng); // 39-byte rows padded to 40
    TBgrImage initial = host;
    TRefRegionList regions;
    int reloads = 0;
    TWorkspaceHistory history{[](int i) { return "Step " + std::to_string(i); },
                              ImageReload([this](TBgrImage& into) {
                                  ++reloads;
                                  into = host;
                                  return true;
                              })};

    // Start at the current step and make the result the initial image, like the user's pass.
    void Pass(std::unique_ptr<TCorrection> c) {
        history.RecordCorrection(std::move(c));
        ASSERT_EQ(history.ReplaceImage(initial, regions), TStepMove::Moved);
    }
    void PassesTo(int steps) {
        for (int i = history.CurrentStep(); i < steps; ++i)
            Pass(OffsetCorrection(10 * (i + 1)));
    }
    void ExpectStep(int step) {
        EXPECT_EQ(history.CurrentStep(), step);
        EXPECT_EQ(initial.pixels, StepByHand(host, history.Corrections(), step).pixels) << "step " << step;
    }
};

TEST_F(HistoryFixture, StartsAtStepZeroWithOneEntry) {
    EXPECT_EQ(history.EntryCount(), 1);
    EXPECT_EQ(history.Entries()[0], "Step 0");
    EXPECT_EQ(history.CurrentStep(), 0);
    EXPECT_EQ(history.ShownStep(), -1);
    EXPECT_FALSE(history.CanGoBack());
    EXPECT_FALSE(history.CanGoForward());
}

TEST_F(HistoryFixture, PassesAddEntriesNamedByTheirIndex) {
    PassesTo(3);
    ASSERT_EQ(history.EntryCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(history.Entries()[i], "Step " + std::to_string(i));
    EXPECT_EQ(history.Corrections().Count(), 3);
    EXPECT_EQ(history.ShownStep(), 3);
    ExpectStep(3);
    EXPECT_EQ(reloads, 0); // forward moves never reload
}

TEST_F(HistoryFixture, EntriesTakeTheirTextsAgainInAnotherLanguage) {
    PassesTo(2);
    history.Back(initial, regions); // the entries stay while the current step moves
    history.SetEntryText([](int i) { return "Шаг " + std::to_string(i); });
    history.RenewEntryTexts();
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"Шаг 0", "Шаг 1", "Шаг 2"}));
    EXPECT_EQ(history.CurrentStep(), 1);
}

TEST_F(HistoryFixture, AddStepGoesToTheNextStepOnlyWhenACorrectionLeadsThere) {
    history.RecordCorrection(OffsetCorrection(9));
    ASSERT_EQ(history.AddStep(initial, regions), TStepMove::Moved);
    EXPECT_EQ(history.EntryCount(), 2);
    ExpectStep(1);
    EXPECT_EQ(history.AddStep(initial, regions), TStepMove::None);
    EXPECT_EQ(history.EntryCount(), 2);
}

TEST_F(HistoryFixture, BackFromThreeToOneReloadsAndAppliesOnlyTheFirstCorrection) {
    PassesTo(3);
    WithRegion(regions);
    ASSERT_EQ(history.GoToStep(1, initial, regions), TStepMove::Moved);
    EXPECT_EQ(reloads, 1);
    ExpectStep(1);
    TBgrImage expected = host;
    ApplyCorrection(host.Desc(), expected.Desc(), *history.Corrections()[0]);
    EXPECT_EQ(initial.pixels, expected.pixels);
    EXPECT_EQ(regions.Count(), 0);
    EXPECT_EQ(history.ShownStep(), 3); // the right pane still shows step 3
    EXPECT_EQ(history.EntryCount(), 4);
}

TEST_F(HistoryFixture, ForwardFromOneToThreeAppliesTheLaterCorrectionsWithoutReload) {
    PassesTo(3);
    ASSERT_EQ(history.GoToStep(1, initial, regions), TStepMove::Moved);
    reloads = 0;
    // Changed pixels stay changed: forward builds on the current initial image.
    initial.pixels[0] ^= 0xff;
    TBgrImage expected = initial;
    for (int i = 1; i < 3; ++i)
        ApplyCorrection(expected.Desc(), expected.Desc(), *history.Corrections()[i]);
    ASSERT_EQ(history.GoToStep(3, initial, regions), TStepMove::Moved);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(initial.pixels, expected.pixels);
}

TEST_F(HistoryFixture, BackAtZeroAndForwardAtTheLastDoNothing) {
    PassesTo(2);
    WithRegion(regions);
    const auto before = initial.pixels;
    EXPECT_EQ(history.Forward(initial, regions), TStepMove::None);
    EXPECT_EQ(history.GoToStep(2, initial, regions), TStepMove::None);
    EXPECT_EQ(history.GoToStep(3, initial, regions), TStepMove::None);
    EXPECT_EQ(history.CurrentStep(), 2);
    EXPECT_EQ(initial.pixels, before);
    EXPECT_EQ(regions.Count(), 1);

    ASSERT_EQ(history.GoToStep(0, initial, regions), TStepMove::Moved);
    EXPECT_EQ(initial.pixels, host.pixels);
    WithRegion(regions);
    reloads = 0;
    EXPECT_EQ(history.Back(initial, regions), TStepMove::None);
    EXPECT_EQ(history.GoToStep(-1, initial, regions), TStepMove::None);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(regions.Count(), 1);
}

TEST_F(HistoryFixture, EveryMoveRemovesTheRegions) {
    PassesTo(3);
    for (int target : {2, 0, 3, 1}) {
        WithRegion(regions);
        ASSERT_EQ(history.GoToStep(target, initial, regions), TStepMove::Moved);
        EXPECT_EQ(regions.Count(), 0) << "to step " << target;
    }
    WithRegion(regions);
    history.RecordCorrection(OffsetCorrection(1));
    EXPECT_EQ(regions.Count(), 1); // Start keeps them
    ASSERT_EQ(history.ReplaceImage(initial, regions), TStepMove::Moved);
    EXPECT_EQ(regions.Count(), 0);
}

TEST_F(HistoryFixture, StartAtAnEarlierStepDiscardsTheLaterSteps) {
    PassesTo(3);
    ASSERT_EQ(history.GoToStep(1, initial, regions), TStepMove::Moved);
    history.RecordCorrection(OffsetCorrection(77));
    EXPECT_EQ(history.Corrections().Count(), 2);
    EXPECT_EQ(history.EntryCount(), 2);
    EXPECT_EQ(history.ShownStep(), 2);
    EXPECT_FALSE(history.CanGoForward());
    // Starting again at the same step replaces the correction just recorded.
    history.RecordCorrection(OffsetCorrection(5));
    ASSERT_EQ(history.Corrections().Count(), 2);
    EXPECT_EQ(history.Corrections()[1]->blocks, OffsetCorrection(5)->blocks);
}

TEST_F(HistoryFixture, ReplaceAfterMovingBackMakesTheShownImageTheNextStep) {
    PassesTo(3);
    history.RecordCorrection(OffsetCorrection(40)); // step 4 on the right
    ASSERT_EQ(history.GoToStep(1, initial, regions), TStepMove::Moved);
    ASSERT_EQ(history.ReplaceImage(initial, regions), TStepMove::Moved);
    EXPECT_EQ(history.EntryCount(), 5);
    EXPECT_EQ(history.Entries()[4], "Step 4");
    EXPECT_EQ(history.Corrections().Count(), 4);
    ExpectStep(4);
    EXPECT_EQ(history.ShownStep(), 4);
}

TEST_F(HistoryFixture, ReplaceWithAnEarlierShownStepDiscardsTheLaterEntries) {
    PassesTo(3);
    ASSERT_EQ(history.GoToStep(1, initial, regions), TStepMove::Moved);
    history.SetShownStep(1); // Move image right at step 1
    ASSERT_EQ(history.GoToStep(3, initial, regions), TStepMove::Moved);
    ASSERT_EQ(history.ReplaceImage(initial, regions), TStepMove::Moved);
    EXPECT_EQ(history.Corrections().Count(), 1);
    ASSERT_EQ(history.EntryCount(), 2);
    EXPECT_EQ(history.Entries()[1], "Step 1");
    ExpectStep(1);

    // Shown step 0: every entry goes and entry 0 comes back alone.
    history.SetShownStep(0);
    ASSERT_EQ(history.ReplaceImage(initial, regions), TStepMove::Moved);
    EXPECT_EQ(history.Corrections().Count(), 0);
    ASSERT_EQ(history.EntryCount(), 1);
    EXPECT_EQ(history.Entries()[0], "Step 0");
    EXPECT_EQ(initial.pixels, host.pixels);
}

TEST_F(HistoryFixture, ReplaceWithoutAnotherShownStepDoesNothing) {
    EXPECT_EQ(history.ReplaceImage(initial, regions), TStepMove::None); // nothing processed
    PassesTo(1);
    EXPECT_EQ(history.ReplaceImage(initial, regions), TStepMove::None); // both show step 1
    EXPECT_EQ(history.EntryCount(), 2);
}

TEST_F(HistoryFixture, AFailedReloadChangesNothing) {
    PassesTo(3);
    history.RecordCorrection(OffsetCorrection(3));
    ASSERT_EQ(history.GoToStep(2, initial, regions), TStepMove::Moved);
    const auto before = initial.pixels;
    WithRegion(regions);
    history.SetReload(ImageReload([](TBgrImage&) { return false; }));
    EXPECT_EQ(history.GoToStep(0, initial, regions), TStepMove::ReloadFailed);
    // Another size is not the image the corrections were made for.
    TBgrImage other = RandomImage(host.width + 1, host.height, rng);
    history.SetReload(ImageReload([&](TBgrImage& into) {
        into = other;
        return true;
    }));
    EXPECT_EQ(history.GoToStep(1, initial, regions), TStepMove::ReloadFailed);
    history.SetShownStep(1);
    EXPECT_EQ(history.ReplaceImage(initial, regions), TStepMove::ReloadFailed);
    EXPECT_EQ(history.CurrentStep(), 2);
    EXPECT_EQ(history.EntryCount(), 4);
    EXPECT_EQ(history.Corrections().Count(), 4);
    EXPECT_EQ(initial.pixels, before);
    EXPECT_EQ(regions.Count(), 1);
}

TEST_F(HistoryFixture, ExperienceIsAppendedAfterTheCurrentStep) {
    PassesTo(4); // five steps
    ASSERT_EQ(history.GoToStep(2, initial, regions), TStepMove::Moved);
    TCorrectionList experience;
    for (int i = 0; i < 3; ++i)
        experience.Add(RandomCorrection(rng));
    TBgrImage result = initial;
    history.AppendExperience(experience, initial, result);
    ASSERT_EQ(history.Corrections().Count(), 5);
    EXPECT_EQ(history.Corrections()[2]->blocks, experience[0]->blocks);
    ASSERT_EQ(history.EntryCount(), 6);
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(history.Entries()[i], "Step " + std::to_string(i));
    EXPECT_EQ(history.ShownStep(), 5);
    EXPECT_EQ(history.CurrentStep(), 2);
    EXPECT_EQ(result.pixels, StepByHand(host, history.Corrections(), 5).pixels);
    // The appended steps can be walked to.
    ASSERT_EQ(history.GoToStep(5, initial, regions), TStepMove::Moved);
    EXPECT_EQ(initial.pixels, result.pixels);

    // An experience that could not be read: the history is cut, the result rebuilt from the left.
    ASSERT_EQ(history.GoToStep(1, initial, regions), TStepMove::Moved);
    history.AppendExperience(TCorrectionList{}, initial, result);
    EXPECT_EQ(history.Corrections().Count(), 1);
    EXPECT_EQ(history.EntryCount(), 2);
    EXPECT_EQ(history.ShownStep(), 1);
    EXPECT_EQ(result.pixels, initial.pixels);
}

// The host's image written as the module writes it (red-green-blue, `planes` bytes a pixel,
// rows of `rowBytes`), and read back as the workspace reads it at start-up.
struct TExchangeFixtureFile {
    std::string path;
    TBgrImage image;
    TExchangeFixtureFile(const TBgrImage& bgr, int planes, int rowPad) {
        path = (std::filesystem::temp_directory_path() /
                ("history_test_" + std::to_string(std::random_device{}()) + ".tmp"))
                   .string();
        TExchangeHeader header;
        header.Width = bgr.width;
        header.Height = bgr.height;
        header.Planes = planes;
        header.RowBytes = bgr.width * planes + rowPad;
        std::vector<uint8_t> rows(size_t(header.RowBytes) * bgr.height, 0xEE);
        for (int y = 0; y < bgr.height; ++y)
            for (int x = 0; x < bgr.width; ++x)
                for (int c = 0; c < 3; ++c)
                    rows[size_t(y) * header.RowBytes + size_t(x) * planes + c] =
                        bgr.pixels[size_t(y) * bgr.stride + size_t(x) * 3 + (2 - c)];
        if (WriteHostExchange(path, header, rows.data()) == TExchangeStatus::Ok)
            LoadPhotoshopData(path, image);
    }
    ~TExchangeFixtureFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// Composing the corrections on the way gives the very pixels of applying them one by one, for
// any sequence of passes, Starts at earlier steps and moves in both directions, whether the
// host's image comes back from memory or from the exchange file.
TEST(HistoryRandom, MovesMatchApplyingTheCorrectionsOneByOne) {
    std::mt19937 rng(987);
    struct TCase {
        int w, h, planes, rowPad;
        bool fromFile;
    };
    // 301x230 is large enough for the paired-table path of ApplyCorrection.
    for (const TCase& k : {TCase{1, 1, 3, 0, false}, TCase{5, 3, 3, 0, false}, TCase{301, 230, 3, 0, false},
                           TCase{1, 1, 3, 0, true}, TCase{7, 5, 4, 3, true}, TCase{301, 230, 3, 1, true}}) {
        const TBgrImage random = RandomImage(k.w, k.h, rng);
        TExchangeFixtureFile file(random, k.planes, k.rowPad);
        ASSERT_EQ(file.image.pixels.size(), random.pixels.size());
        const TBgrImage host = k.fromFile ? file.image : random;
        if (k.fromFile) {
            for (int y = 0; y < k.h; ++y)
                ASSERT_EQ(0, std::memcmp(host.pixels.data() + size_t(y) * host.stride,
                                         random.pixels.data() + size_t(y) * random.stride, size_t(k.w) * 3));
        }
        TBgrImage initial = host;
        TRefRegionList regions;
        TWorkspaceHistory history(TWorkspaceHistory::DefaultEntryText,
                                  k.fromFile ? ExchangeFileReload(file.path)
                                             : ImageReload([&](TBgrImage& into) {
                                                   into = host;
                                                   return true;
                                               }));
        std::uniform_int_distribution<int> op(0, 9);
        int backward = 0;
        for (int round = 0; round < 60; ++round) {
            if (op(rng) < 4 || history.EntryCount() < 2) {
                history.RecordCorrection(RandomCorrection(rng));
                ASSERT_EQ(history.ReplaceImage(initial, regions), TStepMove::Moved);
            } else {
                std::uniform_int_distribution<int> step(0, history.EntryCount() - 1);
                const int n = step(rng);
                backward += n < history.CurrentStep();
                history.GoToStep(n, initial, regions);
            }
            // One ApplyCorrection per correction from the host's image, as the moves were once done.
            TBgrImage expected = host;
            for (int i = 0; i < history.CurrentStep(); ++i)
                ApplyCorrection(expected.Desc(), expected.Desc(), *history.Corrections()[i]);
            ASSERT_EQ(initial.pixels, expected.pixels) << k.w << "x" << k.h << " round " << round;
        }
        EXPECT_GT(backward, 5);
        if (k.w * k.h < 1000) {
            EXPECT_EQ(initial.pixels, StepByHand(host, history.Corrections(), history.CurrentStep()).pixels);
        }
    }
}

TEST(HistoryCompose, EmptyRangeIsEmptyAndRangesCompose) {
    std::mt19937 rng(5);
    TCorrectionList list;
    for (int i = 0; i < 4; ++i)
        list.Add(RandomCorrection(rng));
    EXPECT_TRUE(ComposeCorrections(list, 2, 2).blocks.empty());
    EXPECT_TRUE(ComposeCorrections(list, 3, 9).blocks.size() == 1);
    const TCorrection all = ComposeCorrections(list, 0, 4);
    ASSERT_EQ(all.blocks.size(), 1u);
    EXPECT_EQ(all.blocks[0], list.Composed());
}

// The reload the window uses: the exchange file as the host wrote it.
TEST(HistoryExchange, BackwardMovesReadTheExchangeFileIntoTheSameMemory) {
    std::mt19937 rng(77);
    TExchangeFixtureFile file(RandomImage(9, 4, rng), 3, 0);
    const TBgrImage host = file.image;
    TBgrImage initial = host;
    TRefRegionList regions;
    TWorkspaceHistory history(TWorkspaceHistory::DefaultEntryText, ExchangeFileReload(file.path));
    for (int i = 0; i < 2; ++i) {
        history.RecordCorrection(OffsetCorrection(50));
        ASSERT_EQ(history.ReplaceImage(initial, regions), TStepMove::Moved);
    }
    const uint8_t* memory = initial.pixels.data();
    ASSERT_EQ(history.GoToStep(1, initial, regions), TStepMove::Moved);
    EXPECT_EQ(initial.pixels, StepByHand(host, history.Corrections(), 1).pixels);
    EXPECT_EQ(initial.pixels.data(), memory); // the panes paint from this memory

    // Not the image the corrections were made for, or no image at all: nothing changes.
    const auto before = initial.pixels;
    {
        TExchangeFixtureFile other(RandomImage(10, 4, rng), 3, 0);
        history.SetReload(ExchangeFileReload(other.path));
        EXPECT_EQ(history.GoToStep(0, initial, regions), TStepMove::ReloadFailed);
    }
    std::filesystem::remove(file.path);
    history.SetReload(ExchangeFileReload(file.path));
    EXPECT_EQ(history.GoToStep(0, initial, regions), TStepMove::ReloadFailed);
    EXPECT_EQ(history.CurrentStep(), 1);
    EXPECT_EQ(initial.pixels, before);
}

} // namespace
