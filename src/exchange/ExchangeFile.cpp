#include "exchange/ExchangeFile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <random>

#include "exchange/FileMapping.h"

namespace {

constexpr uint8_t kMagic[4] = {'P', 'S', 'P', 'F'};

int32_t GetI32(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

void PutI32(uint8_t* p, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

template <class Path>
TExchangeStatus WriteHost(const Path& path, const TExchangeHeader& header, const uint8_t* inData) {
    if (header.RowBytes < 0 || header.Height < 0) return TExchangeStatus::BadLayout;
    const uint64_t block = uint64_t(header.RowBytes) * uint64_t(header.Height);
    const uint64_t total = kExchangeRowsOffset + block;
    TFileMapping file(path);
    if (!file.SetSize(total) || block > SIZE_MAX) return TExchangeStatus::NoView;
    // Written through the file, not a view: the extended file may have no disk space behind it, and
    // a full disk must be an error here rather than a fault in the middle of the copy.
    uint8_t head[kExchangeRowsOffset];
    WriteExchangeHeader(head, header);
    if (!file.Write(0, head, sizeof head)) return TExchangeStatus::WriteFailed;
    if (block && !file.Write(kExchangeRowsOffset, inData, static_cast<size_t>(block)))
        return TExchangeStatus::WriteFailed;
    return TExchangeStatus::Ok;
}

template <class Path> TExchangeStatus ReadBackHost(const Path& path, const THostBuffer& out) {
    // A reader creates nothing: a missing file stays missing.
    TFileMapping mapping(path, TFileOpen::ReadExisting);
    TMappedView view = mapping.Map(0, 0, false);
    if (!view) return TExchangeStatus::NoView;
    return CopyExchangeToHost(view.Bytes(), out);
}

// A name beside `path` that no one else is likely to take; CreateNew settles the rest.
std::string SiblingName(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return path + "." + std::to_string(seed) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt) + ".new";
}

} // namespace

const char* ExchangeStatusText(TExchangeStatus status) {
    switch (status) {
    case TExchangeStatus::Ok:
        return "no error";
    case TExchangeStatus::NoView:
        return "the exchange file cannot be opened or mapped";
    case TExchangeStatus::BadMagic:
        return "the exchange file does not begin with PSPF";
    case TExchangeStatus::BadMode:
        return "the exchange file does not hold an RGB image";
    case TExchangeStatus::BadLayout:
        return "the exchange file's header holds impossible values";
    case TExchangeStatus::Truncated:
        return "the exchange file is shorter than its header says";
    case TExchangeStatus::SizeMismatch:
        return "the exchange file does not match the host's image";
    case TExchangeStatus::WriteFailed:
        return "the exchange file cannot be written";
    }
    return "unknown exchange status";
}

TExchangeStatus ReadExchangeHeader(std::span<const uint8_t> view, TExchangeHeader& header) {
    if (view.empty()) return TExchangeStatus::NoView;
    if (view.size() >= sizeof kMagic && std::memcmp(view.data(), kMagic, sizeof kMagic) != 0)
        return TExchangeStatus::BadMagic;
    if (view.size() < kExchangeRowsOffset) return TExchangeStatus::Truncated;
    const uint8_t* p = view.data() + sizeof kMagic;
    TExchangeHeader h;
    h.HeaderSize = GetI32(p + 0);
    h.Mode = GetI32(p + 4);
    h.Left = GetI32(p + 8);
    h.Top = GetI32(p + 12);
    h.Width = GetI32(p + 16);
    h.Height = GetI32(p + 20);
    h.RowBytes = GetI32(p + 24);
    h.Planes = GetI32(p + 28);
    header = h;
    return TExchangeStatus::Ok;
}

TExchangeStatus CheckExchangeLayout(const TExchangeHeader& h, uint64_t viewSize) {
    if (h.HeaderSize < 0 || h.Width < 0 || h.Height < 0 || h.RowBytes < 0 || h.Planes < 3)
        return TExchangeStatus::BadLayout;
    // Every value is below 2^31, so these sums and products stay far below 2^64.
    const uint64_t pixelBytes =
        uint64_t(h.Width) * uint64_t(h.Planes) * uint64_t(ExchangeSampleBytes(h.Mode));
    const uint64_t rowsStart = sizeof kMagic + uint64_t(h.HeaderSize);
    if (h.Width == 0 || h.Height == 0)
        return rowsStart <= viewSize ? TExchangeStatus::Ok : TExchangeStatus::Truncated;
    if (uint64_t(h.RowBytes) < pixelBytes) return TExchangeStatus::BadLayout;
    const uint64_t end = rowsStart + uint64_t(h.Height - 1) * uint64_t(h.RowBytes) + pixelBytes;
    return end <= viewSize ? TExchangeStatus::Ok : TExchangeStatus::Truncated;
}

TExchangeStatus ParseExchange(std::span<const uint8_t> view, TExchangeHeader& header, const uint8_t*& rows) {
    TExchangeHeader h;
    TExchangeStatus status = ReadExchangeHeader(view, h);
    if (status == TExchangeStatus::Ok) status = CheckExchangeLayout(h, view.size());
    if (status != TExchangeStatus::Ok) return status;
    header = h;
    rows = view.data() + sizeof kMagic + h.HeaderSize;
    return TExchangeStatus::Ok;
}

void WriteExchangeHeader(uint8_t* view, const TExchangeHeader& h) {
    std::memcpy(view, kMagic, sizeof kMagic);
    uint8_t* p = view + sizeof kMagic;
    PutI32(p + 0, h.HeaderSize);
    PutI32(p + 4, h.Mode);
    PutI32(p + 8, h.Left);
    PutI32(p + 12, h.Top);
    PutI32(p + 16, h.Width);
    PutI32(p + 20, h.Height);
    PutI32(p + 24, h.RowBytes);
    PutI32(p + 28, h.Planes);
}

uint16_t WidenHostSample(uint16_t v) {
    if (v >= 32768) return 65535;
    const uint32_t n = uint32_t(v) * 65535u;
    uint32_t q = n >> 15;
    const uint32_t r = n & 32767u;
    if (r > 16384 || (r == 16384 && (q & 1))) ++q;
    return uint16_t(q);
}

uint16_t NarrowToHostSample(uint16_t v) {
    // 65535 is odd, so the remainder is never exactly half.
    const uint32_t n = uint32_t(v) << 15;
    uint32_t q = n / 65535u;
    if (2 * (n % 65535u) > 65535u) ++q;
    return uint16_t(q);
}

void TBgr16Image::Allocate(int32_t w, int32_t h) {
    if (w < 0 || h < 0) throw std::bad_alloc();
    const uint64_t count = uint64_t(w) * uint64_t(h) * 3;
    std::vector<uint16_t> memory;
    if (count > memory.max_size()) throw std::bad_alloc();
    memory.resize(static_cast<size_t>(count));
    samples.swap(memory);
    width = w;
    height = h;
}

namespace {

// round(v / 257) for every 16-bit value, ties to even (there are none: 257 is odd).
const uint8_t* ReductionTable() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            t[v] = uint8_t((v + 128) / 257);
        return t;
    }();
    return table.data();
}

