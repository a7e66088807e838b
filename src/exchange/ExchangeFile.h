#pragma once
// The image exchange file: "PSPF", a 32-byte header, then Height rows of RowBytes bytes.
// All fields are 32-bit little-endian, signed.
//
// 16-bit documents (an extension older workspaces refuse as an unknown mode): Mode is 11 (the
// host's RGB48), Planes still counts channels, and every sample is two bytes, little-endian, with
// the host's own values, 0..32768 (0x8000 is full scale). A row holds Width * Planes * 2 pixel
// bytes. The module copies the host's block unchanged either way; the workspace widens the samples
// to 0..65535 on reading and narrows them again on writing, exactly, so that an unchanged sample
// goes back to the host as it came. Mode 3 files are as they always were.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/ImageDesc.h"

struct TExchangeHeader {
    int32_t HeaderSize = 32;
    int32_t Mode = 3;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t RowBytes = 0;
    int32_t Planes = 3;
};
constexpr size_t kExchangeHeaderBytes = 32;
constexpr size_t kExchangeRowsOffset = 4 + kExchangeHeaderBytes;
constexpr int32_t kExchangeModeRGB = 3;
constexpr int32_t kExchangeModeRGB48 = 11;
// Bytes of one sample in a file of this mode.
constexpr int32_t ExchangeSampleBytes(int32_t mode) {
    return mode == kExchangeModeRGB48 ? 2 : 1;
}

// The host's 16-bit scale (0..32768) to the full one (0..65535) and back, rounded to nearest (ties
// to even). Narrowing the widened value gives back the host's value for every v in 0..32768;
// values above 32768 (no host sends them) count as full scale.
uint16_t WidenHostSample(uint16_t v);
uint16_t NarrowToHostSample(uint16_t v);

// A 16-bit image as the workspace holds it: blue, green, red samples (0..65535) a pixel, the
// channel order of TBgrImage, rows without padding.
struct TBgr16Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> samples;
    // Throws std::bad_alloc when the memory cannot be had; the image is then left as it was.
    void Allocate(int32_t w, int32_t h);
    uint16_t* Row(int32_t y) { return samples.data() + size_t(y) * size_t(width) * 3; }
    const uint16_t* Row(int32_t y) const { return samples.data() + size_t(y) * size_t(width) * 3; }
    bool Empty() const { return samples.empty(); }
};
// The workspace keeps its image rectangle in 16-bit values.
constexpr int32_t kExchangeMaxSide = 65535;

enum class TExchangeStatus {
    Ok,
    NoView,       // the file is missing or cannot be mapped
    BadMagic,     // first four bytes are not "PSPF"
    BadMode,      // mode other than 3 or 11 (workspace side)
    BadLayout,    // header values impossible (negative sizes, Planes < 3, row shorter than its pixels)
    Truncated,    // declared rows do not fit in the file
    SizeMismatch, // width, height or mode differ from the host's (module side)
    WriteFailed,
};
const char* ExchangeStatusText(TExchangeStatus status);

// Magic and header only: NoView for an empty view, BadMagic, Truncated when the header is cut off.
TExchangeStatus ReadExchangeHeader(std::span<const uint8_t> view, TExchangeHeader& header);
// Checks the header's values and that every declared row lies inside a view of viewSize bytes.
TExchangeStatus CheckExchangeLayout(const TExchangeHeader& header, uint64_t viewSize);
// Reads magic and header from a mapped view and checks that the declared rows fit inside it.
// On Ok, `rows` points at row 0 inside `view` (4 + HeaderSize bytes in).
TExchangeStatus ParseExchange(std::span<const uint8_t> view, TExchangeHeader& header, const uint8_t*& rows);
// Writes magic and header: the first kExchangeRowsOffset bytes of view.
void WriteExchangeHeader(uint8_t* view, const TExchangeHeader& header);

// Workspace side: builds the initial image from the file (red-green-blue to blue-green-red).
// On any failure `image` is left as it was. Throws std::bad_alloc when the image cannot be had.
// Without `deep` only mode 3 is read. With it a mode 11 file fills `deep` (widened to 0..65535)
// and `image` with its reduction to 8 bits, round(v / 257); a mode 3 file empties `deep`.
TExchangeStatus LoadPhotoshopData(const std::string& path, TBgrImage& image, TBgr16Image* deep = nullptr);
// The same over a view already in memory.
TExchangeStatus LoadExchangeImage(std::span<const uint8_t> view, TBgrImage& image,
                                  TBgr16Image* deep = nullptr);
// round(v / 257) of every sample into `image` (allocated to the same size).
void ReduceTo8Bits(const TBgr16Image& deep, TBgrImage& image);
// The rows y0..y1-1 only, into an image of the same size.
void ReduceRowsTo8Bits(const TBgr16Image& deep, TBgrImage& image, int32_t y0, int32_t y1);
// Workspace side: replaces the file's content with the result image. False when the result cannot
// be written whole (full disk, a folder without write access); the file then holds what it held.
bool SavePhotoshopData(const std::string& path, const TImageDesc& result);
// The same for a 16-bit result: a mode 11 file, samples narrowed to 0..32768, rows padded to a
// multiple of 4 bytes.
bool SavePhotoshopData16(const std::string& path, const TBgr16Image& result);

// Module side, parameters of the host buffers.
struct THostBuffer {
    uint8_t* data = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0, height = 0; // of the host's rectangle
    int32_t planes = 3;
    int32_t mode = 3;
};
// Module side: SetSize(36 + RowBytes*Height), map, write magic, header and the input block
// (RowBytes*Height bytes from inData) in one piece. NoView when the file cannot be given that
// length, WriteFailed when its bytes cannot all be written (a full disk); BadLayout for negative
// sizes.
TExchangeStatus WriteHostExchange(const std::string& path, const TExchangeHeader& header,
                                  const uint8_t* inData);
// Module side, after the program ended with 0: checks magic, then width, height and mode against
// the host's output rectangle, then copies rows (equal planes) or pixels (3 samples each) into it.
// NoView/BadMagic/Truncated/BadLayout: nothing copied, nothing shown.
// SizeMismatch: nothing copied, the caller shows "Transfer image data error.".
TExchangeStatus ReadBackHostExchange(const std::string& path, const THostBuffer& out);
#ifdef _WIN32
TExchangeStatus WriteHostExchange(const std::wstring& path, const TExchangeHeader& header,
                                  const uint8_t* inData);
TExchangeStatus ReadBackHostExchange(const std::wstring& path, const THostBuffer& out);
#endif
// The read-back over a view already in memory.
TExchangeStatus CopyExchangeToHost(std::span<const uint8_t> view, const THostBuffer& out);
