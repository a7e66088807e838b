#pragma once
// The steps of `solve`, kept apart so that later subcommands can reuse them.

#include <string>

#include "CliArgs.h"
#include "ImageIO.h"
#include "engine/CorrectionData.h"
#include "engine/RefRegions.h"
#include "engine/Solver.h"

// The source image as the workspace holds it after start-up: pixels plus light and dark points.
struct TSourceImage {
    TCliImage image;
    TColorQuad light{255, 255, 255, 255};
    TColorQuad dark{0, 0, 0, 0};
};

// Throws EImageError.
void LoadSourceImage(const std::string& path, TSourceImage& source);

// Regions as the panes create them, clipped to the image. Throws EUsageError for a rectangle
// that does not overlap the image at all.
void BuildRegions(const TSolveOptions& options, const TCliImage& image, TRefRegionList& regions);

// Colours go to the solver in channel order.
TCorrectionParams BuildParams(const TSolveOptions& options, TSourceImage& source);

// Regions, parameters and one solver run on the loaded source, as one Start of the workspace.
// Returns false when the solver reports failure; throws EUsageError for a region outside the image.
bool SolveFromOptions(const TSolveOptions& options, TSourceImage& source, TCorrection& correction);

// {"tables":[[256 ints] x 4]} in channel order, with a final newline.
std::string LutJson(const TLutBlock& block);

// "-" writes to standard output. Throws std::runtime_error when the file cannot be written.
void WriteTextOutput(const std::string& path, const std::string& text);

// Applies the correction to the pixels in place (alpha unchanged; 16-bit images through the
// correction's 16-bit tables) and writes the image in `format`, or in the format of the path's
// extension when it is Unknown, at options.depth (or the image's), with its metadata unless
// options.strip. What the format cannot hold is told on stderr. Throws EImageError.
void WriteCorrectedImage(TCliImage& image, const TCorrection& correction, const std::string& path,
                         TImageFormat format = TImageFormat::Unknown, const TEncodeOptions& options = {});

// Encoding options from the command's choices.
TEncodeOptions EncodeOptionsFor(TPngCompression png, int threads, const TOutputChoices& output);

// The processors this process may run on (at least 1).
int CoreCount();
