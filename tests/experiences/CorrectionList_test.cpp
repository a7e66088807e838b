#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ByteBuilder.h"
#include "ScratchFolder.h"
#include "experiences/CorrectionList.h"
#include "experiences/ExperienceFile.h"

namespace fs = std::filesystem;

namespace {

// Table c of the block maps i to (i * mul + c + seed) & 255.
TLutBlock Pattern(int seed, int mul = 1) {
    TLutBlock b;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            b.Table(c)[i] = uint8_t(i * mul + c + seed);
    return b;
}

TBytes BlockBytes(const TLutBlock& b) {
    TBytes out;
    for (uint8_t v : b.bytes)
        out.u8(v);
    return out;
}

// One stored correction; `reservedFill` stands for whatever an old writer left there.
TBytes CorrectionBytes(const std::vector<TLutBlock>& blocks, uint8_t reservedFill = 0) {
    TBytes out;
    out.fill(2060, reservedFill).u32(uint32_t(blocks.size()));
    for (const auto& b : blocks)
        out.add(BlockBytes(b));
    return out;
}

TBytes Header(const std::string& title, const std::string& comment, uint32_t version = 1) {
    return TBytes().raw("EXPE").u32(version).text(title).text(comment);
}

bool Load(TCorrectionList& list, const TBytes& bytes) {
    TMemoryStream s(bytes.bytes());
    return list.LoadFromStream(s);
}

std::vector<uint8_t> Save(TCorrectionList& list) {
    TMemoryStream s;
    EXPECT_TRUE(list.SaveToStream(s));
    return s.Bytes();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    return ReadWholeFile(path);
}

// A stream whose medium fails after `limit` bytes.
class TFailingStream : public TMemoryStream {
  public:
    explicit TFailingStream(size_t limit) : limit_(limit) {}
    void Write(const void* buf, size_t n) override {
        if (Size() + n > limit_) throw EStreamError("disk full");
        TMemoryStream::Write(buf, n);
    }

  private:
    size_t limit_;
};

} // namespace

// ---- Experience file layout ----

TEST(ExperienceFile, ReadsHandBuiltFileAndWritesItBackWithZeroReserved) {
    const TLutBlock a = Pattern(3), b = Pattern(7, 3), c = Pattern(11, 5);
    TBytes file = Header("Warm light", "two\r\nlines");
    file.u32(2).add(CorrectionBytes({a}, 0xAB)).add(CorrectionBytes({b, c}, 0xCD));

    TCorrectionList list;
    ASSERT_TRUE(Load(list, file));
    EXPECT_EQ(list.Status, kExpOk);
    EXPECT_EQ(list.Title, "Warm light");
    EXPECT_EQ(list.Comment, "two\r\nlines");
    ASSERT_EQ(list.Count(), 2);
    ASSERT_EQ(list[0]->blocks.size(), 1u);
    ASSERT_EQ(list[1]->blocks.size(), 2u);
    EXPECT_EQ(list[0]->blocks[0], a);
    EXPECT_EQ(list[1]->blocks[0], b);
    EXPECT_EQ(list[1]->blocks[1], c);

    TBytes expected = Header("Warm light", "two\r\nlines");
    expected.u32(2).add(CorrectionBytes({a})).add(CorrectionBytes({b, c}));
    EXPECT_EQ(Save(list), expected.bytes());
}

TEST(ExperienceFile, EmptyHistoryAndEmptyTextsAreHeaderAndZeroCounts) {
    TCorrectionList list;
    const std::vector<uint8_t> bytes = Save(list);
    EXPECT_EQ(bytes, TBytes().raw("EXPE").u32(1).u32(0).u32(0).u32(0).bytes());
    EXPECT_EQ(bytes.size(), 20u);

    TCorrectionList back;
    back.Title = "old";
    back.AddCopy(TCorrection{});
    ASSERT_TRUE(Load(back, TBytes{bytes}));
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(back.Title, "");
}

TEST(ExperienceFile, TwoCorrectionsRoundTripInOrder) {
    TCorrectionList list;
    list.Title = "t";
    TCorrection c1, c2;
    c1.blocks.push_back(Pattern(1));
    c2.blocks.push_back(Pattern(2, 7));
    list.AddCopy(c1);
    list.AddCopy(c2);
    TCorrectionList back;
    ASSERT_TRUE(Load(back, TBytes{Save(list)}));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[0]->blocks, c1.blocks);
    EXPECT_EQ(back[1]->blocks, c2.blocks);
    EXPECT_EQ(back.Title, "t");
}

struct BadCase {
    const char* name;
    TBytes bytes;
    uint8_t status;
};

