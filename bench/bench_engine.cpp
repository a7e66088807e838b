// Throughput of the engine's hot paths on 6000x4000 images, as ratios to memcpy.
// Usage: bench_engine [--size WxH] [--runs N] [--tmp DIR]

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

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

void BenchImageSet(const char* label, BenchImage& img, int runs, const std::string& tmp) {
    const size_t bytes = img.pixels.size();
    Reporter rep;
    std::printf("\n== %s image %dx%d (%zu bytes)\n", label, img.width, img.height, bytes);
    rep.Baseline(label, bytes, runs);
    BenchImage out(img.width, img.height);

    const TKernelLevel best = BestKernelLevel();
    // Each kernel of a table entry once: a level without a kernel of its own for an entry uses the one below.
    auto levelsOf = [best](auto entry) {
        std::vector<TKernelLevel> levels;
        const void* last = nullptr;
        for (int l = 0; l <= static_cast<int>(best); ++l) {
            ForceKernelLevel(static_cast<TKernelLevel>(l));
            const void* k = reinterpret_cast<const void*>(entry(EngineKernels()));
            if (l == 0 || k != last) levels.push_back(static_cast<TKernelLevel>(l));
            last = k;
        }
        UseBestKernels();
        return levels;
    };
    auto tag = [](TKernelLevel l) { return std::string(" [") + KernelLevelName(l) + "]"; };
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
    rep.Report("SolveCorrection, auto \"deep\", whole image" + tag(best), bytes, s, 0.4);

    THistograms h;
    s = BestSeconds(
        [&] {
            OrderFilteredHistogram(p.image, std::nullopt, true, true, h);
            Consume(h.data(), sizeof h);
        },
        runs);
    rep.Report("OrderFilteredHistogram, filtered, whole image" + tag(best), bytes, s, 0.09);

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
}

} // namespace

int main(int argc, char** argv) {
    int w = 6000, h = 4000, runs = 5;
    std::string tmp = std::filesystem::temp_directory_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--size")
            std::sscanf(argv[i + 1], "%dx%d", &w, &h);
        else if (a == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (a == "--tmp")
            tmp = argv[i + 1];
    }
    std::printf("processor features: %s; kernels chosen: %s\n", ProcessorFeatures(),
                KernelLevelName(BestKernelLevel()));
    BenchImage photo = MakePhotoLike(w, h);
    BenchImageSet("photo-like", photo, runs, tmp);
    BenchImage white = MakeMostlyWhite(w, h);
    BenchImageSet("mostly white", white, runs, tmp);
    return 0;
}
