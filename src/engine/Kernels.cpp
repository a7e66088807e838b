#include "engine/Kernels.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#if defined(__i386__) || defined(__x86_64__)
#define TINTGATE_X86 1
#endif

namespace {

constexpr TDeinterleaveMasks MakeDeinterleave() {
    TDeinterleaveMasks d{};
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 3; ++v)
            for (int i = 0; i < 16; ++i) {
                const int byte = 3 * i + k - 16 * v;
                d.m[k][v][i] = static_cast<int8_t>(byte >= 0 && byte < 16 ? byte : -128);
            }
    return d;
}

struct TFeatures {
    bool ssse3 = false, avx2 = false, avx512f = false, avx512bw = false, avx512vbmi = false;
    std::string text;
};

TFeatures Detect() {
    TFeatures f;
#ifdef TINTGATE_X86
    // The checks include the operating system's support for the wider registers.
    __builtin_cpu_init();
    f.ssse3 = __builtin_cpu_supports("ssse3");
    f.avx2 = __builtin_cpu_supports("avx2");
    f.avx512f = __builtin_cpu_supports("avx512f");
    f.avx512bw = __builtin_cpu_supports("avx512bw");
    f.avx512vbmi = __builtin_cpu_supports("avx512vbmi");
#endif
    for (auto [has, name] :
         {std::pair{f.ssse3, "ssse3"}, std::pair{f.avx2, "avx2"}, std::pair{f.avx512f, "avx512f"},
          std::pair{f.avx512bw, "avx512bw"}, std::pair{f.avx512vbmi, "avx512vbmi"}})
        if (has) f.text += (f.text.empty() ? "" : " ") + std::string(name);
    if (f.text.empty()) f.text = "none";
    return f;
}

struct TChoice {
    TFeatures features;
    TKernelLevel best = TKernelLevel::Portable;
    TEngineKernels tables[4];

    TChoice() : features(Detect()) {
        if (features.ssse3) best = TKernelLevel::Ssse3;
        if (best == TKernelLevel::Ssse3 && features.avx2) best = TKernelLevel::Avx2;
        if (best == TKernelLevel::Avx2 && features.avx512f && features.avx512bw && features.avx512vbmi)
            best = TKernelLevel::Avx512Vbmi;
        for (int level = 0; level <= static_cast<int>(best); ++level) {
            TEngineKernels& k = tables[level];
            k.level = static_cast<TKernelLevel>(level);
#ifdef TINTGATE_X86
            if (level >= static_cast<int>(TKernelLevel::Ssse3)) FillSsse3Kernels(k);
            if (level >= static_cast<int>(TKernelLevel::Avx2)) FillAvx2Kernels(k);
            if (level >= static_cast<int>(TKernelLevel::Avx512Vbmi)) FillAvx512Kernels(k);
#endif
        }
    }
};

const TChoice& Choice() {
    static const TChoice c;
    return c;
}

// -1: the best level.
std::atomic<int> g_forced{-1};

} // namespace

TAutoByteKeys AutoByteKeys(const TAutoScan& s) {
    // The deficit sum of an unclipped pixel is 3 base - sum, so sum > T reads deficit < 3 base - T;
    // likewise sum < T reads (sum - 3 vmin) < T - 3 vmin.
    const int64_t base = s.unclippedWhite ? 254 : 255, vmin = s.unclippedBlack ? 1 : 0;
    const int64_t light = std::clamp<int64_t>(3 * base - int64_t(s.lightThreshold), 0, 256);
    const int64_t dark = std::clamp<int64_t>(int64_t(s.darkThreshold) - 3 * vmin, 0, 256);
    TAutoByteKeys k;
    k.exact = light <= 255 && dark <= 255;
    k.lightBase = static_cast<uint8_t>(base);
    k.darkMin = static_cast<uint8_t>(vmin);
    k.lightKey = static_cast<uint8_t>(std::min<int64_t>(light, 255));
    k.darkKey = static_cast<uint8_t>(std::min<int64_t>(dark, 255));
    return k;
}

alignas(64) const TDeinterleaveMasks kDeinterleaveMasks = MakeDeinterleave();

const TEngineKernels& EngineKernels() {
    const TChoice& c = Choice();
    const int forced = g_forced.load(std::memory_order_relaxed);
    return c.tables[forced < 0 ? static_cast<int>(c.best) : forced];
}

TKernelLevel BestKernelLevel() {
    return Choice().best;
}

bool ForceKernelLevel(TKernelLevel level) {
    if (level > Choice().best) return false;
    g_forced.store(static_cast<int>(level), std::memory_order_relaxed);
    return true;
}

void UseBestKernels() {
    g_forced.store(-1, std::memory_order_relaxed);
}

const char* KernelLevelName(TKernelLevel level) {
    switch (level) {
    case TKernelLevel::Portable:
        return "portable";
    case TKernelLevel::Ssse3:
        return "ssse3";
    case TKernelLevel::Avx2:
        return "avx2";
    case TKernelLevel::Avx512Vbmi:
        return "avx512vbmi";
    }
    return "?";
}

const char* ProcessorFeatures() {
    return Choice().features.text.c_str();
}
