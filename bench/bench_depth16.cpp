// 16-bit documents beside 8-bit ones, on a 6000x4000 (24 MP) image:
//  - the module's path: the host's block into the exchange file and the result back into the
//    host's buffer, per byte, each as a ratio to a memcpy of the same bytes in the same run;
//  - the workspace's Start (solve on the 8-bit image or the reduction, then apply to the pixels or
//    the 16-bit samples and reduce them for the pane), 16-bit time over 8-bit time.
// Usage: bench_depth16 [--size WxH] [--runs N] [--tmp DIR]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchUtil.h"
#include "exchange/ExchangeFile.h"
#include "workspace/Workflow.h"

using namespace bench;

namespace {

// The host's block of a photo-like image: 8-bit samples, or 16-bit ones in the editor's 0..32768.
std::vector<uint8_t> HostBlock(const BenchImage& photo, bool deep) {
    const size_t n = size_t(photo.width) * photo.height * 3;
    std::vector<uint8_t> block(deep ? 2 * n : n);
    for (int32_t y = 0; y < photo.height; ++y) {
        const uint8_t* s = photo.Row(y);
        for (int32_t x = 0; x < photo.width * 3; ++x) {
            const size_t i = size_t(y) * photo.width * 3 + x;
            if (deep) {
                // Fine steps between the 8-bit levels, as a raw development gives.
                const uint16_t v = uint16_t(std::min(32768, s[x] * 128 + int((i * 37) % 128)));
                block[2 * i] = uint8_t(v);
                block[2 * i + 1] = uint8_t(v >> 8);
            } else {
                block[i] = s[x];
            }
        }
    }
    return block;
}

void AddRegion(TRefRegionList& regions, uint8_t kind, TRect r) {
    TSpaceColor none;
    CreateRegionFromRect(regions, r, kind, none);
}

} // namespace

int main(int argc, char** argv) {
    int w = 6000, h = 4000, runs = 5;
    std::string tmp = std::filesystem::temp_directory_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--size")
            std::sscanf(argv[i + 1], "%dx%d", &w, &h);
        else if (a == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (a == "--tmp")
            tmp = argv[i + 1];
    }
    const BenchImage photo = MakePhotoLike(w, h);
    const std::string path = tmp + "/bench_depth16.tmp";

    std::printf("== module path, %dx%d, 3 planes\n", w, h);
    double perByte[2] = {};
    for (const bool deep : {false, true}) {
        const std::vector<uint8_t> block = HostBlock(photo, deep);
        Reporter rep;
        rep.Baseline(deep ? "16-bit block" : "8-bit block", block.size(), runs);
        TExchangeHeader hdr;
        hdr.Mode = deep ? kExchangeModeRGB48 : kExchangeModeRGB;
        hdr.Width = w;
        hdr.Height = h;
        hdr.RowBytes = w * 3 * (deep ? 2 : 1);
        std::vector<uint8_t> out(block.size());
        const THostBuffer host{out.data(), hdr.RowBytes, w, h, 3, hdr.Mode};
        const double write = BestSeconds([&] { WriteHostExchange(path, hdr, block.data()); }, runs);
        const double read = BestSeconds(
            [&] {
                ReadBackHostExchange(path, host);
                Consume(out.data(), out.size());
            },
            runs);
        const std::string tag = deep ? " 16-bit" : " 8-bit";
        rep.Report("exchange write (module side)" + tag, block.size(), write);
        rep.Report("read back into the host (module side)" + tag, block.size(), read);
        perByte[deep] = rep.Report("both, per byte" + tag, block.size(), write + read);
    }
    std::printf("16-bit module path per byte: %.2fx the 8-bit rate (each against its own memcpy)\n",
                perByte[1] / perByte[0]);

    std::printf("\n== workspace Start, %dx%d, a white and a black region\n", w, h);
    double start[2] = {};
    for (const bool deep : {false, true}) {
        const std::vector<uint8_t> block = HostBlock(photo, deep);
        TExchangeHeader hdr;
        hdr.Mode = deep ? kExchangeModeRGB48 : kExchangeModeRGB;
        hdr.Width = w;
        hdr.Height = h;
        hdr.RowBytes = w * 3 * (deep ? 2 : 1);
        WriteHostExchange(path, hdr, block.data());
        TBgrImage image;
        TBgr16Image samples;
        if (LoadPhotoshopData(path, image, &samples) != TExchangeStatus::Ok) return 1;
        TWorkflow wf;
        wf.Begin(std::move(image), std::move(samples));
        AddRegion(wf.Regions, kRegionWhite, {w * 3 / 4, h / 8, w * 7 / 8, h / 4});
        AddRegion(wf.Regions, kRegionBlack, {w / 16, h * 3 / 4, w / 8, h * 7 / 8});
        start[deep] = BestSeconds(
            [&] {
                if (wf.Start().result != TStartResult::Done) std::exit(1);
                Consume(wf.Result.pixels.data(), wf.Result.pixels.size());
            },
            runs);
        std::printf("Start%-8s %8.1f ms\n", deep ? " 16-bit" : " 8-bit", start[deep] * 1e3);
    }
    std::printf("16-bit Start: %.2fx the time of the 8-bit Start\n", start[1] / start[0]);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return 0;
}
