#include "bridge/PropertyList.h"

#include "engine/Stream.h"

const TPiplProperty* TPropertyList::Find(ps::OSType key) const {
    for (const auto& p : properties)
        if (p.key == key) return &p;
    return nullptr;
}

std::optional<std::string> TPropertyList::PascalString(ps::OSType key) const {
    const TPiplProperty* p = Find(key);
    if (!p || p->data.empty() || size_t(p->data[0]) + 1 > p->data.size()) return std::nullopt;
    return std::string(p->data.begin() + 1, p->data.begin() + 1 + p->data[0]);
}

std::optional<std::string> TPropertyList::CString(ps::OSType key) const {
    const TPiplProperty* p = Find(key);
    if (!p) return std::nullopt;
    std::string s;
    for (uint8_t c : p->data) {
        if (c == 0) break;
        s.push_back(char(c));
    }
    return s;
}

std::optional<int32_t> TPropertyList::Int32(ps::OSType key) const {
    const TPiplProperty* p = Find(key);
    if (!p || p->data.size() < 4) return std::nullopt;
    return int32_t(uint32_t(p->data[0]) | uint32_t(p->data[1]) << 8 | uint32_t(p->data[2]) << 16 |
                   uint32_t(p->data[3]) << 24);
}

std::optional<ps::OSType> TPropertyList::Code(ps::OSType key) const {
    auto v = Int32(key);
    if (!v) return std::nullopt;
    return ps::OSType(*v);
}

TPropertyList ParsePropertyList(std::span<const uint8_t> bytes) {
    TMemoryStream s(bytes.data(), bytes.size());
    TPropertyList list;
    list.signature = s.ReadI16();
    list.version = s.ReadI32();
    int32_t count = s.ReadI32();
    if (count < 0) throw EStreamError("negative property count");
    // Each property takes at least 16 bytes, so the count cannot promise more than the data holds.
    s.Require(uint64_t(count) * 16);
    list.properties.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        TPiplProperty p;
        p.vendor = s.ReadU32();
        p.key = s.ReadU32();
        p.number = s.ReadI32();
        int32_t length = s.ReadI32();
        if (length < 0) throw EStreamError("negative property length");
        p.data = s.ReadBytes(uint64_t(length));
        uint64_t pad = (4 - uint64_t(length) % 4) % 4;
        // The last property may end without its padding.
        s.Skip(std::min(pad, s.Remaining()));
        list.properties.push_back(std::move(p));
    }
    return list;
}

std::string FourCCText(ps::OSType code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((code >> shift) & 0xFF);
        s.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return s;
}

std::vector<std::string> ModeNames(std::span<const uint8_t> flags) {
    static const char* const names[] = {
        "Bitmap", "Grayscale",    "Indexed",          "RGB",      "CMYK",   "HSL",
        "HSB",    "Multichannel", "Duotone",          "Lab",      "Gray16", "RGB48",
        "Lab48",  "CMYK64",       "DeepMultichannel", "Duotone16"};
    std::vector<std::string> out;
    for (size_t i = 0; i < std::size(names) && i / 8 < flags.size(); ++i)
        if (flags[i / 8] & (0x80 >> (i % 8))) out.push_back(names[i]);
    return out;
}
