// SaveFileSafely: the one way a user's file is written. The temporary file is created exclusively
// under a fresh random name, so nothing planted in the folder is ever followed, replaced or consumed;
// the data is synced before the rename, so the target always holds either the old or the new file.

#include "engine/SafeSave.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <type_traits>

#include "engine/Stream.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#endif

namespace {

constexpr char kTempMark[] = ".tgsave-";
constexpr size_t kTagDigits = 16;
// Keeps the temporary name within the 255 bytes a file name may have.
constexpr size_t kMaxBaseInTempName = 200;
constexpr int kMaxLinkHops = 40;
constexpr size_t kSaveBuffer = 64 * 1024;

std::mutex tagMutex;
std::vector<uint64_t> testTags;

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t NextTag() {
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
#ifdef _WIN32
    v ^= uint64_t(GetCurrentProcessId()) << 20;
#else
    v ^= uint64_t(::getpid()) << 20;
#endif
    return Mix(v);
}

// What the stream and the save steps remember of the first failure.
struct TSaveError {
    std::string reason;
    void Set(std::string why) {
        if (reason.empty()) reason = std::move(why);
    }
};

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
    if (candidate.size() != prefix.size() + kTagDigits || candidate.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < candidate.size(); ++i) {
        const char c = candidate[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

void SetSafeSaveTagsForTesting(std::vector<uint64_t> tags) {
    std::lock_guard<std::mutex> lock(tagMutex);
    testTags = std::move(tags);
}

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

#ifndef _WIN32

std::string ErrnoReason(int e) {
    switch (e) {
    case ENOSPC:
        return "disk full";
    case EDQUOT:
        return "disk full (quota exceeded)";
    case EFBIG:
        return "file too large";
    case EROFS:
        return "read-only file system";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EISDIR:
        return "is a folder";
    case ENOENT:
        return "the folder does not exist";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case ELOOP:
        return "too many symbolic links";
    case ENAMETOOLONG:
        return "the name is too long";
    case EIO:
        return "input/output error";
    case ENOMEM:
        return "not enough memory";
    case EMFILE:
    case ENFILE:
        return "too many open files";
    case EBUSY:
    case ETXTBSY:
        return "the file is in use";
    case EXDEV:
        return "the link leads to another disk";
    default:
        return std::strerror(e);
    }
}

class TFd {
  public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd& operator=(TFd&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

mode_t CurrentUmask() {
    // Read, not set: setting it, even back, races with other threads creating files.
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return mode_t(mask & 0777);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The file a path names once every symbolic link in its last part is followed: its folder, held
// open so every later step works on the same folder, and its name in it.
struct TTarget {
    TFd dir;
    std::string name;
    bool exists = false;
    struct stat st {};
};

bool ResolveTarget(const std::string& path, TTarget& t, std::string& reason) {
    namespace fs = std::filesystem;
    fs::path current(path);
    for (int hops = 0;; ++hops) {
        const std::string name = current.filename().string();
        if (name.empty() || name == "." || name == "..") {
            reason = "is a folder";
            return false;
        }
        fs::path folder = current.parent_path();
        if (folder.empty()) folder = ".";
        TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.ok()) {
            reason = ErrnoReason(errno);
            return false;
        }
        struct stat st {};
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                reason = ErrnoReason(errno);
                return false;
            }
            t.dir = std::move(dir);
            t.name = name;
            t.exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            t.dir = std::move(dir);
            t.name = name;
            t.exists = true;
            t.st = st;
            return true;
        }
        if (hops >= kMaxLinkHops) {
            reason = "too many symbolic links";
            return false;
        }
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlinkat(dir.get(), name.c_str(), link.data(), link.size());
            if (n < 0) {
                reason = ErrnoReason(errno);
                return false;
            }
            if (size_t(n) < link.size()) {
                link.resize(size_t(n));
                break;
            }
            link.resize(link.size() * 2);
        }
        const fs::path next(link);
        current = next.is_absolute() ? next : folder / next;
    }
}

// Why an existing target cannot be replaced, or empty when it can.
std::string RefusalFor(const TTarget& t) {
    const mode_t m = t.st.st_mode;
    if (S_ISDIR(m)) return "is a folder";
    if (S_ISFIFO(m)) return "is a pipe, not a file";
    if (S_ISCHR(m) || S_ISBLK(m)) return "is a device, not a file";
    if (S_ISSOCK(m)) return "is a socket, not a file";
    if (!S_ISREG(m)) return "is not a regular file";
    // By the mode bits first: root may write anything, but a file nobody may write is kept as
    // an editor keeps it.
    if ((m & 0222) == 0) return "read-only";
    if (::faccessat(t.dir.get(), t.name.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES || errno == EPERM) return "read-only";
        if (errno == EROFS) return "read-only file system";
    }
    return {};
}

// Removes temporary files of this target that a killed save left. One is taken as left over only
// when it is a plain file of ours with no other name and nobody holds its lock: a live save holds it
// from the moment it sets the file's permissions to the rename. A file without any permissions is
// one created an instant ago and not yet locked, left alone unless it is old.
// Links, folders and other users' files of that pattern are never touched.
void RemoveLeftovers(const TTarget& t) {
    const int scan = ::dup(t.dir.get());
    if (scan < 0) return;
    DIR* d = ::fdopendir(scan);
    if (!d) {
        ::close(scan);
        return;
    }
    ::rewinddir(d);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (IsSafeSaveTempName(t.name, e->d_name)) names.emplace_back(e->d_name);
    ::closedir(d);

    const int dir = t.dir.get();
    auto removeIfStill = [dir](const std::string& n, const struct stat& seen) {
        struct stat again {};
        if (::fstatat(dir, n.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == seen.st_dev &&
            again.st_ino == seen.st_ino)
            ::unlinkat(dir, n.c_str(), 0);
    };
    for (const std::string& n : names) {
        struct stat byName {};
        if (::fstatat(dir, n.c_str(), &byName, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(byName.st_mode) || byName.st_uid != ::geteuid() || byName.st_nlink != 1) continue;
        if ((byName.st_mode & 07777) == 0) {
            if (std::time(nullptr) - byName.st_mtime >= kSafeSaveGraceSeconds) removeIfStill(n, byName);
            continue;
        }
        // Any open file serves for the lock; a file of ours may still deny reading (a target of mode 0200).
        TFd fd(::openat(dir, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.ok() && errno == EACCES)
            fd = TFd(::openat(dir, n.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.ok()) continue;
        struct stat held {};
        if (::fstat(fd.get(), &held) != 0 || held.st_dev != byName.st_dev || held.st_ino != byName.st_ino)
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue; // live, or locks unsupported here
        removeIfStill(n, held);
    }
}

// Removes our temporary file unless its name has meanwhile come to mean another file.
void RemoveOwnTemp(int dir, const std::string& name, int fd) {
    struct stat mine {
    }, byName{};
    if (::fstat(fd, &mine) == 0 && ::fstatat(dir, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_dev == byName.st_dev && mine.st_ino == byName.st_ino)
        ::unlinkat(dir, name.c_str(), 0);
}

bool WriteAllFd(int fd, const uint8_t* p, size_t n, TSaveError& error) {
    while (n) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            error.Set(ErrnoReason(errno));
            return false;
        }
        if (w == 0) {
            error.Set("disk full");
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool SaveNative(const std::string& path, const std::function<bool(TStream&)>& write, std::string& reason) {
    TTarget t;
    if (!ResolveTarget(path, t, reason)) return false;
    if (t.exists) {
        reason = RefusalFor(t);
        if (!reason.empty()) return false;
    }
    RemoveLeftovers(t);

    const int dir = t.dir.get();
    std::string temp;
    TFd fd;
    for (int attempt = 0; attempt < 100 && !fd.ok(); ++attempt) {
        temp = SafeSaveTempName(t.name, NextTag());
        // No permissions yet: marks the file as just created until we hold its lock.
        fd = TFd(::openat(dir, temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (!fd.ok() && errno != EEXIST) {
            reason = ErrnoReason(errno);
            return false;
        }
    }
    if (!fd.ok()) {
        reason = "no free temporary name beside the file";
        return false;
    }

    TSaveError error;
    auto fail = [&](std::string why) {
        error.Set(std::move(why));
        RemoveOwnTemp(dir, temp, fd.get());
        reason = error.reason;
        return false;
    };
    while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    mode_t mode = 0666 & ~CurrentUmask();
    if (t.exists) {
        mode = t.st.st_mode & 07777;
        if (t.st.st_uid != ::geteuid() || t.st.st_gid != ::getegid()) {
            // Keeps the owner where we may (root, or a group of ours); set-id bits only with the owner.
            if (::fchown(fd.get(), t.st.st_uid, t.st.st_gid) != 0 &&
                ::fchown(fd.get(), uid_t(-1), t.st.st_gid) != 0)
                mode &= ~mode_t(S_ISUID | S_ISGID);
        }
    }
    if (::fchmod(fd.get(), mode) != 0) return fail(ErrnoReason(errno));

    const int raw = fd.get();
    TSaveStream stream([raw](const uint8_t* p, size_t n, TSaveError& e) { return WriteAllFd(raw, p, n, e); },
                       [raw](uint64_t pos, TSaveError& e) {
                           if (::lseek(raw, off_t(pos), SEEK_SET) >= 0) return true;
                           e.Set(ErrnoReason(errno));
                           return false;
                       },
                       error);
    if (!RunWriter(write, stream, error)) return fail({});
    if (::fsync(fd.get()) != 0) return fail(ErrnoReason(errno));

    // Something may have taken the target's place while we wrote.
    struct stat now {};
    if (::fstatat(dir, t.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode))
        return fail(S_ISDIR(now.st_mode) ? "is a folder" : "is no longer a regular file");
    if (::renameat(dir, temp.c_str(), dir, t.name.c_str()) != 0) return fail(ErrnoReason(errno));
    ::fsync(dir); // the rename itself reaches the disk; some file systems cannot sync a folder
    return true;
}

#else // _WIN32

std::wstring ToWide(UINT codePage, const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::wstring Widen(const std::string& s) {
    return ToWide(CP_ACP, s);
}

// Temporary names are made from the target's name in UTF-8, so that any name has one, cut to
// whole characters so that the name read back from the folder compares equal.
std::string TempBase(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    if (s.size() > kMaxBaseInTempName) {
        size_t cut = kMaxBaseInTempName;
        while (cut > 0 && (uint8_t(s[cut]) & 0xC0) == 0x80)
            --cut;
        s.resize(cut);
    }
    return s;
}

std::wstring FromUtf8(const std::string& s) {
    return ToWide(CP_UTF8, s);
}

std::string Win32Reason(DWORD e) {
    switch (e) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "disk full";
    case ERROR_WRITE_PROTECT:
        return "read-only disk";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "the file is in use by another program";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return "the folder does not exist";
    case ERROR_FILENAME_EXCED_RANGE:
        return "the name is too long";
    case ERROR_INVALID_NAME:
        return "the name is not valid";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "not enough memory";
    case ERROR_NOT_SAME_DEVICE:
        return "the link leads to another disk";
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
        return "the link cannot be followed";
    default:
        return "system error " + std::to_string(e);
    }
}

class THandle {
  public:
    explicit THandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~THandle() { Close(); }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE h) {
        Close();
        h_ = h;
    }
    bool Close() {
        const bool ok = h_ == INVALID_HANDLE_VALUE || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

  private:
    HANDLE h_;
};

// Splits at the last separator; an empty folder is the current one, a root keeps its separator.
void SplitPath(const std::wstring& path, std::wstring& folder, std::wstring& name) {
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) {
        const bool drive = path.size() >= 2 && path[1] == L':';
        folder = drive ? path.substr(0, 2) : std::wstring();
        name = drive ? path.substr(2) : path;
        return;
    }
    folder = path.substr(0, cut);
    if (folder.empty() || (folder.size() == 2 && folder[1] == L':')) folder = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    const wchar_t last = folder.back();
    return last == L'\\' || last == L'/' || last == L':' ? folder + name : folder + L"\\" + name;
}

// Follows a link at the target to the file it names: the path the system gives for the open file,
// which also sees through links that are not marked as such (those of the Unix side under Wine).
// The folder links of the path need nothing: the file is replaced in whatever folder they lead to.
bool ResolveTarget(std::wstring& path, DWORD& attributes, bool& exists, std::string& reason) {
    attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (e == ERROR_INVALID_PARAMETER || e == ERROR_INVALID_FUNCTION) {
            reason = "is not a regular file"; // a pipe or a device node, as Wine shows them
            return false;
        }
        if (e != ERROR_FILE_NOT_FOUND) {
            reason = Win32Reason(e);
            return false;
        }
        exists = false;
        return true;
    }
    exists = true;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    THandle h(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.ok()) {
        if (!link) return true;
        const DWORD e = GetLastError();
        reason = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? "is a link to a missing file"
                                                                        : Win32Reason(e);
        return false;
    }
    // Device names (NUL, COM1, ...) and pipes open as something other than a disk file.
    if (GetFileType(h.get()) != FILE_TYPE_DISK) {
        reason = "is a device, not a file";
        return false;
    }
    std::wstring real(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFinalPathNameByHandleW(h.get(), real.data(), DWORD(real.size()), FILE_NAME_NORMALIZED);
        if (n == 0) {
            // Some network shares have no such path; only a link needs one.
            if (!link) return true;
            reason = Win32Reason(GetLastError());
            return false;
        }
        if (n < real.size()) {
            real.resize(n);
            break;
        }
        real.resize(n + 1);
    }
    path = real;
    attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        reason = Win32Reason(GetLastError());
        return false;
    }
    return true;
}

std::string RefusalFor(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder";
    if (attributes & FILE_ATTRIBUTE_READONLY) return "read-only";
    return {};
}

uint64_t AgeSeconds(const FILETIME& written) {
    FILETIME nowFt;
    GetSystemTimeAsFileTime(&nowFt);
    const uint64_t now = (uint64_t(nowFt.dwHighDateTime) << 32) | nowFt.dwLowDateTime;
    const uint64_t then = (uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return now > then ? (now - then) / 10000000u : 0;
}

// Removes temporary files of this target that a killed save left: plain files of the pattern, not
// written to for a while and not open (a live save holds its file open without sharing, so the
// delete fails for it). Links, folders and read-only files of that pattern are never touched.
void RemoveLeftovers(const std::wstring& folder, const std::string& name) {
    WIN32_FIND_DATAW found;
    const std::wstring pattern = Join(folder, FromUtf8("." + name + kTempMark) + L"*");
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY))
            continue;
        if (!IsSafeSaveTempName(name, TempBase(found.cFileName))) continue;
        if (AgeSeconds(found.ftLastWriteTime) < uint64_t(kSafeSaveGraceSeconds)) continue;
        DeleteFileW(Join(folder, found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

bool SaveNative(std::wstring path, const std::function<bool(TStream&)>& write, std::string& reason) {
    DWORD attributes = 0;
    bool exists = false;
    if (!ResolveTarget(path, attributes, exists, reason)) return false;
    std::wstring folder, name;
    SplitPath(path, folder, name);
    if (name.empty() || name == L"." || name == L"..") {
        reason = "is a folder";
        return false;
    }
    if (exists) {
        reason = RefusalFor(attributes);
        if (!reason.empty()) return false;
    } else {
        const DWORD f = GetFileAttributesW(folder.empty() ? L"." : folder.c_str());
        if (f == INVALID_FILE_ATTRIBUTES || !(f & FILE_ATTRIBUTE_DIRECTORY)) {
            reason = "the folder does not exist";
            return false;
        }
    }
    const std::string tempBase = TempBase(name);
    RemoveLeftovers(folder, tempBase);

    std::wstring temp;
    THandle file;
    for (int attempt = 0; attempt < 100 && !file.ok(); ++attempt) {
        temp = Join(folder, FromUtf8(SafeSaveTempName(tempBase, NextTag())));
        // No sharing: while we hold it nobody opens, replaces or deletes it.
        file.Reset(
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.ok()) {
            const DWORD e = GetLastError();
            if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
            if (e == ERROR_ACCESS_DENIED && GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES)
                continue; // a folder of that name
            reason = Win32Reason(e);
            return false;
        }
    }
    if (!file.ok()) {
        reason = "no free temporary name beside the file";
        return false;
    }

    TSaveError error;
    auto fail = [&](std::string why) {
        error.Set(std::move(why));
        file.Close();
        DeleteFileW(temp.c_str());
        reason = error.reason;
        return false;
    };
    const HANDLE raw = file.get();
    TSaveStream stream(
        [raw](const uint8_t* p, size_t n, TSaveError& e) {
            while (n) {
                const DWORD chunk = DWORD(n > 0x40000000u ? 0x40000000u : n);
                DWORD written = 0;
                if (!WriteFile(raw, p, chunk, &written, nullptr)) {
                    e.Set(Win32Reason(GetLastError()));
                    return false;
                }
                if (written == 0) {
                    e.Set("disk full");
                    return false;
                }
                p += written;
                n -= written;
            }
            return true;
        },
        [raw](uint64_t pos, TSaveError& e) {
            LARGE_INTEGER to;
            to.QuadPart = LONGLONG(pos);
            if (SetFilePointerEx(raw, to, nullptr, FILE_BEGIN)) return true;
            e.Set(Win32Reason(GetLastError()));
            return false;
        },
        error);
    if (!RunWriter(write, stream, error)) return fail({});
    if (!FlushFileBuffers(raw)) return fail(Win32Reason(GetLastError()));
    if (!file.Close()) return fail(Win32Reason(GetLastError()));
    if (exists) {
        // The replacement keeps the file's hidden, system and archive marks.
        const DWORD keep = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (keep) SetFileAttributesW(temp.c_str(), keep);
    }
    if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD e = GetLastError();
        const DWORD now = GetFileAttributesW(path.c_str());
        if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return fail("is a folder");
        if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_READONLY)) return fail("read-only");
        return fail(Win32Reason(e));
    }
    return true;
}

#endif

template <class Path>
bool SaveGuarded(const Path& path, const std::function<bool(TStream&)>& write, std::string& reason) {
    reason.clear();
    if (path.empty()) {
        reason = "no file name";
        return false;
    }
    try {
#ifdef _WIN32
        if constexpr (std::is_same_v<Path, std::string>) {
            if (SaveNative(Widen(path), write, reason)) return true;
        } else {
            if (SaveNative(path, write, reason)) return true;
        }
#else
        if (SaveNative(path, write, reason)) return true;
#endif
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
