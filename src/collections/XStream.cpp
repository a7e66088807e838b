#include "collections/XStream.h"

namespace {
// Groups nest only a few levels in practice; deeper data is treated as damaged.
constexpr int kMaxGroupDepth = 64;
} // namespace

TChunkTag MakeChunkTag(std::string_view text) {
    TChunkTag tag{};
    for (size_t i = 0; i < tag.size() && i < text.size(); ++i)
        tag[i] = static_cast<uint8_t>(text[i]);
    return tag;
}

void TXDataStream::WriteChunk(std::string_view tag, std::span<const uint8_t> data) {
    TChunkTag t = MakeChunkTag(tag);
    stream_.Write(t.data(), t.size());
    stream_.WriteI32(static_cast<int32_t>(data.size()));
    stream_.WriteBytes(data);
}

void TXDataStream::WriteU32Chunk(std::string_view tag, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    WriteChunk(tag, bytes);
}

void TXDataStream::OpenGroup(std::string_view tag) {
    TChunkTag t = MakeChunkTag(tag);
    stream_.Write(t.data(), t.size());
    stream_.WriteI32(kChunkOpenGroup);
}

void TXDataStream::CloseGroup(std::string_view tag) {
    TChunkTag t = MakeChunkTag(tag);
    stream_.Write(t.data(), t.size());
    stream_.WriteI32(kChunkCloseGroup);
}

bool TXDataStream::ReadHeader(TChunkHeader& header) {
    if (stream_.Remaining() == 0) return false;
    stream_.ReadExact(header.tag.data(), header.tag.size());
    header.size = stream_.ReadI32();
    if (header.size < kChunkCloseGroup) throw EStreamError("bad chunk size");
    if (header.size >= 0) stream_.Require(static_cast<uint64_t>(header.size));
    return true;
}

std::vector<uint8_t> TXDataStream::ReadData(const TChunkHeader& header) {
    if (header.size <= 0) return {};
    return stream_.ReadBytes(static_cast<uint64_t>(header.size));
}

void TXDataStream::SkipData(const TChunkHeader& header) {
    if (header.size > 0) stream_.Skip(static_cast<uint64_t>(header.size));
}

void TXDataStream::SkipGroup(const TChunkHeader& open) {
    std::vector<TChunkTag> open_tags{open.tag};
    TChunkHeader h;
    while (!open_tags.empty()) {
        if (!ReadHeader(h)) throw EStreamError("group not closed");
        if (h.IsOpen()) {
            if (open_tags.size() >= kMaxGroupDepth) throw EStreamError("groups nested too deeply");
            open_tags.push_back(h.tag);
        } else if (h.IsClose()) {
            if (h.tag != open_tags.back()) throw EStreamError("group closed with another tag");
            open_tags.pop_back();
        } else {
            SkipData(h);
        }
    }
}
