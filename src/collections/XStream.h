#pragma once
// Chunk streams: every chunk is a 4-byte tag (ASCII, padded with zero bytes) and an i32 size;
// size -1 opens a group of that tag, -2 closes it, 0 or more is followed by that many data bytes.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/Stream.h"

using TChunkTag = std::array<uint8_t, 4>;
TChunkTag MakeChunkTag(std::string_view text); // at most 4 characters

inline constexpr int32_t kChunkOpenGroup = -1;
inline constexpr int32_t kChunkCloseGroup = -2;

struct TChunkHeader {
    TChunkTag tag{};
    int32_t size = 0;
    bool IsOpen() const { return size == kChunkOpenGroup; }
    bool IsClose() const { return size == kChunkCloseGroup; }
    bool Is(std::string_view text) const { return tag == MakeChunkTag(text); }
};

class TXDataStream {
  public:
    explicit TXDataStream(TStream& stream) : stream_(stream) {}

    void WriteChunk(std::string_view tag, std::span<const uint8_t> data);
    void WriteU32Chunk(std::string_view tag, uint32_t value);
    void OpenGroup(std::string_view tag);
    void CloseGroup(std::string_view tag);

    // False at the end of the data. Throws EStreamError on a size below -2 or data that would
    // end beyond the stream.
    bool ReadHeader(TChunkHeader& header);
    std::vector<uint8_t> ReadData(const TChunkHeader& header);
    void SkipData(const TChunkHeader& header);
    // After an opening chunk: skips everything up to and including the group's closing chunk.
    void SkipGroup(const TChunkHeader& open);

    TStream& Stream() { return stream_; }

  private:
    TStream& stream_;
};

// The memory stream that carries a chunk payload to and from the clipboard.
class TXDataMemoryStream : public TMemoryStream {
  public:
    using TMemoryStream::TMemoryStream;
};
