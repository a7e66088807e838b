#pragma once
// Command-line parsing for colorcli: the shared option reader, the value parsers, and the
// options of each subcommand.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ImageIO.h"
#include "engine/ImageDesc.h"
#include "engine/SpaceColor.h"

enum TExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Edges of a 3D .cube; 129 keeps the text near 60 MB.
constexpr int32_t kCube3dMin = 2;
constexpr int32_t kCube3dMax = 129;

// A malformed command line; main prints the message on one line and exits with kExitUsage.
class EUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Decimal integer with an optional sign, nothing else around it, within int32.
int32_t ParseInt32(std::string_view text, const std::string& what);
// "L,T,R,B" in image pixels, as drawn (any corner order).
TRect ParseRect(std::string_view text, const std::string& option);
// "rgb:R,G,B", "cmyk:C,M,Y,K" or "lab:L,A,B", components 0..255 in the stored form, record order.
TSpaceColor ParseColor(std::string_view text, const std::string& option);
// "none", "supersoft", "soft", "mean", "deep" -> 0..4.
uint8_t ParseLevel(std::string_view text, const std::string& option);
// "color" -> false, "color+brightness" -> true.
bool ParseColorAndBrightness(std::string_view text, const std::string& option);

// "fast" or "small".
TPngCompression ParsePngCompression(std::string_view text, const std::string& option);

// One option of a subcommand: "--name VALUE", "--name=VALUE", or a flag without value.
struct TOptionSpec {
    std::string name; // with the leading dashes
    bool takesValue;
    std::function<void(const std::string& value)> apply;
};

// Reads `args` against `specs`; arguments that are not options go to `positional` ("--" ends the
// options). Sets `help` for --help or -h. Throws EUsageError.
void ParseOptions(std::span<const std::string> args, const std::vector<TOptionSpec>& specs,
                  std::vector<std::string>& positional, bool& help);

// How corrected images are written: --depth, --quality, --strip.
struct TOutputChoices {
    int depth = 0;   // 8 or 16; 0: the input's
    int quality = 0; // 1..100; 0: the input JPEG's, else 92
    bool strip = false;
};
// The three options above, writing into `target`.
std::vector<TOptionSpec> OutputOptionSpecs(TOutputChoices& target);

struct TSolveOptions {
    std::string image;
    std::optional<TRect> white, black, gray; // the last one given wins
    std::vector<TRect> colors;               // in the order given
    uint8_t whiteLevel = 2;                  // soft
    uint8_t blackLevel = 2;
    bool autoCorrection = false;
    TSpaceColor whiteTarget{kModeRGB, {255, 255, 255, 0}}; // record order
    TSpaceColor blackTarget{kModeRGB, {0, 0, 0, 0}};
    bool whiteColorAndBrightness = true;
    bool blackColorAndBrightness = true;
    bool colorOnly = true;
    std::optional<TSpaceColor> activeColor; // record order
    std::optional<std::string> lutPath;     // "-" is standard output
    std::optional<std::string> outPath;
    std::optional<std::string> expOutPath; // the solved correction as an experience
    std::optional<std::string> title, comment;
    TPngCompression png = TPngCompression::Fast;
    TOutputChoices output;
    bool help = false;
};

// The options of `solve`, for reuse by subcommands that solve first.
std::vector<TOptionSpec> SolveOptionSpecs(TSolveOptions& options);
// Parses the arguments after "solve" and checks them. Throws EUsageError.
TSolveOptions ParseSolveOptions(std::span<const std::string> args);

// Most images apply works on at once.
constexpr int32_t kMaxJobs = 1024;

struct TApplyOptions {
    std::string expPath;
    std::vector<std::string> images; // in the order given
    std::string outDir;
    int32_t jobs = 0; // 0: one per core
    TPngCompression png = TPngCompression::Fast;
    TOutputChoices output;
    bool help = false;
};

// Parses the arguments after "apply": --exp FILE, --out-dir DIR, --jobs N, --png-compression,
// one IMAGE or more. Throws EUsageError.
TApplyOptions ParseApplyOptions(std::span<const std::string> args);

struct TExportCubeOptions {
    std::string expPath;
    std::string outPath; // "-" is standard output
    int32_t size3d = 0;  // 0: the 1D table; otherwise the edge of a 3D table (--3d N)
    bool help = false;
};

// Parses the arguments after "export-cube": --exp FILE, --3d N and the output file. Throws EUsageError.
TExportCubeOptions ParseExportCubeOptions(std::span<const std::string> args);
