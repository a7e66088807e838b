#pragma once
// The images of the workspace state as the main window's panes paint them.

#include "engine/Image.h"
#include "workspace/win32/GXBitmap.h"

// The layer's bitmap over the state's own pixel memory, so that the state stays the one copy of
// the image.
class TStateBitmap : public TGXBitmap {
  public:
    TStateBitmap() = default;
    ~TStateBitmap() override { L_FreeBitmap(&handle_); }
    TStateBitmap(const TStateBitmap&) = delete;
    TStateBitmap& operator=(const TStateBitmap&) = delete;

    // Describes the image's memory; again after the image was reallocated.
    bool Attach(TBgrImage& image);
    int32_t Width() const override { return handle_.Width; }
    int32_t Height() const override { return handle_.Height; }
    TGXPixels* Pixels() override { return &pixels_; }
    bool Paint(HDC dc, const RECT& src, const RECT& dst) override;

  private:
    TLBitmapHandle handle_;
    TGXPixels pixels_;
};
