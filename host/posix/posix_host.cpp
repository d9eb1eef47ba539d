// The host layer on POSIX systems: files and folders through file descriptors, paths
// of any length (see long_path.h).

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include "long_path.h"
#include "quarvane/file_system.h"

namespace quarvane {

namespace {

[[noreturn]] void ThrowErrno(int error) {
    throw FileError(std::strerror(error));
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

class PosixHandle final : public FileHandle {
  public:
    // `length` is the file's length as the open found it.
    PosixHandle(int fd, std::int64_t length) : fd_(fd), length_(length) {}
    ~PosixHandle() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PosixHandle(const PosixHandle&) = delete;
    PosixHandle& operator=(const PosixHandle&) = delete;

    std::int64_t Length() override { return length_; }

    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        return Transfer(into, 0, [this](std::uint8_t* at, std::size_t count, off_t offset) {
            return ::pread(fd_, at, count, offset);
        });
    }

    std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) override {
        return Transfer(from, offset,
                        [this](const std::uint8_t* at, std::size_t count, off_t where) {
                            return ::pwrite(fd_, at, count, where);
                        });
    }

    void Close() override {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            ThrowErrno(errno);
        }
    }

  private:
    int fd_;
    std::int64_t length_;
};

// The folder of a run's plan, held open while the run takes its files: each of them
// is opened relative to it, so that an open resolves one name instead of the whole
// path, and reaches the folder that was listed even if its path changed meanwhile.
struct PlanFolder {
    PlanFolder(std::string_view folder, int descriptor) : prefix(folder), fd(descriptor) {}
    ~PlanFolder() { ::close(fd); }
    PlanFolder(const PlanFolder&) = delete;
    PlanFolder& operator=(const PlanFolder&) = delete;

    // The name of `path` in the folder, or null when the path is not one of its files.
    const char* NameOf(const std::string& path) const {
        return path.size() > prefix.size() && path.starts_with(prefix) &&
                       path.find('/', prefix.size()) == std::string::npos
                   ? path.c_str() + prefix.size()
                   : nullptr;
    }

    const std::string prefix;  // ends with a separator
    const int fd;
};

// O_NONBLOCK keeps the open from waiting on a pipe or a device; anything that is
// not a regular file is refused before it is read.
std::unique_ptr<FileHandle> Open(const PlanFolder* plan, const std::string& path, int access) {
    const int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const char* name = plan != nullptr ? plan->NameOf(path) : nullptr;
    const int fd = name != nullptr ? ::openat(plan->fd, name, flags) : OpenPath(path, flags);
    if (fd < 0) {
        ThrowErrno(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowErrno(error);
    }
    auto handle = std::make_unique<PosixHandle>(fd, static_cast<std::int64_t>(info.st_size));
    if (!S_ISREG(info.st_mode)) {
        throw FileError(S_ISDIR(info.st_mode) ? "Is a folder, not a program file."
                                              : "Not a regular file.");
    }
    return handle;
}

// The folder a listing reads, found from the entry's type, or asked where the
// listing cannot tell (a link, or a file system that gives no types).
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

class PosixHost final : public Host {
  public:
    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override {
        return Open(Plan().get(), path, O_RDONLY);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override {
        return Open(Plan().get(), path, O_RDWR | O_NOFOLLOW);
    }
    // Opens of the planned files may come from several threads (readers ahead of the
    // run); each holds the folder until its open is done.
    void WillRead(std::string_view prefix, std::span<const FolderEntry> files) override {
        std::shared_ptr<const PlanFolder> plan;
        if (prefix.ends_with('/') && !files.empty()) {
            const int fd = OpenPath(std::string(prefix), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                plan = std::make_shared<const PlanFolder>(prefix, fd);
            }
        }
        const std::lock_guard lock(planMutex_);
        plan_ = std::move(plan);
    }
    bool IsLink(const std::string& path) override {
        struct stat info {};
        return StatPath(path, info, false) == 0 && S_ISLNK(info.st_mode);
    }

    FolderListing ListFolder(const std::string& folder, const EntryFilter& keep) override {
        FolderListing listing;
        const int fd = OpenPath(folder.empty() ? "." : folder,
                                O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
        if (dir == nullptr) {
            const int error = errno;
            if (fd >= 0) {
                ::close(fd);
            }
            // A folder part that names a file is no missing folder: its "Not a
            // directory" is said.
            listing.missing = error == ENOENT;
            if (!listing.missing) {
                listing.error = std::strerror(error);
            }
            return listing;
        }
        for (;;) {
            errno = 0;
            const dirent* found = ::readdir(dir);
            if (found == nullptr) {
                if (errno != 0) {
                    listing.error = std::strerror(errno);
                }
                break;
            }
            const std::string_view name = found->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            FolderEntry entry{.name = std::string(name), .hidden = name.starts_with('.')};
            Describe(::dirfd(dir), *found, entry);
            if (keep(entry)) {
                listing.entries.push_back(std::move(entry));
            }
        }
        ::closedir(dir);
        return listing;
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

  private:
    std::shared_ptr<const PlanFolder> Plan() {
        const std::lock_guard lock(planMutex_);
        return plan_;
    }

    std::mutex planMutex_;
    std::shared_ptr<const PlanFolder> plan_;
};

}  // namespace

Host& SystemHost() {
    static PosixHost host;
    return host;
}

}  // namespace quarvane
