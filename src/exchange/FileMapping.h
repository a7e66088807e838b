#pragma once
// A file and a read-write mapping over its whole length; the same class in both deliverables.
// Win32: CreateFile/CreateFileMapping/MapViewOfFile. POSIX: open/ftruncate/mmap.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Called when SetSize cannot cut or extend the file. The default shows an empty message box on
// Windows and does nothing elsewhere; tests install their own so that nothing blocks.
using TResizeFailedHook = void (*)();
// Installs `hook` (nullptr restores the default) and returns the previous one.
TResizeFailedHook SetResizeFailedHook(TResizeFailedHook hook);

class TFileMapping {
  public:
    // Opens (or creates) the file for reading and writing, shared, and maps its current length.
    // An empty file has no mapping object until SetSize.
    explicit TFileMapping(const std::string& path);
#ifdef _WIN32
    explicit TFileMapping(const std::wstring& path);
#endif
    // Unmaps views still mapped, closes the mapping object, then the file.
    ~TFileMapping();
    TFileMapping(const TFileMapping&) = delete;
    TFileMapping& operator=(const TFileMapping&) = delete;

    bool IsOpen() const;
    bool HasMapping() const;
    // Cuts or extends the file to n bytes and maps it anew. On failure the resize hook runs and
    // the object carries on with a mapping over the file's length as it is; returns whether the
    // file now has n bytes. Unmap views before calling it.
    bool SetSize(uint64_t n);
    // Offset 0 and size 0 map the whole file. Returns nullptr when mapping fails.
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
    struct TView {
        void* address;
        size_t length;
    };
    std::vector<TView> views_;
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

namespace exchange_detail {
void ReportResizeFailed();
} // namespace exchange_detail
