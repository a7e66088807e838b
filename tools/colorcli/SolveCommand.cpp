#include "SolveCommand.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <algorithm>
#include <bitset>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <system_error>
#include <thread>
#include <vector>

#include "CliFiles.h"
#include "Commands.h"
#include "engine/ApplyCorrection.h"
#include "engine/CorrectionParams.h"
#include "engine/Lut16.h"
#include "engine/Measurements.h"
#include "engine/Stream.h"
#include "experiences/ExperienceFile.h"

void LoadSourceImage(const std::string& path, TSourceImage& source) {
    LoadImageFile(path, source.image);
    ImageLightDarkPoints(source.image.Desc(), source.light, source.dark);
}

namespace {

std::string RectText(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

void AddRegion(TRefRegionList& regions, const TRect& drawn, uint8_t kind, const TSpaceColor& activeColor,
               const TCliImage& image, const char* option) {
    // Coordinates far outside any image say no more than ones just outside it; bounding them keeps
    // the one-pixel growth of an empty rectangle from overflowing, and changes no overlap.
    constexpr int32_t kBound = kMaxImageSide + 1;
    const TRect bounded{std::clamp(drawn.left, -kBound, kBound), std::clamp(drawn.top, -kBound, kBound),
                        std::clamp(drawn.right, -kBound, kBound), std::clamp(drawn.bottom, -kBound, kBound)};
    TRegionCreation created = CreateRegionFromRect(regions, bounded, kind, activeColor);
    TRefRegion& r = *created.region;
    // Only the part inside the image is measured, whatever the measurements do with the rest.
    r.left = std::clamp(r.left, 0, image.width);
    r.right = std::clamp(r.right, 0, image.width);
    r.top = std::clamp(r.top, 0, image.height);
    r.bottom = std::clamp(r.bottom, 0, image.height);
    if (r.left >= r.right || r.top >= r.bottom)
        throw EUsageError(std::string(option) + " " + RectText(drawn) + " lies outside the " +
                          std::to_string(image.width) + "x" + std::to_string(image.height) + " image");
}

} // namespace

void BuildRegions(const TSolveOptions& o, const TCliImage& image, TRefRegionList& regions) {
    // Targets of white, black and gray regions are not used; colour regions take the active colour.
    const TSpaceColor active = o.activeColor.value_or(TSpaceColor{});
    if (o.white) AddRegion(regions, *o.white, kRegionWhite, active, image, "--white");
    if (o.black) AddRegion(regions, *o.black, kRegionBlack, active, image, "--black");
    if (o.gray) AddRegion(regions, *o.gray, kRegionGray, active, image, "--gray");
    for (const TRect& r : o.colors)
        AddRegion(regions, r, kRegionColor, active, image, "--color");
}

TCorrectionParams BuildParams(const TSolveOptions& o, TSourceImage& source) {
    TCorrectionChoices c;
    c.autoCorrection = o.autoCorrection;
    c.whiteLevel = o.whiteLevel;
    c.blackLevel = o.blackLevel;
    c.whiteTarget = o.whiteTarget;
    c.blackTarget = o.blackTarget;
    c.whiteColorAndBrightness = o.whiteColorAndBrightness;
    c.blackColorAndBrightness = o.blackColorAndBrightness;
    c.colorOnly = o.colorOnly;
    c.activeColor = o.activeColor.value_or(TSpaceColor{});
    return BuildCorrectionParams(c, source.image.Desc(), source.light, source.dark);
}

std::string LutJson(const TLutBlock& block) {
    std::string s = "{\"tables\":[";
    for (int c = 0; c < 4; ++c) {
        s += c ? ",[" : "[";
        for (int i = 0; i < 256; ++i) {
            if (i) s += ',';
            s += std::to_string(block.Table(c)[i]);
        }
        s += ']';
    }
    s += "]}\n";
    return s;
}

void WriteTextOutput(const std::string& path, const std::string& text) {
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw std::runtime_error("cannot write to standard output");
        return;
    }
    std::string reason;
    if (!SaveCliFile(
            path,
            [&](TStream& s) {
                s.Write(text.data(), text.size());
                return true;
            },
            reason))
        throw std::runtime_error("cannot write " + path + ": " + reason);
}

