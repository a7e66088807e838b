#pragma once
// A file and a read-write mapping over its whole length; the same class in both deliverables.
// Win32: CreateFile/CreateFileMapping/MapViewOfFile. POSIX: open/ftruncate/mmap.

#include <cstddef>
#include <cstdint>
#include <string>

class TFileMapping {
  public:
    // Opens (or creates) the file for reading and writing, shared, and maps its current length.
    // An empty file has no mapping object until SetSize.
    explicit TFileMapping(const std::string& path);
#ifdef _WIN32
    explicit TFileMapping(const std::wstring& path);
#endif
    ~TFileMapping();
    TFileMapping(const TFileMapping&) = delete;
    TFileMapping& operator=(const TFileMapping&) = delete;

    bool IsOpen() const;
    // Cuts or extends the file to n bytes and maps it anew. On failure the platform's empty
    // message box is shown (Windows) and the object carries on; returns whether it succeeded.
    bool SetSize(uint64_t n);
    // Offset 0 and size 0 map the whole file. Returns nullptr when mapping fails.
    void* MapView(uint64_t offset, size_t size, bool write);
    void UnmapView(void* view);
    // Bytes the last whole-file view covers (the file's length when it was mapped).
    uint64_t MappedSize() const { return mappedSize_; }

  private:
    void OpenMapping();
    void CloseMapping();
#ifdef _WIN32
    void* file_ = nullptr;    // HANDLE
    void* mapping_ = nullptr; // HANDLE
#else
    int fd_ = -1;
#endif
    uint64_t size_ = 0;
    uint64_t mappedSize_ = 0;
};
