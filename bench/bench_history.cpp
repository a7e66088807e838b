// History moves on a 6000x4000 image: a move of 20 steps against a move of 1 step, both ways,
// each also as its time over a memcpy of the image measured in the same run. Backward moves
// include the reload of the exchange file from the temporary folder.
// Usage: bench_history [--size WxH] [--runs N] [--tmp DIR]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "BenchUtil.h"
#include "engine/ApplyCorrection.h"
#include "exchange/ExchangeFile.h"
#include "workspace/History.h"

using namespace bench;

namespace {

constexpr int kSteps = 21; // corrections; entries 0 .. 21

// A mild tone curve per step, different for every step and channel.
std::unique_ptr<TCorrection> StepCorrection(int step) {
    auto c = std::make_unique<TCorrection>();
    TLutBlock b;
    for (int ch = 0; ch < 4; ++ch) {
        const double gamma = 0.97 + 0.004 * ((step * 7 + ch * 3) % 15);
        for (int i = 0; i < 256; ++i)
            b.Table(ch)[i] = uint8_t(std::lround(255.0 * std::pow(i / 255.0, gamma)));
    }
    c->blocks.push_back(b);
    return c;
}

// Best of `runs`, timing only `move`; `prepare` puts the history where the move starts.
double BestMove(const std::function<void()>& prepare, const std::function<void()>& move, int runs) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        move();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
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
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--tmp")
            tmp = argv[i + 1];
    }

    // The host's image in a real exchange file, rows in red-green-blue as the module writes them.
    BenchImage photo = MakePhotoLike(w, h);
    const std::string path = tmp + "/bench_history.tmp";
    TExchangeHeader hdr;
    hdr.Width = w;
    hdr.Height = h;
    hdr.RowBytes = photo.stride;
    if (WriteHostExchange(path, hdr, photo.pixels.data()) != TExchangeStatus::Ok) {
        std::fprintf(stderr, "bench_history: cannot write %s\n", path.c_str());
        return 1;
    }
    photo = BenchImage(0, 0);

    TBgrImage initial;
    if (LoadPhotoshopData(path, initial) != TExchangeStatus::Ok) {
        std::fprintf(stderr, "bench_history: cannot read %s\n", path.c_str());
        return 1;
    }
    const size_t bytes = initial.pixels.size();
    TRefRegionList regions;
    TWorkspaceHistory history(TWorkspaceHistory::DefaultEntryText, ExchangeFileReload(path));
    for (int i = 0; i < kSteps; ++i) {
        history.RecordCorrection(StepCorrection(i));
        history.ReplaceImage(initial, regions);
    }
    std::printf("== history of %d steps on %dx%d (%zu bytes), best of %d\n", kSteps, w, h, bytes, runs);

    Reporter rep;
    rep.Baseline("image bytes", bytes, runs);
    const double copy = rep.memcpySeconds;
    auto go = [&](int n) {
        if (history.GoToStep(n, initial, regions) == TStepMove::ReloadFailed) {
            std::fprintf(stderr, "bench_history: reload failed\n");
            std::exit(1);
        }
        Consume(initial.pixels.data(), bytes);
    };
    auto at = [&](int n) { return [&, n] { go(n); }; };
    const int last = kSteps;

    const double back1 = BestMove(at(last), at(last - 1), runs);
    const double back20 = BestMove(at(last), at(last - 20), runs);
    const double fwd1 = BestMove(at(last - 1), at(last), runs);
    const double fwd20 = BestMove(at(last - 20), at(last), runs);

    // The same moves the plain way, for comparison: back one step is a reload and a pass for each
    // of the 20 corrections before it; forward 20 steps is a pass for each step.
    const double plainBack1 =
        BestMove([] {},
                 [&] {
                     TBgrImage host;
                     LoadPhotoshopData(path, host);
                     for (int i = 0; i < last - 1; ++i)
                         ApplyCorrection(host.Desc(), host.Desc(), *history.Corrections()[i]);
                     Consume(host.pixels.data(), bytes);
                 },
                 runs);
    const double plainFwd20 =
        BestMove([] {},
                 [&] {
                     for (int i = last - 20; i < last; ++i)
                         ApplyCorrection(initial.Desc(), initial.Desc(), *history.Corrections()[i]);
                     Consume(initial.pixels.data(), bytes);
                 },
                 runs);

    auto line = [&](const char* name, double s) {
        std::printf("%-46s %8.1f ms   %6.2fx memcpy time\n", name, s * 1e3, s / copy);
    };
    line("back 1 step (reload + 20 composed)", back1);
    line("back 20 steps (reload + 1 composed)", back20);
    line("forward 1 step", fwd1);
    line("forward 20 steps (20 composed)", fwd20);
    line("back 1, plain: reload + 20 passes", plainBack1);
    line("forward 20, plain: pass per step", plainFwd20);
    const double rb = back20 / back1, rf = fwd20 / fwd1;
    std::printf("%-46s %8.2fx   (target 1.30x: %s)\n", "back: 20 steps over 1 step", rb,
                rb <= 1.3 ? "met" : "NOT met");
    std::printf("%-46s %8.2fx   (target 1.30x: %s)\n", "forward: 20 steps over 1 step", rf,
                rf <= 1.3 ? "met" : "NOT met");

    std::error_code ec;
    std::filesystem::remove(path, ec);
    return 0;
}
