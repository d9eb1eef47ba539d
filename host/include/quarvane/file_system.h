#pragma once

// Everything Quarvane asks of the file system: reading and writing one file, and
// listing a folder. The run receives a Host from its caller; tests serve one from
// memory. Every failure of a file operation is thrown as a FileError whose text is the
// description shown to the user.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quarvane/error_code.h"
#include "quarvane/folder_entries.h"

namespace quarvane {

class FileError : public std::runtime_error {
  public:
    explicit FileError(const std::string& description, ErrorCode code = {})
        : std::runtime_error(description), code_(std::move(code)) {}
    const ErrorCode& code() const { return code_; }

  private:
    ErrorCode code_;
};

// A file, or the folder it lies in, is no longer the one the run checked: another
// program changed it meanwhile, and nothing was written.
class ChangedError : public FileError {
  public:
    using FileError::FileError;
};

// A buffer of `size` bytes that are not set, for a read to fill.
inline std::shared_ptr<std::uint8_t[]> BytesForReading(std::size_t size) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_shared_for_overwrite<std::uint8_t[]>(size);
#else  // a C++ library without it (emscripten's libc++)
    return std::shared_ptr<std::uint8_t[]>(new std::uint8_t[size]);
#endif
}

// A file's bytes, read into a buffer of their own (which may be part of a larger one
// that lives as long as any of its parts).
struct ReadBytes {
    std::shared_ptr<std::uint8_t[]> bytes;
    std::size_t got = 0;  // how many were read: fewer when the file ended sooner
};

// Which file a name leads to: the device (on Windows the volume) and the file's number
// there. Two names with one identity are one file.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    bool operator==(const FileId&) const = default;
};

// A file's identity and the marks every change of its bytes moves: its length, and its
// modification and change times (nanoseconds since 1970). Two equal stamps taken apart
// mean the bytes between them are the same.
struct FileStamp {
    FileId id;
    std::int64_t length = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileStamp&) const = default;
};

// What a read that may not wait for the device found.
struct InMemoryRead {
    enum Found {
        kRead,         // every byte was in memory: `got` were read, as ReadAll reads them
        kNotInMemory,  // some byte must come from the device first
        kCannotTell,   // the system reads no other way, or would not say
    };
    Found found = kCannotTell;
    std::size_t got = 0;
};

// A file's length, and whether a read that learnt it left its bytes in the room it was
// given.
struct Measured {
    std::int64_t length = 0;
    bool read = false;  // the room holds all `length` bytes: no read need follow
};

class FileHandle {
  public:
    // An open handle that is destroyed without Close() is closed quietly.
    virtual ~FileHandle() = default;

    virtual std::int64_t Length() = 0;
    // The length as Length() gives it, which a handle may learn instead by reading the
    // file into `room` from offset 0: a file shorter than the room is read whole, and
    // its bytes stay there; one that fills it is measured as Length() measures it, and
    // so is one whose read fails: the read that follows meets the failure in its turn.
    // Fails as Length() does.
    virtual Measured MeasureReading(std::span<std::uint8_t> room) {
        (void)room;
        return {Length()};
    }
    // Reads from offset 0 until `into` is full or the file ends; returns the bytes read.
    virtual std::size_t ReadAll(std::span<std::uint8_t> into) = 0;
    // Reads `size` bytes as ReadAll does, into a buffer of their own; a handle that
    // holds them already hands its buffer over instead of copying it.
    virtual ReadBytes ReadWhole(std::size_t size) {
        ReadBytes read{BytesForReading(size)};
        read.got = ReadAll({read.bytes.get(), size});
        return read;
    }
    // Reads as ReadAll does, but never waits for the device: a file whose bytes are not
    // all in memory yet answers so (and the system may start reading them meanwhile),
    // and a system that cannot read so, or cannot say, answers that. Fails as ReadAll.
    virtual InMemoryRead ReadAllInMemory(std::span<std::uint8_t> into) {
        (void)into;
        return {InMemoryRead::kCannotTell};
    }
    // Writes `from` at `offset` (within the file: it never grows); returns the bytes
    // stored.
    virtual std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) = 0;
    // Puts the bytes written on the device, so that they outlast a power cut, before
    // they are reported as written (fdatasync; on Windows FlushFileBuffers); fails as a
    // write does.
    virtual void Flush() {}
    virtual void Close() = 0;
    // Holds a file open for writing against every other opener until Release (or the
    // close): another program's open meanwhile, to read or to write, waits until then
    // (at most the system's lease-break time) and is noted. False, holding nothing,
    // where the system refuses: another descriptor is open on the file (a writer that
    // holds it open or mapped already), the file system keeps no leases (NFS), or the
    // file is not the user's own.
    virtual bool Hold() { return false; }
    // Whether no other program opened the file since Hold; true when nothing is held.
    virtual bool HeldAlone() { return true; }
    virtual void Release() {}
    // The file's stamp as the open found it, before anything was read: none when the
    // system gives none, when its change time is so close to that moment (within a
    // tick of the clock files are stamped from) that a change made just after might
    // carry the same stamp, or when it is first asked after a read (which may have
    // measured the file without asking the system for more).
    virtual std::optional<FileStamp> Stamp() { return std::nullopt; }
};

