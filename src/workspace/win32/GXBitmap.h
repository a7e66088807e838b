#pragma once
// The image holder of the workspace and the small imaging layer under it: a 24-bit bitmap over
// memory the holder owns, painted onto device contexts with StretchDIBits.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/Image.h"
#include "engine/ImageDesc.h"

// Results of the imaging calls: 1 is success, anything else a failure.
inline constexpr int kLSuccess = 1;
inline constexpr int kLErrorInvalidParameter = -13;
inline constexpr int kLErrorPaint = -14;

// The one pixel format: 24 bits, bytes blue, green, red, 8 bits each.
inline constexpr uint32_t kFormatBGR24 = 0x1012; // 4114

// A bitmap of the imaging layer. It does not own its memory.
struct TLBitmapHandle {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t BytesPerLine = 0;
    uint8_t* Data = nullptr; // row 0 at the top
    size_t Size = 0;
    bool Allocated = false;
};

// Makes `bitmap` describe `data` (at least stride x height bytes). Only 24 bits per pixel.
int L_CreateBitmap(TLBitmapHandle* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t* data,
                   size_t size);
int L_FreeBitmap(TLBitmapHandle* bitmap);
// Copies the bitmap's `src` (bitmap pixels) onto `dst` (device units) with raster operation
// `rop`, scaling by nearest pixel.
int L_PaintDC(HDC dc, const TLBitmapHandle* bitmap, const RECT* src, const RECT* dst, DWORD rop);
// The whole bitmap onto a printer's rectangle, smoothed (printers scale by large factors).
int L_PrintBitmapExt(HDC dc, const TLBitmapHandle* bitmap, int x, int y, int width, int height);

// Pixel accessor of a holder. Pixel (x, y) is at Memory + (y - Top) * Stride + (x - Left) * BytesPerPixel.
class TGXPixels {
  public:
    virtual ~TGXPixels() = default;

    uint8_t* Memory = nullptr;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
    uint32_t Format = kFormatBGR24;
    int32_t BytesPerPixel = 3;

    uint8_t* Pixel(int32_t x, int32_t y) const {
        return Memory + static_cast<ptrdiff_t>(y - Top) * Stride +
               static_cast<ptrdiff_t>(x - Left) * BytesPerPixel;
    }
    TImageDesc Desc() const { return {Memory, Width, Height, Stride, static_cast<uint8_t>(BytesPerPixel)}; }
};

class TGXLTPixels : public TGXPixels {};

class TGXBitmap {
  public:
    virtual ~TGXBitmap() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual TGXPixels* Pixels() = 0;
    // Source in bitmap pixels, destination in device units; true when the layer returns 1.
    virtual bool Paint(HDC dc, const RECT& src, const RECT& dst) = 0;
};

class TGXLTBitmap : public TGXBitmap {
  public:
    TGXLTBitmap() = default;
    ~TGXLTBitmap() override { Destroy(); }
    TGXLTBitmap(const TGXLTBitmap&) = delete;
    TGXLTBitmap& operator=(const TGXLTBitmap&) = delete;

    int32_t Width() const override { return handle_.Width; }
    int32_t Height() const override { return handle_.Height; }
    TGXLTPixels* Pixels() override { return &pixels_; }
    bool Paint(HDC dc, const RECT& src, const RECT& dst) override;

    // Releases any previous bitmap, then allocates stride x height bytes (zeroed) and creates the
    // layer's bitmap over them. False (and empty) for another format, a size that cannot be
    // held, or no memory.
    bool Create(int32_t width, int32_t height, uint32_t format = kFormatBGR24);
    // A new holder of the same size and format with all pixels copied; null when it cannot be made.
    std::unique_ptr<TGXLTBitmap> Clone() const;
    // Frees the layer's bitmap, then the memory.
    void Destroy();

    bool Empty() const { return !memory_; }
    int32_t Stride() const { return handle_.BytesPerLine; }
    size_t Size() const { return size_; }
    uint8_t* Memory() const { return memory_.get(); }
    TImageDesc Desc() const { return pixels_.Desc(); }
    const TLBitmapHandle& Handle() const { return handle_; }

  private:
    TLBitmapHandle handle_;
    std::unique_ptr<uint8_t[]> memory_;
    size_t size_ = 0;
    TGXLTPixels pixels_;
};
