// TIFF through libtiff: read from a stream, written to memory or a seekable stream. libtiff gets
// its own limits, and memory follows the data, not the header.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <tiffio.h>
#include <zlib.h>

#include "CodecRows.h"
#include "ImageIO.h"
#include "RowStream.h"
#include "engine/Lut16.h"

namespace {

// ----------------------------------------------------------------------------------------- TIFF

// libtiff's largest single allocation (a strip or tile of compressed data, a tag array), and the
// largest tile we take whole: well above any real tile, far below what a lying header asks for.
constexpr tmsize_t kTiffMaxSingleAlloc = tmsize_t(512) << 20;
constexpr tmsize_t kTiffMaxTileBytes = tmsize_t(256) << 20;
// Rows that libtiff's RGBA reader turns out at once, as 32-bit pixels.
constexpr uint64_t kTiffBandBytes = uint64_t(64) << 20;
// Strips and tiles that decode to more than this are checked against their stored bytes.
constexpr uint64_t kTiffCheckedStrileBytes = uint64_t(16) << 20;
// More samples than this per pixel are no photograph.
constexpr uint16_t kTiffMaxSamples = 8;

// Reads from a stream (decoding) or writes into a vector (encoding). Several handles may read one
// stream at once, each at its own position, when they share `lock`.
struct TTiffMemory {
    TStream* source = nullptr;
    std::mutex* lock = nullptr;
    std::vector<uint8_t>* writeData = nullptr;
    TStream* sink = nullptr; // encoding straight into a file
    uint64_t size = 0;
    uint64_t pos = 0;
};
struct TTiffError {
    char message[256] = {0};
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TTiffMemory*>(h);
    if (n <= 0 || m->pos >= m->size || m->sink) return 0;
    const uint64_t count = std::min<uint64_t>(uint64_t(n), m->size - m->pos);
    if (m->writeData) {
        std::memcpy(buf, m->writeData->data() + m->pos, size_t(count));
        m->pos += count;
        return tmsize_t(count);
    }
    try {
        std::unique_lock<std::mutex> hold;
        if (m->lock) hold = std::unique_lock<std::mutex>(*m->lock);
        if (m->source->Position() != m->pos) m->source->Seek(m->pos);
        const size_t got = m->source->Read(buf, size_t(count));
        m->pos += got;
        return tmsize_t(got);
    } catch (...) {
        return -1;
    }
}
tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TTiffMemory*>(h);
    if (m->sink && n >= 0) {
        try {
            // libtiff aligns data by seeking past the end; the gap is written as zeros.
            const uint64_t end = m->sink->Size();
            if (m->pos > end) {
                if (m->sink->Position() != end) m->sink->Seek(end);
                const std::vector<uint8_t> zeros(size_t(std::min<uint64_t>(m->pos - end, 1 << 20)), 0);
                for (uint64_t left = m->pos - end; left > 0;) {
                    const size_t k = size_t(std::min<uint64_t>(left, zeros.size()));
                    m->sink->Write(zeros.data(), k);
                    left -= k;
                }
            }
            if (m->sink->Position() != m->pos) m->sink->Seek(m->pos);
            m->sink->Write(buf, size_t(n));
        } catch (...) {
            return -1;
        }
        m->pos += uint64_t(n);
        m->size = std::max(m->size, m->pos);
        return n;
    }
    if (!m->writeData || n < 0) return -1;
    try {
        if (m->pos + uint64_t(n) > m->writeData->size()) m->writeData->resize(size_t(m->pos + uint64_t(n)));
    } catch (...) {
        return -1;
    }
    std::memcpy(m->writeData->data() + m->pos, buf, size_t(n));
    m->pos += uint64_t(n);
    m->size = m->writeData->size();
    return n;
}
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TTiffMemory*>(h);
    constexpr int64_t kLimit = int64_t(1) << 40;
    int64_t target;
    if (whence == SEEK_SET) {
        if (off > uint64_t(kLimit)) return toff_t(-1);
        target = int64_t(off);
    } else if (whence == SEEK_CUR || whence == SEEK_END) {
        // Relative offsets arrive as unsigned values; read them as signed.
        const int64_t delta = static_cast<int64_t>(off);
        if (delta > kLimit || delta < -kLimit) return toff_t(-1);
        target = int64_t(whence == SEEK_CUR ? m->pos : m->size) + delta;
    } else {
        return toff_t(-1);
    }
    if (target < 0 || target > kLimit) return toff_t(-1);
    m->pos = uint64_t(target);
    return m->pos;
}
int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t h) {
    return static_cast<TTiffMemory*>(h)->size;
}
int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}

int TiffErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* e = static_cast<TTiffError*>(user);
    char text[200];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::snprintf(e->message, sizeof e->message, "%s%s%s", module ? module : "", module ? ": " : "", text);
    return 1;
}
int TiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TTiffHandle {
    TIFF* tif = nullptr;
    TTiffError error;
    ~TTiffHandle() {
        if (tif) TIFFClose(tif);
    }
};

void TiffOpen(TTiffHandle& handle, TTiffMemory& memory, const char* mode) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) throw EImageError("TIFF: not enough memory");
    TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorHandler, &handle.error);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kTiffMaxSingleAlloc);
    handle.tif = TIFFClientOpenExt("memory", mode, &memory, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                   TiffSize, TiffMap, TiffUnmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!handle.tif)
        throw EImageError(std::string("TIFF: ") +
                          (handle.error.message[0] ? handle.error.message : "cannot open"));
}

[[noreturn]] void TiffFail(const TTiffHandle& handle, const char* what) {
    throw EImageError(std::string("TIFF: ") + (handle.error.message[0] ? handle.error.message : what));
}

// The threads of one image, kept for all its bands: Run() gives every thread the same job (the
// caller's thread is worker 0) and returns when all have done it. A job must not throw.
class TTiffPool {
  public:
    explicit TTiffPool(int threads) {
        for (int i = 1; i < threads; ++i) {
            try {
                threads_.emplace_back([this, i] { Loop(i); });
            } catch (const std::system_error&) {
                break; // fewer threads will do
            }
        }
    }
    ~TTiffPool() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    TTiffPool(const TTiffPool&) = delete;
    TTiffPool& operator=(const TTiffPool&) = delete;
    int Size() const { return int(threads_.size()) + 1; }
    void Run(const std::function<void(int)>& job) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            job_ = &job;
            pending_ = threads_.size();
            ++generation_;
        }
        wake_.notify_all();
        job(0);
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

  private:
    void Loop(int worker) {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job;
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                job = job_;
            }
            (*job)(worker);
            std::lock_guard<std::mutex> hold(lock_);
            if (--pending_ == 0) done_.notify_one();
        }
    }
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    size_t pending_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
};

// Threads for one image's strips: every core, but not more than there are pieces to share.
int TiffThreads(uint64_t pieces) {
    const unsigned cores = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 16);
    return int(std::clamp<uint64_t>(pieces, 1, cores));
}

// Sample layouts converted here, row by row from strips or tile by tile; the rest goes through
// libtiff's RGBA reader.
struct TTiffLayout {
    uint16_t photometric = 0;
    uint16_t bps = 0;
    uint16_t spp = 0;
    int colorChannels = 0; // 3 for RGB, 1 for gray and palette
    bool alpha = false;    // the first sample after the colour
    bool planar = false;   // 16-bit samples stored plane by plane
    uint8_t palette[3][256] = {};
};

bool TiffDirectLayout(TIFF* tif, uint16_t photometric, uint16_t bps, uint16_t spp, uint16_t planar,
                      TTiffLayout& layout) {
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    // Separate planes of 8 bits go through the RGBA reader without loss; of 16 bits they are read
    // here, plane by plane, so that no bit is lost.
    const bool planes = planar != PLANARCONFIG_CONTIG && spp != 1;
    if (sampleFormat != SAMPLEFORMAT_UINT || (planes && bps != 16) || spp > 8) return false;
    layout.planar = planes;
    layout.photometric = photometric;
    layout.bps = bps;
    layout.spp = spp;
    if (photometric == PHOTOMETRIC_RGB && spp >= 3 && (bps == 8 || bps == 16)) {
        layout.colorChannels = 3;
    } else if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
               (bps == 8 || bps == 16)) {
        layout.colorChannels = 1;
    } else if (photometric == PHOTOMETRIC_PALETTE && spp == 1 && bps == 8) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return false;
        // Some writers store 8-bit entries; as libtiff does, take them as they are then.
        bool eightBit = true;
        for (int i = 0; i < 256; ++i)
            eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
        for (int i = 0; i < 256; ++i) {
            layout.palette[0][i] = uint8_t(eightBit ? r[i] : r[i] >> 8);
            layout.palette[1][i] = uint8_t(eightBit ? g[i] : g[i] >> 8);
            layout.palette[2][i] = uint8_t(eightBit ? b[i] : b[i] >> 8);
        }
        layout.colorChannels = 1;
    } else {
        return false;
    }
    layout.alpha = spp > layout.colorChannels;
    return true;
}

