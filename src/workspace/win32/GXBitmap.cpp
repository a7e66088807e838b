#include "workspace/win32/GXBitmap.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

BITMAPINFOHEADER Header(int32_t width, int32_t rows) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = -rows; // top-down, as the memory is laid out
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    return h;
}

bool ValidBitmap(const TLBitmapHandle* b) {
    return b && b->Data && b->Width > 0 && b->Height > 0 && b->BitsPerPixel == 24 &&
           b->BytesPerLine == StrideFor(b->Width);
}

} // namespace

int L_CreateBitmap(TLBitmapHandle* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t* data,
                   size_t size) {
    if (!bitmap || !data || width <= 0 || height <= 0 || bitsPerPixel != 24) return kLErrorInvalidParameter;
    const int32_t stride = StrideFor(width);
    if (stride <= 0 || static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > size)
        return kLErrorInvalidParameter;
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->BitsPerPixel = 24;
    bitmap->BytesPerLine = stride;
    bitmap->Data = data;
    bitmap->Size = size;
    bitmap->Allocated = true;
    return kLSuccess;
}

int L_FreeBitmap(TLBitmapHandle* bitmap) {
    if (!bitmap) return kLErrorInvalidParameter;
    *bitmap = TLBitmapHandle{};
    return kLSuccess;
}

int L_PaintDC(HDC dc, const TLBitmapHandle* bitmap, const RECT* src, const RECT* dst, DWORD rop) {
    if (!dc || !ValidBitmap(bitmap) || !src || !dst) return kLErrorInvalidParameter;
    RECT s = *src;
    if (s.left < 0 || s.top < 0 || s.right > bitmap->Width || s.bottom > bitmap->Height ||
        s.right <= s.left || s.bottom <= s.top)
        return kLErrorInvalidParameter;
    if (dst->right <= dst->left || dst->bottom <= dst->top) return kLErrorInvalidParameter;
    // Hand GDI only the source rows, so that the row origin of top-down bitmaps cannot differ
    // between implementations.
    const int32_t rows = s.bottom - s.top;
    BITMAPINFO info{};
    info.bmiHeader = Header(bitmap->Width, rows);
    const uint8_t* bits = bitmap->Data + static_cast<size_t>(s.top) * bitmap->BytesPerLine;
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    const int lines = StretchDIBits(dc, dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top,
                                    s.left, 0, s.right - s.left, rows, bits, &info, DIB_RGB_COLORS, rop);
    if (oldMode) SetStretchBltMode(dc, oldMode);
    return lines == 0 || lines == static_cast<int>(GDI_ERROR) ? kLErrorPaint : kLSuccess;
}

int L_PrintBitmapExt(HDC dc, const TLBitmapHandle* bitmap, int x, int y, int width, int height) {
    if (!dc || !ValidBitmap(bitmap) || width <= 0 || height <= 0) return kLErrorInvalidParameter;
    BITMAPINFO info{};
    info.bmiHeader = Header(bitmap->Width, bitmap->Height);
    const int oldMode = SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr); // required after choosing HALFTONE
    const int lines = StretchDIBits(dc, x, y, width, height, 0, 0, bitmap->Width, bitmap->Height,
                                    bitmap->Data, &info, DIB_RGB_COLORS, SRCCOPY);
    if (oldMode) SetStretchBltMode(dc, oldMode);
    return lines == 0 || lines == static_cast<int>(GDI_ERROR) ? kLErrorPaint : kLSuccess;
}

bool TGXLTBitmap::Paint(HDC dc, const RECT& src, const RECT& dst) {
    return L_PaintDC(dc, &handle_, &src, &dst, SRCCOPY) == kLSuccess;
}

bool TGXLTBitmap::Create(int32_t width, int32_t height, uint32_t format) {
    Destroy();
    if (format != kFormatBGR24 || width <= 0 || height <= 0) return false;
    const int32_t stride = StrideFor(width);
    const uint64_t size = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
    // Row offsets are computed in ptrdiff_t by the engine.
    if (stride <= 0 || size > static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max())) return false;
    std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[static_cast<size_t>(size)]());
    if (!memory) return false;
    TLBitmapHandle handle;
    if (L_CreateBitmap(&handle, width, height, 24, memory.get(), static_cast<size_t>(size)) != kLSuccess)
        return false;
    memory_ = std::move(memory);
    size_ = static_cast<size_t>(size);
    handle_ = handle;
    pixels_.Memory = memory_.get();
    pixels_.Left = 0;
    pixels_.Top = 0;
    pixels_.Width = width;
    pixels_.Height = height;
    pixels_.Stride = stride;
    pixels_.Format = kFormatBGR24;
    pixels_.BytesPerPixel = 3;
    return true;
}

std::unique_ptr<TGXLTBitmap> TGXLTBitmap::Clone() const {
    auto copy = std::make_unique<TGXLTBitmap>();
    if (Empty()) return copy;
    if (!copy->Create(handle_.Width, handle_.Height, pixels_.Format)) return nullptr;
    std::memcpy(copy->memory_.get(), memory_.get(), size_);
    return copy;
}

void TGXLTBitmap::Destroy() {
    if (handle_.Allocated) L_FreeBitmap(&handle_);
    memory_.reset();
    size_ = 0;
    pixels_ = TGXLTPixels{};
}
