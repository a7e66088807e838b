#include "ExperienceCommands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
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

namespace fs = std::filesystem;

namespace {

// A quote would end the title early and a line break would start a new keyword line.
std::string CubeTitle(const std::string& title) {
    std::string s = title;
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

// The table at the real input level step * 255 / (edge - 1), linear between its entries; the grid
// points that fall on a level give that entry exactly.
std::string GridText(const uint8_t* table, int32_t step, int32_t edge) {
    const int64_t den = edge - 1;
    const int64_t num = int64_t(step) * 255;
    const int64_t at = num / den, rest = num % den;
    if (rest == 0) return LevelText(table[at]);
    return UnitText(int64_t(table[at]) * den + rest * (int64_t(table[at + 1]) - table[at]), den);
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

std::string CubeText(const TExperienceLut& experience, int32_t size3d) {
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
    for (int32_t i = 0; i < size3d; ++i) {
        red.push_back(GridText(lut.Table(2), i, size3d));
        green.push_back(GridText(lut.Table(1), i, size3d));
        blue.push_back(GridText(lut.Table(0), i, size3d));
    }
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
    if (!ok) throw std::runtime_error("cannot use experience " + path + ": " + ExperienceStatusText(list.Status));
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
    WriteTextOutput(o.outPath, CubeText(LoadExperienceOrThrow(o.expPath), o.size3d));
    return kExitOk;
}

namespace {

// What became of one image of a batch.
struct TApplyResult {
    bool finished = false;
    bool ok = false;
    std::string message; // the line to print: the output on success, else the error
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
            TCliImage image;
            TImageFormat format = TImageFormat::Unknown;
            LoadImageFile(o.images[i], image, &format);
            WriteCorrectedImage(image, correction, outputs[i], format, encode);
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
        const TApplyResult r = results[i];
        lock.unlock();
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