// `count` pixels of `src` in the file's layout to blue-green-red (and alpha when `a` is given); for
// 16-bit samples also at full depth into `d16` (Channels16() samples a pixel).
// The usual layouts with their sizes known to the compiler: RGB or gray, with or without alpha,
// as many samples as that. False for the rest.
template <int Colors, bool Alpha>
void TiffConvertFixed(const uint8_t* src, uint32_t count, uint8_t* dst, uint8_t* a, uint16_t* d16) {
    constexpr int spp = Colors + (Alpha ? 1 : 0);
    if (d16) {
        constexpr int n = Alpha ? 4 : 3;
        for (uint32_t x = 0; x < count; ++x, d16 += n, src += 2 * spp) {
            uint16_t v[spp];
            std::memcpy(v, src, sizeof v); // native byte order
            if constexpr (Colors == 3) {
                d16[0] = v[2], d16[1] = v[1], d16[2] = v[0];
            } else {
                d16[0] = d16[1] = d16[2] = v[0];
            }
            if constexpr (Alpha) d16[3] = v[Colors];
        }
        return;
    }
    for (uint32_t x = 0; x < count; ++x, src += spp, dst += 3) {
        if constexpr (Colors == 3) {
            dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        } else {
            dst[0] = dst[1] = dst[2] = src[0];
        }
        if constexpr (Alpha) a[x] = src[Colors];
    }
}
bool TiffConvertFast(const TTiffLayout& l, const uint8_t* src, uint32_t count, uint8_t* dst, uint8_t* a,
                     uint16_t* d16) {
    const bool plain = l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_MINISBLACK;
    const bool deep = l.bps == 16 && d16;
    if (!plain || !(deep || l.bps == 8) || l.spp != l.colorChannels + (l.alpha ? 1 : 0)) return false;
    if (!deep) d16 = nullptr;
    if (l.alpha && !deep && !a) return false;
    switch (l.colorChannels * 2 + (l.alpha ? 1 : 0)) {
    case 6:
        TiffConvertFixed<3, false>(src, count, dst, a, d16);
        return true;
    case 7:
        TiffConvertFixed<3, true>(src, count, dst, a, d16);
        return true;
    case 2:
        TiffConvertFixed<1, false>(src, count, dst, a, d16);
        return true;
    case 3:
        TiffConvertFixed<1, true>(src, count, dst, a, d16);
        return true;
    default:
        return false;
    }
}

void TiffConvert(const TTiffLayout& l, const uint8_t* src, uint32_t count, uint8_t* dst, uint8_t* a,
                 uint16_t* d16) {
    if (TiffConvertFast(l, src, count, dst, a, d16)) return;
    if (l.bps == 16 && d16) {
        // Samples only; the 8-bit reduction is made for the whole image afterwards, on every core.
        (void)dst, (void)a;
        const int n = l.alpha ? 4 : 3;
        const size_t spp = l.spp;
        for (uint32_t x = 0; x < count; ++x, d16 += n, src += 2 * spp) {
            uint16_t v[4];
            std::memcpy(v, src, 2 * std::min<size_t>(spp, 4)); // native byte order
            if (l.colorChannels == 3) {
                d16[0] = v[2], d16[1] = v[1], d16[2] = v[0];
            } else {
                const uint16_t g = l.photometric == PHOTOMETRIC_MINISWHITE ? uint16_t(65535 - v[0]) : v[0];
                d16[0] = d16[1] = d16[2] = g;
            }
            if (l.alpha) d16[3] = v[l.colorChannels];
        }
        return;
    }
    auto sample = [&](size_t i) -> uint8_t {
        if (l.bps == 8) return src[i];
        uint16_t v;
        std::memcpy(&v, src + 2 * i, 2); // libtiff delivers native byte order
        return uint8_t((uint32_t(v) * 255 + 32767) / 65535);
    };
    for (uint32_t x = 0; x < count; ++x) {
        const size_t base = size_t(x) * l.spp;
        uint8_t r, g, b;
        if (l.colorChannels == 3) {
            r = sample(base), g = sample(base + 1), b = sample(base + 2);
        } else if (l.photometric == PHOTOMETRIC_PALETTE) {
            const uint8_t i = src[base];
            r = l.palette[0][i], g = l.palette[1][i], b = l.palette[2][i];
        } else {
            r = g = b = uint8_t(l.photometric == PHOTOMETRIC_MINISWHITE ? 255 - sample(base) : sample(base));
        }
        dst[3 * x] = b;
        dst[3 * x + 1] = g;
        dst[3 * x + 2] = r;
        if (a) a[x] = sample(base + size_t(l.colorChannels));
    }
}

void TiffReadStrips(const TTiffHandle& handle, const TTiffLayout& layout, TCliImage& out) {
    TIFF* tif = handle.tif;
    const tmsize_t line = TIFFScanlineSize(tif);
    if (line < tmsize_t(out.width) * layout.spp * (layout.bps / 8))
        TiffFail(handle, "scanline shorter than its pixels");
    std::vector<uint8_t> buf(static_cast<size_t>(line));
    for (int32_t y = 0; y < out.height; ++y) {
        if (TIFFReadScanline(tif, buf.data(), uint32_t(y), 0) < 0) TiffFail(handle, "cannot read the pixels");
        GrowImageRows(out, y + 1);
        TiffConvert(layout, buf.data(), uint32_t(out.width), out.Row(y),
                    layout.alpha ? out.AlphaRow(y) : nullptr, out.depth == 16 ? out.Row16(y) : nullptr);
    }
}

// 16-bit samples in separate planes, from strips: every plane row by row into pixels16, then the
// 8-bit reduction. Rows are grown as the first plane arrives.
void TiffReadPlanes(const TTiffHandle& handle, const TTiffLayout& layout, TCliImage& out) {
    TIFF* tif = handle.tif;
    const tmsize_t line = TIFFScanlineSize(tif);
    if (line < tmsize_t(out.width) * 2) TiffFail(handle, "scanline shorter than its pixels");
    std::vector<uint16_t> buf(static_cast<size_t>(line + 1) / 2);
    const int n = out.Channels16();
    const int planes = layout.colorChannels + (layout.alpha ? 1 : 0);
    for (int p = 0; p < planes; ++p) {
        // Colour planes are red, green, blue; ours are blue, green, red.
        const int target = p < layout.colorChannels ? (layout.colorChannels == 3 ? 2 - p : 0) : 3;
        for (int32_t y = 0; y < out.height; ++y) {
            if (TIFFReadScanline(tif, buf.data(), uint32_t(y), uint16_t(p)) < 0)
                TiffFail(handle, "cannot read the pixels");
            if (p == 0) GrowImageRows(out, y + 1);
            uint16_t* d = out.Row16(y);
            const bool invert = layout.photometric == PHOTOMETRIC_MINISWHITE && p < layout.colorChannels;
            for (int32_t x = 0; x < out.width; ++x) {
                const uint16_t v = invert ? uint16_t(65535 - buf[size_t(x)]) : buf[size_t(x)];
                d[size_t(x) * size_t(n) + size_t(target)] = v;
                if (layout.colorChannels == 1 && target == 0)
                    d[size_t(x) * size_t(n) + 1] = d[size_t(x) * size_t(n) + 2] = v;
            }
        }
    }
}

// The most a codec can inflate its stored bytes, where that is provable; 0 when no bound is known.
uint64_t TiffMaxRatio(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // two bytes for a run of 128
    case COMPRESSION_LZW:
        return 2730; // a 12-bit code stands for at most 4094 bytes
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        return kDeflateMaxRatio;
    default:
        return 0;
    }
}

// libtiff allocates (and clears) a whole strip or tile at its declared size before it decodes it:
// a large one whose stored bytes cannot inflate that far is refused before that happens.
void TiffCheckStriles(const TTiffHandle& handle, uint16_t compression, bool tiled) {
    TIFF* tif = handle.tif;
    const uint64_t ratio = TiffMaxRatio(compression);
    if (ratio == 0) return;
    uint32_t h = 0, rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, std::max<uint32_t>(h, 1));
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const uint32_t perPlane = std::max<uint32_t>(1, (h + rowsPerStrip - 1) / rowsPerStrip);
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t bytes;
        if (tiled) {
            bytes = uint64_t(TIFFTileSize64(tif));
        } else {
            const uint64_t first = uint64_t(i % perPlane) * rowsPerStrip;
            const uint32_t rows = first >= h ? 0 : uint32_t(std::min<uint64_t>(rowsPerStrip, h - first));
            bytes = uint64_t(TIFFVStripSize64(tif, rows));
        }
        if (bytes <= kTiffCheckedStrileBytes) continue;
        int err = 0;
        const uint64_t stored = TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err || stored * ratio + 4096 < bytes)
            TiffFail(handle, "strip or tile data too short for its declared size");
    }
}

// libtiff reads a strip or tile's stored bytes whole, and a 32-bit build allocates them at the
// count the file claims before reading: a count that runs past the end of the file is refused
// first. Reading it would fail at the end of the file anyway.
void TiffCheckStrilesInFile(const TTiffHandle& handle, uint64_t fileSize) {
    TIFF* tif = handle.tif;
    const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (uint32_t i = 0; i < count; ++i) {
        int err = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
        const uint64_t stored = err ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err || offset > fileSize || stored > fileSize - offset)
            TiffFail(handle, "strip or tile data outside the file");
    }
}

void TiffReadTiles(const TTiffHandle& handle, const TTiffLayout& layout, TCliImage& out) {
    TIFF* tif = handle.tif;
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const tmsize_t tileRow = TIFFTileRowSize(tif);
    if (tw == 0 || th == 0 || tileBytes <= 0 || tileRow < tmsize_t(tw) * layout.spp * (layout.bps / 8) ||
        tileBytes < tileRow * tmsize_t(th))
        TiffFail(handle, "tile layout does not fit its pixels");
    if (tileBytes > kTiffMaxTileBytes) TiffFail(handle, "tiles too large");
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    const uint64_t w = uint64_t(out.width), h = uint64_t(out.height);
    for (uint64_t ty = 0; ty < h; ty += th) {
        // Tiles at the right and bottom edges overhang the image; only their inside is taken.
        const uint64_t rows = std::min<uint64_t>(th, h - ty);
        for (uint64_t tx = 0; tx < w; tx += tw) {
            if (TIFFReadTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0) < 0)
                TiffFail(handle, "cannot read the pixels");
            GrowImageRows(out, int32_t(ty + rows));
            const uint64_t cols = std::min<uint64_t>(tw, w - tx);
            for (uint64_t r = 0; r < rows; ++r) {
                const int32_t y = int32_t(ty + r);
                TiffConvert(layout, tile.data() + size_t(r) * size_t(tileRow), uint32_t(cols),
                            out.Row(y) + 3 * size_t(tx), layout.alpha ? out.AlphaRow(y) + tx : nullptr,
                            out.depth == 16 ? out.Row16(y) + size_t(out.Channels16()) * tx : nullptr);
            }
        }
    }
}

