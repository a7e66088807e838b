#pragma once
// The engine's vector kernels: one file per instruction set (KernelsSsse3.cpp, KernelsAvx2.cpp,
// KernelsAvx512.cpp), compiled for that set alone, and one table of them chosen once from the
// processor's features. Every kernel gives exactly the result of the portable loop beside its caller;
// an empty entry means that loop runs.
//
// The kernel files include nothing but this header and the intrinsics, and this header holds only
// plain data and declarations: an inline function or template compiled in a kernel file could be the
// copy the linker keeps for the portable code, which would then need that instruction set.

#include <cstddef>
#include <cstdint>

// Each level includes the kernels of the levels below it.
enum class TKernelLevel : uint8_t { Portable, Ssse3, Avx2, Avx512Vbmi };

// Columns x0..x1-1 of rows y0..y1-1 of an image of 3-byte pixels.
struct TPixelArea {
    const uint8_t* pixels = nullptr;
    ptrdiff_t stride = 0;
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// Eight copies of the four channel histograms; pixel i of a run adds to copy i mod 8, so the adds of a
// run of equal values to one bin are eight pixels apart instead of chained one after the other. Each
// channel's row is padded so that the same bin of two copies never lies a multiple of 4 KiB apart,
// which some processors take for the same address.
struct TCopyHistograms {
    static constexpr int kCopies = 8;
    uint32_t h[kCopies][4][256 + 16];
};

// The automatic white and black search. A kernel hands `offer` every pixel whose sum could enter a
// candidate list: above lightThreshold or below darkThreshold, clipped pixels left out where the
// search wants unclipped ones. `offer` makes the exact test and may tighten both thresholds.
struct TAutoScan {
    int32_t lightThreshold = 0;
    int32_t darkThreshold = 0;
    bool unclippedWhite = false, unclippedBlack = false;
    void* search = nullptr;
    void (*offer)(TAutoScan& scan, const uint8_t* pixel, uint64_t seq) = nullptr;
};

// The thresholds of a TAutoScan as a test in bytes. A pixel can enter the light list when its
// deficit sum, the saturating byte sum of lightBase - v (taken mod 256, so that a clipped 255 gives 255
// where lightBase is 254), is below lightKey; the dark list when the saturating sum of v - darkMin
// (a clipped 0 gives 255 where darkMin is 1) is below darkKey. A key of 0 lets no pixel in, and a
// sum of 255 beats no key, so the test is exact while `exact` holds (both keys at most 255).
struct TAutoByteKeys {
    uint8_t lightBase = 255, lightKey = 0, darkMin = 0, darkKey = 0;
    bool exact = false;
    // No pixel can enter either list, now or later: the thresholds only tighten.
    bool None() const { return exact && lightKey == 0 && darkKey == 0; }
};
TAutoByteKeys AutoByteKeys(const TAutoScan& scan);

// The light and dark points from the tails of each channel. A byte of channel c matters while it is
// below darkBelow[c] (0..256) or above lightAbove[c] (-1..255); a kernel hands `count` every such byte
// (and may hand it more), and `count` moves the bounds inwards.
struct TTailScan {
    int16_t darkBelow[4] = {256, 256, 256, 256};
    int16_t lightAbove[4] = {-1, -1, -1, -1};
    void* search = nullptr;
    void (*count)(TTailScan& scan, int channel, uint8_t value) = nullptr;
};

struct TEngineKernels {
    TKernelLevel level = TKernelLevel::Portable;
    // Every row of `source` through tables[c * 256 + v] for channel c into dst; 3-byte pixels.
    void (*apply3)(const TPixelArea& source, uint8_t* dst, ptrdiff_t dstStride,
                   const uint8_t* tables) = nullptr;
    // Counts of the comparison index (a>=b) | (a>=c)<<1 | (b>=c)<<2 of every pixel.
    void (*countClasses3)(const TPixelArea& area, uint64_t idxCount[8]) = nullptr;
    // Adds 1 to copy-histograms for every pixel whose comparison index has its bit set in match; with
    // idxCount, also adds every pixel's index to it as countClasses3 does.
    void (*countMatching3)(const TPixelArea& area, unsigned match, TCopyHistograms& histograms,
                           uint64_t* idxCount) = nullptr;
    // One row of the automatic white and black search; seq is the visiting number of its first pixel.
    void (*autoRow3)(const uint8_t* row, int32_t width, uint64_t seq, TAutoScan& scan) = nullptr;
    // The tails of every row of the area; called once every bound of channels 0..2 lies in 0..255.
    void (*tails3)(const TPixelArea& area, TTailScan& scan) = nullptr;
};

// The kernels in use: the best the processor has, unless a test or benchmark forced a level.
const TEngineKernels& EngineKernels();
// The best level this processor and build offer.
TKernelLevel BestKernelLevel();
// Uses the kernels of `level` from now on; false (and nothing changes) when the processor lacks it.
// For tests and benchmarks: not to be called while another thread is measuring.
bool ForceKernelLevel(TKernelLevel level);
// Back to the best level.
void UseBestKernels();
const char* KernelLevelName(TKernelLevel level);
// The instruction-set features the processor reports that the kernels care about, such as
// "ssse3 avx2 avx512f avx512bw avx512vbmi".
const char* ProcessorFeatures();

// Shuffle masks that gather channel k of 16 packed 3-byte pixels from three 16-byte loads:
// [channel][source vector][lane], -128 for a lane the vector does not hold.
struct TDeinterleaveMasks {
    int8_t m[3][3][16];
};
extern const TDeinterleaveMasks kDeinterleaveMasks;

// Filled by the kernel files; each is called only on a processor that has its instruction set.
void FillSsse3Kernels(TEngineKernels& kernels);
void FillAvx2Kernels(TEngineKernels& kernels);
void FillAvx512Kernels(TEngineKernels& kernels);
