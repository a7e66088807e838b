// Our own PNG writer over zlib. The filtered rows are cut into pieces of a fixed number of rows;
// each piece is deflated on its own, primed with the 32 KiB before it, and ends byte-aligned, so
// the pieces joined are one zlib stream. Any number of threads compresses them and the file's
// bytes never depend on how many did.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "ImageIO.h"
#include "RowStream.h"

namespace {

constexpr size_t kPieceBytes = size_t(1) << 19;
constexpr size_t kWindow = 32768;

// One zlib stream per strategy the settings try on each piece.
struct TDeflater {
    std::array<z_stream, 2> z{};
    int count = 0;

    explicit TDeflater(const TPngSettings& s) {
        static constexpr int kStrategy[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, Z_HUFFMAN_ONLY};
        const int tried[2] = {s.strategy == TPngStrategy::Smallest ? Z_FILTERED : kStrategy[int(s.strategy)],
                              Z_RLE};
        const int wanted = s.strategy == TPngStrategy::Smallest ? 2 : 1;
        for (; count < wanted; ++count)
            if (deflateInit2(&z[size_t(count)], s.level, Z_DEFLATED, -15, 9, tried[count]) != Z_OK) {
                End();
                throw EImageError("PNG: not enough memory");
            }
    }
    ~TDeflater() { End(); }
    void End() {
        for (; count > 0; --count)
            deflateEnd(&z[size_t(count - 1)]);
    }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;
};

struct TPiece {
    std::vector<uint8_t> data;
    uint32_t adler = 1;
    size_t inputBytes = 0;
    bool done = false;
    std::exception_ptr error;
};

uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// What the rows of a PNG look like: from the image written whole, or from a streamed header.
struct TPngLayout {
    int32_t width = 0, height = 0;
    bool gray = false, hasAlpha = false;
    int depth = 8;
};

// PNG samples are red, green, blue (alpha), or gray (alpha); 16-bit ones big-endian. Row `y` of
// `image` (whose rows may be a band's) in the file's layout.
void RawRow(const TPngLayout& layout, const TCliImage& image, int32_t y, uint8_t* out) {
    const int32_t width = layout.width;
    if (layout.depth == 16) {
        const uint16_t* s = image.Row16(y);
        const int n = layout.hasAlpha ? 4 : 3;
        auto put = [&out](uint16_t v) {
            out[0] = uint8_t(v >> 8);
            out[1] = uint8_t(v);
            out += 2;
        };
        for (int32_t x = 0; x < width; ++x, s += n) {
            if (layout.gray) {
                put(s[0]);
            } else {
                put(s[2]), put(s[1]), put(s[0]);
            }
            if (n == 4) put(s[3]);
        }
        return;
    }
    const uint8_t* s = image.Row(y);
    if (layout.gray) {
        const uint8_t* a = layout.hasAlpha ? image.AlphaRow(y) : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            *out++ = s[3 * x];
            if (a) *out++ = a[x];
        }
        return;
    }
    if (!layout.hasAlpha) {
        for (int32_t x = 0; x < width; ++x, s += 3, out += 3) {
            out[0] = s[2];
            out[1] = s[1];
            out[2] = s[0];
        }
        return;
    }
    const uint8_t* a = image.AlphaRow(y);
    for (int32_t x = 0; x < width; ++x, s += 3, out += 4) {
        out[0] = s[2];
        out[1] = s[1];
        out[2] = s[0];
        out[3] = a[x];
    }
}

TPngLayout LayoutOf(const TCliImage& image) {
    return {image.width, image.height, image.gray, image.hasAlpha, image.depth == 16 ? 16 : 8};
}

class TPngPieces {
  public:
    TPngPieces(const TPngLayout& layout, const TPngSettings& settings)
        : layout_(layout), settings_(settings),
          bpp_(size_t((layout.gray ? 1 : 3) + (layout.hasAlpha ? 1 : 0)) * (layout.depth == 16 ? 2 : 1)),
          rowBytes_(size_t(layout.width) * bpp_), filteredBytes_(rowBytes_ + 1),
          rowsPerPiece_(int32_t(std::clamp<size_t>(kPieceBytes / filteredBytes_, 1, size_t(layout.height)))),
          before_(int32_t((kWindow + filteredBytes_ - 1) / filteredBytes_)) {}