// Decoded bytes that the threads of one image hold at once in their strips or tiles, and how much
// the first pieces, read on one thread, must give before any other thread starts.
constexpr uint64_t kTiffBandBytesMax = uint64_t(64) << 20;
constexpr uint64_t kTiffFirstBandBytes = uint64_t(4) << 20;
// Decoded bytes of a band that a streaming reader gives at once, at least and at most.
constexpr uint64_t kTiffStreamBandMin = uint64_t(2) << 20;
constexpr uint64_t kTiffStreamBandBytes = uint64_t(8) << 20;
// Decoded strips a streaming reader holds ahead of its bands when they are too large to share a band.
constexpr uint64_t kTiffAheadBytes = uint64_t(16) << 20;

// The strips or tiles of an image, decoded on several threads: each worker reads through a libtiff
// handle of its own over the same stream. Pieces are numbered in file order, left to right and
// top to bottom; Decode stores a range of them into rows that already exist. The first piece that
// fails in file order is the one reported, as a reading in order would.
class TTiffPieces {
  public:
    // False when this does not apply (one strip, or pieces too large to hold one a thread): the
    // image is read row by row then.
    bool Init(TTiffHandle& handle, TTiffMemory& memory, const TTiffLayout& layout, bool jpegRgb,
              int32_t width, int32_t height, int depth) {
        handle_ = &handle, memory_ = &memory, layout_ = &layout, jpegRgb_ = jpegRgb;
        TIFF* tif = handle.tif;
        tiled_ = TIFFIsTiled(tif);
        w_ = uint32_t(width), h_ = uint32_t(height), depth_ = depth;
        const tmsize_t pixelBytes = tmsize_t(layout.spp) * (layout.bps / 8);
        pw_ = w_;
        if (tiled_) {
            TIFFGetField(tif, TIFFTAG_TILEWIDTH, &pw_);
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &ph_);
            pieceBytes_ = TIFFTileSize(tif);
            pieceRow_ = TIFFTileRowSize(tif);
            if (pw_ == 0 || ph_ == 0 || pieceBytes_ <= 0 || pieceRow_ < tmsize_t(pw_) * pixelBytes ||
                pieceBytes_ < pieceRow_ * tmsize_t(ph_))
                TiffFail(handle, "tile layout does not fit its pixels");
        } else {
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &ph_);
            ph_ = std::clamp<uint32_t>(ph_, 1, h_);
            pieceRow_ = TIFFScanlineSize(tif);
            if (pieceRow_ < tmsize_t(w_) * pixelBytes) TiffFail(handle, "scanline shorter than its pixels");
            pieceBytes_ = TIFFVStripSize(tif, ph_);
            if (ph_ >= h_ || pieceBytes_ <= 0) return false;
        }
        if (uint64_t(pieceBytes_) > kTiffCheckedStrileBytes) return false;
        across_ = (uint64_t(w_) + pw_ - 1) / pw_;
        pieces_ = across_ * ((uint64_t(h_) + ph_ - 1) / ph_);
        readers_ = {&handle};
        buffers_.resize(1);
        return true;
    }
    ~TTiffPieces() {
        StopAhead();
        pool_.reset();
        if (memory_) memory_->lock = nullptr;
    }

    uint64_t Count() const { return pieces_; }
    uint64_t Across() const { return across_; }
    uint64_t Bytes() const { return uint64_t(pieceBytes_); }
    // The first image row of a piece, and the row after the last row of pieces up to `last`.
    uint32_t FirstRow(uint64_t i) const { return uint32_t(i / across_ * ph_); }
    uint32_t RowsThrough(uint64_t last) const {
        return uint32_t(std::min<uint64_t>(h_, (last / across_ + 1) * ph_));
    }
    int Threads() const { return pool_ ? std::min<int>(pool_->Size(), int(readers_.size())) : 1; }

    // Up to `wanted` threads from now on (more handles on the same stream, one a thread).
    void Start(int wanted) {
        if (pool_) return;
        wanted = std::min<int>(wanted, int(std::max<uint64_t>(1, kTiffBandBytesMax / Bytes())));
        memory_->lock = &lock_;
        for (int k = 1; k < wanted; ++k) {
            auto m = std::make_unique<TTiffMemory>();
            m->source = memory_->source;
            m->lock = &lock_;
            m->size = memory_->size;
            auto hd = std::make_unique<TTiffHandle>();
            try {
                TiffOpen(*hd, *m, "rm");
            } catch (const EImageError&) {
                break; // fewer threads will do
            }
            if (jpegRgb_) TIFFSetField(hd->tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            readers_.push_back(hd.get());
            memories_.push_back(std::move(m));
            handles_.push_back(std::move(hd));
        }
        pool_ = std::make_unique<TTiffPool>(int(readers_.size()));
        buffers_.resize(size_t(Threads()));
    }

    // Piece `i` into worker 0's buffer, for Store; throws when it does not decode.
    void DecodeOne(uint64_t i) {
        std::string failure;
        if (!DecodeInto(0, i, failure)) throw EImageError(failure);
    }
    // Worker 0's buffer into `target`, whose row 0 is image row `row0`.
    void StoreOne(uint64_t i, TCliImage& target, uint32_t row0, bool reduce) {
        Store(0, i, target, row0, reduce);
    }

    // Pieces first..end-1 into `target` on every thread (the 8-bit rows of 16-bit ones too when
    // `reduce`, which wants whole rows: strips).
    void Decode(uint64_t first, uint64_t end, TCliImage& target, uint32_t row0, bool reduce) {
        std::atomic<uint64_t> next{first};
        std::mutex failLock;
        uint64_t failed = UINT64_MAX;
        std::string failure;
        const int threads = Threads();
        const std::function<void(int)> job = [&](int worker) {
            if (worker >= threads) return;
            std::string why;
            for (uint64_t k; (k = next.fetch_add(1)) < end;) {
                if (!DecodeInto(worker, k, why)) {
                    std::lock_guard<std::mutex> hold(failLock);
                    if (k < failed) failed = k, failure = why;
                    continue;
                }
                Store(worker, k, target, row0, reduce);
            }
        };
        if (pool_)
            pool_->Run(job);
        else
            job(0);
        if (failed != UINT64_MAX) throw EImageError(failure);
    }

    // Strips decoded ahead of the reader on every handle's own thread, into `slots` buffers that
    // the reader empties in order with TakeAhead: large strips keep every thread busy although a
    // band holds one. Call after Start.
    void StartAhead(int slots, uint64_t from) {
        slots_.resize(size_t(std::max(1, slots)));
        for (TSlot& slot : slots_)
            slot.piece = UINT64_MAX;
        ahead_ = consumed_ = from;
        const int threads = std::min<int>(int(readers_.size()), int(slots_.size()));
        for (int k = 0; k < threads; ++k) {
            try {
                ring_.emplace_back([this, k] { Ahead(*readers_[size_t(k)]); });
            } catch (const std::system_error&) {
                if (k == 0) throw EImageError("TIFF: cannot start a thread");
                break;
            }
        }
    }
    bool Ahead() const { return !ring_.empty(); }
    // Piece `i` (the next in order) from its slot into `target`, whose row 0 is image row `row0`.
    void TakeAhead(uint64_t i, TCliImage& target, uint32_t row0) {
        TSlot& slot = slots_[size_t(i % slots_.size())];
        {
            std::unique_lock<std::mutex> hold(ringLock_);
            ringDone_.wait(hold, [&] { return slot.piece == i; });
        }
        if (!slot.failure.empty()) throw EImageError(slot.failure);
        Store(slot.buf, i, target, row0, false);
        {
            std::lock_guard<std::mutex> hold(ringLock_);
            consumed_ = i + 1;
        }
        ringWake_.notify_all();
    }

  private:
    bool DecodeInto(int worker, uint64_t i, std::string& failure) {
        return DecodeInto(*readers_[size_t(worker)], buffers_[size_t(worker)], i, failure);
    }
    bool DecodeInto(TTiffHandle& reader, std::vector<uint8_t>& buf, uint64_t i, std::string& failure) {
        const uint32_t y0 = FirstRow(i), x0 = uint32_t(i % across_ * pw_);
        const char* what = nullptr;
        try {
            if (buf.empty()) buf.resize(size_t(pieceBytes_));
            if (tiled_) {
                if (TIFFReadEncodedTile(reader.tif, TIFFComputeTile(reader.tif, x0, y0, 0, 0), buf.data(),
                                        pieceBytes_) < 0)
                    what = "cannot read the pixels";
            } else {
                const tmsize_t want = tmsize_t(std::min<uint32_t>(ph_, h_ - y0)) * pieceRow_;
                if (TIFFReadEncodedStrip(reader.tif, uint32_t(i), buf.data(), want) < want)
                    what = "cannot read the pixels";
            }
        } catch (const std::bad_alloc&) {
            what = "not enough memory for the image";
        }
        if (what) failure = std::string("TIFF: ") + (reader.error.message[0] ? reader.error.message : what);
        return what == nullptr;
    }
    void Store(int worker, uint64_t i, TCliImage& target, uint32_t row0, bool reduce) {
        Store(buffers_[size_t(worker)], i, target, row0, reduce);
    }
    void Store(const std::vector<uint8_t>& buf, uint64_t i, TCliImage& target, uint32_t row0, bool reduce) {
        const uint32_t y0 = FirstRow(i), x0 = uint32_t(i % across_ * pw_);
        const uint32_t rows = std::min<uint32_t>(ph_, h_ - y0), cols = std::min<uint32_t>(pw_, w_ - x0);
        const size_t n16 = size_t(target.Channels16());
        for (uint32_t r = 0; r < rows; ++r) {
            const int32_t y = int32_t(y0 + r - row0);
            TiffConvert(*layout_, buf.data() + size_t(r) * size_t(pieceRow_), cols,
                        depth_ == 16 ? nullptr : target.Row(y) + 3 * size_t(x0),
                        layout_->alpha && depth_ != 16 ? target.AlphaRow(y) + x0 : nullptr,
                        depth_ == 16 ? target.Row16(y) + n16 * x0 : nullptr);
        }
        if (reduce && depth_ == 16) ReduceImage16Rows(target, int32_t(y0 - row0), int32_t(y0 + rows - row0));
    }

    struct TSlot {
        std::vector<uint8_t> buf;
        uint64_t piece = UINT64_MAX; // the piece it holds, once decoded
        std::string failure;
    };
    void Ahead(TTiffHandle& reader) {
        for (;;) {
            uint64_t i;
            {
                std::unique_lock<std::mutex> hold(ringLock_);
                ringWake_.wait(
                    hold, [&] { return stop_ || (ahead_ < pieces_ && ahead_ < consumed_ + slots_.size()); });
                if (stop_) return;
                i = ahead_++;
            }
            TSlot& slot = slots_[size_t(i % slots_.size())];
            std::string failure;
            if (!DecodeInto(reader, slot.buf, i, failure) && failure.empty())
                failure = "TIFF: cannot read the pixels";
            {
                std::lock_guard<std::mutex> hold(ringLock_);
                slot.failure = std::move(failure);
                slot.piece = i;
            }
            ringDone_.notify_all();
        }
    }
    void StopAhead() {
        {
            std::lock_guard<std::mutex> hold(ringLock_);
            stop_ = true;
        }
        ringWake_.notify_all();
        for (std::thread& t : ring_)
            t.join();
        ring_.clear();
    }

    TTiffHandle* handle_ = nullptr;
    TTiffMemory* memory_ = nullptr;
    const TTiffLayout* layout_ = nullptr;
    bool jpegRgb_ = false, tiled_ = false;
    uint32_t w_ = 0, h_ = 0, pw_ = 0, ph_ = 0;
    int depth_ = 8;
    tmsize_t pieceBytes_ = 0, pieceRow_ = 0;
    uint64_t across_ = 1, pieces_ = 0;
    std::mutex lock_;
    std::vector<std::unique_ptr<TTiffMemory>> memories_;
    std::vector<std::unique_ptr<TTiffHandle>> handles_;
    std::vector<TTiffHandle*> readers_;
    std::vector<std::vector<uint8_t>> buffers_;
    std::unique_ptr<TTiffPool> pool_;
    std::vector<TSlot> slots_;
    std::vector<std::thread> ring_;
    std::mutex ringLock_;
    std::condition_variable ringWake_, ringDone_;
    uint64_t ahead_ = 0, consumed_ = 0;
    bool stop_ = false;
};

