#include "engine/Stream.h"

#include <cstring>
#include <filesystem>
#include <limits>

void TStream::ReadExact(void* buf, size_t n) {
    if (n == 0) return;
    if (Remaining() < n) throw EStreamError("unexpected end of data");
    if (Read(buf, n) != n) throw EStreamError("read failed");
}

void TStream::Require(uint64_t n) const {
    if (Remaining() < n) throw EStreamError("stored size exceeds the data");
}

void TStream::Skip(uint64_t n) {
    Require(n);
    Seek(Position() + n);
}

uint8_t TStream::ReadU8() {
    uint8_t b;
    ReadExact(&b, 1);
    return b;
}

uint16_t TStream::ReadU16() {
    uint8_t b[2];
    ReadExact(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TStream::ReadU32() {
    uint8_t b[4];
    ReadExact(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

uint64_t TStream::ReadU64() {
    uint64_t lo = ReadU32();
    uint64_t hi = ReadU32();
    return lo | (hi << 32);
}

float TStream::ReadF32() {
    uint32_t u = ReadU32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

double TStream::ReadF64() {
    uint64_t u = ReadU64();
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

std::vector<uint8_t> TStream::ReadBytes(uint64_t n) {
    Require(n);
    std::vector<uint8_t> out(static_cast<size_t>(n));
    ReadExact(out.data(), out.size());
    return out;
}

void TStream::WriteU16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void TStream::WriteU32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void TStream::WriteU64(uint64_t v) {
    WriteU32(uint32_t(v));
    WriteU32(uint32_t(v >> 32));
}

void TStream::WriteF32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    WriteU32(u);
}

void TStream::WriteF64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    WriteU64(u);
}

size_t TMemoryStream::Read(void* buf, size_t n) {
    size_t avail = pos_ < data_.size() ? data_.size() - pos_ : 0;
    if (n > avail) n = avail;
    if (n) std::memcpy(buf, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

void TMemoryStream::Write(const void* buf, size_t n) {
    if (n == 0) return;
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    std::memcpy(data_.data() + pos_, buf, n);
    pos_ += n;
}

void TMemoryStream::Seek(uint64_t pos) {
    if (pos > data_.size()) throw EStreamError("seek past the end");
    pos_ = static_cast<size_t>(pos);
}

TFileStream::TFileStream(const std::string& path, Mode mode) {
    std::error_code ec;
    // Some C libraries open a folder for reading; its "size" would then be nonsense.
    if (mode == Mode::Read && !std::filesystem::is_regular_file(path, ec))
        throw EStreamError("not a file: " + path);
    file_ = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "wb");
    if (!file_) throw EStreamError("cannot open " + path);
    Opened(mode);
}

#ifdef _WIN32
TFileStream::TFileStream(const std::wstring& path, Mode mode) {
    std::error_code ec;
    if (mode == Mode::Read && !std::filesystem::is_regular_file(std::filesystem::path(path), ec))
        throw EStreamError("not a file");
    file_ = _wfopen(path.c_str(), mode == Mode::Read ? L"rb" : L"wb");
    if (!file_) throw EStreamError("cannot open");
    Opened(mode);
}
#endif

void TFileStream::Opened(Mode mode) {
    if (mode == Mode::Read) {
        if (std::fseek(file_, 0, SEEK_END) == 0) {
            long long end = ftello64(file_);
            size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
        }
        std::fseek(file_, 0, SEEK_SET);
    }
}

TFileStream::~TFileStream() {
    if (file_) std::fclose(file_);
}

size_t TFileStream::Read(void* buf, size_t n) {
    return std::fread(buf, 1, n, file_);
}

void TFileStream::Write(const void* buf, size_t n) {
    if (n && std::fwrite(buf, 1, n, file_) != n) throw EStreamError("write failed");
    uint64_t p = Position();
    if (p > size_) size_ = p;
}

uint64_t TFileStream::Position() const {
    long long p = ftello64(file_);
    return p > 0 ? static_cast<uint64_t>(p) : 0;
}

uint64_t TFileStream::Size() const {
    return size_;
}

void TFileStream::Seek(uint64_t pos) {
    if (pos > std::numeric_limits<long long>::max() ||
        fseeko64(file_, static_cast<long long>(pos), SEEK_SET) != 0)
        throw EStreamError("seek failed");
}

void TFileStream::Close() {
    if (!file_) return;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) throw EStreamError("write failed");
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    TFileStream in(path, TFileStream::Mode::Read);
    return in.ReadBytes(in.Size());
}