    int32_t Count() const { return (layout_.height + rowsPerPiece_ - 1) / rowsPerPiece_; }
    size_t RowBytes() const { return rowBytes_; }
    // The rows piece `index` reads: its own, those its window reaches and the one above them.
    int32_t FirstRow(int32_t index) const { return std::max(0, index * rowsPerPiece_ - before_ - 1); }
    int32_t EndRow(int32_t index) const { return std::min(layout_.height, (index + 1) * rowsPerPiece_); }

    // Compresses piece `index`; the last one ends the stream. rawRow(y, out) gives row y in the
    // file's layout, for FirstRow(index) <= y < EndRow(index).
    template <typename RawRows>
    void Compress(int32_t index, const RawRows& rawRow, TDeflater& deflater, TPiece& piece) const {
        const int32_t y0 = index * rowsPerPiece_, y1 = EndRow(index);
        // The rows before the piece, as far as the window reaches, then the piece's own.
        const int32_t before = std::min<int32_t>(y0, before_);
        std::vector<uint8_t> filtered(size_t(y1 - y0 + before) * filteredBytes_);
        std::vector<uint8_t> prev(rowBytes_), cur(rowBytes_), zeros(rowBytes_), trial(filteredBytes_);
        const int32_t first = y0 - before;
        if (first > 0) rawRow(first - 1, prev.data());
        for (int32_t y = first; y < y1; ++y) {
            rawRow(y, cur.data());
            FilterRow(cur.data(), y > 0 ? prev.data() : zeros.data(),
                      filtered.data() + size_t(y - first) * filteredBytes_, trial.data());
            std::swap(prev, cur);
        }
        const size_t dictBytes = std::min(kWindow, size_t(before) * filteredBytes_);
        const uint8_t* input = filtered.data() + size_t(before) * filteredBytes_;
        const size_t inputBytes = size_t(y1 - y0) * filteredBytes_;

        const int flush = y1 == layout_.height ? Z_FINISH : Z_SYNC_FLUSH;
        std::vector<uint8_t> other;
        for (int k = 0; k < deflater.count; ++k) {
            std::vector<uint8_t>& out = k == 0 ? piece.data : other;
            Deflate(deflater.z[size_t(k)], input, inputBytes, input - dictBytes, dictBytes, flush, out);
            if (k > 0 && other.size() < piece.data.size()) piece.data.swap(other);
        }
        piece.adler = uint32_t(adler32(adler32(0, nullptr, 0), input, uInt(inputBytes)));
        piece.inputBytes = inputBytes;
    }

  private:
    // The piece as raw deflate blocks primed with `dict`; ends the stream, or byte-aligned for the next.
    static void Deflate(z_stream& z, const uint8_t* input, size_t inputBytes, const uint8_t* dict,
                        size_t dictBytes, int flush, std::vector<uint8_t>& out) {
        if (deflateReset(&z) != Z_OK) throw EImageError("PNG: compression failed");
        if (dictBytes && deflateSetDictionary(&z, dict, uInt(dictBytes)) != Z_OK)
            throw EImageError("PNG: compression failed");
        out.resize(deflateBound(&z, uLong(inputBytes)) + 16);
        z.next_in = const_cast<Bytef*>(input);
        z.avail_in = uInt(inputBytes);
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        for (;;) {
            const int rc = deflate(&z, flush);
            if (rc == Z_STREAM_END ||
                (flush == Z_SYNC_FLUSH && rc == Z_OK && z.avail_out > 0 && z.avail_in == 0))
                break;
            if (rc != Z_OK && rc != Z_BUF_ERROR) throw EImageError("PNG: compression failed");
            const size_t used = out.size() - z.avail_out;
            out.resize(out.size() * 2);
            z.next_out = out.data() + used;
            z.avail_out = uInt(out.size() - used);
        }
        out.resize(out.size() - z.avail_out);
    }

