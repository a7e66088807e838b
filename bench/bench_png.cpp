// PNG writing settings on one image: bytes and time of each zlib level, filter and strategy on one
// thread, beside libpng at its defaults (what colorcli wrote before) and a memcpy of the pixels, all
// in the same run; then the chosen Fast and Small settings on several threads.
// Usage: bench_png IMAGE [threads]

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "BenchUtil.h"
#include "ImageIO.h"
#include "PngReader.h"
#include "engine/Stream.h"

namespace {

const char* FilterName(TPngFilter f) {
    static const char* const names[] = {"none", "sub", "up", "average", "paeth", "adaptive"};
    return names[int(f)];
}
const char* StrategyName(TPngStrategy s) {
    static const char* const names[] = {"default", "filtered", "rle", "huffman"};
    return names[int(s)];
}

size_t Encoded(const TCliImage& image, const TPngSettings& s, int threads) {
    size_t n = 0;
    WritePng(image, s, threads, [&](const uint8_t*, size_t k) { n += k; });
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_png IMAGE [threads]\n");
        return 2;
    }
    TCliImage image;
    std::vector<uint8_t> file;
    const double readSeconds = bench::BestSeconds([&] { file = ReadWholeFile(argv[1]); }, 3);
    const double decodeSeconds = bench::BestSeconds([&] { DecodeImage(file, image); }, 3);
    const int threads =
        argc > 2 ? std::atoi(argv[2]) : int(std::max(1u, std::thread::hardware_concurrency()));
    const size_t pixelBytes = size_t(image.width) * 3 * size_t(image.height);
    std::printf("%s: %dx%d%s\n", argv[1], image.width, image.height, image.hasAlpha ? " with alpha" : "");
    if (DetectImageFormat(file) == TImageFormat::Png) {
        // Our reader beside libpng's on the same bytes.
        TSpanStream in(file);
        TCliImage other;
        const double libpng = bench::BestSeconds([&] { DecodePngLibpng(in, other); }, 3);
        TCliImage ours;
        bool taken = true;
        const double fast = bench::BestSeconds([&] { taken = taken && DecodePngFast(in, ours); }, 3);
        std::printf("decoding: libpng %.1f ms, ours %.1f ms (%.2fx libpng)%s\n", libpng * 1e3, fast * 1e3,
                    libpng / fast, taken ? "" : "; ours declined the file");
    }
    std::vector<uint8_t> copy(image.pixels.size());
    const double memcpySeconds = bench::BestSeconds(
        [&] {
            std::memcpy(copy.data(), image.pixels.data(), copy.size());
            bench::Consume(copy.data(), copy.size());
        },
        5);
    size_t reference = 0;
    const double libpngSeconds = bench::BestSeconds([&] { reference = EncodePngLibpng(image).size(); }, 1);
    std::printf(
        "memcpy of the pixels %.1f ms; reading the file %.1f ms, decoding it %.1f ms (%.1fx memcpy)\n",
        memcpySeconds * 1e3, readSeconds * 1e3, decodeSeconds * 1e3, decodeSeconds / memcpySeconds);
    std::printf("%-34s %12s %8s %9s %9s\n", "setting (1 thread)", "bytes", "size", "ms", "speed-up");
    std::printf("%-34s %12zu %7.2f%% %9.1f %8.2fx\n", "libpng defaults (before)", reference, 100.0,
                libpngSeconds * 1e3, 1.0);

    auto row = [&](const std::string& name, const TPngSettings& s, int n, int runs) {
        size_t bytes = 0;
        const double t = bench::BestSeconds([&] { bytes = Encoded(image, s, n); }, runs);
        std::printf("%-34s %12zu %7.2f%% %9.1f %8.2fx   %.1f MB/s\n", name.c_str(), bytes,
                    100.0 * double(bytes) / double(reference), t * 1e3, libpngSeconds / t,
                    pixelBytes / t / 1e6);
    };
    for (int level : {1, 2, 6, 9})
        for (TPngFilter f :
             {TPngFilter::None, TPngFilter::Sub, TPngFilter::Up, TPngFilter::Paeth, TPngFilter::Adaptive})
            for (TPngStrategy st : {TPngStrategy::Default, TPngStrategy::Filtered, TPngStrategy::Rle}) {
                // The slow levels only with the filters that could make the smallest file.
                if (level >= 6 && f != TPngFilter::Adaptive && f != TPngFilter::Paeth) continue;
                row("level " + std::to_string(level) + " " + FilterName(f) + " " + StrategyName(st),
                    {level, f, st}, 1, 1);
            }
    std::printf("\nchosen settings on %d threads (the bytes are the same on any number):\n", threads);
    for (int n : {1, threads}) {
        row("fast, " + std::to_string(n) + " thread(s)", PngSettingsFor(TPngCompression::Fast), n, 3);
        row("small, " + std::to_string(n) + " thread(s)", PngSettingsFor(TPngCompression::Small), n, 1);
    }
    return 0;
}
