#pragma once
// Image files through the Windows Imaging Component: PNG, JPEG, TIFF, BMP (and whatever else WIC decodes).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Pixels as red, green, blue, alpha; rows of width * 4 bytes, top row first.
struct TRgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Larger pictures are refused before any pixel memory is asked for.
inline constexpr uint64_t kMaxWicImagePixels = uint64_t(1) << 28;

// All return false with a readable reason. COM must be initialized on the calling thread.

// Decodes the first frame into the memory `allocate` gives for its size: rows of width * planes bytes,
// planes 3 (red, green, blue) or 4 (and alpha). No other copy of the whole image is made; `allocate`
// may throw std::bad_alloc.
using TPixelAllocator = std::function<uint8_t*(int32_t width, int32_t height)>;
bool ReadImageFile(const std::wstring& path, int planes, const TPixelAllocator& allocate, std::string& error);
bool ReadImageFile(const std::wstring& path, TRgbaImage& image, std::string& error);

// 16-bit files (PNG and TIFF of 16 bits a channel): whether the first frame has more than 8 bits a
// channel, and its samples as rows of width * planes values 0..65535 (red, green, blue, alpha).
using TSampleAllocator = std::function<uint16_t*(int32_t width, int32_t height)>;
bool ImageHasDeepSamples(const std::wstring& path, bool& deep, std::string& error);
bool ReadImageFile16(const std::wstring& path, int planes, const TSampleAllocator& allocate,
                     std::string& error);
// Writes 16-bit samples; only formats that keep them (.png, .tif) are taken.
bool WriteImageFile16(const std::wstring& path, const uint16_t* samples, int32_t width, int32_t height,
                      int planes, bool withAlpha, std::string& error);

// The container follows the extension (.png, .bmp, .dib, .tif/.tiff, .jpg/.jpeg).
bool ImageFormatKnown(const std::wstring& path, std::string& error);
// Pixels as ReadImageFile gives them, encoded in bands; alpha is kept where the format can.
bool WriteImageFile(const std::wstring& path, const uint8_t* pixels, int32_t width, int32_t height,
                    int planes, bool withAlpha, std::string& error);
bool WriteImageFile(const std::wstring& path, const TRgbaImage& image, bool withAlpha, std::string& error);
