#include "ExperienceCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "CliArgs.h"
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

using TFileId = std::pair<dev_t, ino_t>;

bool FileId(const std::string& path, TFileId& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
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
    TExperienceLut experience;
    uint8_t status = kExpOk;
    if (!LoadExperienceLut(path, experience, status))
        throw std::runtime_error("cannot use experience " + path + ": " + ExperienceStatusText(status));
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

int RunApply(std::span<const std::string> args) {
    const TApplyOptions o = ParseApplyOptions(args);
    if (o.help) {
        std::fputs(HelpText(), stdout);
        return kExitOk;
    }
    TCorrection correction;
    correction.blocks.push_back(LoadExperienceOrThrow(o.expPath).Lut);

    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    if (!fs::is_directory(o.outDir, ec))
        throw std::runtime_error("cannot create the output folder " + o.outDir);

    // Decided before anything is written: where each result goes, once links are followed, and
    // where each input really is. Paths do not pass to an unrelated file the way the number of a
    // deleted file does, so runs writing into the same folder at once never refuse one another.
    const fs::path outFolder = RealPath(o.outDir);
    const size_t total = o.images.size();
    std::map<fs::path, size_t> inputPaths;
    std::map<TFileId, size_t> inputIds;
    for (size_t i = 0; i < total; ++i) {
        const fs::path real = fs::canonical(o.images[i], ec);
        if (!ec) inputPaths.emplace(real, i);
        TFileId id;
        if (FileId(o.images[i], id)) inputIds.emplace(id, i);
    }
    std::vector<fs::path> realOutputs(total);
    for (size_t i = 0; i < total; ++i)
        realOutputs[i] = RealPath(outFolder / fs::path(o.images[i]).filename());
    std::map<fs::path, size_t> written;

    size_t failed = 0;
    for (size_t i = 0; i < total; ++i) {
        const std::string& in = o.images[i];
        const std::string step = "[" + std::to_string(i + 1) + "/" + std::to_string(total) + "] ";
        try {
            TCliImage image;
            TImageFormat format = TImageFormat::Unknown;
            LoadImageFile(in, image, &format);
            const std::string out = (fs::path(o.outDir) / fs::path(in).filename()).string();
            // The same file under another path (a second mount of the folder, a hard link) is caught
            // by its number only while the input still has that number, so both name one file now.
            std::optional<size_t> input;
            if (const auto hit = inputPaths.find(realOutputs[i]); hit != inputPaths.end())
                input = hit->second;
            TFileId id, again;
            if (!input && FileId(out, id))
                if (const auto hit = inputIds.find(id); hit != inputIds.end())
                    if (FileId(o.images[hit->second], again) && again == id) input = hit->second;
            if (input)
                throw std::runtime_error(
                    out +
                    (*input == i ? " is the input image itself" : " is the input image " + o.images[*input]) +
                    "; refusing to overwrite an input in place (choose another --out-dir)");
            if (const auto hit = written.find(realOutputs[i]); hit != written.end())
                throw std::runtime_error(out + " already holds the result of " + o.images[hit->second] +
                                         "; not overwritten");
            WriteCorrectedImage(image, correction, out, format);
            written.emplace(realOutputs[i], i);
            std::printf("%s%s -> %s\n", step.c_str(), in.c_str(), out.c_str());
            std::fflush(stdout);
        } catch (const std::bad_alloc&) {
            ++failed;
            PrintError(step + in + ": not enough memory");
        } catch (const std::exception& e) {
            ++failed;
            PrintError(step + e.what()); // every message names its file
        }
    }
    if (failed) {
        PrintError(std::to_string(failed) + " of " + std::to_string(total) + " images failed");
        return kExitFailure;
    }
    return kExitOk;
}
