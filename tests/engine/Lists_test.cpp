#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "engine/MyLists.h"
#include "engine/Stream.h"

namespace {

TSpaceColor Color(uint32_t kind, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    TSpaceColor s;
    s.kind = kind;
    s.c[0] = a;
    s.c[1] = b;
    s.c[2] = c;
    s.c[3] = d;
    return s;
}

void Fill(TSpaceColorList& list, int n) {
    for (int i = 0; i < n; ++i)
        list.Add(std::make_unique<TSpaceColor>(Color(kModeRGB, uint16_t(i), uint16_t(i * 2), 0xABCD, 0)));
}

TEST(SpaceColorList, StreamIsCountThenRecords) {
    TSpaceColorList list;
    list.Add(std::make_unique<TSpaceColor>(Color(kModeLab, 1, 0x0203, 4, 0)));
    list.Add(std::make_unique<TSpaceColor>(Color(kModeCMYK, 5, 6, 7, 0x0809)));
    TMemoryStream s;
    ASSERT_TRUE(list.SaveToStream(s));
    const std::vector<uint8_t> expected = {2, 0, 0, 0,                         //
                                           9, 0, 0, 0, 1, 0, 3, 2, 4, 0, 0, 0, //
                                           4, 0, 0, 0, 5, 0, 6, 0, 7, 0, 9, 8};
    EXPECT_EQ(s.Bytes(), expected);

    TSpaceColorList back;
    Fill(back, 3);
    s.Seek(0);
    ASSERT_TRUE(back.LoadFromStream(s));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(*back[0], *list[0]);
    EXPECT_EQ(*back[1], *list[1]);
}

TEST(SpaceColorList, DamagedStreamsLeaveAnEmptyList) {
    TMemoryStream good;
    {
        TSpaceColorList list;
        Fill(list, 3);
        ASSERT_TRUE(list.SaveToStream(good));
    }
    std::vector<std::vector<uint8_t>> damaged = {
        {},                       // no count
        {3, 0},                   // count cut short
        {0xFF, 0xFF, 0xFF, 0xFF}, // huge count, no records
    };
    for (size_t cut : {size_t(4 + 12 * 2 + 5), size_t(4 + 12 * 3 - 1), size_t(5)})
        damaged.emplace_back(good.Bytes().begin(), good.Bytes().begin() + cut);
    for (const auto& bytes : damaged) {
        TSpaceColorList list;
        Fill(list, 2);
        TMemoryStream s(bytes);
        EXPECT_FALSE(list.LoadFromStream(s)) << bytes.size();
        EXPECT_EQ(list.Count(), 0);
    }
}

struct TRefusingList : TSpaceColorList {
    bool ReadHeader(TStream&) override { return false; }
    bool WriteHeader(TStream&) override { return false; }
};

TEST(SpaceColorList, HeaderFailureFailsTheStream) {
    TRefusingList list;
    Fill(list, 2);
    TMemoryStream out;
    EXPECT_FALSE(list.SaveToStream(out));
    EXPECT_TRUE(out.Bytes().empty());
    TMemoryStream in(std::vector<uint8_t>{0, 0, 0, 0});
    EXPECT_FALSE(list.LoadFromStream(in));
    EXPECT_EQ(list.Count(), 0);
}

TEST(MyList, DeleteTrimRemoveAndClear) {
    TSpaceColorList list;
    Fill(list, 5);
    list.Delete(-1);
    list.Delete(5);
    EXPECT_EQ(list.Count(), 5);
    list.Delete(1);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[1]->c[0], 2);
    list.Remove(list[0]);
    EXPECT_EQ(list[0]->c[0], 2);
    TSpaceColor stranger;
    list.Remove(&stranger);
    EXPECT_EQ(list.Count(), 3);
    list.TrimTo(1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->c[0], 2);
    EXPECT_EQ(list[1], nullptr);
    list.TrimTo(-3);
    EXPECT_EQ(list.Count(), 0);
    Fill(list, 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(MyList, Strings) {
    TMemoryStream s;
    TSpaceColorList::WriteString(s, "");
    TSpaceColorList::WriteString(s, std::string("a\0b", 3));
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b'};
    EXPECT_EQ(s.Bytes(), expected);
    s.Seek(0);
    EXPECT_EQ(TSpaceColorList::ReadString(s), "");
    EXPECT_EQ(TSpaceColorList::ReadString(s), std::string("a\0b", 3));

    // A byte count beyond the data throws before anything is read or allocated.
    TMemoryStream cut(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 'x'});
    EXPECT_THROW(TSpaceColorList::ReadString(cut), EStreamError);
    EXPECT_EQ(cut.Position(), 4u);
}

TEST(MyList, Files) {
    // Unique per run, so that the native and the Windows builds can test at the same time.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lists_test_" + std::to_string(std::random_device{}()) + "_" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "points.bin").string();
    TSpaceColorList list;
    Fill(list, 4);
    ASSERT_TRUE(list.SaveToFile(path));
    EXPECT_EQ(std::filesystem::file_size(path), 4u + 4 * 12);
    TSpaceColorList back;
    ASSERT_TRUE(back.LoadFromFile(path));
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(*back[3], *list[3]);
    EXPECT_FALSE(back.LoadFromFile((dir / "missing.bin").string()));
    EXPECT_EQ(back.Count(), 0);
    // A save that cannot be written keeps nothing half-done.
    EXPECT_FALSE(list.SaveToFile((dir / "no" / "such" / "dir.bin").string()));
    std::filesystem::remove_all(dir);
}

} // namespace

TEST(FileStream, RefusesFoldersAndMissingFiles) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_THROW(TFileStream(folder, TFileStream::Mode::Read), EStreamError);
    EXPECT_THROW(TFileStream(folder + "/no-such-file-here.bin", TFileStream::Mode::Read), EStreamError);
    TSpaceColorList list;
    EXPECT_FALSE(list.LoadFromFile(folder));
    EXPECT_EQ(list.Count(), 0);
}
