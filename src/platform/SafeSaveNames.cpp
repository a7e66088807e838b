// The temporary names of the safe save and the tags that make them unique.
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>

#include "platform/SafeSaveFile.h"

namespace {

constexpr char kTempMark[] = ".tgsave-";
constexpr size_t kTagDigits = 16;
// Keeps the temporary name within the 255 bytes a file name may have.
constexpr size_t kMaxBaseInTempName = 200;

std::mutex tagMutex;
std::vector<uint64_t> testTags;

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

bool IsTag(const std::string& s, size_t from) {
    if (s.size() != from + kTagDigits) return false;
    for (size_t i = from; i < s.size(); ++i) {
        const char c = s[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

} // namespace

std::string SafeSaveTempName(const std::string& fileName, uint64_t tag) {
    static const char digits[] = "0123456789abcdef";
    std::string s = "." + fileName.substr(0, kMaxBaseInTempName) + kTempMark;
    for (int i = int(kTagDigits) - 1; i >= 0; --i)
        s += digits[(tag >> (i * 4)) & 0xF];
    return s;
}

bool IsSafeSaveTempName(const std::string& fileName, const std::string& candidate) {
    const std::string prefix = "." + fileName.substr(0, kMaxBaseInTempName) + kTempMark;
    return candidate.compare(0, prefix.size(), prefix) == 0 && IsTag(candidate, prefix.size());
}

bool IsAnySafeSaveTempName(const std::string& candidate) {
    const size_t markLength = sizeof kTempMark - 1;
    if (candidate.size() < 1 + 1 + markLength + kTagDigits || candidate[0] != '.') return false;
    const size_t mark = candidate.size() - kTagDigits - markLength;
    return candidate.compare(mark, markLength, kTempMark) == 0 && IsTag(candidate, mark + markLength);
}

void SetSafeSaveTagsForTesting(std::vector<uint64_t> tags) {
    std::lock_guard<std::mutex> lock(tagMutex);
    testTags = std::move(tags);
}

uint64_t NextSafeSaveTag(uint64_t processId) {
    static std::atomic<uint64_t> counter{0};
    {
        std::lock_guard<std::mutex> lock(tagMutex);
        if (!testTags.empty()) {
            const uint64_t t = testTags.front();
            testTags.erase(testTags.begin());
            return t;
        }
    }
    uint64_t v = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (counter++ << 48);
    try {
        std::random_device rd;
        v ^= (uint64_t(rd()) << 32) ^ rd();
    } catch (const std::exception&) {
        // The clock and the counter still keep names apart within this process.
    }
    return Mix(v ^ (processId << 20));
}
