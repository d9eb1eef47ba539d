// The host layer on POSIX systems: files and folders through file descriptors, paths
// of any length (see long_path.h).

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "../held_writes.h"
#include "long_path.h"
#include "quarvane/catalog.h"
#include "quarvane/file_system.h"
#include "quarvane/stamp_rule.h"

namespace quarvane {

namespace {

// The system's description of an error: in the user's language once the program
// chose it, and as the C locale gives it otherwise (the console's --json), whatever
// the process's locale.
std::string Description(int error) {
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return i18n::Translating() || c == nullptr ? std::strerror(error) : ::strerror_l(error, c);
}

// The kind of an error and its name, "ENOENT".
ErrorCode CodeOf(int error) {
    ErrorKind kind = ErrorKind::kOther;
    switch (error) {
        case ENOENT:
            kind = ErrorKind::kNotFound;
            break;
        case EACCES:
        case EPERM:
            kind = ErrorKind::kPermission;
            break;
        case ENOSPC:
        case EDQUOT:
            kind = ErrorKind::kNoSpace;
            break;
        case EFBIG:
            kind = ErrorKind::kTooLarge;
            break;
        case EIO:
            kind = ErrorKind::kIo;
            break;
        case EROFS:
            kind = ErrorKind::kReadOnly;
            break;
        case ENAMETOOLONG:
            kind = ErrorKind::kNameTooLong;
            break;
        case ENOTDIR:
            kind = ErrorKind::kNotAFolder;
            break;
        case EBUSY:
        case ETXTBSY:
        case EAGAIN:
            kind = ErrorKind::kBusy;
            break;
        default:
            break;
    }
    const char* name = ::strerrorname_np(error);
    return {kind, name != nullptr ? name : std::to_string(error)};
}

[[noreturn]] void ThrowErrno(int error) {
    throw FileError(Description(error), CodeOf(error));
}

// Moves bytes between the file, from `offset` on, and `bytes` until all are moved or
// the file ends; returns how many were moved.
template <class Byte, class Op>
std::size_t Transfer(std::span<Byte> bytes, std::size_t offset, Op op) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t moved =
            op(bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0) {
            ThrowErrno(errno);
        }
        if (moved == 0) {
            break;
        }
        done += static_cast<std::size_t>(moved);
    }
    return done;
}

[[nodiscard]] FileId IdOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp StampFrom(const struct stat& info) {
    return {IdOf(info), static_cast<std::int64_t>(info.st_size), Nanoseconds(info.st_mtim),
            Nanoseconds(info.st_ctim)};
}

// The stamp of a file an fstat found at `asked`, unless a change just after might have
// left it as it is (MayChangeUnstamped); a change time without nanoseconds is taken
// for a file system that keeps whole seconds.
std::optional<FileStamp> SettledStamp(const struct stat& info, std::int64_t asked) {
    static const std::int64_t tick = [] {
        timespec resolution{};
        return ::clock_getres(CLOCK_REALTIME_COARSE, &resolution) == 0
                   ? std::max<std::int64_t>(Nanoseconds(resolution), 1)
                   : 1'000'000'000;
    }();
    if (MayChangeUnstamped(Nanoseconds(info.st_ctim), info.st_ctim.tv_nsec == 0, asked, tick)) {
        return std::nullopt;
    }
    return StampFrom(info);
}

// The signal a lease break is told by: one of the program's own, handled by doing
// nothing (the break is asked of the lease itself), so that it never ends the program
// as SIGIO would. Set up once, before the first lease.
int LeaseSignal() {
    static const int signal = [] {
        const int own = SIGRTMIN + 4;
        struct sigaction action {};
        action.sa_handler = [](int) {};
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        return ::sigaction(own, &action, nullptr) == 0 ? own : 0;
    }();
    return signal;
}

// Whether leases are taken: QUARVANE_LEASE=off in the environment takes none, so that
// a benchmark can measure their cost.
bool Leasing() {
    static const bool on = [] {
        const char* setting = std::getenv("QUARVANE_LEASE");
        return setting == nullptr || std::string_view(setting) != "off";
    }();
    return on;
}

class PosixHandle final : public FileHandle {
  public:
    // `length` is the file's length as the open found it.
    PosixHandle(int fd, std::int64_t length, bool writing, std::optional<FileStamp> stamp)
        : fd_(fd), length_(length), stamp_(stamp) {
        if (writing) {
            held_.emplace();
        }
    }
    ~PosixHandle() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PosixHandle(const PosixHandle&) = delete;
    PosixHandle& operator=(const PosixHandle&) = delete;

