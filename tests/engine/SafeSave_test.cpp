// The safe save of every user's file: what is at the path (links, folders, pipes, devices, read-only
// files, files planted at the temporary names), the data and permissions of the result, the reason
// given for each failure, and what a killed save leaves for the next one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "engine/Stream.h"
#include "platform/SafeSaveFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SmallVolume.h"
#endif

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::function<bool(TStream&)> Writes(const std::string& text) {
    return [text](TStream& s) {
        s.Write(text.data(), text.size());
        return true;
    };
}

// Names in a folder that have the temporary-name pattern of `name`.
std::vector<std::string> Temporaries(const fs::path& folder, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (IsSafeSaveTempName(name, e.path().filename().string()))
            found.push_back(e.path().filename().string());
    return found;
}

size_t Entries(const fs::path& folder) {
    return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

// Tags for the planted names, and none left over for the next test.
struct TPlantedTags {
    explicit TPlantedTags(std::vector<uint64_t> tags) { SetSafeSaveTagsForTesting(std::move(tags)); }
    ~TPlantedTags() { SetSafeSaveTagsForTesting({}); }
};

} // namespace

TEST(SafeSave, TemporaryNamesArePrivateToTheirTarget) {
    const std::string name = SafeSaveTempName("pic.png", 0x0123456789abcdefull);
    EXPECT_EQ(name, ".pic.png.tgsave-0123456789abcdef");
    EXPECT_TRUE(IsSafeSaveTempName("pic.png", name));
    for (const std::string& other :
         {std::string("pic.png.new"), std::string(".pic.png.tgsave-0123"),
          std::string(".pic.png.tgsave-0123456789abcdeg"), std::string(".pic.png.tgsave-0123456789ABCDEF"),
          SafeSaveTempName("pic.pn", 1), SafeSaveTempName("pic.png.x", 1), name + "0"})
        EXPECT_FALSE(IsSafeSaveTempName("pic.png", other)) << other;
    // A long name is cut so that the temporary name still fits in a file name.
    const std::string longName(250, 'n');
    EXPECT_LE(SafeSaveTempName(longName, 7).size(), 255u);
    EXPECT_TRUE(IsSafeSaveTempName(longName, SafeSaveTempName(longName, 7)));
    // Whatever target it was for, a name of the pattern is known as ours, and only such a name.
    for (const std::string& ours : {name, SafeSaveTempName(longName, 7), SafeSaveTempName("x", 0)})
        EXPECT_TRUE(IsAnySafeSaveTempName(ours)) << ours;
    for (const std::string& other :
         {std::string("pic.png.tgsave-0123456789abcdef"), std::string(".tgsave-0123456789abcdef"),
          std::string(".pic.png.tgsave-0123"), std::string(".pic.png.tgsave-0123456789abcdeg"), name + "0",
          std::string(".pic.png.tgsave_0123456789abcdef")})
        EXPECT_FALSE(IsAnySafeSaveTempName(other)) << other;
}

TEST(SafeSave, WritesNewAndReplacesOldFilesLeavingNothingBeside) {
    TScratchFolder dir;
    const std::string path = dir.File("list.dat");
    std::string reason = "stale";
    ASSERT_TRUE(SaveFileSafely(path, Writes("first"), reason)) << reason;
    EXPECT_EQ(reason, "");
    EXPECT_EQ(ReadText(path), "first");
    // Small writes through the buffer, a large one past it, and a seek back to patch a field.
    const std::string big(300000, 'b');
    ASSERT_TRUE(SaveFileSafely(path, [&](TStream& s) {
        s.WriteU32(0);
        s.Write(big.data(), big.size());
        s.Seek(0);
        s.WriteU32(uint32_t(big.size()));
        s.Seek(s.Size());
        s.WriteU8('!');
        return s.Size() == 4 + big.size() + 1;
    }));
    const std::string back = ReadText(path);
    ASSERT_EQ(back.size(), 4 + big.size() + 1);
    TMemoryStream m(back.data(), back.size());
    EXPECT_EQ(m.ReadU32(), big.size());
    EXPECT_EQ(back.substr(4, big.size()), big);
    EXPECT_EQ(back.back(), '!');
    EXPECT_EQ(Entries(dir.Folder()), 1u);
}

