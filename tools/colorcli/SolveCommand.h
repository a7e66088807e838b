#pragma once
// The steps of `solve`, kept apart so that later subcommands can reuse them.

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "ImageIO.h"
#include "RowStream.h"
#include "engine/CorrectionData.h"
#include "engine/Lut16.h"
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

// A correction made ready once for any number of images: its 8-bit tables composed, its 16-bit
// tables built on first need (from any thread).
class TPreparedCorrection {
  public:
    explicit TPreparedCorrection(const TCorrection& correction);
    const TCorrection& Composed() const { return composed_; }
    const TLut16Set& Luts16() const;
    // Gray stays gray when the tables of the three channels are equal at every level of `depth`.
    bool KeepsGray(int depth) const;

  private:
    TCorrection source_, composed_;
    mutable std::once_flag built16_;
    mutable std::unique_ptr<TLut16Set> luts16_;
};

// The rows of `reader` through the correction into `writer` (opened with `written`), then Finish:
// decoding, correcting and encoding overlap on threads of their own, at most ten bands in all.
// False, with the reader's error in readError, when the reader failed; the writer's and the
// correction's errors are thrown.
bool CorrectBands(TImageReader& reader, TImageWriter& writer, const TPreparedCorrection& correction,
                  const TImageHeader& written, int threads, std::exception_ptr& readError);

// Rows from `reader` through the correction (alpha unchanged; 16-bit samples through the 16-bit
// tables) into `path`, in `format` (or the path's extension's when Unknown), at options.depth (or
// the input's), with the metadata unless options.strip. Decoding, correcting and encoding overlap
// on their own threads, a few bands apart. Gray output when the input is gray and KeepsGray. The
// notes for stderr are appended to `notes`, whole lines. Nothing is left at `path` when any step
// fails. Throws EImageError naming `inputName` for a reading error and `path` for a writing one.
void WriteCorrectedImage(TImageReader& reader, const std::string& inputName,
                         const TPreparedCorrection& correction, const std::string& path, TImageFormat format,
                         const TEncodeOptions& options, std::vector<std::string>& notes);
// The same for an image in memory (which is given up) and notes straight to stderr.
void WriteCorrectedImage(TCliImage& image, const TCorrection& correction, const std::string& path,
                         TImageFormat format = TImageFormat::Unknown, const TEncodeOptions& options = {});

// Encoding options from the command's choices.
TEncodeOptions EncodeOptionsFor(TPngCompression png, int threads, const TOutputChoices& output);

// The processors this process may run on (at least 1).
int CoreCount();
