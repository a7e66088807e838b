// Throughput of the engine's hot paths on 6000x4000 images, as ratios to memcpy.
// Usage: bench_engine [--size WxH] [--runs N] [--tmp DIR]

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ApplyCorrection.h"
#include "BenchUtil.h"
#include "exchange/ExchangeFile.h"
#include "engine/Measurements.h"
#include "engine/Solver.h"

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

    for (int blocks : {1, 8}) {
        TCorrection corr = GammaBlocks(blocks);
        double s = BestSeconds([&] { ApplyCorrection(img.Desc(), out.Desc(), corr); Consume(out.pixels.data(), bytes); },
                               runs);
        rep.Report("ApplyCorrection, " + std::to_string(blocks) + " block(s)", bytes, s, 0.27);
#ifdef TINTGATE_HAVE_OPENCV
        if (blocks == 1) {
            cv::setNumThreads(1);
            cv::Mat src(img.height, img.width, CV_8UC3, img.pixels.data(), img.stride);
            cv::Mat dst(img.height, img.width, CV_8UC3, out.pixels.data(), out.stride);
            cv::Mat lut(1, 256, CV_8UC3);
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 3; ++c) lut.at<cv::Vec3b>(0, i)[c] = corr.blocks[0].Table(c)[i];
            double cvs = BestSeconds([&] { cv::LUT(src, lut, dst); Consume(out.pixels.data(), bytes); }, runs);
            rep.Report("cv::LUT (one thread), 1 block", bytes, cvs);
            std::printf("%-44s %9.2fx cv::LUT (target 2x: %s)\n", "ApplyCorrection vs cv::LUT", cvs / s,
                        cvs / s >= 2 ? "met" : "NOT met");
        }
#endif
    }

    TCorrectionParams p;
    p.image = img.Desc();
    double s = BestSeconds([&] { ImageLightDarkPoints(p.image, p.imageLightPoint, p.imageDarkPoint); }, runs);
    rep.Report("ImageLightDarkPoints", bytes, s);

    p.autoCorrection = true;
    p.whiteLevel = p.blackLevel = kLevelDeep;
    TRefRegionList none;
    s = BestSeconds([&] { TCorrection c; SolveCorrection(none, p, c); Consume(c.blocks[0].bytes.data(), 1024); }, runs);
    rep.Report("SolveCorrection, auto \"deep\", whole image", bytes, s, 0.4);

    THistograms h;
    s = BestSeconds([&] { OrderFilteredHistogram(p.image, std::nullopt, true, true, h); Consume(h.data(), sizeof h); },
                    runs);
    rep.Report("OrderFilteredHistogram, filtered, whole image", bytes, s, 0.09);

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
    s = BestSeconds([&] { LoadPhotoshopData(path, loaded); Consume(loaded.pixels.data(), loaded.pixels.size()); },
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
        if (a == "--size") std::sscanf(argv[i + 1], "%dx%d", &w, &h);
        else if (a == "--runs") runs = std::atoi(argv[i + 1]);
        else if (a == "--tmp") tmp = argv[i + 1];
    }
    BenchImage photo = MakePhotoLike(w, h);
    BenchImageSet("photo-like", photo, runs, tmp);
    BenchImage white = MakeMostlyWhite(w, h);
    BenchImageSet("mostly white", white, runs, tmp);
    return 0;
}
