#include "exchange/FileMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "TestFiles.h"

using namespace exchange_test;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 31 + 7);
    return b;
}

} // namespace

TEST(FileMapping, MissingFileIsCreatedEmptyWithoutMapping) {
    TScratch scratch;
    fs::path path = scratch.Path("PSP1.tmp");
    TFileMapping mapping(path.string());
    EXPECT_TRUE(mapping.IsOpen());
    EXPECT_FALSE(mapping.HasMapping());
    EXPECT_EQ(mapping.MapView(0, 0, true), nullptr);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(FileMapping, ReadingOpensOnlyWhatExists) {
    TScratch scratch;
    const fs::path missing = scratch.Path("PSP7.tmp");
    {
        TFileMapping mapping(missing.string(), TFileOpen::ReadExisting);
        EXPECT_FALSE(mapping.IsOpen());
        EXPECT_FALSE(mapping.Map(0, 0, false));
    }
    EXPECT_FALSE(fs::exists(missing));

    const fs::path path = scratch.Path("PSP8.tmp");
    const std::vector<uint8_t> content = Counting(64);
    WriteBytes(path, content);
    TFileMapping mapping(path.string(), TFileOpen::ReadExisting);
    ASSERT_TRUE(mapping.IsOpen());
    TMappedView view = mapping.Map(0, 0, false);
    ASSERT_TRUE(view);
    EXPECT_EQ(std::vector<uint8_t>(view.Data(), view.Data() + view.Size()), content);
    // Read only: no writable view, no writes, no resize.
    EXPECT_FALSE(mapping.Map(0, 0, true));
    EXPECT_FALSE(mapping.Write(0, "x", 1));
    TResizeFailures failures;
    EXPECT_FALSE(mapping.SetSize(10));
    EXPECT_EQ(ReadBytes(path), content);
}

TEST(FileMapping, NewFileIsRefusedWhenTheNameIsTaken) {
    TScratch scratch;
    const fs::path path = scratch.Path("PSP9.tmp");
    WriteBytes(path, Counting(10));
    {
        TFileMapping taken(path.string(), TFileOpen::CreateNew);
        EXPECT_FALSE(taken.IsOpen());
        EXPECT_FALSE(taken.Write(0, "x", 1));
    }
    EXPECT_EQ(ReadBytes(path), Counting(10));
    const fs::path fresh = scratch.Path("PSPA.tmp");
    {
        TFileMapping created(fresh.string(), TFileOpen::CreateNew);
        ASSERT_TRUE(created.IsOpen());
        const std::vector<uint8_t> content = Counting(3000);
        ASSERT_TRUE(created.Write(100, content.data(), content.size()));
        ASSERT_TRUE(created.Write(0, content.data(), 100));
    }
    std::vector<uint8_t> expected = Counting(3000);
    expected.insert(expected.begin(), expected.begin(), expected.begin() + 100);
    EXPECT_EQ(ReadBytes(fresh), expected);
}

// The view owns its mapping: moved, it unmaps once; it outlives the object that made it.
TEST(FileMapping, MappedViewUnmapsItselfOnce) {
    TScratch scratch;
    const fs::path path = scratch.Path("PSPB.tmp");
    WriteBytes(path, Counting(8192));
    TMappedView kept;
    {
        TFileMapping mapping(path.string());
        TMappedView view = mapping.Map(0, 0, true);
        ASSERT_TRUE(view);
        EXPECT_EQ(view.Size(), 8192u);
        view.Data()[5] = 0xEE;
        kept = std::move(view);
        EXPECT_FALSE(view);
        EXPECT_EQ(view.Size(), 0u);
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.Data()[5], 0xEE);
    EXPECT_EQ(kept.Data()[8191], Counting(8192)[8191]);
    TMappedView other = std::move(kept);
    ASSERT_TRUE(other);
    other.Reset();
    EXPECT_FALSE(other);
    // No view or handle remains: the file can go.
    std::error_code ec;
    EXPECT_TRUE(fs::remove(path, ec)) << ec.message();
}

TEST(FileMapping, WholeViewSeesFileAndWritesReachIt) {
    TScratch scratch;
    fs::path path = scratch.Path("PSP2.tmp");
    std::vector<uint8_t> content = Counting(5000);
    WriteBytes(path, content);
    {
        TFileMapping mapping(path.string());
        ASSERT_TRUE(mapping.HasMapping());
        auto* view = static_cast<uint8_t*>(mapping.MapView(0, 0, true));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(mapping.MappedSize(), 5000u);
        EXPECT_EQ(std::memcmp(view, content.data(), content.size()), 0);
        view[0] = 0xA5;
        view[4999] = 0x5A;
        // Left mapped on purpose: the destructor must release the view along with the handles.
    }
    content[0] = 0xA5;
    content[4999] = 0x5A;
    EXPECT_EQ(ReadBytes(path), content);
    // On Windows a file whose handle is still open cannot be deleted.
    std::error_code ec;
    EXPECT_TRUE(fs::remove(path, ec)) << ec.message();
}

TEST(FileMapping, SetSizeGrowsAndShrinksKeepingTheBytesBefore) {
    TResizeFailures failures;
    TScratch scratch;
    fs::path path = scratch.Path("PSP3.tmp");
    std::vector<uint8_t> content = Counting(100);
    WriteBytes(path, content);
    TFileMapping mapping(path.string());

    ASSERT_TRUE(mapping.SetSize(70000));
    EXPECT_EQ(fs::file_size(path), 70000u);
    auto* view = static_cast<uint8_t*>(mapping.MapView(0, 0, true));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(mapping.MappedSize(), 70000u);
    EXPECT_EQ(std::memcmp(view, content.data(), 100), 0);
    EXPECT_TRUE(std::all_of(view + 100, view + 70000, [](uint8_t b) { return b == 0; }));
    view[69999] = 1;
    mapping.UnmapView(view);

    ASSERT_TRUE(mapping.SetSize(37));
    EXPECT_EQ(fs::file_size(path), 37u);
    view = static_cast<uint8_t*>(mapping.MapView(0, 0, true));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(mapping.MappedSize(), 37u);
    EXPECT_EQ(std::memcmp(view, content.data(), 37), 0);
    mapping.UnmapView(view);

    ASSERT_TRUE(mapping.SetSize(0));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_FALSE(mapping.HasMapping());
    EXPECT_EQ(mapping.MapView(0, 0, true), nullptr);

    ASSERT_TRUE(mapping.SetSize(12));
    EXPECT_TRUE(mapping.HasMapping());
    EXPECT_EQ(failures.count, 0);
}

TEST(FileMapping, FailedResizeRunsTheHookAndKeepsTheOldMapping) {
    TResizeFailures failures;
    TScratch scratch;
    fs::path path = scratch.Path("PSP4.tmp");
    WriteBytes(path, Counting(64));
    TFileMapping mapping(path.string());
    // Far beyond what the file system allows for one file.
    EXPECT_FALSE(mapping.SetSize(uint64_t(1) << 62));
    EXPECT_EQ(failures.count, 1);
    EXPECT_EQ(fs::file_size(path), 64u);
    auto* view = static_cast<uint8_t*>(mapping.MapView(0, 0, true));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(mapping.MappedSize(), 64u);
    EXPECT_EQ(view[63], Counting(64)[63]);
}

TEST(FileMapping, UnopenableFileHasNoViewAndResizeFails) {
    TResizeFailures failures;
    TScratch scratch;
    fs::path path = scratch.Path("no-such-folder") / "PSP5.tmp";
    TFileMapping mapping(path.string());
    EXPECT_FALSE(mapping.IsOpen());
    EXPECT_EQ(mapping.MapView(0, 0, true), nullptr);
    EXPECT_FALSE(mapping.SetSize(36));
    EXPECT_EQ(failures.count, 1);
    EXPECT_EQ(mapping.MapView(0, 0, true), nullptr);
    EXPECT_FALSE(fs::exists(path));
}

TEST(FileMapping, PartialViewsAtOffsetZero) {
    TScratch scratch;
    fs::path path = scratch.Path("PSP6.tmp");
    std::vector<uint8_t> content = Counting(300);
    WriteBytes(path, content);
    TFileMapping mapping(path.string());
    auto* head = static_cast<const uint8_t*>(mapping.MapView(0, 36, false));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(mapping.MappedSize(), 36u);
    EXPECT_EQ(std::memcmp(head, content.data(), 36), 0);
    auto* whole = static_cast<const uint8_t*>(mapping.MapView(0, 0, false));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(mapping.MappedSize(), 300u);
    mapping.UnmapView(const_cast<uint8_t*>(head));
    EXPECT_EQ(whole[299], content[299]);
    mapping.UnmapView(const_cast<uint8_t*>(whole));
    EXPECT_EQ(mapping.MapView(301, 0, false), nullptr);
}

#ifdef _WIN32
TEST(FileMapping, WidePathsReachNamesOutsideTheCodePage) {
    TScratch scratch;
    fs::path path = scratch.Path("placeholder").parent_path() / L"PSP\u0416\u00e9 \u6f22.tmp";
    {
        TFileMapping mapping(path.wstring());
        ASSERT_TRUE(mapping.IsOpen());
        ASSERT_TRUE(mapping.SetSize(40));
        auto* view = static_cast<uint8_t*>(mapping.MapView(0, 0, true));
        ASSERT_NE(view, nullptr);
        std::memcpy(view, "PSPF", 4);
    }
    ASSERT_TRUE(fs::exists(path));
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(std::memcmp(bytes.data(), "PSPF", 4), 0);
}
#endif
