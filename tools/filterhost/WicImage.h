#pragma once
// Image files through the Windows Imaging Component: PNG, JPEG, TIFF, BMP (and whatever else WIC decodes).

#include <cstdint>
#include <string>
#include <vector>

// Pixels as red, green, blue, alpha; rows of width * 4 bytes, top row first.
struct TRgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Both return false with a readable reason. COM must be initialized on the calling thread.
bool ReadImageFile(const std::wstring& path, TRgbaImage& image, std::string& error);
// The container follows the extension (.png, .bmp, .tif/.tiff, .jpg/.jpeg); alpha is kept where the format
// can.
bool WriteImageFile(const std::wstring& path, const TRgbaImage& image, bool withAlpha, std::string& error);