// The file's EXIF and GPS directories, and the camera's tags of its first directory, as one
// TIFF-structured block in the file's byte order (values copied as stored). Pointers to further
// directories inside them are dropped: their offsets would be wrong. A directory that does not read
// soundly is left out and `unsound` set; empty when neither reads.
constexpr uint32_t kTiffExifMaxEntries = 1000;
constexpr uint64_t kTiffExifMaxBytes = uint64_t(4) << 20;
constexpr uint16_t kTagExifIfd = 34665, kTagGpsIfd = 34853, kTagInteropIfd = 40965;
constexpr uint8_t kTiffTypeBytes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

bool TiffCameraTag(uint16_t t) {
    return t == 270 || t == 271 || t == 272 || t == 305 || t == 306 || t == 315 || t == 33432;
}

struct TIfdEntry {
    uint8_t head[8]; // tag, type, count as stored
    std::vector<uint8_t> value;
};

struct TByteOrder {
    bool little = true;
    uint16_t U16(const uint8_t* b) const { return uint16_t(little ? b[0] | b[1] << 8 : b[0] << 8 | b[1]); }
    uint32_t U32(const uint8_t* b) const {
        return little ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
                      : uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
    }
    void Put16(uint8_t* b, uint16_t v) const {
        b[little ? 0 : 1] = uint8_t(v), b[little ? 1 : 0] = uint8_t(v >> 8);
    }
    void Put32(uint8_t* b, uint32_t v) const {
        for (int i = 0; i < 4; ++i)
            b[little ? i : 3 - i] = uint8_t(v >> (8 * i));
    }
};

// Directories laid out from `start` in a block whose first byte lies at `base` in its file: each
// with its entries and the pointers that follow them (tag, index of the directory pointed to), then
// every value that does not fit an entry, at even offsets; `where` receives each directory's place
// in the block. Empty when an offset would not fit 32 bits.
struct TIfdPlan {
    std::vector<TIfdEntry> entries;
    std::vector<std::pair<uint16_t, size_t>> pointers;
};
std::vector<uint8_t> TiffLayOutIfds(const std::vector<TIfdPlan>& ifds, TByteOrder order, size_t start,
                                    uint64_t base, std::vector<size_t>* where = nullptr) {
    std::vector<size_t> at(ifds.size());
    size_t end = start;
    for (size_t i = 0; i < ifds.size(); ++i) {
        at[i] = end;
        end += 2 + 12 * (ifds[i].entries.size() + ifds[i].pointers.size()) + 4;
    }
    std::vector<uint8_t> block(end);
    for (size_t i = 0; i < ifds.size(); ++i) {
        const TIfdPlan& ifd = ifds[i];
        order.Put16(block.data() + at[i], uint16_t(ifd.entries.size() + ifd.pointers.size()));
        size_t e = at[i] + 2;
        for (const TIfdEntry& entry : ifd.entries) {
            std::memcpy(block.data() + e, entry.head, 8);
            if (entry.value.size() <= 4) {
                std::memcpy(block.data() + e + 8, entry.value.data(), entry.value.size());
            } else {
                if (base + block.size() + entry.value.size() > UINT32_MAX) return {};
                order.Put32(block.data() + e + 8, uint32_t(base + block.size()));
                block.insert(block.end(), entry.value.begin(), entry.value.end());
                if (block.size() % 2) block.push_back(0);
            }
            e += 12;
        }
        for (const auto& [tag, target] : ifd.pointers) {
            if (base + at[target] > UINT32_MAX) return {};
            order.Put16(block.data() + e, tag);
            order.Put16(block.data() + e + 2, TIFF_LONG);
            order.Put32(block.data() + e + 4, 1);
            order.Put32(block.data() + e + 8, uint32_t(base + at[target]));
            e += 12;
        }
    }
    if (where) *where = at;
    return block;
}

std::vector<uint8_t> TiffExifBlock(TStream& in, uint64_t mainIfd, uint64_t exifIfd, uint64_t gpsIfd,
                                   bool& unsound) {
    const uint64_t size = in.Size();
    uint8_t header[8];
    in.Seek(0);
    unsound = true;
    if (size < 8 || in.Read(header, 8) != 8) return {};
    const TByteOrder order{header[0] == 'I'};
    if (order.U16(header + 2) != 42) return {}; // classic TIFF only
    uint64_t total = 0;
    auto readIfd = [&](uint64_t offset, auto keep, std::vector<TIfdEntry>& out) {
        uint8_t cnt[2];
        if (offset + 2 > size) return false;
        in.Seek(offset);
        if (in.Read(cnt, 2) != 2) return false;
        const uint32_t n = order.U16(cnt);
        if (n > kTiffExifMaxEntries || offset + 2 + 12 * uint64_t(n) > size) return false;
        std::vector<uint8_t> raw(12 * size_t(n));
        if (in.Read(raw.data(), raw.size()) != raw.size()) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = raw.data() + 12 * size_t(i);
            const uint16_t tag = order.U16(e), type = order.U16(e + 2);
            if (type == 0 || type >= 14 || type == 13 || !keep(tag)) continue;
            const uint64_t bytes = uint64_t(order.U32(e + 4)) * kTiffTypeBytes[type];
            total += bytes;
            if (total > kTiffExifMaxBytes) return false;
            TIfdEntry entry;
            std::memcpy(entry.head, e, 8);
            if (bytes <= 4) {
                entry.value.assign(e + 8, e + 8 + bytes);
            } else {
                const uint64_t at = order.U32(e + 8);
                if (at > size || bytes > size - at) return false;
                entry.value.resize(size_t(bytes));
                in.Seek(at);
                if (in.Read(entry.value.data(), entry.value.size()) != entry.value.size()) return false;
            }
            out.push_back(std::move(entry));
        }
        return true;
    };
    std::vector<TIfdEntry> camera, exif, gps;
    if (!readIfd(mainIfd, TiffCameraTag, camera)) return {};
    auto notPointer = [](uint16_t t) { return t != kTagInteropIfd; };
    bool bad = false;
    if (exifIfd && !readIfd(exifIfd, notPointer, exif)) exif.clear(), bad = true;
    if (gpsIfd && !readIfd(gpsIfd, notPointer, gps)) gps.clear(), bad = true;
    unsound = bad;
    if (exif.empty() && gps.empty()) {
        unsound = unsound || exifIfd || gpsIfd;
        return {};
    }
    // Header, the first directory (camera tags, then the pointers, which sort last), the EXIF and
    // GPS directories, then their values.
    std::vector<TIfdPlan> ifds(1);
    ifds[0].entries = std::move(camera);
    if (!exif.empty()) {
        ifds[0].pointers.push_back({kTagExifIfd, ifds.size()});
        ifds.push_back({std::move(exif), {}});
    }
    if (!gps.empty()) {
        ifds[0].pointers.push_back({kTagGpsIfd, ifds.size()});
        ifds.push_back({std::move(gps), {}});
    }
    std::vector<uint8_t> block = TiffLayOutIfds(ifds, order, 8, 0);
    std::memcpy(block.data(), header, 4);
    order.Put32(block.data() + 4, 8);
    return block;
}

