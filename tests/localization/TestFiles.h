#pragma once
// A scratch folder per test, removed afterwards.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

class TScratchFolder {
  public:
    TScratchFolder() {
        static std::atomic<int> counter{0};
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("tg_loc_") + (info ? info->name() : "x") + "_" + std::to_string(counter++);
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string Folder() const { return path_.string(); }
    // Writes the bytes as they are (no newline translation) and returns the full path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        auto p = path_ / std::filesystem::path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

  private:
    std::filesystem::path path_;
};