// A folder by its name in its parent, and its identity as the parent's listing found it.
struct ListedFolder {
    std::string name;
    FileId id;
};

struct FolderListing {
    FolderEntries entries;  // in the order the system gives them
    // The identity of each entry that is a folder, in the same order (none for a link):
    // kept beside the entries, so that a folder of many files costs no more for them.
    std::vector<FileId> folderIds;
    bool missing = false;  // the folder does not exist
    std::string error;     // the system's description when it can't be read
    ErrorCode errorCode;   // and its kind and code
    bool noRoom = false;   // it could not be read as the process holds all the files it may
};

// Which entries a listing keeps; the others are passed over as the folder is read.
using EntryFilter = std::function<bool(const FolderEntry&)>;

// What opens files by a text: the host by a path, a held folder by the name of one of
// its files.
class FileOpener {
  public:
    virtual ~FileOpener() = default;

    // Both refuse a text that names no file (nothing is created) or anything but a
    // regular file, and never wait on one.
    virtual std::unique_ptr<FileHandle> OpenForReading(const std::string& path) = 0;
    // Opens an existing file for reading and writing, without truncating it; refuses a
    // name that is a link, so that nothing is written through one.
    virtual std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) = 0;
    // The run asked the user, and has the answer. A question stays open as long as the
    // user takes, and a file may change meanwhile in a way no stamp shows (a store
    // through a shared mapping into a page already dirty): nothing read before the
    // answer is used after it.
    virtual void Answered() {}
};

class FolderHandle;

// A folder as an open found it.
struct OpenedFolder {
    enum class State {
        kOpened,
        kMissing,  // nothing of that name (any more)
        kLink,     // the name is a link now, which a walk never follows
        kChanged,  // another folder than the one listed, or than the one left
        kFailed,   // the system refused it: `error` says why
        kNoRoom,   // the process holds all the files it may: `error` says so
    };
    std::unique_ptr<FolderHandle> folder;  // when opened
    State state = State::kFailed;
    std::string error;
    ErrorCode errorCode;

    static OpenedFolder Held(std::unique_ptr<FolderHandle> folder) {
        OpenedFolder opened;
        opened.folder = std::move(folder);
        opened.state = State::kOpened;
        return opened;
    }
    static OpenedFolder Not(State state, std::string error = {}, ErrorCode code = {}) {
        OpenedFolder opened;
        opened.state = state;
        opened.error = std::move(error);
        opened.errorCode = std::move(code);
        return opened;
    }
};