// What TIFF output takes from an EXIF block (TIFF-structured bytes from any reader): the camera's
// text tags of its first directory, and the EXIF and GPS directories' entries with their values
// as stored, sorted by tag, one of each. Pointers and entries whose values lie outside the block
// are left out, and `unsound` says so.
struct TExifForTiff {
    TByteOrder order;
    std::vector<std::pair<uint16_t, std::string>> camera;
    std::vector<TIfdEntry> exif, gps;
    bool unsound = false;
};

TExifForTiff TiffExifFromBlock(const std::vector<uint8_t>& b) {
    TExifForTiff out;
    const size_t size = b.size();
    if (size < 8 || !((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M'))) {
        out.unsound = true;
        return out;
    }
    out.order.little = b[0] == 'I';
    const TByteOrder order = out.order;
    if (order.U16(b.data() + 2) != 42) {
        out.unsound = true;
        return out;
    }
    // Every entry of the directory at `offset`, or false when the directory itself lies outside.
    auto entries = [&](uint64_t offset, std::vector<TIfdEntry>& list) {
        if (offset < 8 || offset + 2 > size) return false;
        const uint32_t n = order.U16(b.data() + offset);
        if (n > kTiffExifMaxEntries || offset + 2 + 12 * uint64_t(n) > size) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = b.data() + offset + 2 + 12 * size_t(i);
            const uint16_t type = order.U16(e + 2);
            TIfdEntry entry;
            std::memcpy(entry.head, e, 8);
            if (type == 0 || type >= 14) {
                out.unsound = true;
                continue;
            }
            const uint64_t bytes = uint64_t(order.U32(e + 4)) * kTiffTypeBytes[type];
            if (bytes <= 4) {
                entry.value.assign(e + 8, e + 8 + bytes);
            } else {
                const uint64_t at = order.U32(e + 8);
                if (at > size || bytes > size - at) {
                    out.unsound = true;
                    continue;
                }
                entry.value.assign(b.data() + at, b.data() + at + bytes);
            }
            list.push_back(std::move(entry));
        }
        return true;
    };
    auto tagOf = [&](const TIfdEntry& e) { return order.U16(e.head); };
    auto typeOf = [&](const TIfdEntry& e) { return order.U16(e.head + 2); };
    std::vector<TIfdEntry> first;
    if (!entries(order.U32(b.data() + 4), first)) {
        out.unsound = true;
        return out;
    }
    auto sub = [&](uint16_t pointer, std::vector<TIfdEntry>& list) {
        for (const TIfdEntry& e : first) {
            if (tagOf(e) != pointer) continue;
            if ((typeOf(e) != TIFF_LONG && typeOf(e) != 13) || e.value.size() != 4 ||
                !entries(order.U32(e.value.data()), list)) {
                out.unsound = true;
                list.clear();
            }
            break;
        }
        // Pointers in it cannot be carried; every directory sorted, one entry a tag.
        std::erase_if(list,
                      [&](const TIfdEntry& e) { return typeOf(e) == 13 || tagOf(e) == kTagInteropIfd; });
        std::stable_sort(list.begin(), list.end(),
                         [&](const TIfdEntry& x, const TIfdEntry& y) { return tagOf(x) < tagOf(y); });
        list.erase(std::unique(list.begin(), list.end(),
                               [&](const TIfdEntry& x, const TIfdEntry& y) { return tagOf(x) == tagOf(y); }),
                   list.end());
    };
    sub(kTagExifIfd, out.exif);
    sub(kTagGpsIfd, out.gps);
    for (const TIfdEntry& e : first) {
        if (!TiffCameraTag(tagOf(e)) || typeOf(e) != TIFF_ASCII) continue;
        const auto nul = std::find(e.value.begin(), e.value.end(), uint8_t(0));
        std::string text(e.value.begin(), nul);
        if (!text.empty() && std::none_of(out.camera.begin(), out.camera.end(),
                                          [&](const auto& c) { return c.first == tagOf(e); }))
            out.camera.emplace_back(tagOf(e), std::move(text));
    }
    return out;
}

// Profile, XMP, IPTC and resolution as tags; libtiff has read them whole and bounded.
void TiffReadMetadata(TIFF* tif, TImageMetadata& meta) {
    uint32_t n = 0;
    void* p = nullptr;
    auto bytes = [](const void* data, size_t count) {
        const uint8_t* b = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(b, b + count);
    };
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &n, &p) && p && n) meta.icc = bytes(p, n);
    if (TIFFGetField(tif, TIFFTAG_XMLPACKET, &n, &p) && p && n) meta.xmp = bytes(p, n);
    // libtiff counts this tag in bytes (it is UNDEFINED there).
    if (TIFFGetField(tif, TIFFTAG_RICHTIFFIPTC, &n, &p) && p && n) meta.iptc = bytes(p, n);
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) && x > 0 &&
        y > 0 && std::isfinite(x) && std::isfinite(y)) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        meta.xResolution = x;
        meta.yResolution = y;
        meta.resolutionUnit = unit == RESUNIT_CENTIMETER ? 2 : unit == RESUNIT_NONE ? 0 : 1;
    }
}

void TiffWriteMetadata(TIFF* tif, const TImageMetadata& meta) {
    if (!meta.icc.empty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(meta.icc.size()), meta.icc.data());
    if (!meta.xmp.empty()) TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(meta.xmp.size()), meta.xmp.data());
    if (!meta.iptc.empty())
        TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, uint32_t(meta.iptc.size()), meta.iptc.data());
    if (meta.xResolution > 0 && meta.yResolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(meta.xResolution));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, double(meta.yResolution));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT,
                     meta.resolutionUnit == 2   ? RESUNIT_CENTIMETER
                     : meta.resolutionUnit == 0 ? RESUNIT_NONE
                                                : RESUNIT_INCH);
    }
}

// As libtiff's RGBA reader turns 8-bit files: the stored rows mirrored left to right and/or top to
// bottom so that the image starts top left; the sides are never swapped.
void TiffTurnUpright16(TCliImage& image, uint16_t orientation) {
    const bool mirror = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_RIGHTTOP ||
                        orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT;
    const bool upsideDown = orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_LEFTBOT ||
                            orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT;
    const size_t n = size_t(image.Channels16()), w = size_t(image.width);
    if (upsideDown)
        for (int32_t y = 0, z = image.height - 1; y < z; ++y, --z)
            std::swap_ranges(image.Row16(y), image.Row16(y) + w * n, image.Row16(z));
    if (mirror)
        for (int32_t y = 0; y < image.height; ++y) {
            uint16_t* row = image.Row16(y);
            for (size_t x = 0, e = w - 1; x < e; ++x, --e)
                std::swap_ranges(row + x * n, row + x * n + n, row + e * n);
        }
}

struct TRgbaImageGuard {
    TIFFRGBAImage& img;
    ~TRgbaImageGuard() { TIFFRGBAImageEnd(&img); }
};

// Everything else libtiff can turn into 8-bit RGBA (YCbCr, CMYK, bilevel, separate planes...), in
// bands of whole strips or tile rows so that neither the raster nor the image outgrows the data.
void TiffReadRgbaBands(const TTiffHandle& handle, bool alpha, TCliImage& out) {
    TIFF* tif = handle.tif;
    char emsg[1024] = {0};
    if (!TIFFRGBAImageOK(tif, emsg)) throw EImageError(std::string("TIFF: ") + emsg);
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageBegin(&img, tif, 1, emsg)) throw EImageError(std::string("TIFF: ") + emsg);
    TRgbaImageGuard guard{img};
    img.req_orientation = ORIENTATION_TOPLEFT;
    const bool flip = img.orientation == ORIENTATION_BOTLEFT || img.orientation == ORIENTATION_BOTRIGHT ||
                      img.orientation == ORIENTATION_LEFTBOT || img.orientation == ORIENTATION_RIGHTBOT;
    const uint32_t w = uint32_t(out.width), h = uint32_t(out.height);
    uint32_t band = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<uint32_t>(band, 1, h);
    const uint64_t fitting = std::max<uint64_t>(16, kTiffBandBytes / (uint64_t(w) * 4) / 16 * 16);
    if (band > fitting) band = uint32_t(fitting); // a multiple of any chroma subsampling
    std::vector<uint32_t> raster(size_t(w) * band);
    for (uint32_t y0 = 0; y0 < h; y0 += band) {
        const uint32_t n = std::min(band, h - y0);
        // A bottom-up file is read from its end, so that the image still fills from the top.
        img.row_offset = int(flip ? h - y0 - n : y0);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), w, n)) TiffFail(handle, "cannot read the pixels");
        GrowImageRows(out, int32_t(y0 + n));
        const uint32_t* p = raster.data();
        for (uint32_t r = 0; r < n; ++r) {
            uint8_t* dst = out.Row(int32_t(y0 + r));
            uint8_t* a = alpha ? out.AlphaRow(int32_t(y0 + r)) : nullptr;
            for (uint32_t x = 0; x < w; ++x, ++p) {
                dst[3 * x] = uint8_t(TIFFGetB(*p));
                dst[3 * x + 1] = uint8_t(TIFFGetG(*p));
                dst[3 * x + 2] = uint8_t(TIFFGetR(*p));
                if (a) a[x] = uint8_t(TIFFGetA(*p));
            }
        }
    }
}

