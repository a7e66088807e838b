#pragma once
// Images as a header and then bands of rows, top row first: a reader hands them out as it decodes,
// a writer encodes them as they come, so a batch need not hold a whole image.
//
// A band is a TCliImage whose height is its number of rows: width, stride, hasAlpha, depth and gray
// as the header says, no metadata. At depth 8 the 8-bit rows (and alpha) hold the pixels; at depth 16
// pixels16 does (alpha inside it) and the 8-bit rows are not used (they may be empty).

#include <cstdint>
#include <memory>
#include <string>

#include "ImageIO.h"
#include "engine/Stream.h"

// What is known of an image before its rows: everything a writer needs to start its file.
struct TImageHeader {
    int32_t width = 0;
    int32_t height = 0;
    bool hasAlpha = false;
    uint8_t depth = 8; // 8, or 16
    bool gray = false;
    TImageMetadata meta;
};

// Decodes one image. Open* reads the header (or throws EImageError); ReadBand then gives the next
// rows until none are left. Calls never overlap; they may come from different threads in turn.
class TImageReader {
  public:
    virtual ~TImageReader() = default;
    const TImageHeader& Header() const { return header_; }
    // Fills `band` (reshaped with ShapeBand, its buffers reused) with the next rows; false, with
    // `band` untouched, once every row was given. Throws EImageError for bad or missing data.
    virtual bool ReadBand(TCliImage& band) = 0;

  protected:
    TImageHeader header_;
};

// Encodes one image into the stream it was opened on, in order as bands arrive. All calls come
// from one thread; Finish once, after the last row. A writer destroyed before Finish leaves the
// stream unfinished (the save it belongs to is then abandoned). Throws EImageError, or the
// stream's EStreamError when the bytes cannot be written.
class TImageWriter {
  public:
    virtual ~TImageWriter() = default;
    // `band` follows the rows written so far. The writer may change its contents (the caller
    // reshapes it before it is used again).
    virtual void WriteBand(TCliImage& band) = 0;
    virtual void Finish() = 0;
};

// Rows of a band for images `width` wide: about a megabyte and a half of pixels, a multiple of 16
// rows (whole JPEG MCU rows), at least 16. Readers may give other heights; this is the usual one.
int32_t BandRowsFor(int32_t width, int depth, bool alpha);
// Gives `band` the header's shape for `rows` rows, reusing its buffers: the 8-bit rows and alpha at
// depth 8, pixels16 at depth 16 (plus the 8-bit rows too when `with8`). Contents are unspecified.
void ShapeBand(TCliImage& band, const TImageHeader& header, int32_t rows, bool with8 = false);

// `threads`: how many threads the reader may keep busy (decoding independent pieces at once).
// Each reads the stream from its start; the stream must outlive the reader.
std::unique_ptr<TImageReader> OpenPngReader(TStream& in, int threads);
std::unique_ptr<TImageReader> OpenJpegReader(TStream& in, int threads);
std::unique_ptr<TImageReader> OpenTiffReader(TStream& in, int threads);
// Any format we read, told by its first bytes (BMP and PPM decode whole at the open).
std::unique_ptr<TImageReader> OpenImageReader(TStream& in, int threads);

// An image file opened for reading: the reader reads the stream, which it must not outlive.
// Throws EImageError naming the path, in LoadImageFile's words.
struct TImageFileInput {
    std::unique_ptr<TFileStream> stream;
    std::unique_ptr<TImageReader> reader;
    TImageFormat format = TImageFormat::Unknown;
};
TImageFileInput OpenImageFileReader(const std::string& path, int threads);

// `header` is the file to write: its depth is the written depth (8, or 16 for PNG and TIFF), its
// gray and meta are written as given (meta already stripped when asked). Formats without alpha
// leave it out. Anything of meta the format cannot hold is appended to *options.dropped, by the
// time Finish returns. options.threads: threads the writer may keep busy. The stream must outlive
// the writer and is written only forward, except that a TIFF writer may seek back over what it wrote.
std::unique_ptr<TImageWriter> OpenPngWriter(TStream& out, const TImageHeader& header,
                                            const TEncodeOptions& options);
std::unique_ptr<TImageWriter> OpenJpegWriter(TStream& out, const TImageHeader& header,
                                             const TEncodeOptions& options);
std::unique_ptr<TImageWriter> OpenTiffWriter(TStream& out, const TImageHeader& header,
                                             const TEncodeOptions& options);
std::unique_ptr<TImageWriter> OpenImageWriter(TStream& out, TImageFormat format, const TImageHeader& header,
                                              const TEncodeOptions& options);

// Whole-image stand-ins that any format can use: the reader decodes everything at the open and
// gives it as one band; the writer gathers the bands and encodes at Finish.
using TWholeDecode = void (*)(TStream& in, TCliImage& image);
std::unique_ptr<TImageReader> OpenWholeImageReader(TStream& in, TWholeDecode decode);
// An image already in memory, given up to the reader.
std::unique_ptr<TImageReader> OpenWholeImageReader(TCliImage&& image);
using TWholeEncode = void (*)(const TCliImage& image, TStream& out, const TEncodeOptions& options);
std::unique_ptr<TImageWriter> OpenWholeImageWriter(TStream& out, const TImageHeader& header,
                                                   const TEncodeOptions& options, TWholeEncode encode);
