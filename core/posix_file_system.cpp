// The host file layer on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quarvane/file_system.h"

namespace quarvane {

namespace {

[[noreturn]] void ThrowErrno(int error) {
    throw FileError(std::strerror(error));
}

// Moves bytes between the file, from offset 0, and `bytes` until all are moved or the
// file ends; returns how many were moved.
template <class Byte, class Op>
std::size_t Transfer(std::span<Byte> bytes, Op op) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t moved =
            op(bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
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
        return Transfer(into, [this](std::uint8_t* at, std::size_t count, off_t offset) {
            return ::pread(fd_, at, count, offset);
        });
    }

    std::size_t WriteAll(std::span<const std::uint8_t> from) override {
        return Transfer(from, [this](const std::uint8_t* at, std::size_t count, off_t offset) {
            return ::pwrite(fd_, at, count, offset);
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

class PosixFileSystem final : public FileSystem {
  public:
    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override {
        return Open(path, O_RDONLY);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override {
        return Open(path, O_WRONLY);
    }
};

}  // namespace

FileSystem& HostFileSystem() {
    static PosixFileSystem files;
    return files;
}

}  // namespace quarvane
