#include "SolveCommand.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <algorithm>
#include <bitset>
#include <cstdio>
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

namespace {

// The 16-bit samples through the correction's 16-bit tables, rows shared among `threads`.
void ApplyCorrection16(TCliImage& image, const TCorrection& correction, int threads) {
    const TLut16Set luts = BuildCorrectionLut16(correction);
    const int n = image.Channels16();
    const TImageDesc16 desc{image.pixels16.data(), image.width, image.height, image.width * n, uint8_t(n), 3};
    const int workers = std::clamp(threads, 1, std::max(1, image.height / 64));
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; ++t) {
        try {
            pool.emplace_back([&, t] {
                ApplyLut16Rows(luts, desc, desc, int32_t(int64_t(image.height) * t / workers),
                               int32_t(int64_t(image.height) * (t + 1) / workers));
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    // This thread takes the first share and whatever a thread that could not start would have.
    const int started = int(pool.size()) + 1;
    ApplyLut16Rows(luts, desc, desc, 0, int32_t(int64_t(image.height) / workers));
    for (int t = started; t < workers; ++t)
        ApplyLut16Rows(luts, desc, desc, int32_t(int64_t(image.height) * t / workers),
                       int32_t(int64_t(image.height) * (t + 1) / workers));
    for (std::thread& th : pool)
        th.join();
}

void Note(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "colorcli: note: %s: %s\n", path.c_str(), text.c_str());
}

} // namespace

void WriteCorrectedImage(TCliImage& image, const TCorrection& correction, const std::string& path,
                         TImageFormat format, const TEncodeOptions& options) {
    if (format == TImageFormat::Unknown) format = FormatFromExtension(path);
    if (options.strip) image.meta.Strip();
    // Every kernel reads a pixel before it writes it, so the source can take the result.
    if (image.depth == 16)
        ApplyCorrection16(image, correction, options.threads);
    else
        ApplyCorrection(image.Desc(), image.Desc(), correction);
    const int wanted = options.depth ? options.depth : image.depth;
    const int depth = FormatHolds16(format) ? wanted : 8;
    if (depth != wanted)
        Note(path, std::string(ImageFormatName(format)) + " holds 8 bits per sample; written at 8");
    SetImageDepth(image, depth);
    if (image.gray && !ImageChannelsEqual(image)) {
        image.gray = false;
        Note(path, "the correction made the gray image's channels differ; written as RGB");
    }
    std::vector<std::string> dropped = MetadataNotHeld(image.meta, format);
    TEncodeOptions encode = options;
    encode.dropped = &dropped;
    bool alphaDropped = false;
    SaveImageFile(path, image, format, &alphaDropped, encode);
    if (alphaDropped)
        std::fprintf(stderr, "colorcli: warning: %s cannot hold alpha; written without it\n", path.c_str());
    for (const std::string& d : dropped)
        Note(path, std::string(ImageFormatName(format)) + " output does not keep the " + d);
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