    void Filter(TPngFilter f, const uint8_t* x, const uint8_t* up, uint8_t* out) const {
        const size_t n = rowBytes_, bpp = bpp_;
        out[0] = uint8_t(f == TPngFilter::Adaptive ? 0 : int(f));
        uint8_t* d = out + 1;
        switch (f) {
        case TPngFilter::Sub:
            for (size_t i = 0; i < n; ++i)
                d[i] = uint8_t(x[i] - (i >= bpp ? x[i - bpp] : 0));
            break;
        case TPngFilter::Up:
            for (size_t i = 0; i < n; ++i)
                d[i] = uint8_t(x[i] - up[i]);
            break;
        case TPngFilter::Average:
            for (size_t i = 0; i < n; ++i)
                d[i] = uint8_t(x[i] - ((i >= bpp ? x[i - bpp] : 0) + up[i]) / 2);
            break;
        case TPngFilter::Paeth:
            for (size_t i = 0; i < bpp; ++i)
                d[i] = uint8_t(x[i] - up[i]);
            for (size_t i = bpp; i < n; ++i)
                d[i] = uint8_t(x[i] - Paeth(x[i - bpp], up[i], up[i - bpp]));
            break;
        default:
            std::memcpy(d, x, n);
            break;
        }
    }

    // The first row's row above is zeros. `trial` holds a filtered row.
    void FilterRow(const uint8_t* x, const uint8_t* up, uint8_t* out, uint8_t* trial) const {
        if (settings_.filter != TPngFilter::Adaptive) return Filter(settings_.filter, x, up, out);
        // The filter whose bytes, read as signed, sum smallest, as libpng chooses.
        uint64_t best = UINT64_MAX;
        for (TPngFilter f :
             {TPngFilter::None, TPngFilter::Sub, TPngFilter::Up, TPngFilter::Average, TPngFilter::Paeth}) {
            Filter(f, x, up, trial);
            uint64_t sum = 0;
            for (size_t i = 1; i < filteredBytes_; ++i)
                sum += uint64_t(std::abs(int(int8_t(trial[i]))));
            if (sum < best) {
                best = sum;
                std::memcpy(out, trial, filteredBytes_);
            }
        }
    }

    const TPngLayout layout_;
    const TPngSettings settings_;
    const size_t bpp_, rowBytes_, filteredBytes_;
    const int32_t rowsPerPiece_, before_;
};

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// One chunk from up to three parts, so that the stream's header and check need no copy of a piece.
void WriteChunk(const TByteSink& sink, const char type[4],
                std::initializer_list<std::pair<const uint8_t*, size_t>> parts) {
    size_t length = 0;
    for (const auto& p : parts)
        length += p.second;
    uint8_t head[8];
    PutU32(head, uint32_t(length));
    std::memcpy(head + 4, type, 4);
    sink(head, 8);
    uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
    for (const auto& p : parts)
        if (p.second) {
            sink(p.first, p.second);
            crc = crc32(crc, p.first, uInt(p.second));
        }
    uint8_t tail[4];
    PutU32(tail, uint32_t(crc));
    sink(tail, 4);
}

// Pieces are written in order as they are done; at most this many wait per thread.
constexpr int32_t kAheadPerThread = 3;

// The signature, the header and the metadata chunks.
void WriteHead(const TPngLayout& layout, const TImageMetadata& metadata, const TByteSink& sink) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    sink(kSignature, 8);
    uint8_t ihdr[13];
    PutU32(ihdr, uint32_t(layout.width));
    PutU32(ihdr + 4, uint32_t(layout.height));
    ihdr[8] = uint8_t(layout.depth);
    ihdr[9] = uint8_t(layout.gray ? (layout.hasAlpha ? 4 : 0) : (layout.hasAlpha ? 6 : 2));
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    WriteChunk(sink, "IHDR", {{ihdr, 13}});
    const std::vector<uint8_t> meta = PngMetadataChunks(metadata);
    if (!meta.empty()) sink(meta.data(), meta.size());
}

