// SaveFileSafely: the one way a user's file is written. The writer's bytes go through a buffer to
// the platform's temporary file beside the target, which replaces the target only when all of it
// was written (platform/SafeSaveFile.h).

#include <cstring>
#include <type_traits>

#include "engine/Stream.h"
#include "platform/SafeSaveFile.h"

namespace {

constexpr size_t kSaveBuffer = 64 * 1024;

// What the stream and the save steps remember of the first failure.
struct TSaveError {
    std::string reason;
    void Set(std::string why) {
        if (reason.empty()) reason = std::move(why);
    }
};

} // namespace

namespace {

// The platform's file handle, written through a buffer; the first failure is kept and every later
// write throws, so a writer that swallows the exception still cannot make the save succeed.
class TSaveStream final : public TStream {
  public:
    using TWriteAll = std::function<bool(const uint8_t*, size_t, TSaveError&)>;
    using TSeekTo = std::function<bool(uint64_t, TSaveError&)>;
    TSaveStream(TWriteAll writeAll, TSeekTo seekTo, TSaveError& error)
        : writeAll_(std::move(writeAll)), seekTo_(std::move(seekTo)), error_(error) {
        buffer_.reserve(kSaveBuffer);
    }

    size_t Read(void*, size_t) override { return 0; } // the save only writes
    void Write(const void* buf, size_t n) override {
        if (failed_) throw EStreamError("write failed: " + error_.reason);
        const uint8_t* p = static_cast<const uint8_t*>(buf);
        if (buffer_.size() + n > kSaveBuffer) {
            Drain();
            if (n >= kSaveBuffer) {
                if (!writeAll_(p, n, error_)) Fail();
                filePos_ += n;
                Grow();
                return;
            }
        }
        buffer_.insert(buffer_.end(), p, p + n);
        Grow();
    }
    uint64_t Position() const override { return filePos_ + buffer_.size(); }
    uint64_t Size() const override { return size_; }
    void Seek(uint64_t pos) override {
        if (pos > size_) throw EStreamError("seek past the end");
        Drain();
        if (!seekTo_(pos, error_)) Fail();
        filePos_ = pos;
    }
    // Writes what is buffered; false after any failure.
    bool Finish() {
        if (failed_) return false;
        try {
            Drain();
        } catch (const EStreamError&) {
            return false;
        }
        return true;
    }

  private:
    void Grow() {
        if (Position() > size_) size_ = Position();
    }
    void Drain() {
        if (failed_) throw EStreamError("write failed: " + error_.reason);
        if (buffer_.empty()) return;
        if (!writeAll_(buffer_.data(), buffer_.size(), error_)) Fail();
        filePos_ += buffer_.size();
        buffer_.clear();
    }
    [[noreturn]] void Fail() {
        failed_ = true;
        throw EStreamError("write failed: " + error_.reason);
    }

    TWriteAll writeAll_;
    TSeekTo seekTo_;
    TSaveError& error_;
    std::vector<uint8_t> buffer_;
    uint64_t filePos_ = 0, size_ = 0;
    bool failed_ = false;
};

// Runs the writer; false with a reason when it failed or its data could not be written.
bool RunWriter(const std::function<bool(TStream&)>& write, TSaveStream& stream, TSaveError& error) {
    bool ok = false;
    try {
        ok = write(stream);
    } catch (const std::bad_alloc&) {
        error.Set("not enough memory");
        return false;
    } catch (const std::exception& e) {
        error.Set(e.what());
        return false;
    }
    if (!stream.Finish()) return false;
    if (!ok) error.Set("the data could not be written");
    return ok;
}

template <class Path>
bool SaveGuarded(const Path& path, const std::function<bool(TStream&)>& write, std::string& reason) {
    reason.clear();
    if (path.empty()) {
        reason = "no file name";
        return false;
    }
    try {
        TSaveFile file;
        if (!file.Begin(path, reason)) {
            if (reason.empty()) reason = "the file could not be written";
            return false;
        }
        TSaveError error;
        TSaveStream stream(
            [&file](const uint8_t* p, size_t n, TSaveError& e) {
                std::string why;
                if (file.Write(p, n, why)) return true;
                e.Set(why);
                return false;
            },
            [&file](uint64_t pos, TSaveError& e) {
                std::string why;
                if (file.Seek(pos, why)) return true;
                e.Set(why);
                return false;
            },
            error);
        if (!RunWriter(write, stream, error)) {
            file.Abandon();
            reason = error.reason;
        } else if (file.Commit(reason)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        reason = "not enough memory";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (reason.empty()) reason = "the file could not be written";
    return false;
}

} // namespace

bool SaveFileSafely(const std::string& path, const std::function<bool(TStream&)>& write,
                    std::string& reason) {
    return SaveGuarded(path, write, reason);
}

#ifdef _WIN32
bool SaveFileSafely(const std::wstring& path, const std::function<bool(TStream&)>& write,
                    std::string& reason) {
    return SaveGuarded(path, write, reason);
}
#endif

bool SaveFileSafely(const std::string& path, const std::function<bool(TStream&)>& write) {
    std::string reason;
    return SaveFileSafely(path, write, reason);
}
