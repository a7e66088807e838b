// Throughput of the engine's hot paths on 6000x4000 images, as ratios to memcpy.
// Usage: bench_engine [--size WxH] [--runs N] [--placements N] [--sweep-runs N] [--tmp DIR]

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "engine/ApplyCorrection.h"
#include "engine/Kernels.h"
#include "engine/Measurements.h"
#include "engine/Solver.h"
#include "exchange/ExchangeFile.h"

#ifdef TINTGATE_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

using namespace bench;

namespace {

TCorrection GammaBlocks(int n) {
    TCorrection corr;
    for (int k = 0; k < n; ++k) {
        TLutBlock b;
        const double gamma = 0.8 + 0.05 * k;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i)
                b.Table(c)[i] = uint8_t(std::lround(255.0 * std::pow(i / 255.0, gamma + 0.02 * c)));
        corr.blocks.push_back(b);
    }
    return corr;
}

const char* const kUsage =
    "usage: bench_engine [--size WxH] [--runs N] [--placements N] [--sweep-runs N] [--tmp DIR]\n"
    "  --size WxH        image size (6000x4000)\n"
    "  --runs N          repetitions of each figure, the best is kept (5)\n"
    "  --placements N    source and destination placements of the offset sweep, 0 for none (64)\n"
    "  --sweep-runs N    repetitions at each placement (3)\n"
    "  --tmp DIR         folder for the exchange file\n"
    "Every figure is a ratio to a memcpy of the same bytes measured in the same run. The sweep puts\n"
    "the image at source offsets 0..N-1 and the output at other offsets within 64 bytes, and prints\n"
    "the least, median and largest ratio of each kernel over the placements, each to a memcpy of the\n"
    "image at the same placement.\n";

template <class Entry> std::vector<TKernelLevel> LevelsOf(Entry entry) {
    // Each kernel of a table entry once: a level without a kernel of its own for an entry uses the one below.
    std::vector<TKernelLevel> levels;
    const void* last = nullptr;
    for (int l = 0; l <= static_cast<int>(BestKernelLevel()); ++l) {
        ForceKernelLevel(static_cast<TKernelLevel>(l));
        const void* k = reinterpret_cast<const void*>(entry(EngineKernels()));
        if (l == 0 || k != last) levels.push_back(static_cast<TKernelLevel>(l));
        last = k;
    }
    UseBestKernels();
    return levels;
}

std::string Tag(TKernelLevel l) {
    return std::string(" [") + KernelLevelName(l) + "]";
}