void CheckSettings(const TPngSettings& settings) {
    if (settings.level < 0 || settings.level > 9) throw EImageError("PNG: compression level out of range");
}

// Writes the compressed pieces as IDAT chunks, in order: the zlib header before the first, the
// stream's check after the last.
class TIdatWriter {
  public:
    TIdatWriter(const TPngSettings& settings, int32_t count) : count_(count) {
        // A 32 KiB window, the level's class, and the check that makes it a multiple of 31.
        const int levelClass = settings.level <= 1   ? 0
                               : settings.level <= 5 ? 1
                               : settings.level == 6 ? 2
                                                     : 3;
        zhead_[0] = 0x78;
        zhead_[1] = uint8_t(levelClass << 6);
        zhead_[1] = uint8_t(zhead_[1] + (31 - (zhead_[0] * 256 + zhead_[1]) % 31) % 31);
    }
    void Emit(int32_t i, const TPiece& p, const TByteSink& sink) {
        adler_ = adler32_combine(adler_, p.adler, z_off_t(p.inputBytes));
        if (i == count_ - 1) PutU32(check_, uint32_t(adler_));
        WriteChunk(sink, "IDAT",
                   {{zhead_, i == 0 ? 2u : 0u},
                    {p.data.data(), p.data.size()},
                    {check_, i == count_ - 1 ? 4u : 0u}});
    }

  private:
    const int32_t count_;
    uint8_t zhead_[2];
    uLong adler_ = adler32(0, nullptr, 0);
    uint8_t check_[4] = {};
};

} // namespace

void WritePng(const TCliImage& image, const TPngSettings& settings, int threads, const TByteSink& sink) {
    CheckImageSize(image.width, image.height);
    CheckSettings(settings);
    const TPngLayout layout = LayoutOf(image);
    const TPngPieces pieces(layout, settings);
    const int32_t count = pieces.Count();
    WriteHead(layout, image.meta, sink);
    TIdatWriter idat(settings, count);
    auto emit = [&](int32_t i, const TPiece& p) { idat.Emit(i, p, sink); };
    auto rawRow = [&](int32_t y, uint8_t* out) { RawRow(layout, image, y, out); };

    auto inOneThread = [&] {
        TDeflater deflater(settings);
        TPiece piece;
        for (int32_t i = 0; i < count; ++i) {
            pieces.Compress(i, rawRow, deflater, piece);
            emit(i, piece);
        }
    };
    const int workers = std::clamp(threads, 1, int(count));
    if (workers == 1) {
        inOneThread();
    } else {
        std::vector<TPiece> done(static_cast<size_t>(count));
        std::mutex mutex;
        std::condition_variable changed;
        int32_t next = 0, written = 0;
        bool stop = false;
        const int32_t ahead = workers * kAheadPerThread;
        auto work = [&] {
            std::exception_ptr setupError;
            std::optional<TDeflater> deflater;
            try {
                deflater.emplace(settings);
            } catch (...) {
                setupError = std::current_exception();
            }
            for (;;) {
                int32_t i;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || next >= count || next < written + ahead; });
                    if (stop || next >= count) return;
                    i = next++;
                }
                TPiece piece;
                if (setupError) {
                    piece.error = setupError;
                } else {
                    try {
                        pieces.Compress(i, rawRow, *deflater, piece);
                    } catch (...) {
                        piece.error = std::current_exception();
                    }
                }
                std::lock_guard lock(mutex);
                piece.done = true;
                done[size_t(i)] = std::move(piece);
                changed.notify_all();
            }
        };
        std::vector<std::thread> pool;
        auto finish = [&] {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            for (std::thread& t : pool)
                t.join();
        };
        pool.reserve(size_t(workers)); // no allocation can fail once threads run
        for (int i = 0; i < workers; ++i) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break; // fewer threads give the same bytes
            }
        }
        if (pool.empty()) {
            inOneThread();
        } else {
            try {
                for (int32_t i = 0; i < count; ++i) {
                    TPiece piece;
                    {
                        std::unique_lock lock(mutex);
                        changed.wait(lock, [&] { return done[size_t(i)].done; });
                        piece = std::move(done[size_t(i)]);
                    }
                    if (piece.error) std::rethrow_exception(piece.error);
                    emit(i, piece);
                    {
                        std::lock_guard lock(mutex);
                        written = i + 1;
                    }
                    changed.notify_all();
                }
            } catch (...) {
                finish();
                throw;
            }
            finish();
        }
    }
    WriteChunk(sink, "IEND", {});
}

