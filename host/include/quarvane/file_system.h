#pragma once

// Everything Quarvane asks of the file system: reading and writing one file, and
// listing a folder. The run receives a Host from its caller; tests serve one from
// memory. Every failure of a file operation is thrown as a FileError whose text is the
// description shown to the user.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file's bytes, read into a buffer of their own.
struct ReadBytes {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t got = 0;  // how many were read: fewer when the file ended sooner
};

class FileHandle {
  public:
    // An open handle that is destroyed without Close() is closed quietly.
    virtual ~FileHandle() = default;

    virtual std::int64_t Length() = 0;
    // Reads from offset 0 until `into` is full or the file ends; returns the bytes read.
    virtual std::size_t ReadAll(std::span<std::uint8_t> into) = 0;
    // Reads `size` bytes as ReadAll does, into a buffer of their own; a handle that
    // holds them already hands its buffer over instead of copying it.
    virtual ReadBytes ReadWhole(std::size_t size) {
        ReadBytes read{std::make_unique_for_overwrite<std::uint8_t[]>(size)};
        read.got = ReadAll({read.bytes.get(), size});
        return read;
    }
    // Writes `from` at `offset` (within the file: it never grows); returns the bytes
    // stored.
    virtual std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) = 0;
    virtual void Close() = 0;
};

// What a folder entry is, links followed.
enum class EntryKind { kFile, kFolder, kOther };

struct FolderEntry {
    std::string name;  // bare name, UTF-8
    EntryKind kind = EntryKind::kOther;
    bool hidden = false;  // a dot name on POSIX; hidden or system attribute on Windows
    bool link = false;    // the name itself is a link (on Windows a reparse point)
};

struct FolderListing {
    std::vector<FolderEntry> entries;  // in the order the system gives them
    bool missing = false;              // the folder does not exist
    std::string error;                 // the system's description when it can't be read
};

// Which entries a listing keeps; the others are passed over as the folder is read.
using EntryFilter = std::function<bool(const FolderEntry&)>;

class Host {
  public:
    virtual ~Host() = default;

    // Both refuse a path that names no file (nothing is created) or anything but a
    // regular file, and never wait on one.
    virtual std::unique_ptr<FileHandle> OpenForReading(const std::string& path) = 0;
    // Opens an existing file for reading and writing, without truncating it; refuses a
    // path that is a link, so that nothing is written through one.
    virtual std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) = 0;
    // Whether the path's own name is a link (a symbolic link; on Windows a reparse
    // point), whatever it leads to.
    virtual bool IsLink(const std::string& path) = 0;

    // The entries of a folder that `keep` keeps; an empty text is the working folder.
    virtual FolderListing ListFolder(const std::string& folder, const EntryFilter& keep) = 0;
    // Every entry of a folder.
    FolderListing ListFolder(const std::string& folder) {
        return ListFolder(folder, [](const FolderEntry&) { return true; });
    }
    // The files a run will open for reading next, in that order: `prefix` followed by
    // each entry's name. A host may read them ahead; each plan replaces the one before,
    // and an empty one ends it. The entries stay as they are until the plan is replaced.
    virtual void WillRead(std::string_view prefix, std::span<const FolderEntry> files) {
        (void)prefix;
        (void)files;
    }
    // Whether a path names an existing folder, or a regular file (links followed).
    virtual bool IsFolder(const std::string& path) = 0;
    virtual bool IsFile(const std::string& path) = 0;

    // The user's home folder, without a trailing separator.
    virtual std::string HomeFolder() = 0;
    // Where an installed window starts the first time: the user's Documents folder on
    // Windows, the home folder elsewhere.
    virtual std::string DefaultFolder() { return HomeFolder(); }
    // Whether a folder is the user's own to write in (a portable copy of the program),
    // rather than a folder programs are installed to (on Windows Program Files, and
    // the user's own %LOCALAPPDATA%\Programs).
    virtual bool IsOwnFolder(const std::string& folder) = 0;
    // A path the user typed as the system resolves it: on Windows made absolute by its
    // rules ("C:" is drive C's current folder, "\calc" is on the working drive, a
    // trailing dot goes), a trailing separator kept; elsewhere as typed.
    virtual std::string Resolved(const std::string& typed) { return typed; }
};

// The operating system's own files and folders.
Host& SystemHost();

}  // namespace quarvane
