#pragma once
// Two ways to read a PNG. Ours (PngReader.cpp) takes the common files: 8- and 16-bit gray, gray
// with alpha, RGB and RGBA, not interlaced, with no palette or transparency chunk; it inflates the
// whole image data at once with libdeflate and undoes the row filters itself. libpng
// (ImagePng.cpp) reads everything else, and every file ours finds anything wrong with, so its
// verdict and its words stand for every damaged file.

#include <cstdint>
#include <memory>

#include "ImageIO.h"

// libpng's reading, as DecodePng read every file before; kept for the files ours does not take
// and as the reference the tests and the benchmark compare with.
void DecodePngLibpng(TStream& in, TCliImage& image);

// The pixels of a PNG ours takes, inflated and still filtered: rows are undone in order.
class TPngRawImage {
  public:
    // Reads the stream from its start through the image data. False, having kept nothing, when the
    // file is not one we take or anything in it is wrong (a CRC, the chunk order, the zlib
    // stream or its check, too much or too little data, a row's filter type).
    bool Load(TStream& in);

    int32_t Width() const { return int32_t(width_); }
    int32_t Height() const { return int32_t(height_); }
    int Depth() const { return depth_; }
    bool Gray() const { return channels_ <= 2; }
    bool HasAlpha() const { return channels_ == 2 || channels_ == 4; }
    // Rows done so far.
    int32_t RowsDone() const { return done_; }

    // Undoes the filters of rows RowsDone()..y1-1 and stores them into `image`, whose row 0 is row
    // `first` of the file (a whole image, or a band). At depth 16 the 8-bit rows are filled too
    // when `reduce`.
    void StoreRows(int32_t y1, TCliImage& image, int32_t first = 0, bool reduce = true);
    // Releases the inflated rows.
    void Release() { raw_.reset(); }

  private:
    uint32_t width_ = 0, height_ = 0;
    int depth_ = 8, channels_ = 3;
    size_t bpp_ = 3, rowBytes_ = 0;
    std::unique_ptr<uint8_t[]> raw_;
    int32_t done_ = 0;
};

// The whole image through TPngRawImage; false, leaving `image` as it was, where Load or StoreRows is.
bool DecodePngFast(TStream& in, TCliImage& image);
