#pragma once
// The image exchange file: "PSPF", a 32-byte header, then Height rows of RowBytes bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ImageDesc.h"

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

enum class TExchangeStatus {
    Ok,
    NoView,       // the file is missing or cannot be mapped
    BadMagic,     // first four bytes are not "PSPF"
    BadMode,      // mode other than 3 (workspace side)
    BadLayout,    // header values impossible (negative sizes, Planes < 3, row shorter than its pixels)
    Truncated,    // declared rows do not fit in the file
    SizeMismatch, // width, height or mode differ from the host's (module side)
    WriteFailed,
};
const char* ExchangeStatusText(TExchangeStatus status);

// Reads magic and header from a mapped view and checks that the declared rows fit inside it.
// On Ok, `rows` points at row 0 inside `view`.
TExchangeStatus ParseExchange(std::span<const uint8_t> view, TExchangeHeader& header, const uint8_t*& rows);
void WriteExchangeHeader(uint8_t* view, const TExchangeHeader& header); // magic + header

// Workspace-side image: 24-bit blue-green-red rows padded to a multiple of 4 bytes.
struct TBgrImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> pixels;

    static int32_t StrideFor(int32_t width) { return ((width * 24 + 31) / 32) * 4; }
    // Throws std::bad_alloc when the memory cannot be had.
    void Allocate(int32_t w, int32_t h);
    TImageDesc Desc() { return {pixels.data(), width, height, stride, 3}; }
    TImageDesc Desc() const { return {const_cast<uint8_t*>(pixels.data()), width, height, stride, 3}; }
};

// Workspace side: builds the initial image from the file (red-green-blue to blue-green-red).
TExchangeStatus LoadPhotoshopData(const std::string& path, TBgrImage& image);
// Workspace side: rewrites the file with the result image. False when the view cannot be mapped.
bool SavePhotoshopData(const std::string& path, const TImageDesc& result);

// Module side, parameters of the host buffers.
struct THostBuffer {
    uint8_t* data = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0, height = 0; // of the host's rectangle
    int32_t planes = 3;
    int32_t mode = 3;
};
// Module side: SetSize(36 + RowBytes*Height), map, write magic, header and the input block.
template <class Path>
TExchangeStatus WriteHostExchange(const Path& path, const TExchangeHeader& header, const uint8_t* inData);
// Module side, after the program ended with 0: checks magic, then width, height and mode against
// the host's output rectangle, then copies rows (equal planes) or pixels (3 bytes each) into it.
// NoView/BadMagic/Truncated: nothing copied, nothing shown. SizeMismatch: "Transfer image data error.".
template <class Path>
TExchangeStatus ReadBackHostExchange(const Path& path, const THostBuffer& out);