// Host samples (0..32768) to full ones: a table, as every sample of the image goes through it.
const uint16_t* WideningTable() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            t[v] = WidenHostSample(uint16_t(v));
        return t;
    }();
    return table.data();
}

uint16_t GetU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

void ReduceRowsTo8Bits(const TBgr16Image& deep, TBgrImage& image, int32_t y0, int32_t y1) {
    const uint8_t* reduce = ReductionTable();
    for (int32_t y = y0; y < y1; ++y) {
        const uint16_t* s = deep.Row(y);
        uint8_t* d = image.Row(y);
        for (size_t i = 0, n = size_t(deep.width) * 3; i < n; ++i)
            d[i] = reduce[s[i]];
    }
}

void ReduceTo8Bits(const TBgr16Image& deep, TBgrImage& image) {
    if (image.width != deep.width || image.height != deep.height) image.Allocate(deep.width, deep.height);
    ReduceRowsTo8Bits(deep, image, 0, deep.height);
}

TExchangeStatus LoadExchangeImage(std::span<const uint8_t> view, TBgrImage& image, TBgr16Image* deep) {
    TExchangeHeader h;
    TExchangeStatus status = ReadExchangeHeader(view, h);
    if (status != TExchangeStatus::Ok) return status;
    if (h.Mode != kExchangeModeRGB && !(deep && h.Mode == kExchangeModeRGB48))
        return TExchangeStatus::BadMode;
    if ((status = CheckExchangeLayout(h, view.size())) != TExchangeStatus::Ok) return status;
    if (h.Width > kExchangeMaxSide || h.Height > kExchangeMaxSide) return TExchangeStatus::BadLayout;
    const uint8_t* rows = view.data() + sizeof kMagic + h.HeaderSize;
    TBgrImage built;
    built.Allocate(h.Width, h.Height);
    if (h.Mode == kExchangeModeRGB48) {
        TBgr16Image wide;
        wide.Allocate(h.Width, h.Height);
        const uint16_t* widen = WideningTable();
        const size_t step = size_t(h.Planes) * 2;
        for (int32_t y = 0; h.Width > 0 && y < h.Height; ++y) {
            const uint8_t* src = rows + size_t(y) * size_t(h.RowBytes);
            uint16_t* dst = wide.Row(y);
            for (int32_t x = 0; x < h.Width; ++x, src += step, dst += 3) {
                dst[0] = widen[GetU16(src + 4)];
                dst[1] = widen[GetU16(src + 2)];
                dst[2] = widen[GetU16(src)];
            }
        }
        ReduceRowsTo8Bits(wide, built, 0, h.Height);
        image = std::move(built);
        *deep = std::move(wide);
        return TExchangeStatus::Ok;
    }
    for (int32_t y = 0; h.Width > 0 && y < h.Height; ++y) {
        const uint8_t* src = rows + size_t(y) * size_t(h.RowBytes);
        uint8_t* dst = built.pixels.data() + size_t(y) * size_t(built.stride);
        for (int32_t x = 0; x < h.Width; ++x, src += h.Planes, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    image = std::move(built);
    if (deep) *deep = TBgr16Image();
    return TExchangeStatus::Ok;
}

TExchangeStatus LoadPhotoshopData(const std::string& path, TBgrImage& image, TBgr16Image* deep) {
    TFileMapping mapping(path, TFileOpen::ReadExisting);
    TMappedView view = mapping.Map(0, 0, false);
    if (!view) return TExchangeStatus::NoView;
    return LoadExchangeImage(view.Bytes(), image, deep);
}

namespace {

// Replaces the file's content with the header and rows that `fill` writes (row y into `dst`, only
// its pixel bytes; the padding keeps what the old file held there).
template <class Fill>
bool SaveRows(const std::string& path, const TExchangeHeader& h, size_t rowPixels, Fill fill) {
    const size_t stride = size_t(h.RowBytes);
    // The file keeps the host's image (which moves back in the history read again) until the whole
    // result is on disk in a new file beside it, which then takes its place: a full disk or a failed
    // write leaves the old content as it was.
    std::string temporary;
    std::optional<TFileMapping> out;
    for (unsigned attempt = 0; attempt < 8 && !out; ++attempt) {
        temporary = SiblingName(path, attempt);
        out.emplace(temporary, TFileOpen::CreateNew);
        if (!out->IsOpen()) out.reset();
    }
    if (!out) return false;

    bool ok = true;
    {
        // Row padding is left as it was: taken from the same offsets of the old file.
        TFileMapping old(path, TFileOpen::ReadExisting);
        TMappedView before = rowPixels < stride ? old.Map(0, 0, false) : TMappedView();
        uint8_t head[kExchangeRowsOffset];
        WriteExchangeHeader(head, h);
        ok = out->Write(0, head, sizeof head);
        // Whole rows a chunk, about a megabyte.
        const size_t rowsPerChunk = std::max<size_t>(1, (size_t(1) << 20) / std::max<size_t>(stride, 1));
        std::vector<uint8_t> chunk;
        for (int32_t y0 = 0; ok && stride && y0 < h.Height; y0 += int32_t(rowsPerChunk)) {
            const int32_t rows = int32_t(std::min<int64_t>(int64_t(rowsPerChunk), int64_t(h.Height) - y0));
            const uint64_t at = kExchangeRowsOffset + uint64_t(y0) * stride;
            chunk.assign(size_t(rows) * stride, 0);
            if (before && rowPixels < stride && at < before.Size())
                std::memcpy(chunk.data(), before.Data() + at,
                            size_t(std::min<uint64_t>(chunk.size(), before.Size() - at)));
            for (int32_t r = 0; r < rows; ++r)
                fill(y0 + r, chunk.data() + size_t(r) * stride);
            ok = out->Write(at, chunk.data(), chunk.size());
        }
    }
    out.reset();
    if (ok) ok = ReplaceFileWith(temporary, path);
    if (!ok) RemoveFile(temporary);
    return ok;
}

} // namespace

bool SavePhotoshopData(const std::string& path, const TImageDesc& result) {
    const int64_t pixelBytes = int64_t(result.width) * result.channels;
    if (result.width < 0 || result.height < 0 || result.channels < 3 || result.stride < pixelBytes ||
        (!result.pixels && result.width > 0 && result.height > 0))
        return false;
    const size_t stride = size_t(result.stride);
    TExchangeHeader h;
    h.HeaderSize = int32_t(kExchangeHeaderBytes);
    h.Mode = kExchangeModeRGB;
    h.Width = result.width;
    h.Height = result.height;
    h.RowBytes = result.stride;
    h.Planes = 3;
    return SaveRows(path, h, size_t(result.width) * 3, [&](int32_t y, uint8_t* dst) {
        const uint8_t* src = result.pixels + size_t(y) * stride;
        for (int32_t x = 0; x < result.width; ++x, src += result.channels, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    });
}

bool SavePhotoshopData16(const std::string& path, const TBgr16Image& result) {
    if (result.width < 0 || result.height < 0 ||
        result.samples.size() != size_t(result.width) * size_t(result.height) * 3)
        return false;
    const int64_t stride = (int64_t(result.width) * 6 + 3) & ~int64_t(3);
    if (stride > INT32_MAX) return false;
    TExchangeHeader h;
    h.HeaderSize = int32_t(kExchangeHeaderBytes);
    h.Mode = kExchangeModeRGB48;
    h.Width = result.width;
    h.Height = result.height;
    h.RowBytes = int32_t(stride);
    h.Planes = 3;
    return SaveRows(path, h, size_t(result.width) * 6, [&](int32_t y, uint8_t* dst) {
        const uint16_t* src = result.Row(y);
        for (int32_t x = 0; x < result.width; ++x, src += 3, dst += 6) {
            const uint16_t r = NarrowToHostSample(src[2]), g = NarrowToHostSample(src[1]),
                           b = NarrowToHostSample(src[0]);
            dst[0] = uint8_t(r), dst[1] = uint8_t(r >> 8);
            dst[2] = uint8_t(g), dst[3] = uint8_t(g >> 8);
            dst[4] = uint8_t(b), dst[5] = uint8_t(b >> 8);
        }
    });
}

TExchangeStatus CopyExchangeToHost(std::span<const uint8_t> view, const THostBuffer& out) {
    TExchangeHeader h;
    TExchangeStatus status = ReadExchangeHeader(view, h);
    if (status != TExchangeStatus::Ok) return status;
    if (h.Width != out.width || h.Height != out.height || h.Mode != out.mode)
        return TExchangeStatus::SizeMismatch;
    if ((status = CheckExchangeLayout(h, view.size())) != TExchangeStatus::Ok) return status;
    if (out.rowBytes < 0) return TExchangeStatus::BadLayout;
    // An area without pixels copies nothing (and its rows need not lie inside the file).
    if (h.Width == 0 || h.Height == 0) return TExchangeStatus::Ok;
    const size_t rowsStart = sizeof kMagic + size_t(h.HeaderSize);
    const uint8_t* rows = view.data() + rowsStart;
    const int32_t sampleBytes = ExchangeSampleBytes(h.Mode);
    if (h.Planes == out.planes) {
        // Only the pixels: a host row may be a window into a wider image, whose bytes beyond the
        // rectangle must not receive the file's row padding.
        const size_t rowCopy =
            size_t(std::min<int64_t>({h.RowBytes, out.rowBytes, int64_t(h.Width) * h.Planes * sampleBytes}));
        const size_t available = view.size() - rowsStart;
        for (int32_t r = 0; r < h.Height; ++r) {
            const uint64_t offset = uint64_t(r) * uint64_t(h.RowBytes);
            // The last row may end inside its padding; its pixels are known to be inside.
            const size_t n = offset < available ? size_t(std::min<uint64_t>(rowCopy, available - offset)) : 0;
            if (n) std::memcpy(out.data + size_t(r) * size_t(out.rowBytes), rows + offset, n);
        }
        return TExchangeStatus::Ok;
    }
    // Three samples a pixel must fit in each of the host's pixels.
    if (out.planes < 3) return TExchangeStatus::BadLayout;
    const size_t srcStep = size_t(h.Planes) * size_t(sampleBytes),
                 dstStep = size_t(out.planes) * size_t(sampleBytes);
    const size_t pixel = 3 * size_t(sampleBytes);
    for (int32_t r = 0; r < h.Height; ++r) {
        const uint8_t* src = rows + size_t(r) * size_t(h.RowBytes);
        uint8_t* dst = out.data + size_t(r) * size_t(out.rowBytes);
        for (int32_t x = 0; x < h.Width; ++x, src += srcStep, dst += dstStep)
            std::memcpy(dst, src, pixel);
    }
    return TExchangeStatus::Ok;
}

TExchangeStatus WriteHostExchange(const std::string& path, const TExchangeHeader& header,
                                  const uint8_t* inData) {
    return WriteHost(path, header, inData);
}

TExchangeStatus ReadBackHostExchange(const std::string& path, const THostBuffer& out) {
    return ReadBackHost(path, out);
}

#ifdef _WIN32
TExchangeStatus WriteHostExchange(const std::wstring& path, const TExchangeHeader& header,
                                  const uint8_t* inData) {
    return WriteHost(path, header, inData);
}

TExchangeStatus ReadBackHostExchange(const std::wstring& path, const THostBuffer& out) {
    return ReadBackHost(path, out);
}
#endif