TPreparedCorrection::TPreparedCorrection(const TCorrection& correction) : source_(correction) {
    composed_.blocks.push_back(correction.Composed());
}

const TLut16Set& TPreparedCorrection::Luts16() const {
    std::call_once(built16_,
                   [this] { luts16_ = std::make_unique<TLut16Set>(BuildCorrectionLut16(source_)); });
    return *luts16_;
}

bool TPreparedCorrection::KeepsGray(int depth) const {
    if (depth == 16) {
        const TLut16Set& l = Luts16();
        return std::equal(l.Table(0), l.Table(0) + kLut16Size, l.Table(1)) &&
               std::equal(l.Table(0), l.Table(0) + kLut16Size, l.Table(2));
    }
    const TLutBlock& b = composed_.blocks.front();
    return std::equal(b.Table(0), b.Table(0) + 256, b.Table(1)) &&
           std::equal(b.Table(0), b.Table(0) + 256, b.Table(2));
}

namespace {

// Bands handed from one stage to the next, at most `capacity` waiting. Close ends the stream
// after what waits; Abort drops it, so that a stage blocked on either side returns at once.
class TBandQueue {
  public:
    explicit TBandQueue(size_t capacity) : capacity_(capacity) {}
    bool Push(TCliImage& band) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return aborted_ || bands_.size() < capacity_; });
        if (aborted_) return false;
        bands_.push_back(std::move(band));
        changed_.notify_all();
        return true;
    }
    bool Pop(TCliImage& band) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return aborted_ || closed_ || !bands_.empty(); });
        if (aborted_ || bands_.empty()) return false;
        band = std::move(bands_.front());
        bands_.pop_front();
        changed_.notify_all();
        return true;
    }
    // A band to reuse, if one waits; never blocks.
    bool TryPop(TCliImage& band) {
        std::lock_guard lock(mutex_);
        if (bands_.empty()) return false;
        band = std::move(bands_.front());
        bands_.pop_front();
        changed_.notify_all();
        return true;
    }
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    void Abort() {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TCliImage> bands_;
    size_t capacity_;
    bool closed_ = false, aborted_ = false;
};

// Runs part(y0, y1) over rows 0..rows-1, split among up to `threads` threads when the rows are
// many enough to pay for starting them; this thread takes a share and whatever could not start.
template <class F> void ForRows(int32_t rows, int64_t rowBytes, int threads, const F& part) {
    constexpr int64_t kBytesPerThread = int64_t(4) << 20;
    const int workers = int(std::clamp<int64_t>(rows * rowBytes / kBytesPerThread, 1, std::max(1, threads)));
    auto share = [&](int t) {
        part(int32_t(int64_t(rows) * t / workers), int32_t(int64_t(rows) * (t + 1) / workers));
    };
    std::vector<std::thread> pool;
    int started = 1;
    for (; started < workers; ++started) {
        try {
            pool.emplace_back(share, started);
        } catch (const std::system_error&) {
            break;
        }
    }
    share(0);
    for (int t = started; t < workers; ++t)
        share(t);
    for (std::thread& th : pool)
        th.join();
}

// Every sample of the band through the tables of its depth, then to the written depth.
void CorrectBand(TCliImage& band, const TPreparedCorrection& correction, const TImageHeader& written,
                 int threads) {
    if (band.depth == 16) {
        const TLut16Set& luts = correction.Luts16();
        const int n = band.Channels16();
        const TImageDesc16 desc{band.pixels16.data(), band.width, band.height, band.width * n, uint8_t(n), 3};
        ForRows(band.height, int64_t(band.width) * n * 2, threads,
                [&](int32_t y0, int32_t y1) { ApplyLut16Rows(luts, desc, desc, y0, y1); });
    } else {
        ForRows(band.height, band.stride, threads, [&](int32_t y0, int32_t y1) {
            TImageDesc rows = band.Desc();
            rows.pixels += ptrdiff_t(y0) * rows.stride;
            rows.height = y1 - y0;
            ApplyCorrection(rows, rows, correction.Composed());
        });
    }
    if (band.depth == 16 && written.depth == 8) {
        band.pixels.resize(size_t(band.stride) * size_t(band.height));
        band.alpha.resize(band.hasAlpha ? size_t(band.width) * size_t(band.height) : 0);
        ReduceImage16Rows(band, 0, band.height);
        band.depth = 8;
    } else if (band.depth == 8 && written.depth == 16) {
        SetImageDepth(band, 16);
    }
    band.gray = written.gray;
}