// A TIFF opened for reading: its tags checked, its layout and metadata read, nothing decoded.
struct TTiffInput {
    TStream* in = nullptr;
    TTiffMemory memory;
    TTiffHandle handle;
    TTiffLayout layout;
    uint32_t w = 0, h = 0;
    uint16_t photometric = 0, direct = 0, compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
    uint16_t extraCount = 0, spp = 1, bps = 1;
    bool direct8or16 = false;
    TImageHeader header;
};

void TiffOpenInput(TStream& in, TTiffInput& t) {
    t.in = &in;
    t.memory.source = &in;
    t.memory.size = in.Size();
    TiffOpen(t.handle, t.memory, "rm");
    TIFF* tif = t.handle.tif;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t* extra = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.h))
        TiffFail(t.handle, "image size missing");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &t.extraCount, &extra);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &t.compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric)) t.photometric = 0xFFFF;
    CheckImageSize(t.w, t.h);
    if (t.spp > kTiffMaxSamples)
        throw EImageError("TIFF: " + std::to_string(t.spp) + " samples per pixel are not supported");
    if (t.bps != 1 && t.bps != 2 && t.bps != 4 && t.bps != 8 && t.bps != 16)
        throw EImageError("TIFF: " + std::to_string(t.bps) +
                          "-bit samples are not supported (1, 2, 4, 8 and 16 bits are)");
    t.direct = t.photometric;
    // libjpeg turns JPEG-compressed YCbCr into RGB itself.
    if (t.photometric == PHOTOMETRIC_YCBCR && t.compression == COMPRESSION_JPEG &&
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        t.direct = PHOTOMETRIC_RGB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &t.orientation);
    // 8-bit files stored in another corner are turned round by libtiff's RGBA reader; 16-bit ones
    // are read here at full depth and turned round the same way afterwards.
    t.direct8or16 = (t.orientation == ORIENTATION_TOPLEFT || t.bps == 16) &&
                    TiffDirectLayout(tif, t.direct, t.bps, t.spp, planar, t.layout);
    // Read row by row, strips never sit in memory whole; tiles and libtiff's RGBA reader do.
    TiffCheckStrilesInFile(t.handle, t.memory.size);
    if (TIFFIsTiled(tif) || !t.direct8or16) TiffCheckStriles(t.handle, t.compression, TIFFIsTiled(tif));
    if (t.direct8or16 && t.layout.planar && TIFFIsTiled(tif))
        throw EImageError("TIFF: 16-bit samples in separate tiled planes are not supported");

    TImageHeader& hd = t.header;
    hd.width = int32_t(t.w);
    hd.height = int32_t(t.h);
    if (t.direct8or16) {
        hd.depth = t.bps == 16 && t.photometric != PHOTOMETRIC_PALETTE ? 16 : 8;
        hd.gray = t.layout.colorChannels == 1 && t.photometric != PHOTOMETRIC_PALETTE;
        hd.hasAlpha = t.layout.alpha;
    } else {
        hd.hasAlpha = t.extraCount > 0;
    }
    TiffReadMetadata(tif, hd.meta);
    uint64_t exifOffset = 0, gpsOffset = 0;
    if (!TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset)) exifOffset = 0;
    if (!TIFFGetField(tif, TIFFTAG_GPSIFD, &gpsOffset)) gpsOffset = 0;
    if (exifOffset != 0 || gpsOffset != 0) {
        bool unsound = true;
        try {
            hd.meta.exif = TiffExifBlock(in, TIFFCurrentDirOffset(tif), exifOffset, gpsOffset, unsound);
        } catch (const EStreamError&) {
            hd.meta.exif.clear(); // the pixels are whole; the note says what was not carried
            unsound = true;
        }
        hd.meta.tiffExifNotRead = unsound;
    }
    hd.meta.tiffCompression = t.compression;
}

// Whether the file's rows can be given band by band as they are decoded: samples converted
// here, not in planes, stored top row first, in strips or tiles small enough.
bool TiffStreams(TTiffInput& t, TTiffPieces& pieces) {
    return t.direct8or16 && !t.layout.planar && t.orientation == ORIENTATION_TOPLEFT &&
           pieces.Init(t.handle, t.memory, t.layout, t.direct != t.photometric, int32_t(t.w), int32_t(t.h),
                       t.header.depth);
}

// Gives the image band by band, a band of strips or tile rows decoded on `threads` at a time. The
// first piece is decoded before the first band exists, so a file whose data does not decode
// costs one piece.
class TTiffReader final : public TImageReader {
  public:
    TTiffReader(std::unique_ptr<TTiffInput> input, std::unique_ptr<TTiffPieces> pieces, int threads)
        : input_(std::move(input)), pieces_(std::move(pieces)), threads_(std::max(1, threads)) {
        header_ = input_->header;
        // Whole rows of pieces a band: two pieces a thread, at least kTiffStreamBandMin bytes, at
        // most kTiffStreamBandBytes unless one row of tiles is more.
        const uint64_t bytes = pieces_->Bytes();
        const uint64_t want =
            std::clamp<uint64_t>(std::max<uint64_t>(kTiffStreamBandMin / bytes, uint64_t(threads_) * 2), 1,
                                 std::max<uint64_t>(1, kTiffStreamBandBytes / bytes));
        bandRows_ = (want + pieces_->Across() - 1) / pieces_->Across();
    }
    bool ReadBand(TCliImage& band) override {
        const uint64_t first = next_;
        if (first >= pieces_->Count()) return false;
        const uint64_t end = std::min(pieces_->Count(), first + bandRows_ * pieces_->Across());
        const uint32_t row0 = pieces_->FirstRow(first), rows = pieces_->RowsThrough(end - 1) - row0;
        uint64_t from = first;
        if (first == 0) pieces_->DecodeOne(0);
        ShapeBand(band, header_, int32_t(rows));
        if (first == 0) {
            pieces_->StoreOne(0, band, row0, false);
            from = 1;
            // Strips so large that a band holds fewer than the threads are decoded ahead, a few
            // megabytes of them, while the bands go out one by one.
            const uint64_t perBand = end - first;
            if (pieces_->Across() == 1 && perBand < uint64_t(threads_) && pieces_->Count() > 2) {
                const int slots =
                    int(std::clamp<uint64_t>(kTiffAheadBytes / pieces_->Bytes(), 2, uint64_t(threads_)));
                pieces_->Start(slots);
                pieces_->StartAhead(slots, 1);
            } else {
                pieces_->Start(threads_);
            }
        }
        if (pieces_->Ahead()) {
            for (uint64_t i = from; i < end; ++i)
                pieces_->TakeAhead(i, band, row0);
        } else {
            pieces_->Decode(from, end, band, row0, false);
        }
        next_ = end;
        return true;
    }

  private:
    std::unique_ptr<TTiffInput> input_;
    std::unique_ptr<TTiffPieces> pieces_;
    int threads_;
    uint64_t bandRows_ = 1, next_ = 0;
};

} // namespace

void DecodeTiff(TStream& in, TCliImage& image) {
    auto input = std::make_unique<TTiffInput>();
    TiffOpenInput(in, *input);
    TTiffInput& t = *input;
    TIFF* tif = t.handle.tif;
    TCliImage out;
    bool reduced = false; // the 8-bit rows made as the 16-bit ones were read
    if (t.direct8or16) {
        out.depth = t.header.depth;
        out.gray = t.header.gray;
        BeginImageRows(out, t.w, t.h, t.layout.alpha);
        // Uncompressed samples that the file holds in full prove the size: no growing copies.
        if (t.compression == COMPRESSION_NONE && in.Size() >= uint64_t(t.w) * t.h * t.spp * (t.bps / 8))
            ReserveImageRows(out);
        TTiffPieces pieces;
        if (t.layout.planar) {
            TiffReadPlanes(t.handle, t.layout, out);
        } else if (!pieces.Init(t.handle, t.memory, t.layout, t.direct != t.photometric, int32_t(t.w),
                                int32_t(t.h), out.depth)) {
            TIFFIsTiled(tif) ? TiffReadTiles(t.handle, t.layout, out)
                             : TiffReadStrips(t.handle, t.layout, out);
        } else {
            // The first pieces on this thread alone, each decoded before its rows exist; then bands
            // on every thread, none larger than what has been decoded so far: memory follows the data.
            reduced = t.orientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(tif);
            uint64_t i = 0;
            for (; i < pieces.Count() && i * pieces.Bytes() < kTiffFirstBandBytes; ++i) {
                pieces.DecodeOne(i);
                GrowImageRows(out, int32_t(pieces.RowsThrough(i)));
                pieces.StoreOne(i, out, 0, reduced);
            }
            if (i < pieces.Count()) pieces.Start(TiffThreads(pieces.Count() - i));
            while (i < pieces.Count()) {
                const uint64_t band =
                    std::clamp<uint64_t>(std::min(kTiffBandBytesMax, i * pieces.Bytes()) / pieces.Bytes(), 1,
                                         uint64_t(pieces.Threads()) * 4);
                const uint64_t end = std::min(pieces.Count(), i + band);
                GrowImageRows(out, int32_t(pieces.RowsThrough(end - 1)));
                pieces.Decode(i, end, out, 0, reduced);
                i = end;
            }
        }
    } else {
        if (t.direct != t.photometric) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RAW);
        BeginImageRows(out, t.w, t.h, t.extraCount > 0);
        TiffReadRgbaBands(t.handle, t.extraCount > 0, out);
    }
    if (!ImageRowsComplete(out)) TiffFail(t.handle, "pixel data incomplete");
    if (t.direct8or16 && out.depth == 16) TiffTurnUpright16(out, t.orientation);
    if (out.depth == 16 && !reduced) ReduceInParallel(out);
    out.meta = std::move(t.header.meta);
    image = std::move(out);
}

