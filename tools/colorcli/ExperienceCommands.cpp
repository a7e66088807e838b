#include "ExperienceCommands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "CliArgs.h"
#include "CliFiles.h"
#include "Commands.h"
#include "SolveCommand.h"
#include "StoredText.h"

namespace fs = std::filesystem;

namespace {

// A quote would end the title early and a line break would start a new keyword line.
std::string CubeTitle(const std::string& title) {
    std::string s = Utf8FromStored(title);
    for (char& c : s) {
        if (c == '"')
            c = '\'';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return s;
}

// num / (den * 255) with six decimals, rounded half up in integers so that the text never depends
// on the platform's floating point.
std::string UnitText(int64_t num, int64_t den) {
    const int64_t scaled = num * 1000000;
    const int64_t q = std::min<int64_t>((2 * scaled + den * 255) / (2 * den * 255), 1000000);
    char text[24];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(q / 1000000),
                  static_cast<long long>(q % 1000000));
    return text;
}

// A table entry v as (v + 0.001) / 255: readers that truncate v * 255 (ffmpeg's lut1d) and readers
// that round it both get v back; v / 255 itself prints as 127 / 255 = 0.498039, which truncates to 126.
std::string LevelText(uint8_t v) {
    return UnitText(int64_t(v) * 1000 + 1, 1000);
}

// A 3D table of a per-channel correction: each output channel depends on its own input only, so a
// reader that interpolates trilinearly or tetrahedrally gives, for each channel, the straight line
// between the two grid values around the level. The grid values are chosen per channel so that
// 255 times that line lands in [T, T + 0.5) for every level's target T: a reader that truncates
// (ffmpeg's lut3d) and one that rounds then both give T. Values are in millionths of full scale,
// the precision the file is written with, so what is measured here is what a reader of the file
// computes, and every build computes the same table in integers.
constexpr int64_t kUnit = 1000000;

struct TGridFit {
    std::vector<int64_t> values;      // millionths, one per grid point
    int truncating = 0, rounding = 0; // largest difference from the table, in levels
};

// 255 x the line at level v, in millionths of a level.
int64_t LineAt(const std::vector<int64_t>& g, int32_t v, int32_t edge) {
    const int64_t pos = int64_t(v) * (edge - 1);
    const int64_t i = pos / 255, rem = pos % 255;
    if (rem == 0) return 255 * g[size_t(i)];
    return 255 * g[size_t(i)] + (g[size_t(i) + 1] - g[size_t(i)]) * rem;
}

// How far a level misses its window [T + margin, T + 0.5 - margin), worst first, then in total.
std::pair<int64_t, int64_t> Miss(const std::vector<int64_t>& g, const uint8_t* table, int32_t edge) {
    constexpr int64_t kMargin = kUnit / 20; // keeps single-precision readers off the boundaries
    int64_t worst = 0, total = 0;
    for (int32_t v = 0; v < 256; ++v) {
        const int64_t y = LineAt(g, v, edge), low = table[v] * kUnit + kMargin,
                      high = table[v] * kUnit + kUnit / 2 - kMargin;
        const int64_t miss = y < low ? low - y : y > high ? y - high : 0;
        worst = std::max(worst, miss);
        total += miss;
    }
    return {worst, total};
}

TGridFit FitGrid(const uint8_t* table, int32_t edge) {
    TGridFit fit;
    std::vector<bool> onLevel(static_cast<size_t>(edge));
    // Start at the table a quarter level up, read linearly at each grid point's real position.
    for (int32_t i = 0; i < edge; ++i) {
        const int64_t num = int64_t(i) * 255, den = edge - 1, at = num / den, rest = num % den;
        onLevel[size_t(i)] = rest == 0;
        const int64_t level4 =
            rest == 0 ? 4 * table[at] * den
                      : 4 * (int64_t(table[at]) * den + rest * (int64_t(table[at + 1]) - table[at]));
        // (level + 1/4) / 255 of full scale, in millionths, rounded
        const int64_t n = (level4 + den) * kUnit, d = 4 * den * 255;
        fit.values.push_back(std::clamp<int64_t>((2 * n + d) / (2 * d), 0, kUnit));
    }
    // Then the grid points not on a level (those stay exact) move, one or two neighbours at a
    // time, while that brings the worst miss, or the total, down; the steps halve.
    auto cost = Miss(fit.values, table, edge);
    auto movable = [&](int32_t i) { return i >= 0 && i < edge && !onLevel[size_t(i)]; };
    auto tryMove = [&](int32_t i, int64_t di, int32_t j, int64_t dj) {
        const int64_t oldI = fit.values[size_t(i)], oldJ = fit.values[size_t(j)];
        fit.values[size_t(i)] = std::clamp<int64_t>(oldI + di, 0, kUnit);
        fit.values[size_t(j)] = std::clamp<int64_t>(fit.values[size_t(j)] + dj, 0, kUnit);
        const auto c = Miss(fit.values, table, edge);
        if (c < cost) {
            cost = c;
            return true;
        }
        fit.values[size_t(j)] = oldJ;
        fit.values[size_t(i)] = oldI;
        return false;
    };
    for (int64_t step = kUnit / 64; step >= 1; step /= 2) {
        for (bool moved = true; moved;) {
            moved = false;
            for (int32_t i = 0; i < edge; ++i) {
                if (!movable(i)) continue;
                for (int64_t d : {step, -step}) {
                    moved |= tryMove(i, d, i, 0);
                    if (movable(i + 1)) moved |= tryMove(i, d, i + 1, d) || tryMove(i, d, i + 1, -d);
                }
            }
        }
    }
    for (int32_t v = 0; v < 256; ++v) {
        const int64_t y = LineAt(fit.values, v, edge);
        const int64_t truncated = std::clamp<int64_t>(y / kUnit, 0, 255);
        const int64_t rounded = std::clamp<int64_t>((y + kUnit / 2) / kUnit, 0, 255);
        fit.truncating = std::max(fit.truncating, int(std::abs(truncated - table[v])));
        fit.rounding = std::max(fit.rounding, int(std::abs(rounded - table[v])));
    }
    return fit;
}

std::string MillionthsText(int64_t q) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(q / kUnit),
                  static_cast<long long>(q % kUnit));
    return text;
}