std::vector<uint8_t> EncodePng(const TCliImage& image, TPngCompression compression, int threads) {
    std::vector<uint8_t> out;
    WritePng(image, PngSettingsFor(compression), threads,
             [&](const uint8_t* data, size_t n) { out.insert(out.end(), data, data + n); });
    return out;
}

TPngSettings PngSettingsFor(TPngCompression compression) {
    if (compression == TPngCompression::Small) return {9, TPngFilter::Adaptive, TPngStrategy::Smallest};
    return {1, TPngFilter::Adaptive, TPngStrategy::Rle};
}

namespace {

// The same file as WritePng's, from bands as they come: the rows of each piece are gathered (with
// those before it that its window reaches) and handed to the compressing threads as soon as they
// are all there; the pieces are written in order from the calling thread.
class TPngStreamWriter final : public TImageWriter {
  public:
    TPngStreamWriter(TStream& out, const TImageHeader& header, const TEncodeOptions& options)
        : out_(out),
          settings_(PngSettingsFor(options.png)), layout_{header.width, header.height, header.gray,
                                                          header.hasAlpha, header.depth == 16 ? 16 : 8},
          pieces_((CheckImageSize(header.width, header.height), layout_), settings_), count_(pieces_.Count()),
          idat_(settings_, count_) {
        CheckSettings(settings_);
        WriteHead(layout_, header.meta, Sink());
        const int workers = std::clamp(options.threads - 1, 0, int(count_));
        ahead_ = std::max(1, workers) * kAheadPerThread;
        done_.resize(size_t(count_));
        pool_.reserve(size_t(workers));
        for (int i = 0; i < workers; ++i) {
            try {
                pool_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break; // fewer threads give the same bytes
            }
        }
    }
    ~TPngStreamWriter() override { Stop(); }

    void WriteBand(TCliImage& band) override {
        if (band.height <= 0 || received_ + band.height > layout_.height || band.width != layout_.width)
            throw EImageError("rows do not fit the image");
        // Row by row, so that no more than a piece of rows is kept whatever the band's height.
        const size_t rowBytes = pieces_.RowBytes();
        for (int32_t y = 0; y < band.height; ++y) {
            kept_.resize(size_t(received_ + 1 - keptFirst_) * rowBytes);
            RawRow(layout_, band, y, kept_.data() + size_t(received_ - keptFirst_) * rowBytes);
            ++received_;
            while (submitted_ < count_ && pieces_.EndRow(submitted_) <= received_)
                Submit();
        }
        WriteDone(false);
    }

    void Finish() override {
        if (received_ != layout_.height) throw EImageError("not every row was written");
        while (written_ < count_)
            WriteDone(true);
        WriteChunk(Sink(), "IEND", {});
        Stop();
    }

  private:
    struct TJob {
        int32_t index = 0, firstRow = 0;
        std::vector<uint8_t> rows;
    };

    TByteSink Sink() {
        return [this](const uint8_t* data, size_t n) { out_.Write(data, n); };
    }

