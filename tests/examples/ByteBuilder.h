#pragma once
// Builds test files byte by byte, independent of the writers under test.

#include <cstdint>
#include <string>
#include <vector>

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) { b.push_back(v); return *this; }
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Bytes& raw(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    Bytes& str(const std::string& s) { return u32(uint32_t(s.size())).raw(s); }
    Bytes& fill(size_t n, uint8_t v) { b.insert(b.end(), n, v); return *this; }
    Bytes& add(const Bytes& o) { b.insert(b.end(), o.b.begin(), o.b.end()); return *this; }
    size_t size() const { return b.size(); }
};