TEST(ExperienceFile, RefusedFilesGiveTheirStatusAndAnEmptyList) {
    const TBytes good = Header("T", "C").u32(1).add(CorrectionBytes({Pattern(5)}));
    auto cut = [&](size_t n) {
        return TBytes{std::vector<uint8_t>(good.bytes().begin(), good.bytes().begin() + n)};
    };
    const std::vector<BadCase> cases = {
        {"other kind", TBytes().raw("QZPAL").fill(40, 0), kExpNotExperience},
        {"empty file", TBytes(), kExpNotExperience},
        {"three bytes of signature", TBytes().raw("EXP"), kExpNotExperience},
        {"version 2", Header("T", "C", 2).u32(0), kExpBadVersion},
        {"version 0", Header("T", "C", 0).u32(0), kExpBadVersion},
        {"ends inside the version", cut(6), kExpReadError},
        {"ends inside the title", cut(13), kExpReadError},
        {"ends before the count", cut(18), kExpReadError},
        {"ends inside the reserved block", cut(22 + 100), kExpReadError},
        {"ends inside a block", cut(good.size() - 1), kExpReadError},
        {"huge title length", TBytes().raw("EXPE").u32(1).u32(0xFFFFFFF0u).raw("abc"), kExpReadError},
        {"huge correction count", Header("", "").u32(0xFFFFFFFFu).add(CorrectionBytes({})), kExpReadError},
        {"huge block count", Header("", "").u32(1).fill(2060, 0).u32(0x00400001u).fill(1024, 1),
         kExpReadError},
    };
    for (const BadCase& bc : cases) {
        SCOPED_TRACE(bc.name);
        TCorrectionList list;
        list.Title = "before";
        list.AddCopy(TCorrection{});
        EXPECT_FALSE(Load(list, bc.bytes));
        EXPECT_EQ(list.Status, bc.status);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Title, "");
        EXPECT_EQ(list.Comment, "");
    }
}

TEST(ExperienceFile, WriteFailureGivesStatus4) {
    TCorrectionList list;
    TCorrection c;
    c.blocks.push_back(Pattern(0));
    list.AddCopy(c);
    TFailingStream s(100);
    EXPECT_FALSE(list.SaveToStream(s));
    EXPECT_EQ(list.Status, kExpWriteError);
    TMemoryStream ok;
    EXPECT_TRUE(list.SaveToStream(ok));
    EXPECT_EQ(list.Status, kExpOk);
}

// ---- Files on disk ----

TEST(ExperienceFiles, FailedSaveKeepsThePreviousFile) {
    TScratchFolder dir;
    const std::string path = dir.File("exp00000.exp");
    TCorrectionList first;
    first.Title = "first";
    ASSERT_TRUE(first.SaveToFile(path));
    const std::vector<uint8_t> before = ReadFile(path);

    // A read-only file is not replaced.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TCorrectionList second;
    second.Title = "second";
    EXPECT_FALSE(second.SaveToFile(path));
    EXPECT_EQ(second.Status, kExpWriteError);
    EXPECT_EQ(ReadFile(path), before);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);

    TCorrectionList nowhere;
    EXPECT_FALSE(nowhere.SaveToFile(dir.File("missing/exp00000.exp")));
    EXPECT_EQ(nowhere.Status, kExpWriteError);
}

TEST(ExperienceFiles, LoadHeaderReadsTitleAndCommentOnly) {
    TScratchFolder dir;
    const std::string path = dir.File("a.exp");
    // A sound header followed by a body cut short: the listing still shows it.
    WriteFile(path, Header("Sunset", "orange").u32(3).fill(10, 0).bytes());
    TCorrectionList list;
    ASSERT_TRUE(list.LoadHeaderFromFile(path));
    EXPECT_EQ(list.Title, "Sunset");
    EXPECT_EQ(list.Comment, "orange");
    EXPECT_EQ(list.Count(), 0);

    EXPECT_FALSE(list.LoadFromFile(path));
    EXPECT_EQ(list.Status, kExpReadError);

    EXPECT_FALSE(list.LoadHeaderFromFile(dir.File("none.exp")));
    EXPECT_EQ(list.Status, kExpReadError);
    WriteFile(path, Header("x", "y", 2).bytes());
    EXPECT_FALSE(list.LoadHeaderFromFile(path));
    EXPECT_EQ(list.Status, kExpBadVersion);
}

TEST(ExperienceFiles, MissingFileIsAReadError) {
    TScratchFolder dir;
    TCorrectionList list;
    EXPECT_FALSE(list.LoadFromFile(dir.File("nothing.exp")));
    EXPECT_EQ(list.Status, kExpReadError);
}