    // Piece `submitted_` with its rows, to a thread (or compressed here when there is none); the
    // rows no later piece reads are let go.
    void Submit() {
        const int32_t i = submitted_++;
        const size_t rowBytes = pieces_.RowBytes();
        TJob job;
        job.index = i;
        job.firstRow = pieces_.FirstRow(i);
        const auto from = kept_.begin() + std::ptrdiff_t(size_t(job.firstRow - keptFirst_) * rowBytes);
        job.rows.assign(from,
                        kept_.begin() + std::ptrdiff_t(size_t(pieces_.EndRow(i) - keptFirst_) * rowBytes));
        const int32_t keep = i + 1 < count_ ? pieces_.FirstRow(i + 1) : received_;
        kept_.erase(kept_.begin(), kept_.begin() + std::ptrdiff_t(size_t(keep - keptFirst_) * rowBytes));
        keptFirst_ = keep;
        if (pool_.empty()) {
            Compress(job, done_[size_t(i)]);
            done_[size_t(i)].done = true;
            return;
        }
        {
            std::unique_lock lock(mutex_);
            // No more than `ahead_` pieces wait to be written.
            while (i - written_ >= ahead_) {
                lock.unlock();
                WriteDone(true);
                lock.lock();
            }
            jobs_.push_back(std::move(job));
        }
        changed_.notify_all();
    }

    void Compress(const TJob& job, TPiece& piece) {
        if (!deflater_) deflater_.emplace(settings_);
        const size_t rowBytes = pieces_.RowBytes();
        pieces_.Compress(
            job.index,
            [&](int32_t y, uint8_t* out) {
                std::memcpy(out, job.rows.data() + size_t(y - job.firstRow) * rowBytes, rowBytes);
            },
            *deflater_, piece);
    }

    void Work() {
        std::optional<TDeflater> deflater;
        std::exception_ptr setupError;
        try {
            deflater.emplace(settings_);
        } catch (...) {
            setupError = std::current_exception();
        }
        for (;;) {
            TJob job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            TPiece piece;
            if (setupError) {
                piece.error = setupError;
            } else {
                try {
                    const size_t rowBytes = pieces_.RowBytes();
                    pieces_.Compress(
                        job.index,
                        [&](int32_t y, uint8_t* out) {
                            std::memcpy(out, job.rows.data() + size_t(y - job.firstRow) * rowBytes, rowBytes);
                        },
                        *deflater, piece);
                } catch (...) {
                    piece.error = std::current_exception();
                }
            }
            std::lock_guard lock(mutex_);
            piece.done = true;
            done_[size_t(job.index)] = std::move(piece);
            changed_.notify_all();
        }
    }

    // Writes the pieces that are done, in order; with `wait`, waits for the next one first.
    void WriteDone(bool wait) {
        while (written_ < submitted_) {
            TPiece piece;
            {
                std::unique_lock lock(mutex_);
                if (wait) changed_.wait(lock, [&] { return done_[size_t(written_)].done; });
                if (!done_[size_t(written_)].done) return;
                piece = std::move(done_[size_t(written_)]);
            }
            if (piece.error) std::rethrow_exception(piece.error);
            idat_.Emit(written_, piece, Sink());
            ++written_;
            wait = false;
        }
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : pool_)
            t.join();
        pool_.clear();
    }

    TStream& out_;
    const TPngSettings settings_;
    const TPngLayout layout_;
    const TPngPieces pieces_;
    const int32_t count_;
    TIdatWriter idat_;
    int32_t ahead_ = kAheadPerThread;

    std::vector<uint8_t> kept_; // rows keptFirst_.. received_-1 in the file's layout
    int32_t keptFirst_ = 0, received_ = 0, submitted_ = 0, written_ = 0;
    std::optional<TDeflater> deflater_; // this thread's, when there is no pool

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TJob> jobs_;
    std::vector<TPiece> done_;
    bool stop_ = false;
    std::vector<std::thread> pool_;
};

} // namespace

std::unique_ptr<TImageWriter> OpenPngWriter(TStream& out, const TImageHeader& header,
                                            const TEncodeOptions& options) {
    return std::make_unique<TPngStreamWriter>(out, header, options);
}