// The message of the exception in flight, for a line that names a file.
std::string ErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "not enough memory for the image";
    } catch (const EStreamError& e) {
        return std::string("cannot read the data: ") + e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string NoteLine(const std::string& path, const std::string& text) {
    return "colorcli: note: " + path + ": " + text;
}

} // namespace

bool CorrectBands(TImageReader& reader, TImageWriter& writer, const TPreparedCorrection& correction,
                  const TImageHeader& written, int threads, std::exception_ptr& readError) {
    // Three bands may wait before the correction and three before the writer; the
    // writer's used bands go back to the reader (no more than ten ever exist).
    TBandQueue decoded(3), corrected(3), spare(16);
    std::exception_ptr correctError;
    std::thread decoding, correcting;
    struct TStop {
        TBandQueue &a, &b, &c;
        std::thread &t1, &t2;
        ~TStop() {
            a.Abort(), b.Abort(), c.Abort();
            if (t1.joinable()) t1.join();
            if (t2.joinable()) t2.join();
        }
    } stop{decoded, corrected, spare, decoding, correcting};
    // The reader's errors are kept apart from the writer's: they name the input.
    auto read = [&](TCliImage& band) {
        try {
            return reader.ReadBand(band);
        } catch (...) {
            readError = std::current_exception();
            return false;
        }
    };
    auto decode = [&] {
        for (;;) {
            TCliImage band;
            spare.TryPop(band);
            if (!read(band) || !decoded.Push(band)) break;
        }
        if (readError) decoded.Abort(), corrected.Abort(); // nothing of the image is kept
        decoded.Close();
    };
    auto correct = [&] {
        try {
            for (TCliImage band; decoded.Pop(band);) {
                CorrectBand(band, correction, written, threads);
                if (!corrected.Push(band)) break;
            }
        } catch (...) {
            correctError = std::current_exception();
            decoded.Abort(), corrected.Abort();
        }
        corrected.Close();
    };
    // Stages that get no thread of their own run here, one band at a time.
    bool ownDecoding = true, ownCorrecting = true;
    try {
        decoding = std::thread(decode);
    } catch (const std::system_error&) {
        ownDecoding = false;
    }
    try {
        if (ownDecoding) correcting = std::thread(correct);
    } catch (const std::system_error&) {
        ownCorrecting = false;
    }
    if (!ownDecoding) {
        for (TCliImage band; read(band);) {
            CorrectBand(band, correction, written, threads);
            writer.WriteBand(band);
        }
    } else {
        TBandQueue& ready = ownCorrecting ? corrected : decoded;
        for (TCliImage band; ready.Pop(band);) {
            if (!ownCorrecting) CorrectBand(band, correction, written, threads);
            writer.WriteBand(band);
            spare.Push(band);
        }
        decoding.join();
        if (ownCorrecting) correcting.join();
    }
    if (correctError) std::rethrow_exception(correctError);
    if (readError) return false;
    writer.Finish();
    return true;
}