TEST(ExperienceFiles, NewExperienceNameTakesTheFirstFreeNumber) {
    TScratchFolder dir;
    EXPECT_EQ(NewExperienceName(dir.Folder()), "exp00000.exp");
    WriteFile(dir.File("exp00001.exp"), {});
    EXPECT_EQ(NewExperienceName(dir.Folder()), "exp00000.exp");
    WriteFile(dir.File("exp00000.exp"), {});
    EXPECT_EQ(NewExperienceName(dir.Folder()), "exp00002.exp");
    // Saving twice in a row gives two files with consecutive numbers.
    TCorrectionList list;
    ASSERT_TRUE(list.SaveToFile(dir.File(NewExperienceName(dir.Folder()))));
    EXPECT_TRUE(fs::exists(dir.File("exp00002.exp")));
    EXPECT_EQ(NewExperienceName(dir.Folder()), "exp00003.exp");
}

// ---- The list as history ----

TEST(CorrectionHistory, AppendCopiesIsDeepAndInOrder) {
    TCorrectionList history, exp;
    TCorrection c;
    c.blocks.push_back(Pattern(1));
    history.AddCopy(c);
    c.blocks[0] = Pattern(2);
    exp.AddCopy(c);
    c.blocks[0] = Pattern(3);
    c.blocks.push_back(Pattern(4));
    exp.AddCopy(c);

    history.AppendCopies(exp);
    ASSERT_EQ(history.Count(), 3);
    EXPECT_EQ(history[1]->blocks[0], Pattern(2));
    EXPECT_EQ(history[2]->blocks.size(), 2u);
    EXPECT_NE(history[1], exp[0]);
    exp[0]->blocks[0] = Pattern(9);
    exp.Clear();
    EXPECT_EQ(history[1]->blocks[0], Pattern(2));

    history.AppendCopies(history);
    ASSERT_EQ(history.Count(), 6);
    EXPECT_EQ(history[3]->blocks[0], Pattern(1));
    EXPECT_EQ(history[5]->blocks[1], Pattern(4));

    // Apply at step 2: the history is cut, then the experience appended.
    history.TrimTo(2);
    EXPECT_EQ(history.Count(), 2);
}

TEST(CorrectionHistory, ComposedAppliesBlocksInHistoryOrder) {
    TLutBlock plus10 = TLutBlock::Identity(), invert = TLutBlock::Identity();
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i) {
            plus10.Table(ch)[i] = uint8_t(std::min(255, i + 10 + ch));
            invert.Table(ch)[i] = uint8_t(255 - i);
        }
    TCorrectionList list;
    EXPECT_EQ(list.Composed(), TLutBlock::Identity());
    TCorrection a, b;
    a.blocks.push_back(plus10);
    b.blocks.push_back(invert);
    list.AddCopy(a);
    list.AddCopy(b);
    const TLutBlock lut = list.Composed();
    EXPECT_EQ(lut.Table(0)[0], 245);   // 0 -> 10 -> 245
    EXPECT_EQ(lut.Table(2)[100], 143); // 100 -> 112 -> 143
    EXPECT_EQ(lut.Table(1)[250], 0);   // 250 -> 255 -> 0
}

// ---- Command-line entry points ----

TEST(ExperienceApi, StoredCorrectionComposesBackToItsTables) {
    TScratchFolder dir;
    const std::string path = dir.File("solved.exp");
    TCorrection c;
    c.blocks.push_back(Pattern(20, 3));
    c.blocks.push_back(Pattern(1, 5));
    uint8_t status = 99;
    ASSERT_TRUE(SaveCorrectionExperience(path, c, "Title", "Comment", status));
    EXPECT_EQ(status, kExpOk);
    EXPECT_EQ(ReadFile(path), Header("Title", "Comment").u32(1).add(CorrectionBytes(c.blocks)).bytes());

    TExperienceLut lut;
    ASSERT_TRUE(LoadExperienceLut(path, lut, status));
    EXPECT_EQ(status, kExpOk);
    EXPECT_EQ(lut.Title, "Title");
    EXPECT_EQ(lut.Corrections, 1);
    EXPECT_EQ(lut.Lut, c.Composed());

    WriteFile(path, TBytes().raw("EXPE").u32(7).bytes());
    EXPECT_FALSE(LoadExperienceLut(path, lut, status));
    EXPECT_EQ(status, kExpBadVersion);
    EXPECT_STREQ(ExperienceStatusText(status), "unsupported experience file version");
    EXPECT_FALSE(SaveCorrectionExperience(dir.File("no/such/dir.exp"), c, "", "", status));
    EXPECT_EQ(status, kExpWriteError);
}
