// The "Chromira Colors Format" reader's memory: the most heap it holds while it reads a payload,
// as a ratio to the payload's bytes, for the shapes that cost the most, and the time of each
// read as a ratio to a memcpy of the payload. Usage: bench_clipboard [--mb N] (default 16).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChromiraPayloads.h"
#include "HeapPeak.h"
#include "collections/ColorClipboard.h"

int main(int argc, char** argv) {
    size_t mb = 16;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--mb") == 0) mb = size_t(std::strtoul(argv[i + 1], nullptr, 10));
    const size_t bytes = mb << 20;
    size_t count = 0;
    const struct {
        const char* what;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"one-byte elements", chromira::OneByteElements(bytes)},
        {"smallest complete colours", chromira::SmallestColours(bytes, count)},
        {"one large picture", chromira::OneLargePicture(bytes)},
        {"colours of one-byte children", chromira::ColoursOfOneByteChildren(bytes)},
    };
    std::vector<uint8_t> copy(bytes);
    auto seconds = [](const auto& work) {
        double best = 1e30;
        for (int run = 0; run < 3; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            work();
            best =
                std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return best;
    };
    std::printf("payloads of %zu MiB (%zu colours in the smallest-colours one)\n", mb, count);
    for (const auto& c : cases) {
        const double memcpyTime =
            seconds([&] { std::memcpy(copy.data(), c.payload.data(), c.payload.size()); });
        size_t pasted = 0;
        bool read = false;
        const double readTime = seconds([&] {
            TPaletteEntries entries;
            read = DecodeChromiraColors(c.payload, entries);
            pasted = entries.size();
        });
        TPaletteEntries entries;
        const int64_t peak = HeapPeakOf([&] { DecodeChromiraColors(c.payload, entries); });
        std::printf("%-30s %s, %7zu colours: peak %.2f bytes a payload byte, time %.1f x memcpy\n", c.what,
                    read ? "read" : "refused", pasted, double(peak) / double(c.payload.size()),
                    readTime / memcpyTime);
    }
    return 0;
}
