// The exchange file on a full disk: every write fails cleanly, nothing faults, nothing is lost. The
// volume is a 2 MB file system mounted for the run (small-volume.sh); without it these tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "TestFiles.h"
#include "exchange/ExchangeFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

using namespace exchange_test;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kSmall = 8u << 20;

// The volume's folder as this program names it; empty when it is not a small volume.
fs::path SmallVolume() {
    std::string path = TINTGATE_SMALL_VOLUME;
#ifdef _WIN32
    path = "Z:" + path; // the host's root under Wine
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA(path.c_str(), &available, &total, &free) || total.QuadPart > kSmall) return {};
#else
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0 || uint64_t(st.f_blocks) * st.f_frsize > kSmall) return {};
#endif
    return path;
}

// A folder of this test's own on the volume, emptied afterwards.
struct TVolumeFolder {
    fs::path path;
    explicit TVolumeFolder(const fs::path& volume) {
        std::random_device rd;
        path = volume / ("case-" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TVolumeFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Writes into `path` until the volume takes no more.
void FillVolume(const fs::path& path) {
    std::vector<uint8_t> block(4096, 0x5C);
#ifdef _WIN32
    HANDLE f = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    for (size_t n : {size_t(4096), size_t(1)}) {
        DWORD put = 0;
        while (WriteFile(f, block.data(), DWORD(n), &put, nullptr) && put == n) {
        }
    }
    CloseHandle(f);
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    for (size_t n : {size_t(4096), size_t(1)})
        while (::write(fd, block.data(), n) == ssize_t(n)) {
        }
    ::close(fd);
#endif
}

class FullDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        volume = SmallVolume();
        if (volume.empty())
            GTEST_SKIP() << "no 2 MB volume at " << TINTGATE_SMALL_VOLUME << " (mounting needs root)";
    }
    fs::path volume;
};

std::vector<uint8_t> Noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n);
    for (auto& v : b)
        v = uint8_t(rng());
    return b;
}

} // namespace

// The module's file larger than the volume: the file can be extended (sparsely), but its bytes
// cannot all be written, and that is an error rather than a fault in the copy.
TEST_F(FullDisk, ModuleWriterReportsTheFailedWrite) {
    TResizeFailures failures;
    TVolumeFolder folder(volume);
    TExchangeHeader header;
    header.Width = 1000;
    header.Height = 1000;
    header.RowBytes = 3000;
    const std::vector<uint8_t> block = Noise(3000u * 1000u, 1);
    const fs::path path = folder.path / "PSP1.tmp";
    EXPECT_EQ(WriteHostExchange(path.string(), header, block.data()), TExchangeStatus::WriteFailed);
    EXPECT_EQ(failures.count, 0);

    // What fits is written whole on the same volume.
    fs::remove(path);
    header.Width = 300;
    header.Height = 500;
    header.RowBytes = 900;
    ASSERT_EQ(WriteHostExchange(path.string(), header, block.data()), TExchangeStatus::Ok);
    const std::vector<uint8_t> file = ReadBytes(path);
    ASSERT_EQ(file.size(), 36u + 900u * 500u);
    EXPECT_EQ(std::memcmp(file.data() + 36, block.data(), 900u * 500u), 0);
}

// The workspace's result when the disk is full: false, and the host's image is still in the file
// (the history reads it again); once there is room the same save succeeds.
TEST_F(FullDisk, WorkspaceSaveKeepsTheFileAsItWas) {
    TVolumeFolder folder(volume);
    // Host rows of 3003 bytes; the workspace's are 3004, so its file is a little longer.
    TExchangeHeader header;
    header.Width = 1001;
    header.Height = 300;
    header.RowBytes = 3003;
    const std::vector<uint8_t> block = Noise(3003u * 300u, 2);
    const fs::path path = folder.path / "PSP2.tmp";
    ASSERT_EQ(WriteHostExchange(path.string(), header, block.data()), TExchangeStatus::Ok);
    const std::vector<uint8_t> before = ReadBytes(path);

    TBgrImage result;
    ASSERT_EQ(LoadPhotoshopData(path.string(), result), TExchangeStatus::Ok);
    for (auto& v : result.pixels)
        v = uint8_t(~v);

    FillVolume(folder.path / "filler");
    EXPECT_FALSE(SavePhotoshopData(path.string(), result.Desc()));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"PSP2.tmp", "filler"}));

    fs::remove(folder.path / "filler");
    ASSERT_TRUE(SavePhotoshopData(path.string(), result.Desc()));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"PSP2.tmp"}));
    TBgrImage back;
    ASSERT_EQ(LoadPhotoshopData(path.string(), back), TExchangeStatus::Ok);
    EXPECT_EQ(back.stride, 3004);
    for (int32_t y = 0; y < 300; ++y)
        ASSERT_EQ(
            std::memcmp(back.pixels.data() + size_t(y) * 3004, result.pixels.data() + size_t(y) * 3004, 3003),
            0)
            << "row " << y;
}
