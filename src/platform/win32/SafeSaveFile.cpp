// The safe save on Windows: the temporary file is held open without sharing from its creation to
// the rename, so nobody opens, replaces or deletes it meanwhile.
#include <windows.h>

#include <string>

#include "platform/SafeSaveFile.h"

namespace {

// Keeps the temporary name within the 255 characters a file name may have.
constexpr size_t kMaxBaseInTempName = 200;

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
std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string TempBase(const std::wstring& w) {
    std::string s = Utf8(w);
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

// Removes temporary files that killed saves of any file in this folder left: plain files of the
// pattern, not written to for a while and not open (a live save holds its file open without
// sharing, so the delete fails for it). Links, folders and read-only files of that pattern are never
// touched.
void RemoveLeftovers(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const std::wstring pattern = Join(folder, L".*.tgsave-*");
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY))
            continue;
        if (!IsAnySafeSaveTempName(Utf8(found.cFileName))) continue;
        if (AgeSeconds(found.ftLastWriteTime) < uint64_t(kSafeSaveGraceSeconds)) continue;
        DeleteFileW(Join(folder, found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}
} // namespace

struct TSaveFile::TImpl {
    std::wstring path, temp;
    DWORD attributes = 0;
    bool exists = false;
    THandle file;
    bool committed = false;
};

TSaveFile::TSaveFile() = default;

TSaveFile::~TSaveFile() {
    Abandon();
}

void TSaveFile::Abandon() {
    if (impl_ && !impl_->committed && !impl_->temp.empty()) {
        impl_->file.Close();
        DeleteFileW(impl_->temp.c_str());
    }
    impl_.reset();
}

bool TSaveFile::Begin(const std::string& path, std::string& reason) {
    return Begin(Widen(path), reason);
}

bool TSaveFile::Begin(const std::wstring& target, std::string& reason) {
    Abandon();
    auto impl = std::make_unique<TImpl>();
    std::wstring path = target;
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
    RemoveLeftovers(folder);

    std::wstring temp;
    for (int attempt = 0; attempt < 100 && !impl->file.ok(); ++attempt) {
        temp = Join(folder, FromUtf8(SafeSaveTempName(tempBase, NextSafeSaveTag(GetCurrentProcessId()))));
        // No sharing: while we hold it nobody opens, replaces or deletes it.
        impl->file.Reset(
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!impl->file.ok()) {
            const DWORD e = GetLastError();
            if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
            if (e == ERROR_ACCESS_DENIED && GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES)
                continue; // a folder of that name
            reason = Win32Reason(e);
            return false;
        }
    }
    if (!impl->file.ok()) {
        reason = "no free temporary name beside the file";
        return false;
    }
    impl->path = path;
    impl->temp = temp;
    impl->attributes = attributes;
    impl->exists = exists;
    impl_ = std::move(impl);
    return true;
}

bool TSaveFile::Write(const uint8_t* p, size_t n, std::string& reason) {
    if (!impl_) {
        reason = "the file is not open";
        return false;
    }
    while (n) {
        const DWORD chunk = DWORD(n > 0x40000000u ? 0x40000000u : n);
        DWORD written = 0;
        if (!WriteFile(impl_->file.get(), p, chunk, &written, nullptr)) {
            reason = Win32Reason(GetLastError());
            return false;
        }
        if (written == 0) {
            reason = "disk full";
            return false;
        }
        p += written;
        n -= written;
    }
    return true;
}

bool TSaveFile::Seek(uint64_t pos, std::string& reason) {
    if (!impl_) {
        reason = "the file is not open";
        return false;
    }
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(pos);
    if (SetFilePointerEx(impl_->file.get(), to, nullptr, FILE_BEGIN)) return true;
    reason = Win32Reason(GetLastError());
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
    TImpl& s = *impl_;
    if (!FlushFileBuffers(s.file.get())) return fail(Win32Reason(GetLastError()));
    if (!s.file.Close()) return fail(Win32Reason(GetLastError()));
    if (s.exists) {
        // The replacement keeps the file's hidden, system and archive marks.
        const DWORD keep = s.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (keep) SetFileAttributesW(s.temp.c_str(), keep);
    }
    if (!MoveFileExW(s.temp.c_str(), s.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD e = GetLastError();
        const DWORD now = GetFileAttributesW(s.path.c_str());
        if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return fail("is a folder");
        if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_READONLY)) return fail("read-only");
        return fail(Win32Reason(e));
    }
    s.committed = true;
    impl_.reset();
    return true;
}
