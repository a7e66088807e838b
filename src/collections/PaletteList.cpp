#include "collections/PaletteList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr char kPaletteMagic[5] = {'Q', 'Z', 'P', 'A', 'L'};

uint32_t HeaderWord(const std::array<uint8_t, kPaletteHeaderSize>& h, size_t at) {
    return uint32_t(h[at]) | (uint32_t(h[at + 1]) << 8) | (uint32_t(h[at + 2]) << 16) |
           (uint32_t(h[at + 3]) << 24);
}

// The reads of one entry where the stream may end inside it: a field cut short keeps the bytes
// that were there (the rest zero), and everything after it is left as it was.
constexpr uint64_t kImpossibleLength = uint64_t(1) << 30;

class TEntryReader {
  public:
    explicit TEntryReader(TStream& s) : s_(s) {}
    bool Ended() const { return ended_; }
    uint32_t Word() {
        uint8_t b[4] = {};
        if (!ended_ && s_.Read(b, 4) < 4) ended_ = true;
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    // Up to n bytes: no more than the stream still holds, so a cut file never allocates its
    // stored length. A length no 32-bit program could hold is damage, not a cut: it throws.
    std::vector<uint8_t> Bytes(uint64_t n) {
        if (ended_) return {};
        if (n >= kImpossibleLength) throw std::length_error("impossible length in a collection entry");
        const uint64_t there = std::min<uint64_t>(n, s_.Remaining());
        std::vector<uint8_t> out(static_cast<size_t>(there));
        if (there) s_.ReadExact(out.data(), out.size());
        if (there < n) ended_ = true;
        return out;
    }
    void Skip(uint64_t n) { Bytes(n); }

  private:
    TStream& s_;
    bool ended_ = false;
};

} // namespace

TPaletteColor MakePaletteColor(const TSpaceColor& color, const std::string& comment) {
    TPaletteColor entry;
    TPaletteEntryColor packed = SpaceColorToEntry(color);
    entry.Type = packed.Type;
    entry.Color = packed.Color;
    entry.RealColor = packed.RealColor;
    entry.Comment = comment;
    return entry;
}

TSpaceColor PaletteColorToSpaceColor(const TPaletteColor& entry) {
    return EntryToSpaceColor(entry.Type, entry.Color, entry.RealColor);
}

bool TPaletteList::ReadHeader(TStream& s) {
    Status = kPaletteOk;
    std::array<uint8_t, kPaletteHeaderSize> header{};
    if (s.Remaining() < header.size()) {
        Status = kPaletteReadError;
        return false;
    }
    s.ReadExact(header.data(), header.size());
    Header = header;
    if (std::memcmp(header.data(), kPaletteMagic, sizeof kPaletteMagic) != 0) {
        Status = kPaletteNotCollection;
        return false;
    }
    uint32_t version = HeaderWord(header, 8);
    if (version < 1 || version > 3) {
        Status = kPaletteBadVersion;
        return false;
    }
    version_ = version;
    return true;
}

bool TPaletteList::WriteHeader(TStream& s) {
    Status = kPaletteOk;
    std::memcpy(Header.data(), kPaletteMagic, sizeof kPaletteMagic);
    Header[8] = uint8_t(kPaletteVersion);
    Header[9] = Header[10] = Header[11] = 0;
    s.Write(Header.data(), Header.size());
    return true;
}

bool TPaletteList::LoadFromStream(TStream& s) {
    Clear();
    try {
        if (!ReadHeader(s)) return false;
        int32_t count = s.ReadI32();
        std::vector<std::unique_ptr<TPaletteColor>> entries;
        // A stream that ends inside an entry is not an error: that entry keeps what could be
        // read, and no entry is made of nothing.
        for (int32_t i = 0; i < count && s.Remaining() > 0 && !endedInEntry_; ++i)
            entries.push_back(ReadItem(s));
        endedInEntry_ = false;
        items_.swap(entries);
        return true;
    } catch (const std::exception&) {
        Clear();
        Status = kPaletteReadError;
        return false;
    }
}

bool TPaletteList::SaveToStream(TStream& s) {
    try {
        if (!WriteHeader(s)) return false;
        s.WriteI32(Count());
        for (const auto& item : items_)
            WriteItem(s, *item);
        return true;
    } catch (const std::exception&) {
        Status = kPaletteWriteError;
        return false;
    }
}

std::unique_ptr<TPaletteColor> TPaletteList::ReadItem(TStream& s) {
    auto entry = std::make_unique<TPaletteColor>();
    TEntryReader r(s);
    const auto comment = [&r] {
        const std::vector<uint8_t> bytes = r.Bytes(r.Word());
        return std::string(bytes.begin(), bytes.end());
    };
    if (version_ == 1) {
        entry->Type = r.Word();
        entry->Color = r.Word();
        r.Skip(8);
        entry->RealColor = entry->Color;
        entry->Comment = comment();
    } else {
        entry->Type = r.Word();
        entry->Color = r.Word();
        entry->RealColor = r.Word();
        const int32_t dibSize = static_cast<int32_t>(r.Word());
        r.Skip(4); // the picture's handle while it was in memory
        entry->Reserved1 = r.Word();
        entry->Reserved2 = r.Word();
        entry->Comment = comment();
        // Version 2 never carries picture bytes, whatever its size field says; a picture cut
        // short is no picture.
        if (version_ == 3 && dibSize > 0) {
            std::vector<uint8_t> dib = r.Bytes(static_cast<uint64_t>(dibSize));
            if (!r.Ended()) entry->DIB = std::move(dib);
        }
    }
    endedInEntry_ = r.Ended();
    return entry;
}

void TPaletteList::WriteItem(TStream& s, const TPaletteColor& item) {
    s.WriteU32(item.Type);
    s.WriteU32(item.Color);
    s.WriteU32(item.RealColor);
    s.WriteI32(item.DIBSize());
    s.WriteU32(0);
    s.WriteU32(item.Reserved1);
    s.WriteU32(item.Reserved2);
    WriteString(s, item.Comment);
    if (!item.DIB.empty()) s.WriteBytes(item.DIB);
}

void TPaletteList::Swap(TPaletteList& other) noexcept {
    items_.swap(other.items_);
    std::swap(Header, other.Header);
    std::swap(Status, other.Status);
    std::swap(version_, other.version_);
}

bool LoadCollectionWithTrailer(TStream& s, TPaletteList& list) {
    if (!list.LoadFromStream(s)) return false;
    uint64_t trailer = s.Remaining() < kCollectionTrailerSize ? s.Remaining() : kCollectionTrailerSize;
    try {
        s.Skip(trailer);
    } catch (const std::exception&) {
        // Reserved bytes only; the collection itself is complete.
    }
    return true;
}

bool SaveCollectionWithTrailer(TStream& s, TPaletteList& list) {
    if (!list.SaveToStream(s)) return false;
    try {
        const uint8_t zeros[kCollectionTrailerSize] = {};
        s.Write(zeros, sizeof zeros);
        return true;
    } catch (const std::exception&) {
        list.Status = kPaletteWriteError;
        return false;
    }
}
