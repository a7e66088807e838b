#include "collections/XData.h"

namespace {

constexpr uint8_t kKindEnd = 0, kKindElement = 1, kKindNode = 2;

uint8_t WidthCode(uint64_t value) {
    if (value == 0) return 0;
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    return 3;
}

void WriteSized(TStream& s, uint8_t code, uint32_t value) {
    if (code == 1)
        s.WriteU8(static_cast<uint8_t>(value));
    else if (code == 2)
        s.WriteU16(static_cast<uint16_t>(value));
    else if (code == 3)
        s.WriteU32(value);
}

uint32_t ReadSized(TStream& s, uint8_t code) {
    if (code == 1) return s.ReadU8();
    if (code == 2) return s.ReadU16();
    if (code == 3) return s.ReadU32();
    return 0;
}

} // namespace

TXData& TXData::AddChild(std::unique_ptr<TXData> child) {
    children_.push_back(std::move(child));
    return *children_.back();
}

TXData& TXData::AddChild(std::string name, std::vector<uint8_t> data) {
    return AddChild(std::make_unique<TXData>(std::move(name), std::move(data)));
}

const TXData* TXData::Find(std::string_view name) const {
    for (const auto& child : children_)
        if (child->Name == name) return child.get();
    return nullptr;
}

void TXData::Clear() {
    Name.clear();
    Data.clear();
    children_.clear();
}

void TXData::Write(TStream& s) const {
    if (Name.size() > 0xFFFFFFFFu || Data.size() > 0xFFFFFFFFu) throw EStreamError("element too large");
    uint8_t sizeCode = WidthCode(Data.size());
    uint8_t nameCode = WidthCode(Name.size());
    uint8_t kind = children_.empty() ? kKindElement : kKindNode;
    s.WriteU8(static_cast<uint8_t>(sizeCode | (nameCode << 2) | (kind << 4)));
    WriteSized(s, nameCode, static_cast<uint32_t>(Name.size()));
    s.Write(Name.data(), Name.size());
    WriteSized(s, sizeCode, static_cast<uint32_t>(Data.size()));
    s.WriteBytes(Data);
    if (kind == kKindNode) {
        for (const auto& child : children_)
            child->Write(s);
        s.WriteU8(0);
    }
}

void TXData::ReadRecord(TStream& s, uint8_t flags, int depth) {
    uint8_t kind = (flags >> 4) & 3;
    if (kind != kKindElement && kind != kKindNode) throw EStreamError("bad element kind");
    uint32_t nameLength = ReadSized(s, (flags >> 2) & 3);
    s.Require(nameLength);
    Name.assign(nameLength, '\0');
    s.ReadExact(Name.data(), nameLength);
    Data = s.ReadBytes(ReadSized(s, flags & 3));
    if (kind != kKindNode) return;
    if (depth >= kMaxDepth) throw EStreamError("elements nested too deeply");
    for (;;) {
        uint8_t childFlags = s.ReadU8();
        if (((childFlags >> 4) & 3) == kKindEnd) break;
        auto child = std::make_unique<TXData>();
        child->ReadRecord(s, childFlags, depth + 1);
        children_.push_back(std::move(child));
    }
}

bool TXData::Read(TStream& s) {
    const uint64_t start = s.Position();
    try {
        TXData fresh;
        fresh.ReadRecord(s, s.ReadU8(), 0);
        Name = std::move(fresh.Name);
        Data = std::move(fresh.Data);
        children_ = std::move(fresh.children_);
        return true;
    } catch (const std::exception&) {
        s.Seek(start);
        return false;
    }
}

std::vector<uint8_t> SerializeXData(const TXData& root) {
    TMemoryStream s;
    root.Write(s);
    return std::move(s.Bytes());
}

bool DeserializeXData(std::span<const uint8_t> bytes, TXData& root) {
    TMemoryStream s(bytes.data(), bytes.size());
    return root.Read(s);
}
