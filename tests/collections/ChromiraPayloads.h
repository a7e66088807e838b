#pragma once
// "Chromira Colors Format" payloads of about `bytes` bytes in the shapes that cost a reader the most
// memory for their size, written record by record from the stored layout.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace chromira {

inline void Element(std::vector<uint8_t>& b, const std::string& name, const std::vector<uint8_t>& data) {
    const uint8_t sizeCode = data.empty() ? 0 : data.size() <= 0xFF ? 1 : data.size() <= 0xFFFF ? 2 : 3;
    b.push_back(uint8_t(0x10 | (name.empty() ? 0 : 1 << 2) | sizeCode));
    if (!name.empty()) b.push_back(uint8_t(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    const size_t width = sizeCode == 3 ? 4 : sizeCode;
    for (size_t i = 0; i < width; ++i)
        b.push_back(uint8_t(data.size() >> (8 * i)));
    b.insert(b.end(), data.begin(), data.end());
}

inline void ColorNode(std::vector<uint8_t>& b, const std::vector<uint8_t>& dib) {
    b.push_back(0x24);
    b.push_back(5);
    b.insert(b.end(), {'C', 'o', 'l', 'o', 'r'});
    Element(b, "Type", {0, 0, 0, 0});
    Element(b, "Color", {1, 2, 3, 0});
    Element(b, "RealColor", {1, 2, 3, 0});
    Element(b, "Comment", {});
    Element(b, "DIB", dib);
    b.push_back(0);
}

inline std::vector<uint8_t> RootStart() {
    return {0x24, 6, 'C', 'o', 'l', 'o', 'r', 's'};
}

// A root node whose children are one-byte records: no name, no data.
inline std::vector<uint8_t> OneByteElements(size_t bytes) {
    // Made at full size and the root written over its start: growing the 8-byte root trips a false
    // array-bounds warning of the 64-bit MinGW compiler.
    const std::vector<uint8_t> root = RootStart();
    std::vector<uint8_t> b(std::max(bytes, root.size() + 1), 0x10);
    std::copy(root.begin(), root.end(), b.begin());
    b.back() = 0;
    return b;
}

// Complete colours of the fewest bytes, each pasted.
inline std::vector<uint8_t> SmallestColours(size_t bytes, size_t& count) {
    std::vector<uint8_t> b = RootStart();
    count = 0;
    for (; b.size() + 64 < bytes; ++count)
        ColorNode(b, {});
    b.push_back(0);
    return b;
}

// One colour whose picture (more than 64 KiB) is all of the payload but 74 bytes.
constexpr size_t kLargePictureOverhead = 74;
inline std::vector<uint8_t> OneLargePicture(size_t bytes) {
    std::vector<uint8_t> b = RootStart();
    ColorNode(b, std::vector<uint8_t>(bytes - kLargePictureOverhead, 0x5A));
    b.push_back(0);
    return b;
}

// Colour nodes of one-byte children: read through, nothing pasted.
inline std::vector<uint8_t> ColoursOfOneByteChildren(size_t bytes) {
    std::vector<uint8_t> b = RootStart();
    while (b.size() + 1000 < bytes) {
        b.insert(b.end(), {0x24, 5, 'C', 'o', 'l', 'o', 'r'});
        b.insert(b.end(), 980, 0x10);
        b.push_back(0);
    }
    b.push_back(0);
    return b;
}

} // namespace chromira