TEST(SafeSave, FailedWritersKeepThePreviousFileAndSayWhy) {
    TScratchFolder dir;
    const std::string path = dir.File("keep.dat");
    WriteText(path, "previous");
    struct Case {
        const char* what;
        std::function<bool(TStream&)> write;
        std::string reason;
    } cases[] = {
        {"refuses", [](TStream& s) { return s.WriteU32(1), false; }, "the data could not be written"},
        {"throws",
         [](TStream& s) -> bool {
             s.WriteU32(1);
             throw std::runtime_error("no colours to store");
         },
         "no colours to store"},
        {"out of memory", [](TStream&) -> bool { throw std::bad_alloc(); }, "not enough memory"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(SaveFileSafely(path, c.write, reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(ReadText(path), "previous") << c.what;
        EXPECT_EQ(Entries(dir.Folder()), 1u) << c.what;
    }
}

TEST(SafeSave, FoldersAndMissingFoldersAreRefusedWithTheirReason) {
    TScratchFolder dir;
    fs::create_directories(dir.Path("album/inside"));
    WriteText(dir.Path("album/inside/photo.png"), "photo");
    WriteText(dir.Path("plain"), "plain");
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir.File("album"), "is a folder"},
        {dir.File("missing/list.dat"), "the folder does not exist"},
        {dir.Folder() + "/album/", "is a folder"},
        {"", "no file name"},
    };
    for (const Case& c : cases) {
        bool called = false;
        std::string reason;
        EXPECT_FALSE(SaveFileSafely(
            c.path,
            [&](TStream&) {
                called = true;
                return true;
            },
            reason))
            << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
        EXPECT_FALSE(called) << c.path;
    }
    EXPECT_EQ(ReadText(dir.Path("album/inside/photo.png")), "photo");
    EXPECT_EQ(Entries(dir.Folder()), 2u);
    EXPECT_EQ(Entries(dir.Path("album")), 1u);
}

// Whatever sits at the names a save tries first (a file, a folder, a link to the user's file) is
// skipped, never opened, followed, replaced or removed.
TEST(SafeSave, FilesPlantedAtTheTemporaryNamesAreLeftAlone) {
    TScratchFolder dir;
    const std::string path = dir.File("colors.col");
    WriteText(path, "old");
    WriteText(dir.Path("victim.txt"), "the user's only copy");
    const fs::path atFolder = dir.Path(SafeSaveTempName("colors.col", 2));
    fs::create_directories(atFolder / "sub");
    WriteText(atFolder / "sub/kept.txt", "kept");
    std::vector<uint64_t> tags = {2};
#ifndef _WIN32
    // A link to the user's file, a link to a missing file (must not be created), the user's file
    // under a second name, and the old fixed name as a link.
    fs::create_symlink(dir.Path("victim.txt"), dir.Path(SafeSaveTempName("colors.col", 1)));
    fs::create_symlink(dir.Path("made-through-link"), dir.Path(SafeSaveTempName("colors.col", 3)));
    WriteText(dir.Path("precious.txt"), "precious");
    fs::create_hard_link(dir.Path("precious.txt"), dir.Path(SafeSaveTempName("colors.col", 4)));
    fs::create_symlink(dir.Path("victim.txt"), path + ".new");
    tags = {1, 2, 3, 4};
    const size_t planted = 8;
#else
    // CREATE_NEW refuses a file that exists.
    WriteText(dir.Path(SafeSaveTempName("colors.col", 1)), "planted");
    tags = {1, 2};
    const size_t planted = 4;
#endif
    TPlantedTags use(tags);
    std::string reason;
    ASSERT_TRUE(SaveFileSafely(path, Writes("new"), reason)) << reason;
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(ReadText(dir.Path("victim.txt")), "the user's only copy");
    EXPECT_EQ(ReadText(atFolder / "sub/kept.txt"), "kept");
    EXPECT_EQ(Entries(dir.Folder()), planted);
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(dir.Path(SafeSaveTempName("colors.col", 1))));
    EXPECT_TRUE(fs::is_symlink(dir.Path(SafeSaveTempName("colors.col", 3))));
    EXPECT_FALSE(fs::exists(dir.Path("made-through-link")));
    EXPECT_EQ(ReadText(dir.Path(SafeSaveTempName("colors.col", 4))), "precious");
    EXPECT_EQ(fs::hard_link_count(dir.Path("precious.txt")), 2u);
    EXPECT_TRUE(fs::is_symlink(path + ".new"));
    EXPECT_FALSE(fs::is_symlink(path));
#else
    EXPECT_EQ(ReadText(dir.Path(SafeSaveTempName("colors.col", 1))), "planted");
#endif
}

