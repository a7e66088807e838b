#pragma once
// The temporary files of SaveFileSafely (engine/Stream.h). Each save writes a new file of a unique
// name beside its target, "." + target name + ".tgsave-" + 16 hex digits, created exclusively; a save
// removes the ones a killed save of the same target left behind.

#include <cstdint>
#include <string>
#include <vector>

// The temporary name for a target's file name (no folder) and a tag.
std::string SafeSaveTempName(const std::string& fileName, uint64_t tag);
// True when `candidate` has the temporary-name pattern of `fileName`.
bool IsSafeSaveTempName(const std::string& fileName, const std::string& candidate);

// A temporary file younger than this may belong to a save that has created it but not yet claimed
// it, so it is never removed as left over.
constexpr int kSafeSaveGraceSeconds = 60;

// Tests plant files at the names the next saves try: these tags are drawn before random ones.
void SetSafeSaveTagsForTesting(std::vector<uint64_t> tags);
