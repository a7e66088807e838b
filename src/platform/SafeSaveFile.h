#pragma once
// The operating system's part of SaveFileSafely (engine/Stream.h): the target found as the system
// finds it, a temporary file created exclusively beside it under a fresh name, written, synced and
// renamed over the target, so the target always holds either the old or the new file. Each save
// writes a new file named "." + target name + ".tgsave-" + 16 hex digits, and removes the ones that
// killed saves left behind.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The temporary name for a target's file name (no folder) and a tag.
std::string SafeSaveTempName(const std::string& fileName, uint64_t tag);
// True when `candidate` has the temporary-name pattern of `fileName`.
bool IsSafeSaveTempName(const std::string& fileName, const std::string& candidate);
// True when `candidate` has the temporary-name pattern of any file name.
bool IsAnySafeSaveTempName(const std::string& candidate);

// A temporary file younger than this may belong to a save that has created it but not yet claimed
// it, so it is never removed as left over.
constexpr int kSafeSaveGraceSeconds = 60;

// Tests plant files at the names the next saves try: these tags are drawn before random ones.
void SetSafeSaveTagsForTesting(std::vector<uint64_t> tags);
// The next tag to try: a test's first, then random ones, kept apart between processes by `processId`.
uint64_t NextSafeSaveTag(uint64_t processId);

// One save of one file. Begin finds and checks the target and creates the temporary file; Write
// and Seek fill it; Commit makes it the target. Every step returns false with a reason; the
// temporary file is removed on every path but a successful Commit.
class TSaveFile {
  public:
    TSaveFile();
    ~TSaveFile();
    TSaveFile(const TSaveFile&) = delete;
    TSaveFile& operator=(const TSaveFile&) = delete;

    bool Begin(const std::string& path, std::string& reason);
#ifdef _WIN32
    bool Begin(const std::wstring& path, std::string& reason);
#endif
    bool Write(const uint8_t* p, size_t n, std::string& reason);
    bool Seek(uint64_t pos, std::string& reason);
    bool Commit(std::string& reason);
    // Removes the temporary file: the data could not be made.
    void Abandon();

    struct TImpl;

  private:
    std::unique_ptr<TImpl> impl_;
};
