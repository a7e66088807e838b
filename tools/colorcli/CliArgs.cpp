#include "CliArgs.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "ImageIO.h"
#include "StoredText.h"

namespace {

// A title or comment as the workspace reads it; refused rather than stored with "?".
std::string StoredArgument(const char* option, const std::string& utf8) {
    std::optional<std::string> stored = StoredFromUtf8(utf8);
    if (!stored)
        throw EUsageError(std::string("option ") + option +
                          " holds characters that neither code page 1251 (Cyrillic) nor 1252 "
                          "(Western) can store, or is not UTF-8");
    return *stored;
}

std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

std::string Lower(std::string_view text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

int32_t ParseInt32(std::string_view text, const std::string& what) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) throw EUsageError("malformed number '" + std::string(text) + "' in " + what);
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw EUsageError("malformed number '" + std::string(text) + "' in " + what);
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            throw EUsageError("number '" + std::string(text) + "' out of range in " + what);
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        throw EUsageError("number '" + std::string(text) + "' out of range in " + what);
    return int32_t(value);
}

TRect ParseRect(std::string_view text, const std::string& option) {
    const auto parts = SplitCommas(text);
    if (parts.size() != 4)
        throw EUsageError("malformed rectangle '" + std::string(text) + "' for " + option +
                          " (expected L,T,R,B)");
    return {ParseInt32(parts[0], option), ParseInt32(parts[1], option), ParseInt32(parts[2], option),
            ParseInt32(parts[3], option)};
}

TSpaceColor ParseColor(std::string_view text, const std::string& option) {
    const size_t colon = text.find(':');
    const std::string model = Lower(text.substr(0, colon));
    TSpaceColor color;
    size_t count;
    if (colon == std::string_view::npos) {
        count = 0;
    } else if (model == "rgb") {
        color.kind = kModeRGB;
        count = 3;
    } else if (model == "cmyk") {
        color.kind = kModeCMYK;
        count = 4;
    } else if (model == "lab") {
        color.kind = kModeLab;
        count = 3;
    } else {
        count = 0;
    }
    if (count == 0)
        throw EUsageError("malformed colour '" + std::string(text) + "' for " + option +
                          " (expected rgb:R,G,B, cmyk:C,M,Y,K or lab:L,A,B)");
    const auto parts = SplitCommas(text.substr(colon + 1));
    if (parts.size() != count)
        throw EUsageError("colour '" + std::string(text) + "' for " + option + " needs " +
                          std::to_string(count) + " components");
    for (size_t i = 0; i < count; ++i) {
        const int32_t v = ParseInt32(parts[i], option);
        if (v < 0 || v > 255)
            throw EUsageError("colour component " + std::to_string(v) + " for " + option +
                              " is outside 0..255");
        color.c[i] = uint16_t(v);
    }
    return color;
}

uint8_t ParseLevel(std::string_view text, const std::string& option) {
    static const char* const names[] = {"none", "supersoft", "soft", "mean", "deep"};
    for (uint8_t i = 0; i < 5; ++i)
        if (text == names[i]) return i;
    throw EUsageError("unknown level '" + std::string(text) + "' for " + option +
                      " (none, supersoft, soft, mean or deep)");
}

bool ParseColorAndBrightness(std::string_view text, const std::string& option) {
    if (text == "color") return false;
    if (text == "color+brightness") return true;
    throw EUsageError("unknown mode '" + std::string(text) + "' for " + option +
                      " (color or color+brightness)");
}

TPngCompression ParsePngCompression(std::string_view text, const std::string& option) {
    if (text == "fast") return TPngCompression::Fast;
    if (text == "small") return TPngCompression::Small;
    throw EUsageError("unknown setting '" + std::string(text) + "' for " + option + " (fast or small)");
}

void ParseOptions(std::span<const std::string> args, const std::vector<TOptionSpec>& specs,
                  std::vector<std::string>& positional, bool& help) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const auto option =
            std::find_if(specs.begin(), specs.end(), [&](const TOptionSpec& s) { return s.name == name; });
        if (option == specs.end()) throw EUsageError("unknown option '" + name + "'");
        if (!option->takesValue) {
            if (eq != std::string::npos) throw EUsageError("option " + name + " takes no value");
            option->apply({});
        } else if (eq != std::string::npos) {
            option->apply(arg.substr(eq + 1));
        } else {
            // The value is the next argument whatever it looks like, so "-5,0,10,10" works.
            if (i + 1 >= args.size()) throw EUsageError("option " + name + " needs a value");
            option->apply(args[++i]);
        }
    }
}

std::vector<TOptionSpec> OutputOptionSpecs(TOutputChoices& o) {
    return {
        {"--depth", true,
         [&o](const std::string& v) {
             if (v != "8" && v != "16") throw EUsageError("--depth takes 8 or 16");
             o.depth = v == "8" ? 8 : 16;
         }},
        {"--quality", true,
         [&o](const std::string& v) {
             o.quality = ParseInt32(v, "--quality");
             if (o.quality < 1 || o.quality > 100)
                 throw EUsageError("--quality takes a number from 1 to 100");
         }},
        {"--strip", false, [&o](const std::string&) { o.strip = true; }},
    };
}

