#pragma once
// Colour collections: the entry record, the list, and the collection stream (".col" files).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/MyLists.h"
#include "engine/SpaceColor.h"
#include "engine/Stream.h"

// One collection entry. The picture is a packed DIB carried as opaque bytes; its length is DIBSize.
struct TPaletteColor {
    uint32_t Type = 0;      // 0 RGB, 1 CMYK, 2 Lab
    uint32_t Color = 0;     // screen colour: bytes R, G, B, 0
    uint32_t RealColor = 0; // the entry's own components, one byte each
    std::vector<uint8_t> DIB;
    uint32_t Reserved1 = 0; // kept as read from a file
    uint32_t Reserved2 = 0;
    std::string Comment;

    int32_t DIBSize() const { return static_cast<int32_t>(DIB.size()); }
    bool operator==(const TPaletteColor&) const = default;
};

// A zeroed entry filled from a colour and a comment, as the palette strip adds one.
TPaletteColor MakePaletteColor(const TSpaceColor& color, const std::string& comment);
TSpaceColor PaletteColorToSpaceColor(const TPaletteColor& entry);

// Status of the last header, entry or write operation of a TPaletteList.
enum TPaletteStatus : uint8_t {
    kPaletteOk = 0,
    kPaletteNotCollection = 1, // magic is not "QZPAL"
    kPaletteBadVersion = 2,    // version other than 1, 2, 3
    kPaletteReadError = 3,     // the header or an entry cannot be read
    kPaletteWriteError = 4,
};

inline constexpr size_t kPaletteHeaderSize = 32;
inline constexpr size_t kCollectionTrailerSize = 12;
inline constexpr uint32_t kPaletteVersion = 3;

// Stream: 32-byte header ("QZPAL", version), i32 count (0 or negative: empty), the entries.
// Versions 1, 2 and 3 are read; version 3 is written.
class TPaletteList : public TMyList<TPaletteColor> {
  public:
    // The first 32 bytes of the last stream read, or the bytes last written.
    std::array<uint8_t, kPaletteHeaderSize> Header{};

    bool ReadHeader(TStream& s) override;
    bool WriteHeader(TStream& s) override;
    // Entries are read into a separate list first: on failure this list is empty, never half-built.
    bool LoadFromStream(TStream& s) override;
    bool SaveToStream(TStream& s) override;
    std::unique_ptr<TPaletteColor> ReadItem(TStream& s) override;
    void WriteItem(TStream& s, const TPaletteColor& item) override;

    // Version of the stream being read (from the header).
    uint32_t Version() const { return version_; }
    void Swap(TPaletteList& other) noexcept;

  private:
    uint32_t version_ = kPaletteVersion;
    bool endedInEntry_ = false; // the stream ended inside the entry last read
};

// The collection as the main window and the example show store it: the stream followed by a
// 12-byte trailer. Reading takes the trailer when it is there (a missing or short trailer is no
// error); writing always adds 12 zero bytes. Both report through list.Status.
bool LoadCollectionWithTrailer(TStream& s, TPaletteList& list);
bool SaveCollectionWithTrailer(TStream& s, TPaletteList& list);