void PrintError(std::string message) {
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "colorcli: %s\n", message.c_str());
}

// The path with every link and "." or ".." resolved, as far as it exists.
fs::path RealPath(const fs::path& p) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(p, ec);
    if (ec) real = fs::absolute(p, ec).lexically_normal();
    return real;
}

} // namespace

std::string CubeText(const TExperienceLut& experience, int32_t size3d, TCubeError* error) {
    std::string s = "TITLE \"" + CubeTitle(experience.Title) + "\"\n";
    // Tables are in channel order, blue first; .cube lines are red, green, blue.
    const TLutBlock& lut = experience.Lut;
    if (size3d == 0) {
        s += "LUT_1D_SIZE 256\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
        for (int i = 0; i < 256; ++i)
            s += LevelText(lut.Table(2)[i]) + " " + LevelText(lut.Table(1)[i]) + " " +
                 LevelText(lut.Table(0)[i]) + "\n";
        return s;
    }
    s += "LUT_3D_SIZE " + std::to_string(size3d) + "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
    std::vector<std::string> red, green, blue;
    TCubeError worst;
    for (auto [table, texts] :
         {std::pair{lut.Table(2), &red}, {lut.Table(1), &green}, {lut.Table(0), &blue}}) {
        const TGridFit fit = FitGrid(table, size3d);
        for (int64_t v : fit.values)
            texts->push_back(MillionthsText(v));
        worst.truncating = std::max(worst.truncating, fit.truncating);
        worst.rounding = std::max(worst.rounding, fit.rounding);
    }
    if (error) *error = worst;
    // Red changes fastest.
    s.reserve(s.size() + size_t(size3d) * size3d * size3d * 27);
    for (int32_t b = 0; b < size3d; ++b)
        for (int32_t g = 0; g < size3d; ++g)
            for (int32_t r = 0; r < size3d; ++r)
                s.append(red[r]).append(" ").append(green[g]).append(" ").append(blue[b]).append("\n");
    return s;
}

