#include "collections/ColorClipboard.h"

#include "collections/XData.h"
#include "collections/XStream.h"

#include <algorithm>
#include <string_view>

namespace {

uint32_t Word(std::span<const uint8_t> b) {
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

std::vector<uint8_t> WordBytes(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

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
    x.WriteChunk("TEXT",
                 std::span(reinterpret_cast<const uint8_t*>(entry.Comment.data()), entry.Comment.size()));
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
            if (h.IsOpen() && h.Is("COLR"))
                found.push_back(ReadQZColor(x, h));
            else if (h.IsOpen())
                x.SkipGroup(h);
            else
                x.SkipData(h);
        }
    } catch (const std::exception&) {
        return false;
    }
    for (auto& entry : found)
        entries.push_back(std::move(entry));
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

namespace {

// The serialized tree read where it lies, without building it: a payload of one-byte records
// would otherwise cost a tree element per byte. One pass checks the whole payload, a second makes
// the entries, so a malformed payload costs nothing and a good one little beyond its entries.
class TTreeWalker {
  public:
    struct TFound {
        std::span<const uint8_t> type, color, realColor, comment, dib;
        bool has[5] = {};
    };
    using TOnColor = void (*)(const TFound&, void*);

    TTreeWalker(std::span<const uint8_t> bytes, TOnColor onColor, void* context)
        : bytes_(bytes), onColor_(onColor), context_(context) {}

    // False when the tree cannot be read: short, a bad kind, or nested too deeply.
    bool Walk() {
        uint8_t flags = 0;
        return Byte(flags) && Element(flags, 0, kRoot);
    }

  private:
    enum TRole { kRoot, kRootChild, kColorChild, kOther };
    static constexpr uint8_t kKindElement = 1, kKindNode = 2;

    bool Byte(uint8_t& b) {
        if (pos_ >= bytes_.size()) return false;
        b = bytes_[pos_++];
        return true;
    }
    bool Sized(uint8_t code, uint32_t& v) {
        static constexpr size_t kWidth[4] = {0, 1, 2, 4};
        const size_t n = kWidth[code & 3];
        if (bytes_.size() - pos_ < n) return false;
        v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= uint32_t(bytes_[pos_ + i]) << (8 * i);
        pos_ += n;
        return true;
    }
    bool Block(uint8_t code, std::span<const uint8_t>& block) {
        uint32_t n = 0;
        if (!Sized(code, n) || bytes_.size() - pos_ < n) return false;
        block = bytes_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    static bool Named(std::span<const uint8_t> name, std::string_view want) {
        return name.size() == want.size() && std::equal(name.begin(), name.end(), want.begin(),
                                                        [](uint8_t a, char b) { return a == uint8_t(b); });
    }

    bool Element(uint8_t flags, int depth, TRole role, TFound* parent = nullptr) {
        const uint8_t kind = (flags >> 4) & 3;
        if (kind != kKindElement && kind != kKindNode) return false;
        std::span<const uint8_t> name, data;
        if (!Block(uint8_t((flags >> 2) & 3), name) || !Block(uint8_t(flags & 3), data)) return false;
        if (role == kColorChild && parent) {
            // The first child of each name counts, as a lookup by name finds it.
            static constexpr std::string_view kNames[5] = {"Type", "Color", "RealColor", "Comment", "DIB"};
            std::span<const uint8_t>* slots[5] = {&parent->type, &parent->color, &parent->realColor,
                                                  &parent->comment, &parent->dib};
            for (int i = 0; i < 5; ++i)
                if (!parent->has[i] && Named(name, kNames[i])) {
                    *slots[i] = data;
                    parent->has[i] = true;
                    break;
                }
        }
        const bool isColor = role == kRootChild && Named(name, "Color");
        TFound found;
        if (kind == kKindNode) {
            if (depth >= TXData::kMaxDepth) return false;
            const TRole childRole = role == kRoot ? kRootChild : isColor ? kColorChild : kOther;
            for (;;) {
                uint8_t childFlags = 0;
                if (!Byte(childFlags)) return false;
                if (((childFlags >> 4) & 3) == 0) break;
                if (!Element(childFlags, depth + 1, childRole, isColor ? &found : nullptr)) return false;
            }
        }
        if (isColor && onColor_) onColor_(found, context_);
        return true;
    }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    TOnColor onColor_;
    void* context_;
};

bool Complete(const TTreeWalker::TFound& f) {
    return f.has[0] && f.has[1] && f.has[2] && f.has[3] && f.has[4] && f.type.size() == 4 &&
           f.color.size() == 4 && f.realColor.size() == 4;
}

} // namespace

bool DecodeChromiraColors(std::span<const uint8_t> payload, TPaletteEntries& entries) {
    if (payload.size() > kMaxChromiraPayloadBytes) return false;
    size_t count = 0;
    TTreeWalker check(
        payload,
        [](const TTreeWalker::TFound& f, void* n) { *static_cast<size_t*>(n) += Complete(f) ? 1 : 0; },
        &count);
    if (!check.Walk()) return false;
    TPaletteEntries found;
    found.reserve(count);
    TTreeWalker make(
        payload,
        [](const TTreeWalker::TFound& f, void* out) {
            if (!Complete(f)) return;
            auto entry = std::make_unique<TPaletteColor>();
            entry->Type = Word(f.type);
            entry->Color = Word(f.color);
            entry->RealColor = Word(f.realColor);
            entry->Comment.assign(f.comment.begin(), f.comment.end());
            entry->DIB.assign(f.dib.begin(), f.dib.end());
            static_cast<TPaletteEntries*>(out)->push_back(std::move(entry));
        },
        &found);
    make.Walk();
    entries.reserve(entries.size() + found.size());
    for (auto& entry : found)
        entries.push_back(std::move(entry));
    return true;
}