#ifndef _WIN32

TEST(SafeSave, LinksAreWrittenThroughToTheFileTheyName) {
    TScratchFolder dir;
    fs::create_directories(dir.Path("a"));
    fs::create_directories(dir.Path("b"));
    WriteText(dir.Path("b/real.dat"), "old");
    ::chmod(dir.File("b/real.dat").c_str(), 0640);
    fs::create_symlink("../b/real.dat", dir.Path("a/relative")); // relative to its own folder
    fs::create_symlink(dir.Path("a/relative"), dir.Path("a/chain"));
    fs::create_symlink("../b/fresh.dat", dir.Path("a/dangling"));

    for (const char* via : {"a/chain", "a/relative"}) {
        std::string reason;
        ASSERT_TRUE(SaveFileSafely(dir.File(via), Writes(std::string("through ") + via), reason)) << reason;
        EXPECT_EQ(ReadText(dir.Path("b/real.dat")), std::string("through ") + via);
    }
    ASSERT_TRUE(SaveFileSafely(dir.File("a/dangling"), Writes("created")));
    EXPECT_EQ(ReadText(dir.Path("b/fresh.dat")), "created");

    EXPECT_EQ(fs::read_symlink(dir.Path("a/relative")), "../b/real.dat");
    EXPECT_EQ(fs::read_symlink(dir.Path("a/chain")), dir.Path("a/relative"));
    EXPECT_EQ(fs::read_symlink(dir.Path("a/dangling")), "../b/fresh.dat");
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("b/real.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir.Path("a")), 3u);
    EXPECT_EQ(Entries(dir.Path("b")), 2u);
}

TEST(SafeSave, PermissionsAreKeptAndNewFilesFollowTheUmask) {
    TScratchFolder dir;
    const std::string path = dir.File("points.pcl");
    for (mode_t mode : {0600, 0640, 0604, 0755, 0660}) {
        WriteText(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        std::string reason;
        ASSERT_TRUE(SaveFileSafely(path, Writes("new"), reason)) << std::oct << mode << " " << reason;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(ReadText(path), "new");
    }
    const mode_t old = ::umask(027);
    const bool saved = SaveFileSafely(dir.File("fresh.pcl"), Writes("x"));
    ::umask(old);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("fresh.pcl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Refused before anything is written: the thing at the path stays what it was.
TEST(SafeSave, SpecialAndReadOnlyFilesAreRefused) {
    TScratchFolder dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = dir.File("sock");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    fs::create_symlink("/dev/null", dir.Path("device"));
    WriteText(dir.Path("locked.exp"), "locked");
    ::chmod(dir.File("locked.exp").c_str(), 0444);
    fs::create_symlink("locked.exp", dir.Path("to-locked"));
    WriteText(dir.Path("file"), "file");
    fs::create_symlink("loop2", dir.Path("loop1"));
    fs::create_symlink("loop1", dir.Path("loop2"));
    const size_t before = Entries(dir.Folder());

    struct Case {
        std::string name, reason;
    } cases[] = {
        {"pipe", "is a pipe, not a file"},
        {"sock", "is a socket, not a file"},
        {"device", "is a device, not a file"},
        // By the mode bits, so even root, who could write it, keeps it.
        {"locked.exp", "read-only"},
        {"to-locked", "read-only"},
        {"file/inside", "a part of the path is not a folder"},
        {"loop1", "too many symbolic links"},
    };
    for (const Case& c : cases) {
        bool called = false;
        std::string reason;
        EXPECT_FALSE(SaveFileSafely(
            dir.File(c.name),
            [&](TStream&) {
                called = true;
                return true;
            },
            reason))
            << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_FALSE(called) << c.name;
    }
    ::close(sock);
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(dir.File("sock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ASSERT_EQ(::stat(dir.File("locked.exp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(ReadText(dir.Path("locked.exp")), "locked");
    EXPECT_TRUE(fs::is_symlink(dir.Path("to-locked")));
    EXPECT_EQ(Entries(dir.Folder()), before);
}

// Root may write anywhere: these hold only for an ordinary user.
TEST(SafeSave, PermissionChecksOfAnOrdinaryUser) {
    if (::geteuid() == 0) GTEST_SKIP() << "root is not refused by permissions";
    TScratchFolder dir;
    fs::create_directories(dir.Path("shut"));
    WriteText(dir.Path("shut/old.dat"), "old");
    ::chmod(dir.File("shut").c_str(), 0555);
    std::string reason;
    EXPECT_FALSE(SaveFileSafely(dir.File("shut/old.dat"), Writes("new"), reason));
    EXPECT_EQ(reason, "permission denied");
    EXPECT_FALSE(SaveFileSafely(dir.File("shut/new.dat"), Writes("new"), reason));
    EXPECT_EQ(reason, "permission denied");
    ::chmod(dir.File("shut").c_str(), 0755);
    EXPECT_EQ(ReadText(dir.Path("shut/old.dat")), "old");
    EXPECT_EQ(Entries(dir.Path("shut")), 1u);
}

// A pipe each way between the test and a child that saves.
struct TChildSave {
    pid_t pid = -1;
    int ready = -1, go = -1;
};

// Starts a save in a child that stops halfway through writing until told to go on.
TChildSave StartStoppedSave(const std::string& path) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        const bool ok = SaveFileSafely(path, [&](TStream& s) {
            const std::string half(100000, 'c');
            s.Write(half.data(), half.size());
            s.WriteU8(0); // past the buffer: on the disk now
            char c = 1;
            if (::write(ready[1], &c, 1) != 1) ::_exit(3);
            if (::read(go[0], &c, 1) != 1) ::_exit(4);
            return true;
        });
        ::_exit(ok ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    if (::read(ready[0], &c, 1) != 1) return {};
    return {pid, ready[0], go[1]};
}

TEST(SafeSave, AKilledSaveLeavesNothingAfterTheNextSaveAndALiveOneIsNotDisturbed) {
    TScratchFolder dir;
    const std::string path = dir.File("exp00001.exp");
    WriteText(path, "before");
    // Another file's save, killed: ours, unlocked, so it goes too. Names not quite ours stay.
    WriteText(dir.Path(SafeSaveTempName("other.exp", 5)), "another file's save");
    const std::vector<std::string> notOurs = {"other.exp.tgsave-0000000000000005", ".other.exp.tgsave-00005",
                                              ".other.exp.tgsave-000000000000000G",
                                              ".tgsave-0000000000000005"};
    for (const std::string& n : notOurs)
        WriteText(dir.Path(n), "someone else's");

    TChildSave child = StartStoppedSave(path);
    ASSERT_GT(child.pid, 0);
    const std::vector<std::string> live = Temporaries(dir.Folder(), "exp00001.exp");
    ASSERT_EQ(live.size(), 1u);
    // Old as it may look, the live save's file is locked: a save beside it leaves it alone.
    fs::last_write_time(dir.Path(live[0]), fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(SaveFileSafely(path, Writes("meanwhile")));
    EXPECT_EQ(Temporaries(dir.Folder(), "exp00001.exp"), live);

    // The child finishes its save and its data wins.
    char c = 1;
    ASSERT_EQ(::write(child.go, &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadText(path).size(), 100001u);
    EXPECT_TRUE(Temporaries(dir.Folder(), "exp00001.exp").empty());
    ::close(child.ready);
    ::close(child.go);

    // Killed halfway: the file stays, and its partial temporary file goes at the next save.
    child = StartStoppedSave(path);
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(Temporaries(dir.Folder(), "exp00001.exp").size(), 1u);
    ::kill(child.pid, SIGKILL);
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    ::close(child.ready);
    ::close(child.go);
    EXPECT_EQ(ReadText(path).size(), 100001u);
    EXPECT_EQ(Temporaries(dir.Folder(), "exp00001.exp").size(), 1u);
    ASSERT_TRUE(SaveFileSafely(path, Writes("after")));
    EXPECT_EQ(ReadText(path), "after");
    EXPECT_TRUE(Temporaries(dir.Folder(), "exp00001.exp").empty());
    EXPECT_FALSE(fs::exists(dir.Path(SafeSaveTempName("other.exp", 5))));
    for (const std::string& n : notOurs)
        EXPECT_EQ(ReadText(dir.Path(n)), "someone else's") << n;
}

// A file of the pattern without permissions is one a save has just created and not yet locked.
TEST(SafeSave, FilesBeingCreatedAreLeftAloneUntilOldAndOtherUsersFilesAlways) {
    TScratchFolder dir;
    const std::string path = dir.File("a.col");
    const fs::path fresh = dir.Path(SafeSaveTempName("a.col", 11)),
                   old = dir.Path(SafeSaveTempName("a.col", 12));
    for (const fs::path& p : {fresh, old}) {
        WriteText(p, "partial");
        ::chmod(p.c_str(), 0);
    }
    fs::last_write_time(old,
                        fs::file_time_type::clock::now() - std::chrono::seconds(kSafeSaveGraceSeconds + 5));
    fs::path foreign;
    if (::geteuid() == 0) {
        foreign = dir.Path(SafeSaveTempName("a.col", 13));
        WriteText(foreign, "a neighbour's");
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        fs::last_write_time(foreign, fs::file_time_type::clock::now() - std::chrono::hours(5));
    }
    ASSERT_TRUE(SaveFileSafely(path, Writes("saved")));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(old));
    if (!foreign.empty()) {
        EXPECT_EQ(ReadText(foreign), "a neighbour's");
    }
}

TEST(SafeSave, SavesOfOneFileFromManyProcessesAtOnceAllSucceed) {
    TScratchFolder dir;
    const std::string path = dir.File("shared.dat");
    constexpr int kProcesses = 6, kSaves = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kSaves; ++i)
                if (!SaveFileSafely(path, Writes(std::string(size_t(20000 + i * 1000), char('A' + p)))))
                    ++failures;
            ::_exit(failures > 100 ? 100 : failures);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed saves in one process";
    }
    const std::string last = ReadText(path);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.find_first_not_of(last[0]), std::string::npos); // one save's data, whole
    EXPECT_EQ((last.size() - 20000) % 1000, 0u);
    EXPECT_EQ(Entries(dir.Folder()), 1u);
}

// A writer that, like the list writers, turns a failed write into its own result.
bool SwallowingWriter(TStream& s) {
    try {
        const std::string chunk(4096, 'z');
        for (int i = 0; i < 256; ++i)
            s.Write(chunk.data(), chunk.size());
    } catch (const EStreamError&) {
    }
    return true;
}

TEST(SafeSave, AFullDiskIsReportedAndThePreviousFileKept) {
    TScratchFolder dir;
    TSmallVolume volume(dir.Path("volume"));
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a small volume here";
    const fs::path path = dir.Path("volume/collection.col");
    WriteText(path, "the previous collection");
    std::string reason;
    EXPECT_FALSE(SaveFileSafely(path.string(), SwallowingWriter, reason));
    EXPECT_EQ(reason, "disk full");
    EXPECT_EQ(ReadText(path), "the previous collection");
    EXPECT_EQ(Entries(dir.Path("volume")), 1u);
    // The space of the failed save is free again.
    ASSERT_TRUE(SaveFileSafely(path.string(), Writes(std::string(40000, 'q')), reason)) << reason;
    EXPECT_EQ(ReadText(path).size(), 40000u);
}

TEST(SafeSave, AFileSizeLimitIsReportedAndThePreviousFileKept) {
    TScratchFolder dir;
    const std::string path = dir.File("big.exp");
    WriteText(path, "small");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        std::string reason;
        const bool ok = SaveFileSafely(path, SwallowingWriter, reason);
        ::_exit(!ok && reason == "file too large" ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadText(path), "small");
    EXPECT_EQ(Entries(dir.Folder()), 1u);
}

// Runs `body` in a child as another user (uid and gid `id`, no other groups): what it returns, or
// why it could not run.
std::string AsUser(uid_t id, const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string said = "could not become the user";
        if (::setgroups(0, nullptr) == 0 && ::setresgid(id, id, id) == 0 && ::setresuid(id, id, id) == 0)
            said = body();
        if (::write(out[1], said.data(), said.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        got.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got;
}

// Two users share a sticky folder writable by all (as /tmp is): a link or file that the other one
// planted there is neither followed nor replaced, whatever it names; where the kernel would follow
// a link (the saver's own, the folder owner's, or any in a folder that is not shared) it still is.
TEST(SafeSave, NamesPlantedByAnotherUserInASharedFolderAreNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    constexpr uid_t kPlanter = 4242, kSaver = 4343;
    TScratchFolder dir;
    ::chmod(dir.File("").c_str(), 0755);
    const struct {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner, nameOwner;
        bool link, dangling;
        const char* refusal; // empty: the save goes through the name
    } cases[] = {
        {"another user's link", 01777, 0, kPlanter, true, false, "symbolic link of another user"},
        {"another user's dangling link", 01777, 0, kPlanter, true, true, "symbolic link of another user"},
        {"another user's file", 01777, 0, kPlanter, false, false, "belongs to another user"},
        {"the saver's own link", 01777, 0, kSaver, true, false, ""},
        {"the saver's own dangling link", 01777, 0, kSaver, true, true, ""},
        {"the folder owner's link", 01777, kPlanter, kPlanter, true, false, ""},
        {"a link in a folder that is not sticky", 0777, 0, kPlanter, true, false, ""},
        {"a link in a sticky folder only its owner writes", 01755, kPlanter, kPlanter, true, false, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path shared = dir.Path("shared" + std::to_string(n)),
                       mine = dir.Path("mine" + std::to_string(n));
        ++n;
        fs::create_directories(shared);
        fs::create_directories(mine);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        // The saver's own folder, with the file the link would have replaced.
        const fs::path precious = mine / "precious.txt", created = mine / "created.txt";
        WriteText(precious, "the saver's only copy");
        ASSERT_EQ(::chown(mine.c_str(), kSaver, kSaver), 0);
        ASSERT_EQ(::chown(precious.c_str(), kSaver, kSaver), 0);
        const fs::path name = shared / "colors.col";
        const std::string planted = AsUser(c.nameOwner, [&]() -> std::string {
            if (!c.link) {
                WriteText(name, "planted");
                return fs::exists(name) ? "" : "no file";
            }
            std::error_code ec;
            fs::create_symlink(c.dangling ? created : precious, name, ec);
            return ec ? ec.message() : "";
        });
        ASSERT_EQ(planted, "");

        const std::string said = AsUser(kSaver, [&] {
            std::string reason;
            return SaveFileSafely(name.string(), Writes("saved"), reason) ? std::string("saved") : reason;
        });
        if (*c.refusal) {
            EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
            EXPECT_EQ(ReadText(precious), "the saver's only copy");
            EXPECT_FALSE(fs::exists(created));
            EXPECT_EQ(fs::is_symlink(name), c.link);
            if (!c.link) {
                EXPECT_EQ(ReadText(name), "planted");
            }
        } else {
            ASSERT_EQ(said, "saved");
            EXPECT_TRUE(fs::is_symlink(name)) << "the link itself stays";
            EXPECT_EQ(ReadText(c.dangling ? created : precious), "saved");
        }
        EXPECT_EQ(Temporaries(shared, "colors.col").size() + Temporaries(mine, "precious.txt").size() +
                      Temporaries(mine, "created.txt").size(),
                  0u);
    }
}

#else // _WIN32

namespace {

std::wstring Wide(const fs::path& p) {
    return p.wstring();
}

void Backdate(const fs::path& p, int seconds) {
    HANDLE h = CreateFileW(Wide(p).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= uint64_t(seconds) * 10000000u;
    FILETIME then{t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
    CloseHandle(h);
}

} // namespace

TEST(SafeSave, ReadOnlyFilesAreRefusedAndMarksKept) {
    TScratchFolder dir;
    const fs::path path = dir.Path("locked.exp");
    WriteText(path, "locked");
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    std::string reason;
    EXPECT_FALSE(SaveFileSafely(path.string(), Writes("new"), reason));
    EXPECT_EQ(reason, "read-only");
    EXPECT_EQ(ReadText(path), "locked");
    EXPECT_EQ(Entries(dir.Folder()), 1u);

    // A device name opens as no file.
    EXPECT_FALSE(SaveFileSafely(dir.File("NUL"), Writes("new"), reason));
    EXPECT_EQ(reason, "is a device, not a file");

    // A hidden file stays hidden.
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SaveFileSafely(path.string(), Writes("new"), reason)) << reason;
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_TRUE(GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SafeSave, LinksAreWrittenThroughToTheFileTheyName) {
    TScratchFolder dir;
    fs::create_directories(dir.Path("b"));
    WriteText(dir.Path("b/real.dat"), "old");
    const fs::path link = dir.Path("link.dat");
    CreateSymbolicLinkW(Wide(link).c_str(), Wide(dir.Path("b/real.dat")).c_str(),
                        0x2 /* SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE */);
    if (!(GetFileAttributesW(Wide(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) ||
        GetFileAttributesW(Wide(link).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system makes no symbolic links";
    std::string reason;
    ASSERT_TRUE(SaveFileSafely(link.string(), Writes("through"), reason)) << reason;
    EXPECT_EQ(ReadText(dir.Path("b/real.dat")), "through");
    EXPECT_TRUE(GetFileAttributesW(Wide(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(Entries(dir.Path("b")), 1u);
}

// Left over: a plain file of the pattern nobody has open and nobody has written to for a while.
TEST(SafeSave, LeftoversGoWhenOldAndClosedOnly) {
    TScratchFolder dir;
    const std::string path = dir.File("a.col");
    auto temp = [&](uint64_t tag) { return dir.Path(SafeSaveTempName("a.col", tag)); };
    for (uint64_t tag : {1, 2, 3, 4})
        WriteText(temp(tag), "partial");
    fs::create_directories(temp(5));
    WriteText(dir.Path(SafeSaveTempName("b.col", 6)), "another file's");
    WriteText(dir.Path(SafeSaveTempName("b.col", 7)), "another file's, written to just now");
    for (uint64_t tag : {1, 3, 4, 5})
        Backdate(temp(tag), kSafeSaveGraceSeconds + 60);
    Backdate(dir.Path(SafeSaveTempName("b.col", 6)), kSafeSaveGraceSeconds + 60);
    ASSERT_TRUE(SetFileAttributesW(Wide(temp(4)).c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE held = CreateFileW(Wide(temp(3)).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    std::string reason;
    ASSERT_TRUE(SaveFileSafely(path, Writes("saved"), reason)) << reason;
    CloseHandle(held);
    EXPECT_FALSE(fs::exists(temp(1)));                                // old and closed
    EXPECT_TRUE(fs::exists(temp(2)));                                 // written to just now
    EXPECT_TRUE(fs::exists(temp(3)));                                 // open
    EXPECT_TRUE(fs::exists(temp(4)));                                 // read-only
    EXPECT_TRUE(fs::is_directory(temp(5)));                           // a folder
    EXPECT_FALSE(fs::exists(dir.Path(SafeSaveTempName("b.col", 6)))); // another target's, old and closed
    EXPECT_TRUE(fs::exists(dir.Path(SafeSaveTempName("b.col", 7))));  // another target's, just now
    EXPECT_EQ(Temporaries(dir.Folder(), "a.col").size(), 4u);
    SetFileAttributesW(Wide(temp(4)).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Names outside the system code page: the wide path is used as it is, its temporary file has a name
// too, and a killed save's file of that name is cleaned up.
TEST(SafeSave, WidePathsOutsideTheCodePage) {
    TScratchFolder dir;
    const std::wstring name = L"\u0420\u0435\u0437\u0443\u043b\u044c\u0442\u0430\u0442 \u65e5\u672c.png";
    const std::wstring path = Wide(dir.Folder()) + L"\\" + name;
    const std::wstring leftover = Wide(dir.Folder()) + L"\\." + name + L".tgsave-00000000000000ab";
    for (const std::wstring& p : {path, leftover}) {
        HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD put = 0;
        WriteFile(h, "old", 3, &put, nullptr);
        CloseHandle(h);
    }
    Backdate(leftover, kSafeSaveGraceSeconds + 60);
    std::string reason;
    ASSERT_TRUE(SaveFileSafely(path, Writes("new"), reason)) << reason;
    EXPECT_EQ(ReadText(fs::path(path)), "new");
    EXPECT_FALSE(fs::exists(fs::path(leftover)));
    EXPECT_EQ(Entries(dir.Folder()), 1u);

    // A name longer than the temporary name keeps of it, cut inside a character's bytes.
    const std::wstring longName = L"a" + std::wstring(150, L'\u0436') + L".png";
    const std::wstring longPath = Wide(dir.Folder()) + L"\\" + longName;
    ASSERT_TRUE(SaveFileSafely(longPath, Writes("long"), reason)) << reason;
    EXPECT_EQ(ReadText(fs::path(longPath)), "long");
    EXPECT_EQ(Entries(dir.Folder()), 2u);
}

#endif
