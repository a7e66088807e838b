#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

class TScratchFolder {
  public:
    TScratchFolder() {
        static std::atomic<int> counter{0};
        // Test programs run in parallel under CTest: the random part keeps their folders apart.
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("tintgate-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string Folder() const { return path_.string(); }
    std::filesystem::path Path(const std::string& name) const { return path_ / name; }
    std::string File(const std::string& name) const { return Path(name).string(); }
    // Writes the bytes as they are (no newline translation) and returns the full path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const auto p = path_ / std::filesystem::path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

  private:
    std::filesystem::path path_;
};
