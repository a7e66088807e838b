#pragma once
// Byte streams with bounds-checked little-endian readers and writers.
// Every stored format of the program is read and written through these.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when data ends early, a size is impossible, or the medium fails.
class EStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TStream {
  public:
    virtual ~TStream() = default;
    // Reads up to n bytes, returns how many were read.
    virtual size_t Read(void* buf, size_t n) = 0;
    // Writes all n bytes or throws.
    virtual void Write(const void* buf, size_t n) = 0;
    virtual uint64_t Position() const = 0;
    virtual uint64_t Size() const = 0;
    virtual void Seek(uint64_t pos) = 0;

    uint64_t Remaining() const {
        uint64_t p = Position(), s = Size();
        return p < s ? s - p : 0;
    }
    // Reads exactly n bytes or throws without reading past the end.
    void ReadExact(void* buf, size_t n);
    // Throws unless at least n bytes remain; call before allocating for a stored count.
    void Require(uint64_t n) const;
    void Skip(uint64_t n);

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    uint64_t ReadU64();
    float ReadF32();
    double ReadF64();
    std::vector<uint8_t> ReadBytes(uint64_t n);

    void WriteU8(uint8_t v) { Write(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteU64(uint64_t v);
    void WriteF32(float v);
    void WriteF64(double v);
    void WriteBytes(std::span<const uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
};

// A growable stream in memory (reading, writing, clipboard payloads).
class TMemoryStream : public TStream {
  public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    TMemoryStream(const void* bytes, size_t n)
        : data_(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n) {}

    size_t Read(void* buf, size_t n) override;
    void Write(const void* buf, size_t n) override;
    uint64_t Position() const override { return pos_; }
    uint64_t Size() const override { return data_.size(); }
    void Seek(uint64_t pos) override;

    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::vector<uint8_t>& Bytes() { return data_; }

  private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

// A file on disk through the C library (the same on POSIX and Windows).
class TFileStream : public TStream {
  public:
    enum class Mode { Read, Create };
    TFileStream(const std::string& path, Mode mode); // throws EStreamError when it cannot open
#ifdef _WIN32
    // A path in UTF-16, for names that need not fit the system code page.
    TFileStream(const std::wstring& path, Mode mode);
#endif
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    size_t Read(void* buf, size_t n) override;
    void Write(const void* buf, size_t n) override;
    uint64_t Position() const override;
    uint64_t Size() const override;
    void Seek(uint64_t pos) override;
    // Flushes and closes; throws when buffered data could not be written.
    void Close();

  private:
    void Opened(Mode mode);
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
};

// Writes a new file beside `path` and replaces `path` only when `write` returned true and the data
// reached the disk, so a failed save never destroys the previous file. A symbolic link is written
// through to its file; a folder, a pipe, a device or a read-only file is refused; the file keeps its
// permissions. Returns false on any failure; `reason` then says why in a few words ("disk full",
// "read-only", "permission denied", "is a folder", ...).
bool SaveFileSafely(const std::string& path, const std::function<bool(TStream&)>& write, std::string& reason);
bool SaveFileSafely(const std::string& path, const std::function<bool(TStream&)>& write);
#ifdef _WIN32
// The same for a path in UTF-16, for callers whose names need not fit the system code page.
bool SaveFileSafely(const std::wstring& path, const std::function<bool(TStream&)>& write,
                    std::string& reason);
#endif

// Reads a whole file; throws EStreamError when it cannot.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