    std::int64_t Length() override { return length_; }
    std::optional<FileStamp> Stamp() override { return stamp_; }

    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        return Transfer(into, 0, [this](std::uint8_t* at, std::size_t count, off_t offset) {
            return ::pread(fd_, at, count, offset);
        });
    }

    // preadv2 with RWF_NOWAIT reads what the page cache holds and answers EAGAIN at the
    // first byte it does not; a file system that cannot read so refuses the flag.
    InMemoryRead ReadAllInMemory(std::span<std::uint8_t> into) override {
#ifdef RWF_NOWAIT
        int stopped = 0;
        const std::size_t got =
            Transfer(into, 0, [&](std::uint8_t* at, std::size_t count, off_t offset) {
                iovec part{at, count};
                const ssize_t moved = ::preadv2(fd_, &part, 1, offset, RWF_NOWAIT);
                if (moved < 0 && (errno == EAGAIN || errno == EOPNOTSUPP || errno == EINVAL ||
                                  errno == ENOSYS)) {
                    stopped = errno;
                    return ssize_t{0};
                }
                return moved;
            });
        if (stopped == EAGAIN) {
            return {InMemoryRead::kNotInMemory};
        }
        return {stopped == 0 ? InMemoryRead::kRead : InMemoryRead::kCannotTell, got};
#else
        return FileHandle::ReadAllInMemory(into);
#endif
    }

    std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) override {
        return Transfer(from, offset,
                        [this](const std::uint8_t* at, std::size_t count, off_t where) {
                            return ::pwrite(fd_, at, count, where);
                        });
    }

    // A write lease, its break told to this thread alone by the program's own signal
    // (taking the lease makes the whole process the file's owner, so the thread is made
    // its owner after); a break told to the process before that is handled as well. A
    // break is pending once the lease is no longer a write lease as it was taken.
    bool Hold() override {
#ifdef F_SETLEASE
        const int signal = LeaseSignal();
        leased_ = Leasing() && signal != 0 && ::fcntl(fd_, F_SETSIG, signal) == 0 &&
                  ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
        const f_owner_ex owner{F_OWNER_TID, static_cast<pid_t>(::gettid())};
        if (leased_) {
            ::fcntl(fd_, F_SETOWN_EX, &owner);
        }
#endif
        return leased_;
    }
    bool HeldAlone() override {
#ifdef F_SETLEASE
        return !leased_ || ::fcntl(fd_, F_GETLEASE) == F_WRLCK;
#else
        return true;
#endif
    }
    void Release() override {
#ifdef F_SETLEASE
        if (leased_) {
            ::fcntl(fd_, F_SETLEASE, F_UNLCK);
            leased_ = false;
        }
#endif
    }

    void Flush() override {
        while (::fdatasync(fd_) != 0) {
            if (errno != EINTR) {
                ThrowErrno(errno);
            }
        }
    }

    void Close() override {
        const int fd = fd_;
        fd_ = -1;
        const int closed = ::close(fd);
        held_.reset();
        if (closed != 0 && errno != EINTR) {
            ThrowErrno(errno);
        }
    }

  private:
    int fd_;
    std::int64_t length_;
    std::optional<FileStamp> stamp_;
    std::optional<HeldWrite> held_;  // while open for writing
    bool leased_ = false;
};

// O_NONBLOCK keeps the open from waiting on a pipe or a device; anything that is
// not a regular file is refused before it is read.
std::unique_ptr<FileHandle> Open(int folder, const std::string& path, int access) {
    const int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = folder >= 0 ? ::openat(folder, path.c_str(), flags) : OpenPath(path, flags);
    if (fd < 0) {
        ThrowErrno(errno);
    }
    timespec asked{};
    ::clock_gettime(CLOCK_REALTIME, &asked);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowErrno(error);
    }
    const bool writing = (access & O_ACCMODE) != O_RDONLY;
    auto handle = std::make_unique<PosixHandle>(fd, static_cast<std::int64_t>(info.st_size),
                                                writing, SettledStamp(info, Nanoseconds(asked)));
    if (!S_ISREG(info.st_mode)) {
        throw FileError(S_ISDIR(info.st_mode) ? Tr("Is a folder, not a program file.")
                                              : Tr("Not a regular file."));
    }
    return handle;
}

