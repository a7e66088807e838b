#include "collections/PaletteList.h"

#include <cstring>

namespace {

constexpr char kPaletteMagic[5] = {'Q', 'Z', 'P', 'A', 'L'};

uint32_t HeaderWord(const std::array<uint8_t, kPaletteHeaderSize>& h, size_t at) {
    return uint32_t(h[at]) | (uint32_t(h[at + 1]) << 8) | (uint32_t(h[at + 2]) << 16) | (uint32_t(h[at + 3]) << 24);
}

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
        for (int32_t i = 0; i < count; ++i) entries.push_back(ReadItem(s));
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
        for (const auto& item : items_) WriteItem(s, *item);
        return true;
    } catch (const std::exception&) {
        Status = kPaletteWriteError;
        return false;
    }
}

std::unique_ptr<TPaletteColor> TPaletteList::ReadItem(TStream& s) {
    auto entry = std::make_unique<TPaletteColor>();
    if (version_ == 1) {
        entry->Type = s.ReadU32();
        entry->Color = s.ReadU32();
        s.Skip(8);
        entry->RealColor = entry->Color;
        entry->Comment = ReadString(s);
        return entry;
    }
    entry->Type = s.ReadU32();
    entry->Color = s.ReadU32();
    entry->RealColor = s.ReadU32();
    int32_t dibSize = s.ReadI32();
    s.Skip(4); // the picture's handle while it was in memory
    entry->Reserved1 = s.ReadU32();
    entry->Reserved2 = s.ReadU32();
    entry->Comment = ReadString(s);
    // Version 2 never carries picture bytes, whatever its size field says.
    if (version_ == 3 && dibSize > 0) entry->DIB = s.ReadBytes(static_cast<uint64_t>(dibSize));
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
