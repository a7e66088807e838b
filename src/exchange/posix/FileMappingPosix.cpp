#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "exchange/FileMapping.h"

TFileMapping::TFileMapping(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    OpenMapping();
}

TFileMapping::~TFileMapping() {
    for (const TView& v : views_)
        ::munmap(v.address, v.length);
    views_.clear();
    CloseMapping();
    if (fd_ >= 0) ::close(fd_);
}

bool TFileMapping::IsOpen() const {
    return fd_ >= 0;
}

bool TFileMapping::HasMapping() const {
    return mapping_;
}

void TFileMapping::OpenMapping() {
    size_ = 0;
    mapping_ = false;
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return;
    size_ = static_cast<uint64_t>(st.st_size);
    // Like a Windows mapping object, none exists over an empty file.
    mapping_ = size_ > 0;
}

void TFileMapping::CloseMapping() {
    mapping_ = false;
}

bool TFileMapping::SetSize(uint64_t n) {
    CloseMapping();
    bool ok =
        fd_ >= 0 && n <= static_cast<uint64_t>(INT64_MAX) && ::ftruncate(fd_, static_cast<off_t>(n)) == 0;
    if (!ok) exchange_detail::ReportResizeFailed();
    OpenMapping();
    return ok && size_ == n;
}

void* TFileMapping::MapView(uint64_t offset, size_t size, bool write) {
    if (!mapping_ || offset > size_) return nullptr;
    uint64_t length = size ? size : size_ - offset;
    if (length == 0 || length > SIZE_MAX || offset > static_cast<uint64_t>(INT64_MAX)) return nullptr;
    int prot = write ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view =
        ::mmap(nullptr, static_cast<size_t>(length), prot, MAP_SHARED, fd_, static_cast<off_t>(offset));
    if (view == MAP_FAILED) return nullptr;
    views_.push_back({view, static_cast<size_t>(length)});
    mappedSize_ = length;
    return view;
}

void TFileMapping::UnmapView(void* view) {
    auto it =
        std::find_if(views_.begin(), views_.end(), [view](const TView& v) { return v.address == view; });
    if (it == views_.end()) return;
    ::munmap(it->address, it->length);
    views_.erase(it);
}