// What an entry of a listing is, from its type, or asked where the listing cannot
// tell (a link, or a file system that gives no types).
void Describe(int folder, const dirent& found, FolderEntry& entry) {
    entry.link = found.d_type == DT_LNK;
    struct stat info {};
    if (found.d_type == DT_UNKNOWN &&
        ::fstatat(folder, found.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.link = S_ISLNK(info.st_mode);
    }
    unsigned char type = found.d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {  // links followed
        type = ::fstatat(folder, found.d_name, &info, 0) != 0 ? DT_UNKNOWN
               : S_ISREG(info.st_mode)                        ? DT_REG
               : S_ISDIR(info.st_mode)                        ? DT_DIR
                                                              : DT_UNKNOWN;
    }
    entry.kind = type == DT_REG   ? EntryKind::kFile
                 : type == DT_DIR ? EntryKind::kFolder
                                  : EntryKind::kOther;
}

// How much room a folder's entries take, when its size says it holds many: they are
// then counted in a first pass over the names alone, so that the listing is made at its
// size at once instead of grown by doubling, which holds the old and the new arrays
// together. A folder's size is no count, but grows with its entries: ext4 gives the
// bytes of its entry blocks (some 34 an entry of 13 letters), btrfs twice the length
// of the names, tmpfs 20 bytes an entry; below 64 KiB (a few thousand entries) the
// doubling costs little and no pass is made. A warm pass over 300,000 names takes
// some 80 ms on ext4. A folder that grows between the passes is grown as it is read.
FolderEntries::Room EntriesIn(DIR* dir, off_t size) {
    constexpr off_t kMany = 64 * 1024;
    FolderEntries::Room room;
    if (size < kMany) {
        return room;
    }
    while (const dirent* found = ::readdir(dir)) {
        room.Count(found->d_name);
    }
    ::rewinddir(dir);
    return room;
}

// The process's own limit (EMFILE) or the system's (ENFILE): letting a folder go makes
// room.
bool NoRoom(int error) {
    return error == EMFILE || error == ENFILE;
}

OpenedFolder Failed(int error) {
    using State = OpenedFolder::State;
    return error == ENOENT ? OpenedFolder::Not(State::kMissing)
                           : OpenedFolder::Not(NoRoom(error) ? State::kNoRoom : State::kFailed,
                                               Description(error), CodeOf(error));
}

// A folder held by a descriptor of its own, open for reading.
class PosixFolder final : public FolderHandle {
  public:
    PosixFolder(int fd, const struct stat& info) : fd_(fd), id_(IdOf(info)), size_(info.st_size) {}
    ~PosixFolder() override { ::close(fd_); }
    PosixFolder(const PosixFolder&) = delete;
    PosixFolder& operator=(const PosixFolder&) = delete;

    // A descriptor that is a folder, or why it is not one, or not `expected`. The
    // descriptor is closed unless it is kept.
    static OpenedFolder Take(int fd, const FileId* expected) {
        if (fd < 0) {
            return Failed(errno);
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            return Failed(error);
        }
        if (expected != nullptr && IdOf(info) != *expected) {
            ::close(fd);
            return OpenedFolder::Not(OpenedFolder::State::kChanged);
        }
        return OpenedFolder::Held(std::make_unique<PosixFolder>(fd, info));
    }

    FileId Id() override { return id_; }

    // A removed folder has no links left; one whose device went away answers no fstat.
    bool Gone() override {
        struct stat info {};
        return ::fstat(fd_, &info) != 0 || info.st_nlink == 0;
    }

    bool Holds(const std::string& name) override {
        struct stat info {};
        return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
    }

    std::unique_ptr<FileHandle> OpenForReading(const std::string& name) override {
        return Open(fd_, name, O_RDONLY);
    }
    std::optional<FileStamp> StampOf(const std::string& name) override {
        struct stat info {};
        if (::fstatat(fd_, name.c_str(), &info, 0) != 0) {
            return std::nullopt;
        }
        return StampFrom(info);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& name) override {
        return Open(fd_, name, O_RDWR | O_NOFOLLOW);
    }

    // Read through a duplicate of the descriptor, from the start: the listing's own
    // position is the descriptor's, which the duplicate shares.
    FolderListing List(const EntryFilter& keep) override {
        FolderListing listing;
        const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
        if (dir == nullptr) {
            const int error = errno;
            listing.error = Description(error);
            listing.errorCode = CodeOf(error);
            listing.noRoom = NoRoom(error);
            if (fd >= 0) {
                ::close(fd);
            }
            return listing;
        }
        ::rewinddir(dir);
        listing.entries.Reserve(EntriesIn(dir, size_));
        for (;;) {
            errno = 0;
            const dirent* found = ::readdir(dir);
            if (found == nullptr) {
                if (errno != 0) {
                    listing.errorCode = CodeOf(errno);
                    listing.error = Description(errno);
                }
                break;
            }
            const std::string_view name = found->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            FolderEntry entry;
            entry.name = name;
            entry.hidden = name.starts_with('.');
            Describe(fd, *found, entry);
            if (!keep(entry)) {
                continue;
            }
            if (entry.kind == EntryKind::kFolder) {
                struct stat info {};
                listing.folderIds.push_back(
                    !entry.link && ::fstatat(fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                        ? IdOf(info)
                        : FileId{});
            }
            listing.entries.Add(entry);
        }
        ::closedir(dir);
        return listing;
    }

    // A link is refused by O_NOFOLLOW, as ELOOP or, with O_DIRECTORY, ENOTDIR; which of
    // the two, and whether a refused name is a link, the name itself then says.
    OpenedFolder OpenFolder(const ListedFolder& entry) override {
        const int fd = ::openat(fd_, entry.name.c_str(), kFolderFlags | O_NOFOLLOW);
        if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
            const int error = errno;
            struct stat info {};
            if (::fstatat(fd_, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode)) {
                return OpenedFolder::Not(OpenedFolder::State::kLink);
            }
            errno = error;
        }
        return Take(fd, &entry.id);
    }
    OpenedFolder OpenParent(const FileId& expected) override {
        return Take(::openat(fd_, "..", kFolderFlags), &expected);
    }

    static constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

  private:
    const int fd_;
    const FileId id_;
    const off_t size_;  // as the open found it
};

class PosixHost final : public Host {
  public:
    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override {
        return Open(-1, path, O_RDONLY);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override {
        return Open(-1, path, O_RDWR | O_NOFOLLOW);
    }
    bool IsLink(const std::string& path) override {
        struct stat info {};
        return StatPath(path, info, false) == 0 && S_ISLNK(info.st_mode);
    }
    // A folder part that names a file is no missing folder: its "Not a directory" is
    // said.
    OpenedFolder OpenFolder(const std::string& path) override {
        return PosixFolder::Take(OpenPath(path.empty() ? "." : path, PosixFolder::kFolderFlags),
                                 nullptr);
    }

    bool IsFolder(const std::string& path) override {
        struct stat info {};
        return !path.empty() && StatPath(path, info, true) == 0 && S_ISDIR(info.st_mode);
    }
    std::string HomeFolder() override {
        if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
            return home;
        }
        const passwd* user = ::getpwuid(::geteuid());
        return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
    }

    // Owned by the user and writable; root owns the system's folders too, so for root
    // only folders in its home count.
    bool IsOwnFolder(const std::string& folder) override {
        struct stat info {};
        if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            ::access(folder.c_str(), W_OK) != 0 || info.st_uid != ::geteuid()) {
            return false;
        }
        if (::geteuid() != 0) {
            return true;
        }
        const std::string home = HomeFolder() + "/";
        return home != "//" && (folder + "/").starts_with(home);
    }

    bool IsFile(const std::string& path) override {
        struct stat info {};
        return !path.empty() && StatPath(path, info, true) == 0 && S_ISREG(info.st_mode);
    }

    std::size_t LongestPath() override { return PATH_MAX - 1; }

    std::size_t OpenFilesLimit() override {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
            return 0;
        }
        return static_cast<std::size_t>(limit.rlim_cur);
    }
};

}  // namespace

Host& SystemHost() {
    static PosixHost host;
    return host;
}

std::unique_ptr<std::istream> OpenNameList(const std::string& path, std::string& error,
                                           ErrorCode& code) {
    auto list = std::make_unique<std::ifstream>(path, std::ios::binary);
    const int opened = errno;
    std::error_code unused;
    if (!*list || std::filesystem::is_directory(path, unused)) {
        error = std::strerror(*list ? EISDIR : opened);
        code = CodeOf(*list ? EISDIR : opened);
        return nullptr;
    }
    return list;
}

}  // namespace quarvane
