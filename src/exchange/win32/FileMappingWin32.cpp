#include <windows.h>

#include <algorithm>

#include "exchange/FileMapping.h"

namespace {

constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE AsHandle(void* h) {
    return static_cast<HANDLE>(h);
}

} // namespace

TFileMapping::TFileMapping(const std::string& path) {
    file_ = CreateFileA(path.c_str(), kAccess, kShare, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    OpenMapping();
}

TFileMapping::TFileMapping(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), kAccess, kShare, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    mapping_ = CreateFileMappingW(AsHandle(file_), nullptr, PAGE_READWRITE, 0, 0, nullptr);
}

void TFileMapping::CloseMapping() {
    if (mapping_) CloseHandle(AsHandle(mapping_));
    mapping_ = nullptr;
}

bool TFileMapping::SetSize(uint64_t n) {
    CloseMapping();
    bool ok = false;
    if (IsOpen()) {
        LONG high = static_cast<LONG>(n >> 32);
        DWORD low = SetFilePointer(AsHandle(file_), static_cast<LONG>(n & 0xFFFFFFFFu), &high, FILE_BEGIN);
        bool moved = low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
        ok = moved && SetEndOfFile(AsHandle(file_));
    }
    if (!ok) exchange_detail::ReportResizeFailed();
    OpenMapping();
    return ok && size_ == n;
}

void* TFileMapping::MapView(uint64_t offset, size_t size, bool write) {
    if (!mapping_ || offset > size_) return nullptr;
    uint64_t length = size ? size : size_ - offset;
    if (length == 0 || length > SIZE_MAX) return nullptr;
    void* view =
        MapViewOfFile(AsHandle(mapping_), write ? FILE_MAP_WRITE : FILE_MAP_READ,
                      static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset & 0xFFFFFFFFu), size);
    if (!view) return nullptr;
    views_.push_back({view, static_cast<size_t>(length)});
    mappedSize_ = length;
    return view;
}

void TFileMapping::UnmapView(void* view) {
    auto it =
        std::find_if(views_.begin(), views_.end(), [view](const TView& v) { return v.address == view; });
    if (it == views_.end()) return;
    UnmapViewOfFile(view);
    views_.erase(it);
}
