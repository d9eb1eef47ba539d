#pragma once

// The thin layer between the check and the disk. Every failure is thrown as a
// FileError whose text is the description shown to the user. Tests replace it to
// make any single operation fail.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace quarvane {

class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class FileHandle {
  public:
    // An open handle that is destroyed without Close() is closed quietly.
    virtual ~FileHandle() = default;

    virtual std::int64_t Length() = 0;
    // Reads from offset 0 until `into` is full or the file ends; returns the bytes read.
    virtual std::size_t ReadAll(std::span<std::uint8_t> into) = 0;
    // Writes `from` at offset 0; returns the bytes stored.
    virtual std::size_t WriteAll(std::span<const std::uint8_t> from) = 0;
    virtual void Close() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Both refuse a path that names no file (nothing is created) or anything but a
    // regular file, and never wait on one.
    virtual std::unique_ptr<FileHandle> OpenForReading(const std::string& path) = 0;
    // Opens an existing file for writing without truncating it.
    virtual std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) = 0;
};

// The host's own files.
FileSystem& HostFileSystem();

}  // namespace quarvane