void WriteCorrectedImage(TImageReader& reader, const std::string& inputName,
                         const TPreparedCorrection& correction, const std::string& path, TImageFormat format,
                         const TEncodeOptions& options, std::vector<std::string>& notes) {
    if (format == TImageFormat::Unknown) format = FormatFromExtension(path);
    const TImageHeader& input = reader.Header();
    TImageHeader written = input;
    if (options.strip) written.meta.Strip();
    const int wanted = options.depth ? options.depth : input.depth;
    if (wanted != 8 && wanted != 16) throw EImageError("depth must be 8 or 16");
    written.depth = uint8_t(FormatHolds16(format) ? wanted : 8);
    if (written.depth != wanted)
        notes.push_back(
            NoteLine(path, std::string(ImageFormatName(format)) + " holds 8 bits per sample; written at 8"));
    // Decided before the first row, from the tables alone: the rows are not all here yet.
    if (input.gray && !correction.KeepsGray(input.depth)) {
        written.gray = false;
        notes.push_back(NoteLine(
            path, "the correction treats the channels differently; the gray image is written as RGB"));
    }
    std::vector<std::string> dropped = MetadataNotHeld(written.meta, format);
    TEncodeOptions encode = options;
    encode.dropped = &dropped;
    const int threads = std::max(1, options.threads);

    std::exception_ptr readError, encodeError;
    std::string reason;
    const bool saved = SaveCliFile(
        path,
        [&](TStream& out) {
            std::unique_ptr<TImageWriter> writer;
            try {
                writer = OpenImageWriter(out, format, written, encode);
            } catch (const EImageError&) {
                encodeError = std::current_exception();
                return false;
            }
            try {
                return CorrectBands(reader, *writer, correction, written, threads, readError);
            } catch (const EImageError&) {
                encodeError = std::current_exception();
                return false;
            }
        },
        reason);
    if (readError) throw EImageError(inputName + ": " + ErrorText(readError));
    if (encodeError) std::rethrow_exception(encodeError);
    if (!saved) throw EImageError("cannot write " + path + ": " + reason);
    if (input.hasAlpha && (format == TImageFormat::Jpeg || format == TImageFormat::Ppm))
        notes.push_back("colorcli: warning: " + path + " cannot hold alpha; written without it");
    for (const std::string& d : dropped)
        notes.push_back(
            NoteLine(path, std::string(ImageFormatName(format)) + " output does not keep the " + d));
}

void WriteCorrectedImage(TCliImage& image, const TCorrection& correction, const std::string& path,
                         TImageFormat format, const TEncodeOptions& options) {
    const std::unique_ptr<TImageReader> reader = OpenWholeImageReader(std::move(image));
    image = {};
    std::vector<std::string> notes;
    struct TPrint {
        std::vector<std::string>& lines;
        ~TPrint() {
            for (const std::string& line : lines)
                std::fprintf(stderr, "%s\n", line.c_str());
        }
    } print{notes};
    WriteCorrectedImage(*reader, path, TPreparedCorrection(correction), path, format, options, notes);
}

TEncodeOptions EncodeOptionsFor(TPngCompression png, int threads, const TOutputChoices& output) {
    TEncodeOptions e;
    e.png = png;
    e.threads = threads;
    e.quality = output.quality;
    e.depth = output.depth;
    e.strip = output.strip;
    return e;
}

int CoreCount() {
#ifdef _WIN32
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process)
        return int(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
#else
    // The cores this process may run on, which a container or taskset may limit.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

bool SolveFromOptions(const TSolveOptions& o, TSourceImage& source, TCorrection& correction) {
    TRefRegionList regions;
    BuildRegions(o, source.image, regions);
    return SolveCorrection(regions, BuildParams(o, source), correction);
}

int RunSolve(std::span<const std::string> args) {
    TSolveOptions o = ParseSolveOptions(args);
    if (o.help) {
        std::fputs(HelpText(), stdout);
        return kExitOk;
    }
    TSourceImage source;
    LoadSourceImage(o.image, source);
    TCorrection correction;
    if (!SolveFromOptions(o, source, correction)) {
        std::fprintf(stderr, "colorcli: the correction could not be solved\n");
        return kExitFailure;
    }
    // The image is not needed after its result: the tables and the experience come from the correction.
    if (o.outPath)
        WriteCorrectedImage(source.image, correction, *o.outPath, TImageFormat::Unknown,
                            EncodeOptionsFor(o.png, CoreCount(), o.output));
    if (o.lutPath) WriteTextOutput(*o.lutPath, LutJson(correction.Composed()));
    if (o.expOutPath) {
        // Stored here rather than through SaveCorrectionExperience, to tell the user why a save failed.
        TCorrectionList list;
        list.Title = o.title.value_or("");
        list.Comment = o.comment.value_or("");
        list.AddCopy(correction);
        std::string reason;
        if (!SaveCliFile(
                *o.expOutPath, [&](TStream& s) { return list.SaveToStream(s); }, reason))
            throw std::runtime_error("cannot write " + *o.expOutPath + ": " + reason);
    }
    return kExitOk;
}