TExperienceLut LoadExperienceOrThrow(const std::string& path) {
    TCorrectionList list;
    bool ok = false;
    try {
        ok = list.LoadFromStream(*OpenCliFile(path));
    } catch (const std::exception&) {
        list.Status = kExpReadError;
    }
    if (!ok)
        throw std::runtime_error("cannot use experience " + path + ": " + ExperienceStatusText(list.Status));
    TExperienceLut experience;
    experience.Title = list.Title;
    experience.Comment = list.Comment;
    experience.Corrections = list.Count();
    experience.Lut = list.Composed();
    return experience;
}

int RunExportCube(std::span<const std::string> args) {
    const TExportCubeOptions o = ParseExportCubeOptions(args);
    if (o.help) {
        std::fputs(HelpText(), stdout);
        return kExitOk;
    }
    TCubeError error;
    WriteTextOutput(o.outPath, CubeText(LoadExperienceOrThrow(o.expPath), o.size3d, &error));
    // Measured on the values written, for every level of every channel (so for every colour).
    if (o.size3d > 0)
        std::fprintf(
            stderr,
            "colorcli: 3D table of edge %d: largest difference from apply %d level(s) in readers that "
            "truncate (ffmpeg's lut3d), %d in readers that round\n",
            int(o.size3d), error.truncating, error.rounding);
    return kExitOk;
}

namespace {

// What became of one image of a batch.
struct TApplyResult {
    bool finished = false;
    bool ok = false;
    std::string message;            // the line to print: the output on success, else the error
    std::vector<std::string> notes; // for stderr, before the line
};

} // namespace

