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
    // Byte by byte: GCC 12 at -O3 warns falsely about range inserts into a growing vector.
    Bytes& raw(const std::string& s) {
        for (char c : s) b.push_back(static_cast<uint8_t>(c));
        return *this;
    }
    Bytes& str(const std::string& s) { return u32(uint32_t(s.size())).raw(s); }
    Bytes& fill(size_t n, uint8_t v) {
        for (size_t i = 0; i < n; ++i) b.push_back(v);
        return *this;
    }
    Bytes& add(const Bytes& o) {
        for (uint8_t v : o.b) b.push_back(v);
        return *this;
    }
    size_t size() const { return b.size(); }
};
