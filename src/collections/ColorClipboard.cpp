#include "collections/ColorClipboard.h"

#include "collections/XData.h"
#include "collections/XStream.h"

namespace {

uint32_t Word(const std::vector<uint8_t>& b) {
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

std::vector<uint8_t> WordBytes(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Reads one "COLR" group after its opening chunk.
std::unique_ptr<TPaletteColor> ReadQZColor(TXDataStream& x, const TChunkHeader& open) {
    auto entry = std::make_unique<TPaletteColor>();
    TChunkHeader h;
    for (;;) {
        if (!x.ReadHeader(h)) throw EStreamError("colour not closed");
        if (h.IsClose()) {
            if (h.tag != open.tag) throw EStreamError("colour closed with another tag");
            return entry;
        }
        if (h.IsOpen()) {
            x.SkipGroup(h);
        } else if (h.Is("RGB") && h.size == 4) {
            entry->Color = Word(x.ReadData(h));
        } else if (h.Is("TEXT")) {
            std::vector<uint8_t> text = x.ReadData(h);
            entry->Comment.assign(text.begin(), text.end());
        } else if (h.Is("HDIB")) {
            entry->DIB = x.ReadData(h);
        } else {
            x.SkipData(h);
        }
    }
}

} // namespace

std::vector<uint8_t> EncodeQZColors(const TPaletteColor& entry) {
    TXDataMemoryStream s;
    TXDataStream x(s);
    x.OpenGroup("COLC");
    x.OpenGroup("COLR");
    x.WriteU32Chunk("RGB", entry.Color);
    x.WriteChunk("TEXT", std::span(reinterpret_cast<const uint8_t*>(entry.Comment.data()), entry.Comment.size()));
    x.WriteChunk("HDIB", entry.DIB);
    x.CloseGroup("COLR");
    x.CloseGroup("COLC");
    return std::move(s.Bytes());
}

bool DecodeQZColors(std::span<const uint8_t> payload, TPaletteEntries& entries) {
    TXDataMemoryStream s(payload.data(), payload.size());
    TXDataStream x(s);
    TPaletteEntries found;
    try {
        TChunkHeader h;
        // Up to the first collection group; anything before it is passed over.
        for (;;) {
            if (!x.ReadHeader(h)) return false;
            if (h.IsOpen() && h.Is("COLC")) break;
            if (!h.IsOpen() && !h.IsClose()) x.SkipData(h);
        }
        const TChunkHeader collection = h;
        for (;;) {
            if (!x.ReadHeader(h)) throw EStreamError("collection not closed");
            if (h.IsClose()) {
                if (h.tag != collection.tag) throw EStreamError("collection closed with another tag");
                break;
            }
            if (h.IsOpen() && h.Is("COLR")) found.push_back(ReadQZColor(x, h));
            else if (h.IsOpen()) x.SkipGroup(h);
            else x.SkipData(h);
        }
    } catch (const std::exception&) {
        return false;
    }
    for (auto& entry : found) entries.push_back(std::move(entry));
    return true;
}

std::vector<uint8_t> EncodeChromiraColors(std::span<const TPaletteColor* const> entries) {
    TXData root("Colors");
    for (const TPaletteColor* entry : entries) {
        TXData& color = root.AddChild("Color");
        color.AddChild("Type", WordBytes(entry->Type));
        color.AddChild("Color", WordBytes(entry->Color));
        color.AddChild("RealColor", WordBytes(entry->RealColor));
        color.AddChild("Comment", std::vector<uint8_t>(entry->Comment.begin(), entry->Comment.end()));
        color.AddChild("DIB", entry->DIB);
    }
    return SerializeXData(root);
}

bool DecodeChromiraColors(std::span<const uint8_t> payload, TPaletteEntries& entries) {
    TXData root;
    if (!DeserializeXData(payload, root)) return false;
    for (const auto& child : root.Children()) {
        if (child->Name != "Color") continue;
        const TXData* type = child->Find("Type");
        const TXData* color = child->Find("Color");
        const TXData* realColor = child->Find("RealColor");
        const TXData* comment = child->Find("Comment");
        const TXData* dib = child->Find("DIB");
        if (!type || !color || !realColor || !comment || !dib) continue;
        if (type->Data.size() != 4 || color->Data.size() != 4 || realColor->Data.size() != 4) continue;
        auto entry = std::make_unique<TPaletteColor>();
        entry->Type = Word(type->Data);
        entry->Color = Word(color->Data);
        entry->RealColor = Word(realColor->Data);
        entry->Comment.assign(comment->Data.begin(), comment->Data.end());
        entry->DIB = dib->Data;
        entries.push_back(std::move(entry));
    }
    return true;
}
