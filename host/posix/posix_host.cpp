// The host layer on POSIX systems: files through file descriptors, folders through
// std::filesystem.

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "quarvane/host.h"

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

// O_NONBLOCK keeps the open from waiting on a pipe or a device; anything that is
// not a regular file is refused before it is read.
std::unique_ptr<FileHandle> Open(const std::string& path, int access) {
    const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

namespace fs = std::filesystem;

fs::path PathFromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8FromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The entry's kind, links followed; the type the listing read is used where it can be.
EntryKind KindOf(const fs::directory_entry& entry) {
    std::error_code error;
    if (entry.is_regular_file(error)) {
        return EntryKind::kFile;
    }
    if (entry.is_directory(error)) {
        return EntryKind::kFolder;
    }
    return EntryKind::kOther;
}

// A folder part that names a file is no missing folder: its "Not a directory" is said.
bool IsMissing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory;
}

class PosixHost final : public Host {
  public:
    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override {
        return Open(path, O_RDONLY);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override {
        return Open(path, O_RDWR | O_NOFOLLOW);
    }
    bool IsLink(const std::string& path) override {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }

    FolderListing ListFolder(const std::string& folder, const EntryFilter& keep) override {
        FolderListing listing;
        std::error_code error;
        fs::directory_iterator it(folder.empty() ? fs::path(".") : PathFromUtf8(folder),
                                  fs::directory_options::none, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            FolderEntry entry{.name = Utf8FromPath(it->path().filename())};
            entry.hidden = entry.name.starts_with('.');
            entry.kind = KindOf(*it);
            std::error_code linkError;
            entry.link = it->is_symlink(linkError);
            if (keep(entry)) {
                listing.entries.push_back(std::move(entry));
            }
        }
        if (error) {
            listing.missing = IsMissing(error);
            if (!listing.missing) {
                listing.error = error.message();
            }
        }
        return listing;
    }

    bool IsFolder(const std::string& path) override {
        std::error_code error;
        return !path.empty() && fs::is_directory(PathFromUtf8(path), error);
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
        std::error_code error;
        return !path.empty() && fs::is_regular_file(PathFromUtf8(path), error);
    }
};

}  // namespace

Host& SystemHost() {
    static PosixHost host;
    return host;
}

std::unique_ptr<std::streambuf> ConsoleBuffer(bool) {
    return nullptr;
}

void IgnoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StandardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace quarvane
