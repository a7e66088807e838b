// apply's band pipeline on its own: a reader that makes its rows and a writer that only checks
// them, so the figures are what the pipeline itself holds, whatever the formats do. Each run is a
// child process of its own; its peak resident memory is printed for images of growing height, as a
// ratio to one band and to the whole image, beside the peak of a child that does nothing.
//
//   bench_apply_memory [--width W] [--heights H1,H2,...]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "RowStream.h"
#include "SolveCommand.h"

namespace {

class TMadeRows final : public TImageReader {
  public:
    TMadeRows(int32_t w, int32_t h, int depth) {
        header_.width = w;
        header_.height = h;
        header_.depth = uint8_t(depth);
    }
    bool ReadBand(TCliImage& band) override {
        if (next_ >= header_.height) return false;
        const int32_t rows =
            std::min(BandRowsFor(header_.width, header_.depth, false), header_.height - next_);
        ShapeBand(band, header_, rows);
        for (int32_t y = 0; y < rows; ++y) {
            const uint32_t seed = uint32_t(next_ + y) * 2654435761u;
            if (header_.depth == 16) {
                uint16_t* p = band.Row16(y);
                for (size_t i = 0; i < size_t(header_.width) * 3; ++i)
                    p[i] = uint16_t(seed + i * 40503u);
            } else {
                uint8_t* p = band.Row(y);
                for (int32_t i = 0; i < band.stride; ++i)
                    p[i] = uint8_t(seed + uint32_t(i) * 7u);
            }
        }
        next_ += rows;
        return true;
    }

  private:
    int32_t next_ = 0;
};

class TCheckedRows final : public TImageWriter {
  public:
    explicit TCheckedRows(const TImageHeader& h) : header_(h) {}
    void WriteBand(TCliImage& band) override {
        rows_ += band.height;
        sum_ += header_.depth == 16 ? band.pixels16[0] : band.pixels[0];
    }
    void Finish() override {
        if (rows_ != header_.height) std::abort();
    }
    uint64_t Sum() const { return sum_; }

  private:
    TImageHeader header_;
    int64_t rows_ = 0;
    uint64_t sum_ = 0;
};

// The child's peak resident memory in KiB.
long InChild(int32_t w, int32_t h, int depth, bool work) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (work) {
            TMadeRows reader(w, h, depth);
            TImageHeader written = reader.Header();
            TCheckedRows writer(written);
            TLutBlock b = TLutBlock::Identity();
            for (int v = 0; v < 256; ++v)
                b.Table(0)[v] = uint8_t(255 - v), b.Table(2)[v] = uint8_t(v / 2 + 60);
            TCorrection c;
            c.blocks.push_back(b);
            std::exception_ptr readError;
            if (!CorrectBands(reader, writer, TPreparedCorrection(c), written, 4, readError)) _exit(2);
            _exit(writer.Sum() == 1 ? 3 : 0); // uses the sum, so no stage is optimised away
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_apply_memory: the run failed\n");
        std::exit(1);
    }
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    int32_t width = 12000;
    std::vector<int32_t> heights = {1000, 8000, 32000, 65535};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--width") == 0) {
            width = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--heights") == 0) {
            heights.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string h; std::getline(list, h, ',');)
                heights.push_back(std::atoi(h.c_str()));
        }
    }
    const long idle = InChild(width, 1, 8, false);
    std::printf("width %d; a child that does nothing peaks at %ld KiB\n", width, idle);
    for (int depth : {8, 16}) {
        const double band = double(BandRowsFor(width, depth, false)) * width * 3 * (depth / 8) / 1024;
        for (int32_t h : heights) {
            const long peak = InChild(width, h, depth, true);
            const double image = double(width) * h * 3 * (depth / 8) / 1024;
            std::printf("%2d-bit %5d rows: peak %7ld KiB, above idle %6.1f bands, %.4f of the image\n", depth,
                        h, peak, double(peak - idle) / band, double(peak - idle) / image);
        }
    }
    return 0;
}
