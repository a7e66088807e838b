#include "workspace/win32/MainFormImages.h"

bool TStateBitmap::Attach(TBgrImage& image) {
    L_FreeBitmap(&handle_);
    if (L_CreateBitmap(&handle_, image.width, image.height, 24, image.pixels.data(), image.pixels.size()) !=
        kLSuccess)
        return false;
    pixels_.Memory = image.pixels.data();
    pixels_.Left = pixels_.Top = 0;
    pixels_.Width = image.width;
    pixels_.Height = image.height;
    pixels_.Stride = image.stride;
    pixels_.Format = kFormatBGR24;
    pixels_.BytesPerPixel = 3;
    return true;
}

bool TStateBitmap::Paint(HDC dc, const RECT& src, const RECT& dst) {
    return L_PaintDC(dc, &handle_, &src, &dst, SRCCOPY) == kLSuccess;
}