std::unique_ptr<TImageReader> OpenTiffReader(TStream& in, int threads) {
    auto input = std::make_unique<TTiffInput>();
    TiffOpenInput(in, *input);
    auto pieces = std::make_unique<TTiffPieces>();
    if (TiffStreams(*input, *pieces))
        return std::make_unique<TTiffReader>(std::move(input), std::move(pieces), threads);
    pieces.reset();
    input.reset();
    return OpenWholeImageReader(in, DecodeTiff);
}

namespace {

// A strip we write holds about this many bytes: every core gets strips to compress, and a reader
// holds little at once. The same for any number of threads, so the file is too.
constexpr uint64_t kTiffStripBytes = uint64_t(256) << 10;

// TIFF's LZW: codes of 9 to 12 bits, most significant bit first; Clear (256) first and whenever the
// table is full, End of Information (257) last. The code width grows one code before it must, as
// every TIFF reader expects.
class TLzwEncoder {
  public:
    // The codes of `n` bytes into `out` from its start (grown when short); returns their size.
    size_t Encode(const uint8_t* in, size_t n, std::vector<uint8_t>& out);

  private:
    static constexpr int kHashBits = 14;
    static constexpr uint32_t kHashSize = 1u << kHashBits;
    // Strings of two bytes are looked up directly (most lookups are, in a noisy picture), longer
    // ones in a hash table. A slot holds its generation in its top bits, so the tables are emptied
    // by counting a generation on, not by clearing them.
    std::vector<uint32_t> pairs_ = std::vector<uint32_t>(65536, 0);    // generation << 12 | code
    std::vector<uint32_t> keys_ = std::vector<uint32_t>(kHashSize, 0); // generation << 20 | key
    std::vector<uint16_t> codes_ = std::vector<uint16_t>(kHashSize, 0);
    uint32_t generation_ = 0;
    void Empty() {
        if (++generation_ == 4096) {
            std::fill(pairs_.begin(), pairs_.end(), 0);
            std::fill(keys_.begin(), keys_.end(), 0);
            generation_ = 1;
        }
    }
};

size_t TLzwEncoder::Encode(const uint8_t* in, size_t n, std::vector<uint8_t>& out) {
    constexpr uint32_t kClear = 256, kEnd = 257, kFirst = 258, kFull = 4094;
    // At most a 12-bit code a byte, a Clear every 3836 codes, the last code and End, and the
    // four bytes a store may run ahead.
    const size_t most = (n + n / 3836 + 4) * 3 / 2 + 16;
    if (out.size() < most) out.resize(most);
    uint8_t* const begin = out.data();
    uint8_t* op = begin;
    uint64_t acc = 0;
    uint32_t bits = 0, width = 9, maxCode = 511, next = kFirst;
    // Codes go most significant bit first; 32 bits at a time leave the accumulator.
    auto put = [&](uint32_t code) {
        acc = acc << width | code;
        bits += width;
        if (bits >= 32) {
            bits -= 32;
            const uint32_t v = uint32_t(acc >> bits);
            op[0] = uint8_t(v >> 24), op[1] = uint8_t(v >> 16), op[2] = uint8_t(v >> 8), op[3] = uint8_t(v);
            op += 4;
        }
    };
    Empty();
    put(kClear);
    if (n > 0) {
        uint32_t prefix = in[0];
        uint32_t live = generation_;
        for (size_t i = 1; i < n; ++i) {
            const uint32_t c = in[i];
            uint32_t* pair = nullptr;
            uint32_t h = 0;
            if (prefix < 256) {
                pair = &pairs_[prefix << 8 | c];
                if ((*pair & ~0xFFFu) == (live << 12)) {
                    prefix = *pair & 0xFFF;
                    continue;
                }
            } else {
                const uint32_t key = prefix << 8 | c;
                h = (key * 2654435761u) >> (32 - kHashBits);
                bool found = false;
                for (uint32_t e; ((e = keys_[h]) >> 20) == live; h = (h + 1) & (kHashSize - 1))
                    if ((e & 0xFFFFF) == key) {
                        prefix = codes_[h];
                        found = true;
                        break;
                    }
                if (found) continue;
            }
            put(prefix);
            if (pair) {
                *pair = live << 12 | next;
            } else {
                keys_[h] = live << 20 | prefix << 8 | c;
                codes_[h] = uint16_t(next);
            }
            prefix = c;
            if (++next == kFull) {
                put(kClear);
                Empty();
                live = generation_;
                width = 9, maxCode = 511, next = kFirst;
            } else if (next > maxCode) {
                ++width;
                maxCode = (1u << width) - 1;
            }
        }
        // The reader adds one more entry on the last code, and may widen for End.
        put(prefix);
        if (++next == kFull)
            put(kClear), width = 9;
        else if (next > maxCode)
            ++width;
    }
    put(kEnd);
    while (bits >= 8) {
        bits -= 8;
        *op++ = uint8_t(acc >> bits);
    }
    if (bits > 0) *op++ = uint8_t(acc << (8 - bits));
    return size_t(op - begin);
}

// One image row in the file's sample order (red, green, blue or gray, then alpha), horizontally
// differenced when `predict`, in the file's byte order.
struct TStripFormat {
    bool deep = false, gray = false, alpha = false, swap = false, predict = false;
};
void TiffPackRow(const TCliImage& image, int32_t y, const TStripFormat& f, uint16_t* row16, uint8_t* row8) {
    const bool deep = f.deep, swap = f.swap, predict = f.predict, gray = f.gray, hasAlpha = f.alpha;
    const int colors = gray ? 1 : 3;
    const int spp = colors + (hasAlpha ? 1 : 0);
    const size_t count = size_t(image.width) * size_t(spp);
    if (deep) {
        const uint16_t* s = image.Row16(y);
        const int n16 = image.Channels16();
        uint16_t* d = row16;
        for (int32_t x = 0; x < image.width; ++x, s += n16, d += spp) {
            if (gray) {
                d[0] = s[0];
            } else {
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
            if (hasAlpha) d[colors] = s[3];
        }
        if (predict)
            for (size_t i = count - 1; i >= size_t(spp); --i)
                row16[i] = uint16_t(row16[i] - row16[i - size_t(spp)]);
        if (swap)
            for (size_t i = 0; i < count; ++i)
                row16[i] = uint16_t(row16[i] << 8 | row16[i] >> 8);
        return;
    }
    const uint8_t* s = image.Row(y);
    const uint8_t* a = hasAlpha ? image.AlphaRow(y) : nullptr;
    uint8_t* d = row8;
    for (int32_t x = 0; x < image.width; ++x, d += spp) {
        if (gray) {
            d[0] = s[3 * x];
        } else {
            d[0] = s[3 * x + 2], d[1] = s[3 * x + 1], d[2] = s[3 * x];
        }
        if (a) d[colors] = a[x];
    }
    if (predict)
        for (size_t i = count - 1; i >= size_t(spp); --i)
            row8[i] = uint8_t(row8[i] - row8[i - size_t(spp)]);
}

// Our EXIF and GPS directories, written after the strips and pointed to from the main directory;
// the camera's text tags go into the main directory itself.
void TiffWriteExif(TTiffHandle& handle, TTiffMemory& memory, TExifForTiff& exif) {
    TIFF* tif = handle.tif;
    for (const auto& [tag, text] : exif.camera)
        TIFFSetField(tif, tag, text.c_str());
    if (exif.exif.empty() && exif.gps.empty()) return;
    std::vector<TIfdPlan> ifds;
    std::vector<uint32_t> pointers;
    if (!exif.exif.empty()) ifds.push_back({std::move(exif.exif), {}}), pointers.push_back(TIFFTAG_EXIFIFD);
    if (!exif.gps.empty()) ifds.push_back({std::move(exif.gps), {}}), pointers.push_back(TIFFTAG_GPSIFD);
    const uint64_t at = (memory.size + 1) & ~uint64_t(1);
    std::vector<size_t> where;
    const std::vector<uint8_t> bytes = TiffLayOutIfds(ifds, exif.order, 0, at, &where);
    if (bytes.empty()) TiffFail(handle, "file too large for its EXIF directory");
    memory.pos = at;
    if (TiffWrite(&memory, const_cast<uint8_t*>(bytes.data()), tmsize_t(bytes.size())) !=
        tmsize_t(bytes.size()))
        TiffFail(handle, "cannot write the file");
    for (size_t i = 0; i < pointers.size(); ++i)
        TIFFSetField(tif, pointers[i], uint64_t(at + where[i]));
}

// Writes a TIFF as its rows arrive: they are gathered into a band of strips, which every thread
// packs and compresses at once, and the strips are written raw in order, so the file never
// depends on the threads. Rows that already make whole strips of a band are compressed where
// they lie. Finish writes the EXIF directories and libtiff's directory.
class TTiffWriter final : public TImageWriter {
  public:
    TTiffWriter(std::unique_ptr<TTiffMemory> memory, const TImageHeader& header,
                const TEncodeOptions& options)
        : memory_(std::move(memory)), header_(header) {
        CheckImageSize(header.width, header.height);
        // The file takes the EXIF block's byte order, so that its entries are kept byte for byte.
        if (!header.meta.exif.empty()) {
            exif_ = TiffExifFromBlock(header.meta.exif);
            if (exif_.unsound && options.dropped)
                options.dropped->push_back("EXIF entries that do not read soundly");
        }
        TiffOpen(handle_, *memory_, exif_.order.little ? "wl" : "wb");
        TIFF* tif = handle_.tif;
        const bool deep = header.depth == 16;
        const uint16_t colors = header.gray ? 1 : 3;
        const uint16_t spp = uint16_t(colors + (header.hasAlpha ? 1 : 0));
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(header.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(header.height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, deep ? 16 : 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, header.gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // The input's compression where it is one of ours (an uncompressed file stays fast to read).
        const uint16_t kept = header.meta.tiffCompression;
        compression_ =
            kept == COMPRESSION_NONE || kept == COMPRESSION_ADOBE_DEFLATE || kept == COMPRESSION_DEFLATE
                ? kept
                : COMPRESSION_LZW;
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression_);
        format_ = {deep, header.gray, header.hasAlpha, deep && !exif_.order.little,
                   compression_ != COMPRESSION_NONE};
        if (format_.predict) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        if (header.hasAlpha) {
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        TiffWriteMetadata(tif, header.meta);
        rowBytes_ = size_t(header.width) * spp * (deep ? 2 : 1);
        const uint32_t h = uint32_t(header.height);
        rowsPerStrip_ = uint32_t(std::clamp<uint64_t>(kTiffStripBytes / rowBytes_, 1, h));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip_);
        strips_ = (h + rowsPerStrip_ - 1) / rowsPerStrip_;
        pool_ = std::make_unique<TTiffPool>(
            int(std::clamp<int64_t>(options.threads, 1, std::min<int64_t>(64, strips_))));
        band_ = uint32_t(std::min<uint64_t>(strips_, uint64_t(pool_->Size()) * 4));
        done_.resize(band_);
        sizes_.resize(band_);
        scratch_.resize(size_t(pool_->Size()));
        lzw_.resize(size_t(pool_->Size()));
    }

    // Without Finish the file is abandoned: libtiff's state is freed, and nothing more written.
    ~TTiffWriter() override {
        pool_.reset();
        if (handle_.tif) TIFFCleanup(handle_.tif);
        handle_.tif = nullptr;
    }
    TTiffWriter(const TTiffWriter&) = delete;
    TTiffWriter& operator=(const TTiffWriter&) = delete;

    void WriteBand(TCliImage& band) override { Write(band); }

    void Write(const TCliImage& band) {
        if (band.height <= 0 || band.width != header_.width ||
            rows_ + uint32_t(band.height) > uint32_t(header_.height))
            throw EImageError("TIFF: rows do not fit the image");
        const uint32_t h = uint32_t(header_.height);
        for (uint32_t y = 0; y < uint32_t(band.height);) {
            const uint32_t left = uint32_t(band.height) - y;
            if (pending_ == 0) {
                // Whole strips straight from the band: a band's worth, or the image's last ones.
                const uint32_t whole =
                    rows_ + left == h ? strips_ - rows_ / rowsPerStrip_ : left / rowsPerStrip_;
                if (whole >= band_ || (whole > 0 && rows_ + left == h)) {
                    const uint32_t first = rows_ / rowsPerStrip_;
                    Compress(band, int64_t(rows_) - int64_t(y), first, first + whole);
                    const uint32_t rows = std::min(h, (first + whole) * rowsPerStrip_) - rows_;
                    y += rows, rows_ += rows;
                    continue;
                }
            }
            // Gathered until a band of strips or the image is complete.
            if (pending_ == 0)
                ShapeBand(gathered_, header_, int32_t(std::min(h - rows_, band_ * rowsPerStrip_)));
            const uint32_t take = std::min(left, uint32_t(gathered_.height) - pending_);
            for (uint32_t r = 0; r < take; ++r) {
                const int32_t from = int32_t(y + r), to = int32_t(pending_ + r);
                if (format_.deep) {
                    std::memcpy(gathered_.Row16(to), band.Row16(from),
                                size_t(band.width) * size_t(band.Channels16()) * 2);
                } else {
                    std::memcpy(gathered_.Row(to), band.Row(from), size_t(band.width) * 3);
                    if (format_.alpha)
                        std::memcpy(gathered_.AlphaRow(to), band.AlphaRow(from), size_t(band.width));
                }
            }
            y += take, rows_ += take, pending_ += take;
            if (pending_ == uint32_t(gathered_.height)) {
                const uint32_t first = (rows_ - pending_) / rowsPerStrip_;
                Compress(gathered_, int64_t(rows_ - pending_), first,
                         (rows_ + rowsPerStrip_ - 1) / rowsPerStrip_);
                pending_ = 0;
            }
        }
    }

    void Finish() override {
        if (rows_ != uint32_t(header_.height)) throw EImageError("TIFF: not every row was written");
        TiffWriteExif(handle_, *memory_, exif_);
        if (TIFFFlush(handle_.tif) != 1) TiffFail(handle_, "cannot write the file");
        TIFFClose(handle_.tif);
        handle_.tif = nullptr;
    }

  private:
    // Strips first..end-1, whose rows lie in `src` from its row 0 = image row `row0`, packed and
    // compressed a band at a time on every thread, then written in order.
    void Compress(const TCliImage& src, int64_t row0, uint32_t first, uint32_t end) {
        const uint32_t h = uint32_t(header_.height);
        for (uint32_t from = first; from < end; from += band_) {
            const uint32_t last = std::min(end, from + band_);
            std::atomic<uint32_t> next{from};
            std::atomic<bool> failed{false};
            const std::function<void(int)> job = [&](int worker) {
                try {
                    std::vector<uint16_t>& buf = scratch_[size_t(worker)];
                    for (uint32_t s; !failed && (s = next.fetch_add(1)) < last;) {
                        const uint32_t y0 = s * rowsPerStrip_, rows = std::min(rowsPerStrip_, h - y0);
                        const size_t bytes = rowBytes_ * rows;
                        buf.resize((bytes + 1) / 2);
                        uint8_t* b = reinterpret_cast<uint8_t*>(buf.data());
                        for (uint32_t r = 0; r < rows; ++r)
                            TiffPackRow(src, int32_t(int64_t(y0 + r) - row0), format_,
                                        buf.data() + r * rowBytes_ / 2, b + r * rowBytes_);
                        // Each strip's buffer only grows, so it is cleared once, not for every band.
                        std::vector<uint8_t>& out = done_[s - from];
                        size_t& size = sizes_[s - from];
                        if (compression_ == COMPRESSION_NONE) {
                            if (out.size() < bytes) out.resize(bytes);
                            std::memcpy(out.data(), b, bytes);
                            size = bytes;
                        } else if (compression_ == COMPRESSION_LZW) {
                            auto& encoder = lzw_[size_t(worker)];
                            if (!encoder) encoder = std::make_unique<TLzwEncoder>();
                            size = encoder->Encode(b, bytes, out);
                        } else {
                            uLongf got = compressBound(uLong(bytes));
                            if (out.size() < got) out.resize(got);
                            if (compress2(out.data(), &got, b, uLong(bytes), Z_DEFAULT_COMPRESSION) != Z_OK) {
                                failed = true;
                                break;
                            }
                            size = got;
                        }
                    }
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            };
            pool_->Run(job);
            if (failed) TiffFail(handle_, "not enough memory to compress the pixels");
            for (uint32_t s = from; s < last; ++s) {
                const tmsize_t size = tmsize_t(sizes_[s - from]);
                if (TIFFWriteRawStrip(handle_.tif, s, done_[s - from].data(), size) != size)
                    TiffFail(handle_, "cannot write the pixels");
            }
        }
    }

    std::unique_ptr<TTiffMemory> memory_;
    TImageHeader header_;
    TExifForTiff exif_;
    TTiffHandle handle_;
    uint16_t compression_ = COMPRESSION_LZW;
    TStripFormat format_;
    size_t rowBytes_ = 0;
    uint32_t rowsPerStrip_ = 1, strips_ = 0, band_ = 1;
    uint32_t rows_ = 0, pending_ = 0; // rows written, and of them gathered but not yet compressed
    TCliImage gathered_;
    std::unique_ptr<TTiffPool> pool_;
    std::vector<std::vector<uint8_t>> done_;
    std::vector<size_t> sizes_;
    std::vector<std::vector<uint16_t>> scratch_;
    std::vector<std::unique_ptr<TLzwEncoder>> lzw_;
};

TImageHeader TiffHeaderOf(const TCliImage& image) {
    TImageHeader h;
    h.width = image.width;
    h.height = image.height;
    h.hasAlpha = image.hasAlpha;
    h.depth = image.depth;
    h.gray = image.gray;
    h.meta = image.meta;
    return h;
}

} // namespace

std::vector<uint8_t> EncodeTiff(const TCliImage& image, const TEncodeOptions& options) {
    std::vector<uint8_t> out;
    auto memory = std::make_unique<TTiffMemory>();
    memory->writeData = &out;
    TTiffWriter writer(std::move(memory), TiffHeaderOf(image), options);
    writer.Write(image);
    writer.Finish();
    return out;
}

void WriteTiff(const TCliImage& image, TStream& out, const TEncodeOptions& options) {
    auto memory = std::make_unique<TTiffMemory>();
    memory->sink = &out;
    TTiffWriter writer(std::move(memory), TiffHeaderOf(image), options);
    writer.Write(image);
    writer.Finish();
}

std::unique_ptr<TImageWriter> OpenTiffWriter(TStream& out, const TImageHeader& header,
                                             const TEncodeOptions& options) {
    auto memory = std::make_unique<TTiffMemory>();
    memory->sink = &out;
    return std::make_unique<TTiffWriter>(std::move(memory), header, options);
}
