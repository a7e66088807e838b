#include "collections/PackedDib.h"

namespace {

// Little-endian fields at fixed offsets of a block; false when the field does not fit.
class TByteReader {
  public:
    explicit TByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool U16(size_t at, uint16_t& v) const {
        if (at > bytes_.size() || bytes_.size() - at < 2) return false;
        v = static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
        return true;
    }
    bool U32(size_t at, uint32_t& v) const {
        if (at > bytes_.size() || bytes_.size() - at < 4) return false;
        v = uint32_t(bytes_[at]) | (uint32_t(bytes_[at + 1]) << 8) | (uint32_t(bytes_[at + 2]) << 16) |
            (uint32_t(bytes_[at + 3]) << 24);
        return true;
    }

  private:
    std::span<const uint8_t> bytes_;
};

} // namespace

uint32_t DibColorTableEntries(uint16_t bitCount, uint32_t clrUsed) {
    if (clrUsed != 0) return clrUsed;
    // A 16- or 32-bit picture has no palette; 2^16 or 2^32 entries would be nonsense.
    if (bitCount == 0 || bitCount > 8) return 0;
    return uint32_t(1) << bitCount;
}

std::optional<TDibInfo> ReadPackedDib(std::span<const uint8_t> dib) {
    const TByteReader r(dib);
    TDibInfo info;
    uint32_t width = 0, height = 0;
    uint16_t planes = 0;
    if (!r.U32(0, info.HeaderSize) || !r.U32(4, width) || !r.U32(8, height) || !r.U16(12, planes) ||
        !r.U16(14, info.BitCount) || !r.U32(16, info.Compression) || !r.U32(32, info.ClrUsed))
        return std::nullopt;
    // Later header versions are longer; their extra fields are skipped.
    if (info.HeaderSize < kDibInfoHeaderSize || info.HeaderSize > dib.size()) return std::nullopt;
    const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    if (w <= 0 || h == 0 || h == INT32_MIN) return std::nullopt;
    info.Width = w;
    info.Height = h < 0 ? -h : h;
    info.BottomUp = h > 0;
    switch (info.BitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (info.Compression != kDibRgb) return std::nullopt;
        break;
    case 16:
    case 32:
        if (info.Compression != kDibRgb && info.Compression != kDibBitfields) return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    uint64_t table = uint64_t(DibColorTableEntries(info.BitCount, info.ClrUsed)) * 4;
    // The three masks follow a 40-byte header; longer headers hold them inside.
    if (info.Compression == kDibBitfields && info.HeaderSize == kDibInfoHeaderSize) table += 12;
    const uint64_t bitsOffset = uint64_t(info.HeaderSize) + table;
    const uint64_t stride = ((uint64_t(info.Width) * info.BitCount + 31) / 32) * 4;
    const uint64_t pixels = stride * uint64_t(info.Height);
    if (bitsOffset > dib.size() || pixels > dib.size() - bitsOffset) return std::nullopt;
    info.ColorTableBytes = static_cast<uint32_t>(table);
    info.BitsOffset = static_cast<uint32_t>(bitsOffset);
    info.Stride = static_cast<uint32_t>(stride);
    return info;
}
