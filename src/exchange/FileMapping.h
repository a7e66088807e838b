#pragma once
// A file and a read-write mapping over its whole length; the same class in both deliverables.
// Win32: CreateFile/CreateFileMapping/MapViewOfFile. POSIX: open/ftruncate/mmap.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Called when SetSize cannot cut or extend the file. The default shows an empty message box on
// Windows and does nothing elsewhere; tests install their own so that nothing blocks.
using TResizeFailedHook = void (*)();
// Installs `hook` (nullptr restores the default) and returns the previous one.
TResizeFailedHook SetResizeFailedHook(TResizeFailedHook hook);

// How TFileMapping opens its file.
enum class TFileOpen {
    ReadWrite,    // read and write, created when missing
    ReadExisting, // read only; a missing file is not created
    CreateNew,    // read and write, a new file; fails when the name is taken
};

// A view of a file that unmaps itself. It stays valid after the TFileMapping that made it is gone.
class TMappedView {
  public:
    TMappedView() = default;
    ~TMappedView() { Reset(); }
    TMappedView(TMappedView&& other) noexcept : address_(other.address_), length_(other.length_) {
        other.address_ = nullptr;
        other.length_ = 0;
    }
    TMappedView& operator=(TMappedView&& other) noexcept {
        if (this != &other) {
            Reset();
            address_ = other.address_;
            length_ = other.length_;
            other.address_ = nullptr;
            other.length_ = 0;
        }
        return *this;
    }
    TMappedView(const TMappedView&) = delete;
    TMappedView& operator=(const TMappedView&) = delete;

    explicit operator bool() const { return address_ != nullptr; }
    uint8_t* Data() const { return static_cast<uint8_t*>(address_); }
    size_t Size() const { return length_; }
    std::span<const uint8_t> Bytes() const { return {Data(), length_}; }
    // Unmaps now; the view is empty afterwards.
    void Reset();

  private:
    friend class TFileMapping;
    TMappedView(void* address, size_t length) : address_(address), length_(length) {}
    void* address_ = nullptr;
    size_t length_ = 0;
};

class TFileMapping {
  public:
    // Opens the file as `open` says and maps its current length. An empty file has no mapping
    // object until SetSize.
    explicit TFileMapping(const std::string& path, TFileOpen open = TFileOpen::ReadWrite);
#ifdef _WIN32
    explicit TFileMapping(const std::wstring& path, TFileOpen open = TFileOpen::ReadWrite);
#endif
    // Unmaps views still mapped through MapView, closes the mapping object, then the file.
    ~TFileMapping();
    TFileMapping(const TFileMapping&) = delete;
    TFileMapping& operator=(const TFileMapping&) = delete;

    bool IsOpen() const;
    bool HasMapping() const;
    // Cuts or extends the file to n bytes and maps it anew. On failure the resize hook runs and
    // the object carries on with a mapping over the file's length as it is; returns whether the
    // file now has n bytes. Unmap views before calling it. An extended file may be sparse: its new
    // bytes need not have disk space behind them until they are written.
    bool SetSize(uint64_t n);
    // Writes through the file rather than a view, so that a full disk is an error here instead of a
    // fault in the middle of a copy. The mapping object keeps its length until the next SetSize.
    bool Write(uint64_t offset, const void* data, size_t n);
    // Offset 0 and size 0 map the whole file. An empty view when mapping fails.
    TMappedView Map(uint64_t offset, size_t size, bool write);
    // The same as a bare address, released with UnmapView or with this object.
    void* MapView(uint64_t offset, size_t size, bool write);
    void UnmapView(void* view);
    // Bytes the last view covers (for a whole-file view, the file's length when it was mapped).
    uint64_t MappedSize() const {
        return mappedSize_;
    }
    // Length of the file as the mapping object sees it.
    uint64_t Size() const {
        return size_;
    }

  private:
    void OpenMapping();
    void CloseMapping();
    // The view's address and length, or nullptr; records nothing.
    void* MapRaw(uint64_t offset, size_t size, bool write, size_t& length);
    struct TView {
        void* address;
        size_t length;
    };
    std::vector<TView> views_;
    bool writable_ = true;
#ifdef _WIN32
    void* file_ = nullptr;    // HANDLE; INVALID_HANDLE_VALUE when the open failed
    void* mapping_ = nullptr; // HANDLE
#else
    int fd_ = -1;
    bool mapping_ = false; // POSIX has no mapping object; true while the file is non-empty
#endif
    uint64_t size_ = 0;
    uint64_t mappedSize_ = 0;
};

// Puts `source` in the place of `target` in one step (the old target is gone, or untouched on
// failure). Both lie in the same folder.
bool ReplaceFileWith(const std::string& source, const std::string& target);
bool RemoveFile(const std::string& path);

namespace exchange_detail {
void ReportResizeFailed();
} // namespace exchange_detail
