#pragma once
// Two ways to read a PNG. Ours (PngReader.cpp) takes the common files: 8- and 16-bit gray, gray
// with alpha, RGB and RGBA, not interlaced, with no palette or transparency chunk; it inflates the
// image data a row at a time and undoes the row filters itself. libpng (ImagePng.cpp) reads
// everything else, and every file ours finds anything wrong with, so its verdict and its words
// stand for every damaged file.

#include <cstdint>
#include <memory>
#include <string>

#include "ImageIO.h"

// libpng's reading, as DecodePng read every file before; kept for the files ours does not take
// and as the reference the tests and the benchmark compare with.
void DecodePngLibpng(TStream& in, TCliImage& image);
// What libpng says of the file, reading it a row at a time and keeping none: its refusal as
// DecodePngLibpng words it, or empty when it takes the file.
std::string PngLibpngVerdict(TStream& in);

// What our readers share: the header and the chunks before the image data, and a row's samples
// into an image.
class TPngRows {
  public:
    int32_t Width() const { return int32_t(width_); }
    int32_t Height() const { return int32_t(height_); }
    int Depth() const { return depth_; }
    bool Gray() const { return channels_ <= 2; }
    bool HasAlpha() const { return channels_ == 2 || channels_ == 4; }
    // Rows done so far.
    int32_t RowsDone() const { return done_; }

  protected:
    // Reads the stream from its start through the header of the first IDAT. False when the file is
    // not one we take or anything before its image data is wrong (a CRC, the chunk order).
    bool ReadHead(TStream& in, uint32_t& dataLength);
    // Checks a chunk's header (`chunk`, just read): its type, and a length that fits the file.
    bool ChunkHeader(TStream& in, const uint8_t* chunk, uint32_t& length);
    static bool CrcMatches(TStream& in, uint32_t crc);
    // One unfiltered row into row `y` of `image`; at depth 16 the 8-bit rows too when `reduce`.
    void StoreRow(const uint8_t* s, TCliImage& image, int32_t y, bool reduce) const;

    uint32_t width_ = 0, height_ = 0;
    int depth_ = 8, channels_ = 3;
    size_t bpp_ = 3, rowBytes_ = 0;
    uint64_t rawBytes_ = 0; // the filtered rows
    int32_t done_ = 0;
};

// The rows of a PNG ours takes, inflated by zlib a row at a time as they are asked for: nothing of
// the image is held but the row above.
class TPngStreamedRows : public TPngRows {
  public:
    TPngStreamedRows();
    ~TPngStreamedRows();
    TPngStreamedRows(const TPngStreamedRows&) = delete;
    TPngStreamedRows& operator=(const TPngStreamedRows&) = delete;
    // Reads the stream from its start up to the image data; false when the file is not one we take.
    bool Open(TStream& in);
    // The next `rows` rows into rows `at`.. of `image` (a band, or the whole image), with the 8-bit
    // rows of a 16-bit image when `reduce`; after the last row, the rest of the stream is read and
    // its check checked. False for any fault: the data ends, a CRC, the zlib stream, a filter type.
    bool Next(int32_t rows, TCliImage& image, int32_t at, bool reduce);

  private:
    bool Fill();
    bool Inflate(uint8_t* out, size_t n, bool& ended);

    struct TState;
    std::unique_ptr<TState> state_;
};
// The whole image through TPngStreamedRows, its rows allocated as they arrive; false, leaving
// `image` as it was, where Open or Next is.
bool DecodePngFast(TStream& in, TCliImage& image);