// Every kernel at `placements` placements of the image and of the output: one lucky layout proves
// nothing. The image's bytes and stride stay as they are; only where they start moves.
void Sweep(const BenchImage& img, const Reporter& rep, int placements, int runs) {
    if (placements <= 0) return;
    const size_t bytes = img.pixels.size();
    std::vector<uint8_t> src(bytes + 64), dst(bytes + 64);
    struct TEntry {
        std::string name;
        std::function<void(const TImageDesc&, const TImageDesc&)> run;
        TKernelLevel level;
        std::vector<double> ratios;
    };
    std::vector<TEntry> entries;
    entries.push_back({"memcpy",
                       [bytes](const TImageDesc& s, const TImageDesc& d) {
                           std::memcpy(d.pixels, s.pixels, bytes);
                           Consume(d.pixels, bytes);
                       },
                       BestKernelLevel(),
                       {}});
    const TCorrection corr = GammaBlocks(1);
    for (TKernelLevel l : LevelsOf([](const TEngineKernels& k) { return k.apply3; }))
        entries.push_back({"ApplyCorrection" + Tag(l),
                           [&corr](const TImageDesc& s, const TImageDesc& d) { ApplyCorrection(s, d, corr); },
                           l,
                           {}});
    for (TKernelLevel l : LevelsOf([](const TEngineKernels& k) { return k.autoRow3; }))
        entries.push_back({"SolveCorrection, auto \"deep\"" + Tag(l),
                           [](const TImageDesc& s, const TImageDesc&) {
                               TCorrectionParams p;
                               p.image = s;
                               p.autoCorrection = true;
                               p.whiteLevel = p.blackLevel = kLevelDeep;
                               TCorrection c;
                               SolveCorrection(TRefRegionList(), p, c);
                               Consume(c.blocks[0].bytes.data(), 1024);
                           },
                           l,
                           {}});
    for (TKernelLevel l : LevelsOf([](const TEngineKernels& k) { return k.countMatching3; }))
        entries.push_back({"OrderFilteredHistogram, filtered" + Tag(l),
                           [](const TImageDesc& s, const TImageDesc&) {
                               THistograms h;
                               OrderFilteredHistogram(s, std::nullopt, true, true, h);
                               Consume(h.data(), sizeof h);
                           },
                           l,
                           {}});
    for (TKernelLevel l : LevelsOf([](const TEngineKernels& k) { return k.tails3; }))
        entries.push_back({"ImageLightDarkPoints" + Tag(l),
                           [](const TImageDesc& s, const TImageDesc&) {
                               TColorQuad light, dark;
                               ImageLightDarkPoints(s, light, dark);
                               Consume(light.data(), 4);
                           },
                           l,
                           {}});

    for (int i = 0; i < placements; ++i) {
        const size_t so = static_cast<size_t>(i % 64), doff = static_cast<size_t>((i * 29 + 7) % 64);
        std::memcpy(src.data() + so, img.pixels.data(), bytes);
        TImageDesc s{src.data() + so, img.width, img.height, img.stride, 3};
        TImageDesc d{dst.data() + doff, img.width, img.height, img.stride, 3};
        // Each kernel against the memcpy at the same placement, measured just before it: the load of a
        // shared machine drifts over a sweep.
        double copy = 0;
        for (TEntry& e : entries) {
            ForceKernelLevel(e.level);
            const double t = BestSeconds([&] { e.run(s, d); }, runs);
            if (&e == &entries.front()) {
                copy = t;
                e.ratios.push_back(rep.memcpySeconds / static_cast<double>(rep.bytes) *
                                   static_cast<double>(bytes) / t);
            } else {
                e.ratios.push_back(copy / t);
            }
        }
        UseBestKernels();
    }
    std::printf(
        "-- offset sweep: %d placements, best of %d at each; least / median / largest ratio to the memcpy\n"
        "   at the same placement (the memcpy line: to the memcpy above)\n",
        placements, runs);
    for (TEntry& e : entries) {
        std::sort(e.ratios.begin(), e.ratios.end());
        const size_t n = e.ratios.size();
        const double median = n % 2 ? e.ratios[n / 2] : (e.ratios[n / 2 - 1] + e.ratios[n / 2]) / 2;
        std::printf("%-52s %.3fx / %.3fx / %.3fx\n", e.name.c_str(), e.ratios.front(), median,
                    e.ratios.back());
    }
}

