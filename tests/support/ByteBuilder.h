#pragma once
// Writes test fixtures byte by byte from the stored layouts, independent of the writers under test.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class TBytes {
  public:
    TBytes() = default;
    explicit TBytes(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {}
    TBytes& u8(uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    TBytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    TBytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    TBytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    // resize + memcpy rather than insert: GCC 12 at -O3 warns falsely on inserted ranges.
    TBytes& append(const void* p, size_t n) {
        const size_t at = b_.size();
        b_.resize(at + n);
        if (n) std::memcpy(b_.data() + at, p, n);
        return *this;
    }
    TBytes& raw(const std::string& text) { return append(text.data(), text.size()); }
    TBytes& raw(std::initializer_list<uint8_t> bytes) { return append(bytes.begin(), bytes.size()); }
    TBytes& raw(const std::vector<uint8_t>& bytes) { return append(bytes.data(), bytes.size()); }
    TBytes& zeros(size_t n) {
        b_.resize(b_.size() + n, 0);
        return *this;
    }
    TBytes& fill(size_t n, uint8_t v) {
        b_.resize(b_.size() + n, v);
        return *this;
    }
    TBytes& add(const TBytes& other) { return append(other.b_.data(), other.b_.size()); }
    // u32 byte count and the bytes, as every stream of the program stores a text.
    TBytes& text(const std::string& s) { return u32(uint32_t(s.size())).raw(s); }

    const std::vector<uint8_t>& bytes() const { return b_; }
    std::vector<uint8_t>& bytes() { return b_; } // for damaging a fixture in place
    size_t size() const { return b_.size(); }
    operator const std::vector<uint8_t>&() const { return b_; }

  private:
    std::vector<uint8_t> b_;
};
