#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "exchange/FileMapping.h"

namespace {

int OpenFlags(TFileOpen open) {
    switch (open) {
    case TFileOpen::ReadExisting:
        return O_RDONLY;
    case TFileOpen::CreateNew:
        return O_RDWR | O_CREAT | O_EXCL;
    case TFileOpen::ReadWrite:
        break;
    }
    return O_RDWR | O_CREAT;
}

} // namespace

void TMappedView::Reset() {
    if (address_) ::munmap(address_, length_);
    address_ = nullptr;
    length_ = 0;
}

TFileMapping::TFileMapping(const std::string& path, TFileOpen open)
    : writable_(open != TFileOpen::ReadExisting) {
    fd_ = ::open(path.c_str(), OpenFlags(open) | O_CLOEXEC, 0666);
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
    bool ok = fd_ >= 0 && writable_ && n <= static_cast<uint64_t>(INT64_MAX) &&
              ::ftruncate(fd_, static_cast<off_t>(n)) == 0;
    if (!ok) exchange_detail::ReportResizeFailed();
    OpenMapping();
    return ok && size_ == n;
}

bool TFileMapping::Write(uint64_t offset, const void* data, size_t n) {
    if (fd_ < 0 || !writable_) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
        const size_t chunk = std::min<size_t>(n, size_t(1) << 30);
        const ssize_t put = ::pwrite(fd_, p, chunk, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        // A full disk gives a short count or ENOSPC; either way the bytes are not all there.
        if (put <= 0) return false;
        p += put;
        n -= size_t(put);
        offset += uint64_t(put);
    }
    return true;
}

void* TFileMapping::MapRaw(uint64_t offset, size_t size, bool write, size_t& length) {
    if (!mapping_ || offset > size_ || (write && !writable_)) return nullptr;
    const uint64_t want = size ? size : size_ - offset;
    if (want == 0 || want > SIZE_MAX || offset > static_cast<uint64_t>(INT64_MAX)) return nullptr;
    int prot = write ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view =
        ::mmap(nullptr, static_cast<size_t>(want), prot, MAP_SHARED, fd_, static_cast<off_t>(offset));
    if (view == MAP_FAILED) return nullptr;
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
    ::munmap(it->address, it->length);
    views_.erase(it);
}

bool ReplaceFileWith(const std::string& source, const std::string& target) {
    return std::rename(source.c_str(), target.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}