void BenchImageSet(const char* label, BenchImage& img, int runs, const std::string& tmp, int placements,
                   int sweepRuns) {
    const size_t bytes = img.pixels.size();
    Reporter rep;
    std::printf("\n== %s image %dx%d (%zu bytes)\n", label, img.width, img.height, bytes);
    rep.Baseline(label, bytes, runs);
    BenchImage out(img.width, img.height);

    const TKernelLevel best = BestKernelLevel();
    auto levelsOf = [](auto entry) { return LevelsOf(entry); };
    auto tag = Tag;
    const auto applyLevels = levelsOf([](const TEngineKernels& k) { return k.apply3; });
    const auto tailLevels = levelsOf([](const TEngineKernels& k) { return k.tails3; });

    for (int blocks : {1, 8}) {
        TCorrection corr = GammaBlocks(blocks);
        double portable = 0;
        for (TKernelLevel level : applyLevels) {
            ForceKernelLevel(level);
            double s = BestSeconds(
                [&] {
                    ApplyCorrection(img.Desc(), out.Desc(), corr);
                    Consume(out.pixels.data(), bytes);
                },
                runs);
            const bool vbmi = level == TKernelLevel::Avx512Vbmi;
            rep.Report("ApplyCorrection, " + std::to_string(blocks) + " block(s)" + tag(level), bytes, s,
                       vbmi ? 0.9 : 0.27);
            if (level == TKernelLevel::Portable) portable = s;
        }
        UseBestKernels();
#ifdef TINTGATE_HAVE_OPENCV
        if (blocks == 1) {
            cv::setNumThreads(1);
            cv::Mat src(img.height, img.width, CV_8UC3, img.pixels.data(), img.stride);
            cv::Mat dst(img.height, img.width, CV_8UC3, out.pixels.data(), out.stride);
            cv::Mat lut(1, 256, CV_8UC3);
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 3; ++c)
                    lut.at<cv::Vec3b>(0, i)[c] = corr.blocks[0].Table(c)[i];
            double cvs = BestSeconds(
                [&] {
                    cv::LUT(src, lut, dst);
                    Consume(out.pixels.data(), bytes);
                },
                runs);
            rep.Report("cv::LUT (one thread), 1 block", bytes, cvs);
            std::printf("%-52s %9.2fx cv::LUT (target 2x: %s)\n", "ApplyCorrection [portable] vs cv::LUT",
                        cvs / portable, cvs / portable >= 2 ? "met" : "NOT met");
        }
#endif
        (void)portable;
    }

    TCorrectionParams p;
    p.image = img.Desc();
    // The points as first read, from the full histogram: the figure the tails replace, and their check.
    TColorQuad fullLight{255, 255, 255, 255}, fullDark{0, 0, 0, 0};
    double s = BestSeconds(
        [&] {
            THistograms h;
            OrderFilteredHistogram(p.image, std::nullopt, false, true, h);
            for (int c = 0; c < 3; ++c) {
                fullDark[c] = HistogramEdgeLevel(h[c], 50, true);
                fullLight[c] = HistogramEdgeLevel(h[c], 50, false);
            }
        },
        runs);
    rep.Report("light and dark points from the full histogram", bytes, s);
    for (TKernelLevel level : tailLevels) {
        ForceKernelLevel(level);
        s = BestSeconds([&] { ImageLightDarkPoints(p.image, p.imageLightPoint, p.imageDarkPoint); }, runs);
        rep.Report("ImageLightDarkPoints" + tag(level), bytes, s, level == best ? 1.0 : 0);
        if (!(p.imageLightPoint == fullLight && p.imageDarkPoint == fullDark))
            std::printf("  ImageLightDarkPoints%s differs from the full histogram\n", tag(level).c_str());
    }
    UseBestKernels();

    p.autoCorrection = true;
    p.whiteLevel = p.blackLevel = kLevelDeep;
    TRefRegionList none;
    s = BestSeconds(
        [&] {
            TCorrection c;
            SolveCorrection(none, p, c);
            Consume(c.blocks[0].bytes.data(), 1024);
        },
        runs);
    rep.Report("SolveCorrection, auto \"deep\", whole image" + tag(best), bytes, s, 1.5);

    THistograms h;
    s = BestSeconds(
        [&] {
            OrderFilteredHistogram(p.image, std::nullopt, true, true, h);
            Consume(h.data(), sizeof h);
        },
        runs);
    rep.Report("OrderFilteredHistogram, filtered, whole image" + tag(best), bytes, s, 0.5);

    // The exchange file both ways: the module's write of the host buffer, the workspace's read and write.
    const std::string path = tmp + "/bench_exchange.tmp";
    TExchangeHeader hdr;
    hdr.Width = img.width;
    hdr.Height = img.height;
    hdr.RowBytes = img.width * 3;
    std::vector<uint8_t> host(size_t(hdr.RowBytes) * img.height, 77);
    s = BestSeconds([&] { WriteHostExchange(path, hdr, host.data()); }, runs);
    rep.Report("exchange write (module side)", host.size(), s);
    TBgrImage loaded;
    s = BestSeconds(
        [&] {
            LoadPhotoshopData(path, loaded);
            Consume(loaded.pixels.data(), loaded.pixels.size());
        },
        runs);
    rep.Report("exchange read (workspace side)", host.size(), s);
    s = BestSeconds([&] { SavePhotoshopData(path, img.Desc()); }, runs);
    rep.Report("exchange write (workspace side)", host.size(), s);
    std::error_code ec;
    std::filesystem::remove(path, ec);

    Sweep(img, rep, placements, sweepRuns);
}

} // namespace

int main(int argc, char** argv) {
    int w = 6000, h = 4000, runs = 5, placements = 64, sweepRuns = 3;
    std::string tmp = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_engine: %s needs a value\n%s", a.c_str(), kUsage);
            return 2;
        }
        if (a == "--size" && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) continue;
        if (a == "--runs" && (runs = std::atoi(argv[i + 1])) > 0) continue;
        if (a == "--placements" && (placements = std::atoi(argv[i + 1])) >= 0) continue;
        if (a == "--sweep-runs" && (sweepRuns = std::atoi(argv[i + 1])) > 0) continue;
        if (a == "--tmp") {
            tmp = argv[i + 1];
            continue;
        }
        std::fprintf(stderr, "bench_engine: bad option %s %s\n%s", a.c_str(), argv[i + 1], kUsage);
        return 2;
    }
    std::printf("processor features: %s; kernels chosen: %s\n", ProcessorFeatures(),
                KernelLevelName(BestKernelLevel()));
    BenchImage photo = MakePhotoLike(w, h);
    BenchImageSet("photo-like", photo, runs, tmp, placements, sweepRuns);
    BenchImage white = MakeMostlyWhite(w, h);
    BenchImageSet("mostly white", white, runs, tmp, placements, sweepRuns);
    return 0;
}
