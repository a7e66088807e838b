// colorcli's readers on small files that declare huge images or hide damaged data: each is
// refused with a clear message while the heap stays small; and tiled TIFFs of every tile size.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <tiffio.h>

#include "BadImageFiles.h"
#include "ImageIO.h"
#include "ScratchFolder.h"

#if !defined(__SANITIZE_ADDRESS__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface; g++ ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);
#define TINTGATE_HEAP_HOOKS 1
#endif

namespace {

using namespace badimages;

static_assert(kTiffNone == COMPRESSION_NONE && kTiffLzw == COMPRESSION_LZW &&
              kTiffAdobeDeflate == COMPRESSION_ADOBE_DEFLATE && kTiffZstd == COMPRESSION_ZSTD);

// What a reader did with a file, and whether its heap stayed within the budget.
struct TBounded {
    bool refused = false;
    bool decoded = false;
    std::string message;
    bool overBudget = false;
    int64_t peak = -1; // bytes, when the build can count them
};

#ifdef TINTGATE_HEAP_HOOKS
// Under the address sanitizer every allocation passes these hooks: the peak of live bytes is
// counted exactly, whatever the machine's load.
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gLive{0}, gPeak{0};
void OnMalloc(const volatile void*, size_t n) {
    if (!gCounting) return;
    const int64_t now = gLive += int64_t(n);
    int64_t peak = gPeak;
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}
void OnFree(const volatile void* p) {
    if (gCounting && p) gLive -= int64_t(__sanitizer_get_allocated_size(p));
}

TBounded RunWithin(int64_t budget, const std::function<void()>& decode) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    EXPECT_TRUE(installed);
    TBounded r;
    gLive = 0;
    gPeak = 0;
    gCounting = true;
    try {
        decode();
        r.decoded = true;
    } catch (const EImageError& e) {
        r.refused = true;
        r.message = e.what();
    } catch (const std::bad_alloc&) {
        r.message = "bad_alloc";
    }
    gCounting = false;
    r.peak = gPeak;
    r.overBudget = r.peak > budget;
    return r;
}
#else
// Elsewhere the reader runs in a child whose address space may grow by no more than the budget.
TBounded RunWithin(int64_t budget, const std::function<void()>& decode) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(budget);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        std::string out;
        try {
            decode();
            out = "D";
        } catch (const EImageError& e) {
            out = std::string("R") + e.what();
        } catch (const std::bad_alloc&) {
            out = "M";
        }
        if (write(fds[1], out.data(), out.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    TBounded r;
    r.decoded = got == "D";
    r.refused = !got.empty() && got[0] == 'R';
    if (r.refused) r.message = got.substr(1);
    r.overBudget = got == "M" || !WIFEXITED(status);
    return r;
}
#endif

constexpr int64_t kBudget = int64_t(32) << 20;

} // namespace

TEST(BadImageFiles, RefusedWithAClearMessageAndLittleMemory) {
    const std::vector<TBadFile> cases = BadFileTable();
    for (const TBadFile& c : cases) {
        TCliImage out;
        const TBounded r = RunWithin(kBudget, [&] { DecodeImage(c.bytes, out); });
        EXPECT_TRUE(r.refused) << c.what << ": " << (r.decoded ? "decoded" : r.message);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << c.what << ": " << r.message;
        EXPECT_FALSE(r.overBudget) << c.what << ": peak " << r.peak << " bytes";
        EXPECT_EQ(out.width, 0) << c.what << ": the image was touched";
    }
}

TEST(BadImageFiles, HugeSparseFileIsRefusedFromItsFirstBytes) {
    TScratchFolder dir;
    const std::string path = dir.File("sparse.png");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, off_t(3) << 30) == 0;
    ::close(fd);
    if (!sized) GTEST_SKIP() << "no room for a sparse file of 3 GB here";
    TCliImage out;
    TImageFormat format = TImageFormat::Png;
    const TBounded r = RunWithin(kBudget, [&] { LoadImageFile(path, out, &format); });
    EXPECT_TRUE(r.refused);
    EXPECT_NE(r.message.find("not a PNG, JPEG, TIFF, BMP or PPM image"), std::string::npos) << r.message;
    EXPECT_FALSE(r.overBudget) << "peak " << r.peak << " bytes";

    // The same file behind a valid PNG header of 1x1: the reader stops where the chunks stop making sense.
    const std::vector<uint8_t> head = PngStart(1, 1);
    const int fd2 = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd2, 0);
    ASSERT_EQ(::pwrite(fd2, head.data(), head.size(), 0), ssize_t(head.size()));
    ::close(fd2);
    const TBounded r2 = RunWithin(kBudget, [&] { LoadImageFile(path, out); });
    EXPECT_TRUE(r2.refused) << r2.message;
    EXPECT_FALSE(r2.overBudget) << "peak " << r2.peak << " bytes";
}

// ----------------------------------------------------------------------------------- tiled TIFF

namespace {

struct TTiledCase {
    uint32_t width, height, tile;
    uint16_t spp, bps, compression;
};

uint16_t SampleAt(uint32_t x, uint32_t y, uint16_t s) {
    return uint16_t((x * 37 + y * 91 + s * 53) * 257 % 65536);
}

// Writes the picture with libtiff in tiles of `tile` pixels; the edge tiles overhang.
void WriteTiled(const std::string& path, const TTiledCase& c) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    if (c.spp == 4 || c.spp == 2) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tile);
    const size_t bytes = c.bps / 8;
    std::vector<uint8_t> tile(size_t(c.tile) * c.tile * c.spp * bytes);
    for (uint32_t ty = 0; ty < c.height; ty += c.tile)
        for (uint32_t tx = 0; tx < c.width; tx += c.tile) {
            for (uint32_t y = 0; y < c.tile; ++y)
                for (uint32_t x = 0; x < c.tile; ++x)
                    for (uint16_t s = 0; s < c.spp; ++s) {
                        const uint16_t v = SampleAt(tx + x, ty + y, s);
                        uint8_t* p = tile.data() + ((size_t(y) * c.tile + x) * c.spp + s) * bytes;
                        if (bytes == 1)
                            *p = uint8_t(v >> 8);
                        else
                            std::memcpy(p, &v, 2);
                    }
            ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
        }
    TIFFClose(tif);
}