// A folder held open: it is listed through the handle, and its files and folders are
// opened relative to it, so that no path is resolved twice and a folder moved or
// replaced meanwhile never sends a name to another folder. Opens may come from
// several threads at once; listing and the plan come from one.
class FolderHandle : public FileOpener {
  public:
    // Which folder this is.
    virtual FileId Id() = 0;
    // The entries that `keep` keeps, read anew through the handle.
    virtual FolderListing List(const EntryFilter& keep) = 0;
    // A folder this one's listing gave, by its name, never through a link: refused as
    // changed when it is not the folder the listing found.
    virtual OpenedFolder OpenFolder(const ListedFolder& folder) = 0;
    // The folder that holds this one, refused as changed when it is not `expected`.
    virtual OpenedFolder OpenParent(const FileId& expected) = 0;
    // The files a run will open for reading next, in that order: a host may read them
    // ahead. Each plan replaces the one before, and an empty one ends it; the entries
    // stay as they are, and where they are, until then.
    virtual void WillRead(const FolderEntries& files) { (void)files; }
    // The folder itself is gone (removed, or its device pulled): what it held can no
    // longer be opened through it.
    virtual bool Gone() { return false; }
    // Whether the folder still holds an entry of that name (of any kind, a link not
    // followed); true when the system cannot tell.
    virtual bool Holds(const std::string& name) {
        (void)name;
        return true;
    }
    // The stamp of the file a name of this folder leads to now (links followed); none
    // when the system gives none.
    virtual std::optional<FileStamp> StampOf(const std::string& name) {
        (void)name;
        return std::nullopt;
    }
};

// The entries of an opened folder that `keep` keeps; one that could not be opened is
// missing, or gives the system's description.
inline FolderListing ListOpened(const OpenedFolder& opened, const EntryFilter& keep) {
    if (opened.folder) {
        return opened.folder->List(keep);
    }
    FolderListing listing;
    listing.missing = opened.state == OpenedFolder::State::kMissing;
    listing.noRoom = opened.state == OpenedFolder::State::kNoRoom;
    listing.error = opened.error;
    listing.errorCode = opened.errorCode;
    return listing;
}

class Host : public FileOpener {
  public:
    // Whether the path's own name is a link (a symbolic link; on Windows a reparse
    // point), whatever it leads to.
    virtual bool IsLink(const std::string& path) = 0;

    // A folder named by a path, links followed; an empty text is the working folder.
    virtual OpenedFolder OpenFolder(const std::string& path) = 0;
    // The entries of a folder that `keep` keeps.
    FolderListing ListFolder(const std::string& folder, const EntryFilter& keep) {
        return ListOpened(OpenFolder(folder), keep);
    }
    // Every entry of a folder.
    FolderListing ListFolder(const std::string& folder) {
        return ListFolder(folder, [](const FolderEntry&) { return true; });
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
    // rather than a folder programs are installed to (on Windows Program Files, the
    // user's own %LOCALAPPDATA%\Programs, and whatever folder the installer recorded
    // that it put the program in).
    virtual bool IsOwnFolder(const std::string& folder) = 0;
    // A path the user typed as the system resolves it: on Windows made absolute by its
    // rules ("C:" is drive C's current folder, "\calc" is on the working drive, a
    // trailing dot goes), a trailing separator kept; elsewhere as typed.
    virtual std::string Resolved(const std::string& typed) { return typed; }
    // The longest path, in bytes, the system takes in one call (a longer one is followed
    // a part at a time, where the system allows it).
    virtual std::size_t LongestPath() { return 4095; }
    // The most files and folders the process may hold open at once; 0 when the system
    // sets no such limit.
    virtual std::size_t OpenFilesLimit() { return 0; }
    // Whether a program expands the wildcards of the paths it is given, as no shell
    // does it for it (Windows, where a name cannot hold "*" or "?").
    virtual bool ExpandsWildcards() { return false; }
};

// The operating system's own files and folders.
Host& SystemHost();

// A file of names (the console's --files0-from) opened for reading as bytes, whatever
// kind of file it is, so that a pipe (as `<(find ...)` gives) serves too; null, with
// the system's description in `error` (and its kind and code in `code`), when it
// cannot be opened or is a folder.
std::unique_ptr<std::istream> OpenNameList(const std::string& path, std::string& error,
                                           ErrorCode& code);

}  // namespace quarvane
