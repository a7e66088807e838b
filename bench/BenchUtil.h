#pragma once
// A small timing harness that builds the same way natively and for Windows (run under Wine).
// Each figure is reported with its ratio to a memcpy of the same bytes measured in the same run,
// because absolute times on shared machines say little.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/Image.h"

namespace bench {

// Best time of `runs` runs, in seconds; the best is the least disturbed by other load.
inline double BestSeconds(const std::function<void()>& work, int runs) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        work();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

// Keeps the optimiser from dropping a result.
inline volatile uint8_t g_sink;
inline void Consume(const void* p, size_t n) {
    if (n) g_sink = static_cast<const uint8_t*>(p)[n / 2];
}

struct Reporter {
    double memcpySeconds = 0;
    size_t bytes = 0;

    void Baseline(const std::string& label, size_t n, int runs) {
        std::vector<uint8_t> a(n, 1), b(n, 2);
        bytes = n;
        memcpySeconds = BestSeconds(
            [&] {
                std::memcpy(b.data(), a.data(), n);
                Consume(b.data(), n);
            },
            runs);
        std::printf("%-52s %9.1f MB/s   1.00x memcpy  (%s)\n", "memcpy", n / memcpySeconds / 1e6,
                    label.c_str());
    }
    // Throughput of `work` over `n` bytes, and its ratio to the memcpy rate.
    double Report(const std::string& name, size_t n, double seconds, double target = 0) const {
        const double rate = n / seconds, base = bytes / memcpySeconds, ratio = rate / base;
        std::printf("%-52s %9.1f MB/s   %.3fx memcpy", name.c_str(), rate / 1e6, ratio);
        if (target > 0) std::printf("   (target %.2fx: %s)", target, ratio >= target ? "met" : "NOT met");
        std::printf("\n");
        return ratio;
    }
};

// The engine's image, zeroed at its size.
struct BenchImage : TBgrImage {
    BenchImage(int w, int h) { Allocate(w, h); }
};

// Smooth gradients, texture, noise and a clipped highlight: statistics of a photograph.
BenchImage MakePhotoLike(int w, int h);
// Mostly white, heavily clipped (an overexposed sky or a document scan).
BenchImage MakeMostlyWhite(int w, int h);

} // namespace bench