int RunApply(std::span<const std::string> args) {
    const TApplyOptions o = ParseApplyOptions(args);
    if (o.help) {
        std::fputs(HelpText(), stdout);
        return kExitOk;
    }
    TCorrection correction;
    correction.blocks.push_back(LoadExperienceOrThrow(o.expPath).Lut);
    const TPreparedCorrection prepared(correction);

    std::error_code ec;
    const fs::path outDir = CliPath(o.outDir);
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec))
        throw std::runtime_error("cannot create the output folder " + o.outDir);

    // Decided before anything is written: where each result goes, once links are followed, and
    // where each input really is. Paths do not pass to an unrelated file the way the number of a
    // deleted file does, so runs writing into the same folder at once never refuse one another.
    const fs::path outFolder = RealPath(outDir);
    const size_t total = o.images.size();
    std::map<fs::path, size_t> inputPaths;
    std::map<TFileId, size_t> inputIds;
    for (size_t i = 0; i < total; ++i) {
        const fs::path real = fs::canonical(CliPath(o.images[i]), ec);
        if (!ec) inputPaths.emplace(real, i);
        TFileId id;
        if (CliFileId(o.images[i], id)) inputIds.emplace(id, i);
    }
    std::vector<std::string> outputs(total);
    std::vector<std::optional<size_t>> overwrites(total), sharesWith(total);
    std::map<fs::path, size_t> claimed;
    for (size_t i = 0; i < total; ++i) {
        const fs::path name = CliPath(o.images[i]).filename();
        outputs[i] = CliPathText(outDir / name);
        const fs::path realOutput = RealPath(outFolder / name);
        // The same file under another path (a second mount of the folder, a hard link) is caught
        // by its number only while the input still has that number, so both name one file now.
        if (const auto hit = inputPaths.find(realOutput); hit != inputPaths.end())
            overwrites[i] = hit->second;
        TFileId id, again;
        if (!overwrites[i] && CliFileId(outputs[i], id))
            if (const auto hit = inputIds.find(id); hit != inputIds.end())
                if (CliFileId(o.images[hit->second], again) && again == id) overwrites[i] = hit->second;
        if (overwrites[i]) continue;
        // Of two inputs of one name the first in the list is written, whichever would finish first.
        if (const auto [hit, added] = claimed.emplace(realOutput, i); !added) sharesWith[i] = hit->second;
    }

    std::vector<size_t> work;
    for (size_t i = 0; i < total; ++i)
        if (!overwrites[i] && !sharesWith[i]) work.push_back(i);
    // --jobs is the threads to use: images at once, and the cores they leave over compress the
    // pieces of PNG files, which leaves their bytes the same.
    const int cores = CoreCount();
    const int jobs = o.jobs > 0 ? o.jobs : cores;
    const size_t workers = std::min<size_t>(work.size(), size_t(jobs));
    const TEncodeOptions encode = EncodeOptionsFor(
        o.png, std::max(1, std::min(jobs, cores) / int(std::max<size_t>(workers, 1))), o.output);

    std::vector<TApplyResult> results(total);
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    auto runOne = [&](size_t i) {
        TApplyResult r;
        try {
            const TImageFileInput input = OpenImageFileReader(o.images[i], encode.threads);
            WriteCorrectedImage(*input.reader, o.images[i], prepared, outputs[i], input.format, encode,
                                r.notes);
            r.ok = true;
            r.message = o.images[i] + " -> " + outputs[i];
        } catch (const std::bad_alloc&) {
            r.message = o.images[i] + ": not enough memory";
        } catch (const std::exception& e) {
            r.message = e.what(); // every message names its file
        }
        std::lock_guard lock(mutex);
        r.finished = true;
        results[i] = std::move(r);
        finished.notify_all();
    };
    std::vector<std::thread> pool;
    struct TJoin {
        std::vector<std::thread>& threads;
        ~TJoin() {
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    } join{pool};
    for (size_t t = 0; t < workers; ++t) {
        try {
            pool.emplace_back([&] {
                for (size_t k; (k = next.fetch_add(1)) < work.size();)
                    runOne(work[k]);
            });
        } catch (const std::system_error&) {
            if (pool.empty()) throw; // fewer threads will do, none will not
            break;
        }
    }

    // Lines in the order of the inputs, each as soon as it and every one before it are done: the
    // report reads the same for any --jobs, and the line of a slow image waits, never its result.
    size_t failed = 0, writtenCount = 0;
    for (size_t i = 0; i < total; ++i) {
        const std::string step = "[" + std::to_string(i + 1) + "/" + std::to_string(total) + "] ";
        if (overwrites[i]) {
            ++failed;
            PrintError(step + outputs[i] +
                       (*overwrites[i] == i ? " is the input image itself"
                                            : " is the input image " + o.images[*overwrites[i]]) +
                       "; refusing to overwrite an input in place (choose another --out-dir)");
            continue;
        }
        if (sharesWith[i]) {
            ++failed;
            const size_t first = *sharesWith[i];
            PrintError(step + outputs[i] +
                       (results[first].ok
                            ? " already holds the result of " + o.images[first] + "; not overwritten"
                            : " is also the output of " + o.images[first] + "; not written"));
            continue;
        }
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return results[i].finished; });
        const TApplyResult r = std::move(results[i]);
        lock.unlock();
        for (const std::string& note : r.notes)
            std::fprintf(stderr, "%s\n", note.c_str());
        if (r.ok) {
            ++writtenCount;
            std::printf("%s%s\n", step.c_str(), r.message.c_str());
            std::fflush(stdout);
        } else {
            ++failed;
            PrintError(step + r.message);
        }
    }
    std::printf("%zu of %zu image%s written to %s\n", writtenCount, total, total == 1 ? "" : "s",
                o.outDir.c_str());
    std::fflush(stdout);
    if (failed) {
        PrintError(std::to_string(failed) + " of " + std::to_string(total) + " images failed");
        return kExitFailure;
    }
    return kExitOk;
}
