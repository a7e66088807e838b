#pragma once
// Helpers shared by the collection tests: a stream that fails after a number of bytes and a
// scratch folder that is removed afterwards.

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "Stream.h"

class TFailingStream : public TMemoryStream {
  public:
    explicit TFailingStream(size_t capacity) : capacity_(capacity) {}
    void Write(const void* buf, size_t n) override {
        if (Position() + n > capacity_) throw EStreamError("disk full");
        TMemoryStream::Write(buf, n);
    }

  private:
    size_t capacity_;
};

class TScratchFolder {
  public:
    TScratchFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tintgate-collections-" + std::to_string(Pid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string Path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    static long Pid();
    std::filesystem::path path_;
};

#ifdef _WIN32
#include <process.h>
inline long TScratchFolder::Pid() { return _getpid(); }
#else
#include <unistd.h>
inline long TScratchFolder::Pid() { return getpid(); }
#endif

std::vector<uint8_t> inline FileBytes(const std::string& path) { return ReadWholeFile(path); }
void inline WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    TFileStream out(path, TFileStream::Mode::Create);
    out.Write(bytes.data(), bytes.size());
    out.Close();
}
