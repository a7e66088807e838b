// colorcli's command line over arbitrary arguments: every parser returns consistent options or
// throws EUsageError, whatever the bytes. Arguments are separated by NUL bytes; the first byte
// picks the subcommand or the value parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "ImageIO.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

void ValueParsers(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        try {
            const int32_t v = ParseInt32(a, "n");
            // Whatever is accepted reads back the same once written plainly.
            Require(ParseInt32(std::to_string(v), "n") == v);
        } catch (const EUsageError&) {
        }
        try {
            const TRect r = ParseRect(a, "--white");
            const TRect again = ParseRect(std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                              std::to_string(r.right) + "," + std::to_string(r.bottom),
                                          "--white");
            Require(again == r);
        } catch (const EUsageError&) {
        }
        try {
            const TSpaceColor c = ParseColor(a, "--white-target");
            for (uint16_t component : c.c)
                Require(component <= 255);
        } catch (const EUsageError&) {
        }
        try {
            Require(ParseLevel(a, "--white-level") <= 4);
        } catch (const EUsageError&) {
        }
        try {
            ParseColorAndBrightness(a, "--white-mode");
        } catch (const EUsageError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> args(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(char(data[i]));
    }
    try {
        switch (data[0] % 4) {
        case 0: {
            const TSolveOptions o = ParseSolveOptions(args);
            Require(o.whiteLevel <= 4 && o.blackLevel <= 4);
            Require(o.colors.empty() || o.help || o.activeColor.has_value());
            if (o.outPath) Require(FormatFromExtension(*o.outPath) != TImageFormat::Unknown);
            break;
        }
        case 1: {
            const TApplyOptions o = ParseApplyOptions(args);
            Require(o.help || (!o.expPath.empty() && !o.outDir.empty() && !o.images.empty()));
            break;
        }
        case 2: {
            const TExportCubeOptions o = ParseExportCubeOptions(args);
            Require(o.help || (!o.expPath.empty() && !o.outPath.empty()));
            break;
        }
        default:
            ValueParsers(args);
            break;
        }
    } catch (const EUsageError&) {
    }
    return 0;
}