uint8_t Expected8(uint32_t x, uint32_t y, uint16_t s, uint16_t bps) {
    const uint16_t v = SampleAt(x, y, s);
    return bps == 8 ? uint8_t(v >> 8) : uint8_t((uint32_t(v) * 255 + 32767) / 65535);
}

} // namespace

TEST(TiledTiff, EveryTileSizeDecodesWithOverhangingEdges) {
    TScratchFolder dir;
    std::vector<TTiledCase> cases;
    for (uint32_t tile : {16u, 32u, 48u})
        for (auto [w, h] :
             {std::pair{16u, 16u}, std::pair{32u, 32u}, std::pair{33u, 17u}, std::pair{40u, 71u}})
            for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_ADOBE_DEFLATE}) {
                cases.push_back({w, h, tile, 3, 8, compression});
                cases.push_back({w, h, tile, 4, 8, compression});
            }
    cases.push_back({33, 17, 16, 1, 16, COMPRESSION_NONE});
    cases.push_back({33, 17, 16, 2, 8, COMPRESSION_LZW});
    cases.push_back({50, 20, 16, 3, 16, COMPRESSION_NONE});
    for (const TTiledCase& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " in tiles of " +
                                 std::to_string(c.tile) + ", " + std::to_string(c.spp) + "x" +
                                 std::to_string(c.bps) + " bits, compression " +
                                 std::to_string(c.compression);
        const std::string path = dir.File("tiled.tif");
        WriteTiled(path, c);
        TCliImage out;
        ASSERT_NO_THROW(LoadImageFile(path, out)) << what;
        ASSERT_EQ(out.width, int32_t(c.width)) << what;
        ASSERT_EQ(out.height, int32_t(c.height)) << what;
        const bool alpha = c.spp == 2 || c.spp == 4;
        ASSERT_EQ(out.hasAlpha, alpha) << what;
        int wrong = 0;
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint8_t* p = out.Row(int32_t(y)) + 3 * x;
                const bool gray = c.spp < 3;
                const uint8_t r = Expected8(x, y, 0, c.bps);
                const uint8_t g = gray ? r : Expected8(x, y, 1, c.bps);
                const uint8_t b = gray ? r : Expected8(x, y, 2, c.bps);
                wrong += p[0] != b || p[1] != g || p[2] != r;
                if (alpha) wrong += out.AlphaRow(int32_t(y))[x] != Expected8(x, y, gray ? 1 : 3, c.bps);
            }
        EXPECT_EQ(wrong, 0) << what;
    }
}

// Files stored from another corner and separate colour planes go through libtiff's RGBA reader in
// bands of strips; a bottom-up file is read from its end so that the rows still arrive from the top.
TEST(TiledTiff, BottomUpAndPlanarStripsComeOutTopDown) {
    TScratchFolder dir;
    const std::string path = dir.File("planar.tif");
    const uint32_t w = 33, h = 17, rowsPerStrip = 5;
    for (uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE})
        for (uint16_t orientation : {ORIENTATION_TOPLEFT, ORIENTATION_BOTLEFT}) {
            TIFF* tif = TIFFOpen(path.c_str(), "w");
            ASSERT_NE(tif, nullptr);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar);
            TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            std::vector<uint8_t> line(w * 3);
            if (planar == PLANARCONFIG_SEPARATE) {
                for (uint16_t s = 0; s < 3; ++s)
                    for (uint32_t y = 0; y < h; ++y) {
                        for (uint32_t x = 0; x < w; ++x)
                            line[x] = Expected8(x, y, s, 8);
                        ASSERT_GE(TIFFWriteScanline(tif, line.data(), y, s), 0);
                    }
            } else {
                for (uint32_t y = 0; y < h; ++y) {
                    for (uint32_t x = 0; x < w * 3; ++x)
                        line[x] = Expected8(x / 3, y, uint16_t(x % 3), 8);
                    ASSERT_GE(TIFFWriteScanline(tif, line.data(), y, 0), 0);
                }
            }
            TIFFClose(tif);
            const std::string what =
                "planar " + std::to_string(planar) + ", orientation " + std::to_string(orientation);
            TCliImage out;
            ASSERT_NO_THROW(LoadImageFile(path, out)) << what;
            ASSERT_EQ(out.width, int32_t(w));
            ASSERT_EQ(out.height, int32_t(h));
            int wrong = 0;
            for (uint32_t y = 0; y < h; ++y) {
                // Stored row y is shown at the bottom when the file says its first row is the bottom one.
                const uint32_t shown = orientation == ORIENTATION_BOTLEFT ? h - 1 - y : y;
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* p = out.Row(int32_t(shown)) + 3 * x;
                    wrong += p[2] != Expected8(x, y, 0, 8) || p[1] != Expected8(x, y, 1, 8) ||
                             p[0] != Expected8(x, y, 2, 8);
                }
            }
            EXPECT_EQ(wrong, 0) << what;
        }
}
