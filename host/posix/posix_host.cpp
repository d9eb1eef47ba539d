// The host layer on POSIX systems: files and folders through file descriptors, paths
// of any length (see long_path.h).

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <locale.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// A file open for reading or writing. One for writing is examined at its open (an
// fstat gives its kind, length and stamp); one for reading only where it must be, so
// that a file read whole at once costs an open, a read and a close: when Length() or
// Stamp() is asked before the bytes, when a read to measure the file fills its room (the
// length of a file too large) or finds nothing (an empty file, or a device such as
// /dev/null), and when the read is refused (a folder, a pipe), so that what is no
// regular file is refused as such.
class PosixHandle final : public FileHandle {
  public:
    PosixHandle(int fd, bool writing) : fd_(fd) {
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

    std::int64_t Length() override {
        if (!length_) {
            Examine();
        }
        return *length_;
    }
    // Taken by the fstat that comes before any read, or none.
    std::optional<FileStamp> Stamp() override {
        if (!stated_ && !read_) {
            Stat();
        }
        return stamp_;
    }

    // One read: a regular file's read stops short only at its end.
    Measured MeasureReading(std::span<std::uint8_t> room) override {
        if (length_ && *length_ >= static_cast<std::int64_t>(room.size())) {
            return {*length_};
        }
        read_ = true;
        ssize_t got = 0;
        do {
            got = ::pread(fd_, room.data(), room.size(), 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {  // left to the read that follows, after the length
            RefuseKind(errno);
            return {Length()};
        }
        if (got > 0 && static_cast<std::size_t>(got) < room.size()) {
            length_ = got;
            return {got, true};
        }
        Stat();  // anew: a file that an fstat found shorter may have grown since
        Examine();
        return {*length_, got == 0 && *length_ == 0};
    }

    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        read_ = true;
        return Transfer(into, 0, [this](std::uint8_t* at, std::size_t count, off_t offset) {
            const ssize_t moved = ::pread(fd_, at, count, offset);
            if (moved < 0 && errno != EINTR) {
                RefuseKind(errno);
            }
            return moved;
        });
    }

    // preadv2 with RWF_NOWAIT reads what the page cache holds and answers EAGAIN at the
    // first byte it does not; a file system that cannot read so refuses the flag.
    InMemoryRead ReadAllInMemory(std::span<std::uint8_t> into) override {
#ifdef RWF_NOWAIT
        read_ = true;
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
                if (moved < 0 && errno != EINTR) {
                    RefuseKind(errno);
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

    // The fstat: the file's kind, length and stamp, or why it failed. A stamp is kept only
    // from an fstat that came before any read.
    void Stat() {
        stated_ = true;
        statError_ = 0;
        timespec asked{};
        ::clock_gettime(CLOCK_REALTIME, &asked);
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            statError_ = errno;
            return;
        }
        mode_ = info.st_mode;
        length_ = static_cast<std::int64_t>(info.st_size);
        if (!read_) {
            stamp_ = SettledStamp(info, Nanoseconds(asked));
        }
    }
    // Fails as the fstat did, or when the file is no regular file.
    void Examine() {
        if (!stated_) {
            Stat();
        }
        if (statError_ != 0) {
            ThrowErrno(statError_);
        }
        if (!S_ISREG(mode_)) {
            throw FileError(S_ISDIR(mode_) ? Tr("Is a folder, not a program file.")
                                           : Tr("Not a regular file."));
        }
    }

    // After a read failed with `error`: a file that is no regular file (a folder, a pipe)
    // is refused as such; otherwise errno is left as `error`.
    void RefuseKind(int error) {
        if (!stated_) {
            Stat();
        }
        if (statError_ == 0 && !S_ISREG(mode_)) {
            Examine();
        }
        errno = error;
    }

  private:
    int fd_;
    bool stated_ = false;
    bool read_ = false;  // a read came before any fstat
    int statError_ = 0;
    mode_t mode_ = 0;
    std::optional<std::int64_t> length_;  // from the fstat, or the read that measured it
    std::optional<FileStamp> stamp_;
    std::optional<HeldWrite> held_;  // while open for writing
    bool leased_ = false;
};

// The process's own limit (EMFILE) or the system's (ENFILE): letting a folder go makes
// room.
bool NoRoom(int error) {
    return error == EMFILE || error == ENFILE;
}

// A descriptor a walk keeps in reserve from its first folder below the top on, so that
// each folder it opens has room for one file whatever else the process holds: a file
// that meets the limit of open files takes its place, and the next folder's open takes
// one again or, where there is no room for it, fails as no room, so that the walk lets
// a folder go, before any of that folder's files is opened.
class Spare {
  public:
    Spare() = default;
    ~Spare() { GiveUp(); }
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;

    // Whether one is kept: taken anew (a duplicate of `from`) where it was given up; on
    // failure errno says why.
    bool Kept(int from) {
        if (fd_.load() >= 0) {
            return true;
        }
        const int fd = ::fcntl(from, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        int none = -1;
        if (!fd_.compare_exchange_strong(none, fd)) {
            ::close(fd);
        }
        return true;
    }
    // Closes it, for a file to open in its place; false where none was kept.
    bool GiveUp() {
        const int fd = fd_.exchange(-1);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        return true;
    }

  private:
    std::atomic<int> fd_{-1};
};

// O_NONBLOCK keeps the open from waiting on a pipe or a device; anything that is
// not a regular file is refused before it is read or written: one for writing at its
// open, one for reading as PosixHandle says. The limit of open files met, a walk's
// `spare` makes room.
std::unique_ptr<FileHandle> Open(int folder, const std::string& path, int access,
                                 Spare* spare = nullptr) {
    const int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = folder >= 0 ? ::openat(folder, path.c_str(), flags) : OpenPath(path, flags);
    if (fd < 0 && NoRoom(errno) && folder >= 0 && spare != nullptr && spare->GiveUp()) {
        fd = ::openat(folder, path.c_str(), flags);
    }
    if (fd < 0) {
        ThrowErrno(errno);
    }
    const bool writing = (access & O_ACCMODE) != O_RDONLY;
    auto handle = std::make_unique<PosixHandle>(fd, writing);
    if (writing) {
        handle->Examine();
    }
    return handle;
}

// What an entry of a listing is, from its type, or asked where the listing cannot
// tell (a link, or a file system that gives no types).
void Describe(int folder, const dirent64& found, FolderEntry& entry) {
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

// A folder's entries as getdents64 gives them, read from its descriptor a buffer at a
// time: a small folder in one read that gives its entries and one that gives none.
class EntryReader {
  public:
    explicit EntryReader(int fd) : fd_(fd), buffer_(std::make_unique<char[]>(kBuffer)) {}

    // The next entry; none at the end, or where the read failed (errno then tells why,
    // and is 0 at the end).
    const dirent64* Next() {
        if (at_ == got_) {
            ssize_t got = 0;
            do {
                got = ::getdents64(fd_, buffer_.get(), kBuffer);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) {
                errno = got < 0 ? errno : 0;
                return nullptr;
            }
            at_ = 0;
            got_ = static_cast<std::size_t>(got);
        }
        const auto* entry = reinterpret_cast<const dirent64*>(buffer_.get() + at_);
        at_ += entry->d_reclen;
        return entry;
    }

    // Back to the first entry; false (errno set) where the system cannot go back.
    bool Rewind() {
        at_ = got_ = 0;
        return ::lseek(fd_, 0, SEEK_SET) == 0;
    }

  private:
    static constexpr std::size_t kBuffer = 32 * 1024;  // as the C library's readdir reads
    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t at_ = 0, got_ = 0;
};

OpenedFolder Failed(int error) {
    using State = OpenedFolder::State;
    return error == ENOENT ? OpenedFolder::Not(State::kMissing)
                           : OpenedFolder::Not(NoRoom(error) ? State::kNoRoom : State::kFailed,
                                               Description(error), CodeOf(error));
}

// Whether a file system numbers the entries of its listings as fstat numbers the files
// (ext2 to ext4, XFS, tmpfs), so that a listed folder's identity is the listing's:
// others may not (a union of file systems, FUSE, a network share), and each folder
// listed there is asked its own.
bool ListsNumbers(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) {
        return false;
    }
    switch (info.f_type) {
        case EXT4_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// Whether the folder `opened` that a name of `parent` (`parentId`) led to is mounted
// there (another file system, a bind mount, a subvolume): the name leads to it now, and
// the listing gave the number of the folder it covers. No rename moves a folder there.
bool MountedThere(int parent, const FileId& parentId, const char* name, const FileId& opened) {
    struct statx info {};
    if (::statx(parent, name, AT_SYMLINK_NOFOLLOW, STATX_INO, &info) != 0) {
        return false;
    }
    const FileId now{static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
                     info.stx_ino};
    const bool mountRoot = (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return now == opened && (opened.device != parentId.device || mountRoot);
}

// A folder held by a descriptor of its own, open for reading.
class PosixFolder final : public FolderHandle {
  public:
    // `spare`: the walk's, for a folder opened from another.
    PosixFolder(int fd, const struct stat& info, std::optional<bool> listsNumbers,
                std::shared_ptr<Spare> spare)
        : fd_(fd),
          id_(IdOf(info)),
          listsNumbers_(listsNumbers),
          filesSpare_(spare.get()),
          spare_(std::move(spare)) {}
    ~PosixFolder() override { ::close(fd_); }
    PosixFolder(const PosixFolder&) = delete;
    PosixFolder& operator=(const PosixFolder&) = delete;

    // A descriptor that is a folder, or why it is not one, or not `expected`: a folder
    // of `parent` by `name`, whose listing gave `expected`, may be mounted there. A
    // folder opened from another (`parent`) keeps the walk's spare. The descriptor is
    // closed unless it is kept.
    static OpenedFolder Take(int fd, const FileId* expected, PosixFolder* parent = nullptr,
                             const char* name = nullptr) {
        if (fd < 0) {
            return Failed(errno);
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            return Failed(error);
        }
        const FileId id = IdOf(info);
        if (expected != nullptr && id != *expected &&
            (name == nullptr || !MountedThere(parent->fd_, parent->id_, name, id))) {
            ::close(fd);
            return OpenedFolder::Not(OpenedFolder::State::kChanged);
        }
        std::shared_ptr<Spare> spare;
        if (parent != nullptr) {
            if (!parent->spare_) {
                parent->spare_ = std::make_shared<Spare>();
            }
            spare = parent->spare_;
            if (!spare->Kept(fd)) {
                const int error = errno;
                ::close(fd);
                return Failed(error);
            }
        }
        // One file system numbers alike wherever it is.
        const std::optional<bool> listsNumbers =
            parent != nullptr && parent->id_.device == id.device ? parent->listsNumbers_
                                                                 : std::nullopt;
        return OpenedFolder::Held(
            std::make_unique<PosixFolder>(fd, info, listsNumbers, std::move(spare)));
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
        return Open(fd_, name, O_RDONLY, filesSpare_);
    }
    std::optional<FileStamp> StampOf(const std::string& name) override {
        struct stat info {};
        if (::fstatat(fd_, name.c_str(), &info, 0) != 0) {
            return std::nullopt;
        }
        return StampFrom(info);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& name) override {
        return Open(fd_, name, O_RDWR | O_NOFOLLOW, filesSpare_);
    }

    // Read from the folder's own descriptor: the first listing from where the open left
    // it, the start; another from the start again. Folders listed as folders by a file
    // system that numbers its listings are known by the listing's number; the others
    // are asked.
    FolderListing List(const EntryFilter& keep) override {
        FolderListing listing;
        EntryReader reader(fd_);
        const auto failed = [&listing](int error) {
            listing.errorCode = CodeOf(error);
            listing.error = Description(error);
        };
        if (listed_ && !reader.Rewind()) {
            failed(errno);
            return listing;
        }
        listed_ = true;
        for (;;) {
            errno = 0;
            const dirent64* found = reader.Next();
            if (found == nullptr) {
                if (errno != 0) {
                    failed(errno);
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
            Describe(fd_, *found, entry);
            if (!keep(entry)) {
                continue;
            }
            if (entry.kind == EntryKind::kFolder) {
                listing.folderIds.push_back(entry.link ? FileId{} : IdOfFolder(*found));
            }
            listing.entries.Add(entry);
        }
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
        return Take(fd, &entry.id, this, entry.name.c_str());
    }
    OpenedFolder OpenParent(const FileId& expected) override {
        return Take(::openat(fd_, "..", kFolderFlags), &expected, this);
    }

    static constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

  private:
    // A listed folder's identity (none where it cannot be told).
    FileId IdOfFolder(const dirent64& found) {
        if (found.d_type == DT_DIR) {
            if (!listsNumbers_) {
                listsNumbers_ = ListsNumbers(fd_);
            }
            if (*listsNumbers_) {
                return {id_.device, found.d_ino};
            }
        }
        struct stat info {};
        return ::fstatat(fd_, found.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 ? IdOf(info)
                                                                             : FileId{};
    }

    const int fd_;
    const FileId id_;
    std::optional<bool> listsNumbers_;  // whether its file system does, once asked
    bool listed_ = false;               // the descriptor's place is no longer the start
    Spare* const filesSpare_;           // the walk's, for this folder's files
    std::shared_ptr<Spare> spare_;      // the walk's, for the folders opened from it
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
