// Where a JPEG's time goes in colorcli's streamed reader and writer: decoding every band, and
// writing them with the standard and with optimised Huffman tables, at several thread counts, each
// beside the same work done by libjpeg on one thread, row after row, in the same run.
// Usage: bench_jpeg IMAGE.jpg [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "ImageIO.h"
#include "RowStream.h"
#include "engine/Stream.h"

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The best of `runs` (the machine is shared: the least disturbed run is the fairest).
double Cpu() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// The best of `runs` (the machine is shared: the least disturbed run is the fairest); `cpu`
// receives the processor time of that run, on every thread.
double lastCpu = 0;
template <class F> double Best(int runs, const F& f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double t0 = Now(), c0 = Cpu();
        f();
        const double t = Now() - t0;
        if (t < best) best = t, lastCpu = Cpu() - c0;
    }
    return best;
}

double PlainDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& px) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    const double t0 = Now();
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    const size_t rowBytes = size_t(d.output_width) * 3;
    px.resize(rowBytes * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = px.data() + d.output_scanline * rowBytes;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return Now() - t0;
}

size_t PlainEncode(const TCliImage& img, int quality, bool optimize) {
    jpeg_compress_struct c{};
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(img.width);
    c.image_height = JDIMENSION(img.height);
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.comp_info[0].h_samp_factor = std::max<int>(1, img.meta.jpegHSampling);
    c.comp_info[0].v_samp_factor = std::max<int>(1, img.meta.jpegVSampling);
    c.optimize_coding = optimize;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.Row(int32_t(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    free(out);
    return size;
}

struct TCounting : TStream {
    size_t bytes = 0;
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void*, size_t n) override { bytes += n; }
    uint64_t Position() const override { return bytes; }
    uint64_t Size() const override { return bytes; }
    void Seek(uint64_t) override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_jpeg IMAGE.jpg [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    TCliImage image;
    LoadImageFile(argv[1], image);
    const std::vector<uint8_t> file = EncodeImage(image, TImageFormat::Jpeg); // keeps quality and sampling
    const int quality = JpegQualityFor(image, {});
    std::printf("%d x %d, quality %d, sampling %dx%d, %zu bytes\n", image.width, image.height, quality,
                image.meta.jpegHSampling, image.meta.jpegVSampling, file.size());

    std::vector<uint8_t> px;
    const double plainDecode = Best(runs, [&] { PlainDecode(file, px); });
    size_t plainBytes = 0, plainOptBytes = 0;
    const double plainEncode = Best(runs, [&] { plainBytes = PlainEncode(image, quality, false); });
    const double plainOpt = Best(runs, [&] { plainOptBytes = PlainEncode(image, quality, true); });
    std::printf(
        "libjpeg, one thread: decode %.3f s, encode %.3f s (%zu bytes), optimised %.3f s (%zu bytes)\n",
        plainDecode, plainEncode, plainBytes, plainOpt, plainOptBytes);

    TImageHeader header;
    header.width = image.width;
    header.height = image.height;
    header.meta = image.meta;
    for (int threads : {1, 2, 4, 8, 13}) {
        const double decode = Best(runs, [&] {
            TSpanStream in(file);
            auto reader = OpenJpegReader(in, threads);
            TCliImage band;
            while (reader->ReadBand(band)) {
            }
        });
        const double decodeCpu = lastCpu;
        size_t bytes[2] = {};
        double encode[2] = {};
        for (int optimize = 0; optimize < 2; ++optimize)
            encode[optimize] = Best(runs, [&] {
                TCounting out;
                TEncodeOptions options;
                options.threads = threads;
                if (!optimize) options.jpegOptimizeBudget = 0;
                auto writer = OpenJpegWriter(out, header, options);
                TCliImage band;
                const int32_t rows = BandRowsFor(image.width, 8, false);
                for (int32_t y = 0; y < image.height; y += rows) {
                    ShapeBand(band, header, std::min(rows, image.height - y));
                    std::memcpy(band.pixels.data(), image.Row(y), band.pixels.size());
                    writer->WriteBand(band);
                }
                writer->Finish();
                bytes[optimize] = out.bytes;
            });
        std::printf("%2d threads: decode %.3f s (%.2fx libjpeg, %.3f s processor), encode %.3f s (%.2fx), "
                    "optimised %.3f s "
                    "(%.2fx libjpeg's optimised, %.2fx our standard; %.1f%% smaller)\n",
                    threads, decode, plainDecode / decode, decodeCpu, encode[0], plainEncode / encode[0],
                    encode[1], plainOpt / encode[1], encode[0] / encode[1],
                    100.0 * (1.0 - double(bytes[1]) / double(bytes[0])));
    }
    return 0;
}