std::vector<TOptionSpec> SolveOptionSpecs(TSolveOptions& o) {
    std::vector<TOptionSpec> specs = OutputOptionSpecs(o.output);
    std::vector<TOptionSpec> own = {
        {"--white", true, [&o](const std::string& v) { o.white = ParseRect(v, "--white"); }},
        {"--black", true, [&o](const std::string& v) { o.black = ParseRect(v, "--black"); }},
        {"--gray", true, [&o](const std::string& v) { o.gray = ParseRect(v, "--gray"); }},
        {"--color", true, [&o](const std::string& v) { o.colors.push_back(ParseRect(v, "--color")); }},
        {"--white-level", true,
         [&o](const std::string& v) { o.whiteLevel = ParseLevel(v, "--white-level"); }},
        {"--black-level", true,
         [&o](const std::string& v) { o.blackLevel = ParseLevel(v, "--black-level"); }},
        {"--auto", false, [&o](const std::string&) { o.autoCorrection = true; }},
        {"--white-target", true,
         [&o](const std::string& v) { o.whiteTarget = ParseColor(v, "--white-target"); }},
        {"--black-target", true,
         [&o](const std::string& v) { o.blackTarget = ParseColor(v, "--black-target"); }},
        {"--white-mode", true,
         [&o](const std::string& v) {
             o.whiteColorAndBrightness = ParseColorAndBrightness(v, "--white-mode");
         }},
        {"--black-mode", true,
         [&o](const std::string& v) {
             o.blackColorAndBrightness = ParseColorAndBrightness(v, "--black-mode");
         }},
        {"--color-mode", true,
         [&o](const std::string& v) { o.colorOnly = !ParseColorAndBrightness(v, "--color-mode"); }},
        {"--active-color", true,
         [&o](const std::string& v) { o.activeColor = ParseColor(v, "--active-color"); }},
        {"--lut", true,
         [&o](const std::string& v) {
             if (v.empty()) throw EUsageError("option --lut needs a file name or -");
             o.lutPath = v;
         }},
        {"--out", true,
         [&o](const std::string& v) {
             if (FormatFromExtension(v) == TImageFormat::Unknown)
                 throw EUsageError("cannot tell the image format of '" + v +
                                   "' (use .png, .jpg, .jpeg, .tif, .tiff, .bmp or .ppm)");
             o.outPath = v;
         }},
        {"--exp-out", true,
         [&o](const std::string& v) {
             if (v.empty()) throw EUsageError("option --exp-out needs a file name");
             o.expOutPath = v;
         }},
        {"--title", true, [&o](const std::string& v) { o.title = StoredArgument("--title", v); }},
        {"--comment", true, [&o](const std::string& v) { o.comment = StoredArgument("--comment", v); }},
        {"--png-compression", true,
         [&o](const std::string& v) { o.png = ParsePngCompression(v, "--png-compression"); }},
    };
    specs.insert(specs.end(), own.begin(), own.end());
    return specs;
}

TSolveOptions ParseSolveOptions(std::span<const std::string> args) {
    TSolveOptions o;
    std::vector<std::string> positional;
    ParseOptions(args, SolveOptionSpecs(o), positional, o.help);
    if (o.help) return o;
    if (positional.empty()) throw EUsageError("solve needs an IMAGE");
    if (positional.size() > 1) throw EUsageError("unexpected argument '" + positional[1] + "'");
    o.image = positional[0];
    if (!o.colors.empty() && !o.activeColor) throw EUsageError("--color needs --active-color");
    // A title that goes nowhere is a mistake the user should hear about.
    if ((o.title || o.comment) && !o.expOutPath) throw EUsageError("--title and --comment need --exp-out");
    return o;
}

namespace {

TOptionSpec PathOption(const char* name, std::string& target) {
    return {name, true, [name, &target](const std::string& v) {
                if (v.empty()) throw EUsageError(std::string("option ") + name + " needs a file name");
                target = v;
            }};
}

} // namespace

TApplyOptions ParseApplyOptions(std::span<const std::string> args) {
    TApplyOptions o;
    std::vector<TOptionSpec> specs = OutputOptionSpecs(o.output);
    std::vector<TOptionSpec> own = {
        PathOption("--exp", o.expPath),
        PathOption("--out-dir", o.outDir),
        {"--jobs", true,
         [&o](const std::string& v) {
             o.jobs = ParseInt32(v, "--jobs");
             if (o.jobs < 1 || o.jobs > kMaxJobs)
                 throw EUsageError("--jobs takes a number from 1 to " + std::to_string(kMaxJobs));
         }},
        {"--png-compression", true,
         [&o](const std::string& v) { o.png = ParsePngCompression(v, "--png-compression"); }}};
    specs.insert(specs.end(), own.begin(), own.end());
    ParseOptions(args, specs, o.images, o.help);
    if (o.help) return o;
    if (o.expPath.empty()) throw EUsageError("apply needs --exp FILE");
    if (o.outDir.empty()) throw EUsageError("apply needs --out-dir DIR");
    if (o.images.empty()) throw EUsageError("apply needs at least one IMAGE");
    return o;
}

TExportCubeOptions ParseExportCubeOptions(std::span<const std::string> args) {
    TExportCubeOptions o;
    std::vector<std::string> positional;
    ParseOptions(args,
                 {PathOption("--exp", o.expPath),
                  {"--3d", true,
                   [&o](const std::string& v) {
                       o.size3d = ParseInt32(v, "--3d");
                       if (o.size3d < kCube3dMin || o.size3d > kCube3dMax)
                           throw EUsageError("--3d takes an edge from " + std::to_string(kCube3dMin) +
                                             " to " + std::to_string(kCube3dMax));
                   }}},
                 positional, o.help);
    if (o.help) return o;
    if (o.expPath.empty()) throw EUsageError("export-cube needs --exp FILE");
    if (positional.empty()) throw EUsageError("export-cube needs an output file");
    if (positional.size() > 1) throw EUsageError("unexpected argument '" + positional[1] + "'");
    if (positional[0].empty()) throw EUsageError("export-cube needs an output file name");
    o.outPath = positional[0];
    return o;
}
