// The safe save on POSIX systems: the target's folder is held open and every step works on it by
// name, so nothing planted in the folder is ever followed, replaced or consumed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/SafeSaveFile.h"

namespace {

constexpr int kMaxLinkHops = 40;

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
        struct stat folderSt {};
        if (::fstat(dir.get(), &folderSt) != 0) {
            reason = ErrnoReason(errno);
            return false;
        }
        // In a folder where anyone may plant a name (sticky and writable by all, like /tmp), a name
        // of another user is never trusted: such a link is not followed, as the kernel would not,
        // and such a file is not replaced, since the replacement would keep that user as its owner.
        const bool shared = (folderSt.st_mode & S_ISVTX) && (folderSt.st_mode & S_IWOTH);
        const bool trusted = st.st_uid == ::geteuid() || st.st_uid == folderSt.st_uid;
        if (shared && !trusted) {
            reason = S_ISLNK(st.st_mode)
                         ? "is a symbolic link of another user in a shared folder, which is not followed"
                         : "belongs to another user in a shared folder, and is not replaced";
            return false;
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

// Removes temporary files that killed saves of any file in this folder left. One is taken as left over only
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
        if (IsAnySafeSaveTempName(e->d_name)) names.emplace_back(e->d_name);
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

bool WriteAllFd(int fd, const uint8_t* p, size_t n, std::string& reason) {
    while (n) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            reason = ErrnoReason(errno);
            return false;
        }
        if (w == 0) {
            reason = "disk full";
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

struct TSaveFile::TImpl {
    TTarget target;
    std::string temp;
    TFd fd;
    bool committed = false;
};

TSaveFile::TSaveFile() = default;

TSaveFile::~TSaveFile() {
    Abandon();
}

void TSaveFile::Abandon() {
    if (impl_ && impl_->fd.ok() && !impl_->committed)
        RemoveOwnTemp(impl_->target.dir.get(), impl_->temp, impl_->fd.get());
    impl_.reset();
}

bool TSaveFile::Begin(const std::string& path, std::string& reason) {
    Abandon();
    auto impl = std::make_unique<TImpl>();
    TTarget& t = impl->target;
    if (!ResolveTarget(path, t, reason)) return false;
    if (t.exists) {
        reason = RefusalFor(t);
        if (!reason.empty()) return false;
    }
    RemoveLeftovers(t);

    const int dir = t.dir.get();
    for (int attempt = 0; attempt < 100 && !impl->fd.ok(); ++attempt) {
        impl->temp = SafeSaveTempName(t.name, NextSafeSaveTag(uint64_t(::getpid())));
        // No permissions yet: marks the file as just created until we hold its lock.
        impl->fd =
            TFd(::openat(dir, impl->temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (!impl->fd.ok() && errno != EEXIST) {
            reason = ErrnoReason(errno);
            return false;
        }
    }
    if (!impl->fd.ok()) {
        reason = "no free temporary name beside the file";
        return false;
    }
    impl_ = std::move(impl);
    const int fd = impl_->fd.get();
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    mode_t mode = 0666 & ~CurrentUmask();
    if (t.exists) {
        mode = t.st.st_mode & 07777;
        if (t.st.st_uid != ::geteuid() || t.st.st_gid != ::getegid()) {
            // Keeps the owner where we may (root, or a group of ours); set-id bits only with the owner.
            if (::fchown(fd, t.st.st_uid, t.st.st_gid) != 0 && ::fchown(fd, uid_t(-1), t.st.st_gid) != 0)
                mode &= ~mode_t(S_ISUID | S_ISGID);
        }
    }
    if (::fchmod(fd, mode) != 0) {
        reason = ErrnoReason(errno);
        Abandon();
        return false;
    }
    return true;
}

bool TSaveFile::Write(const uint8_t* p, size_t n, std::string& reason) {
    if (!impl_) {
        reason = "the file is not open";
        return false;
    }
    return WriteAllFd(impl_->fd.get(), p, n, reason);
}

bool TSaveFile::Seek(uint64_t pos, std::string& reason) {
    if (!impl_) {
        reason = "the file is not open";
        return false;
    }
    if (::lseek(impl_->fd.get(), off_t(pos), SEEK_SET) >= 0) return true;
    reason = ErrnoReason(errno);
    return false;
}

bool TSaveFile::Commit(std::string& reason) {
    if (!impl_) {
        reason = "the file is not open";
        return false;
    }
    auto fail = [&](std::string why) {
        reason = std::move(why);
        Abandon();
        return false;
    };
    const int dir = impl_->target.dir.get();
    const std::string& name = impl_->target.name;
    if (::fsync(impl_->fd.get()) != 0) return fail(ErrnoReason(errno));
    // Something may have taken the target's place while we wrote.
    struct stat now {};
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode))
        return fail(S_ISDIR(now.st_mode) ? "is a folder" : "is no longer a regular file");
    if (::renameat(dir, impl_->temp.c_str(), dir, name.c_str()) != 0) return fail(ErrnoReason(errno));
    impl_->committed = true;
    ::fsync(dir); // the rename itself reaches the disk; some file systems cannot sync a folder
    impl_.reset();
    return true;
}
