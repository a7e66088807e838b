#include <windows.h>

#include <algorithm>

#include "exchange/FileMapping.h"

namespace {

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE AsHandle(void* h) {
    return static_cast<HANDLE>(h);
}

DWORD AccessFor(TFileOpen open) {
    return open == TFileOpen::ReadExisting ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
}

DWORD DispositionFor(TFileOpen open) {
    switch (open) {
    case TFileOpen::ReadExisting:
        return OPEN_EXISTING;
    case TFileOpen::CreateNew:
        return CREATE_NEW;
    case TFileOpen::ReadWrite:
        break;
    }
    return OPEN_ALWAYS;
}

} // namespace

void TMappedView::Reset() {
    if (address_) UnmapViewOfFile(address_);
    address_ = nullptr;
    length_ = 0;
}

TFileMapping::TFileMapping(const std::string& path, TFileOpen open)
    : writable_(open != TFileOpen::ReadExisting) {
    file_ = CreateFileA(path.c_str(), AccessFor(open), kShare, nullptr, DispositionFor(open),
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    OpenMapping();
}

TFileMapping::TFileMapping(const std::wstring& path, TFileOpen open)
    : writable_(open != TFileOpen::ReadExisting) {
    file_ = CreateFileW(path.c_str(), AccessFor(open), kShare, nullptr, DispositionFor(open),
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    OpenMapping();
}

TFileMapping::~TFileMapping() {
    for (const TView& v : views_)
        UnmapViewOfFile(v.address);
    views_.clear();
    CloseMapping();
    if (IsOpen()) CloseHandle(AsHandle(file_));
}

bool TFileMapping::IsOpen() const {
    return file_ != nullptr && AsHandle(file_) != INVALID_HANDLE_VALUE;
}

bool TFileMapping::HasMapping() const {
    return mapping_ != nullptr;
}

void TFileMapping::OpenMapping() {
    size_ = 0;
    if (!IsOpen()) return;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(AsHandle(file_), &length)) return;
    size_ = static_cast<uint64_t>(length.QuadPart);
    // Fails for an empty file; the object then has no mapping until SetSize.
    mapping_ = CreateFileMappingW(AsHandle(file_), nullptr, writable_ ? PAGE_READWRITE : PAGE_READONLY, 0, 0,
                                  nullptr);
}

void TFileMapping::CloseMapping() {
    if (mapping_) CloseHandle(AsHandle(mapping_));
    mapping_ = nullptr;
}

bool TFileMapping::SetSize(uint64_t n) {
    CloseMapping();
    bool ok = false;
    if (IsOpen() && writable_) {
        LONG high = static_cast<LONG>(n >> 32);
        DWORD low = SetFilePointer(AsHandle(file_), static_cast<LONG>(n & 0xFFFFFFFFu), &high, FILE_BEGIN);
        bool moved = low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
        ok = moved && SetEndOfFile(AsHandle(file_));
    }
    if (!ok) exchange_detail::ReportResizeFailed();
    OpenMapping();
    return ok && size_ == n;
}

bool TFileMapping::Write(uint64_t offset, const void* data, size_t n) {
    if (!IsOpen() || !writable_) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, size_t(64) << 20));
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD put = 0;
        // A full disk fails the call (ERROR_DISK_FULL) or writes fewer bytes.
        if (!WriteFile(AsHandle(file_), p, chunk, &put, &at) || put == 0) return false;
        p += put;
        n -= put;
        offset += put;
    }
    return true;
}

void* TFileMapping::MapRaw(uint64_t offset, size_t size, bool write, size_t& length) {
    if (!mapping_ || offset > size_ || (write && !writable_)) return nullptr;
    const uint64_t want = size ? size : size_ - offset;
    if (want == 0 || want > SIZE_MAX) return nullptr;
    void* view =
        MapViewOfFile(AsHandle(mapping_), write ? FILE_MAP_WRITE : FILE_MAP_READ,
                      static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset & 0xFFFFFFFFu), size);
    if (!view) return nullptr;
    length = static_cast<size_t>(want);
    mappedSize_ = want;
    return view;
}

TMappedView TFileMapping::Map(uint64_t offset, size_t size, bool write) {
    size_t length = 0;
    void* view = MapRaw(offset, size, write, length);
    return view ? TMappedView(view, length) : TMappedView();
}

void* TFileMapping::MapView(uint64_t offset, size_t size, bool write) {
    size_t length = 0;
    void* view = MapRaw(offset, size, write, length);
    if (view) views_.push_back({view, length});
    return view;
}

void TFileMapping::UnmapView(void* view) {
    auto it =
        std::find_if(views_.begin(), views_.end(), [view](const TView& v) { return v.address == view; });
    if (it == views_.end()) return;
    UnmapViewOfFile(view);
    views_.erase(it);
}

bool ReplaceFileWith(const std::string& source, const std::string& target) {
    return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& path) {
    return DeleteFileA(path.c_str()) != 0;
}
