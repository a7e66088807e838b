#pragma once
// A small tmpfs volume of a test's own, for the disk-full cases, when this machine lets the test
// mount one (root). POSIX only.

#include <sys/mount.h>

#include <filesystem>

class TSmallVolume {
  public:
    explicit TSmallVolume(const std::filesystem::path& at) : at_(at) {
        std::filesystem::create_directories(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
    }
    ~TSmallVolume() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    TSmallVolume(const TSmallVolume&) = delete;
    TSmallVolume& operator=(const TSmallVolume&) = delete;
    bool Mounted() const { return mounted_; }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
};
