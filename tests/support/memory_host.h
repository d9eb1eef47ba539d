#pragma once

// A whole host in memory: files and folders under plain text paths, with counts of
// what was done to them. Faults come from FaultyHost, laid over this or the real host.

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "program_image.h"
#include "quarvane/file_system.h"

namespace quarvane::test {

class MemoryHost final : public Host {
  public:
    std::map<std::string, Bytes> files;        // full path -> bytes
    std::set<std::string> folders;             // full paths, without a trailing separator
    std::map<std::string, std::string> links;  // full path -> the file it leads to
    // Hard links: full path -> the other name of the same file, listed as a file.
    std::map<std::string, std::string> twins;
    // Files stamped from a clock too coarse to tell a change just after a read: a
    // change moves no stamp of theirs, and a handle gives none.
    std::set<std::string> coarse;
    // Files changed through a shared mapping into pages already dirty: a handle gives a
    // stamp, but a change moves neither of their times.
    std::set<std::string> mapped;
    std::string home = "/home/user";
    std::string documents = "/home/user/Documents";  // where an installed window starts
    std::set<std::string> ownFolders;                // folders the user may write in

    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override;
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override;
    OpenedFolder OpenFolder(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    bool IsLink(const std::string& path) override { return links.count(path) != 0; }
    bool IsFile(const std::string& path) override { return files.count(LinkTarget(path)) != 0; }
    std::string HomeFolder() override { return home; }
    std::string DefaultFolder() override { return documents; }
    bool IsOwnFolder(const std::string& folder) override { return ownFolders.count(folder) != 0; }

    // Counted from any thread: files may be read ahead while another is written.
    std::atomic<int> openHandles = 0;   // handles not yet closed or destroyed
    std::atomic<int> mostOpen = 0;      // the most handles open at once
    std::atomic<int> reads = 0;         // ReadAll calls
    std::atomic<int> writes = 0;        // WriteAt calls
    std::atomic<int> bytesWritten = 0;  // the bytes they stored
    std::atomic<int> writeOpens = 0;    // OpenForWriting calls

    // The listing of a folder, by its path with a trailing separator ("" for the
    // working folder).
    FolderListing List(const std::string& prefix, const EntryFilter& keep);
    // A folder's identity: one for each path.
    static FileId IdOf(const std::string& prefix);
    // The stamp of the file a path leads to now: its change time is a digest of its
    // bytes, so that every change moves it. None when there is no such file.
    std::optional<FileStamp> StampOf(const std::string& path) const;
    // Another program's change of an existing file's bytes, from any thread: whole to
    // every read, length and stamp, which hold `bytesLock` as they look at them.
    void Replace(const std::string& path, Bytes bytes) {
        const std::lock_guard lock(bytesLock);
        files.at(path) = std::move(bytes);
    }
    mutable std::mutex bytesLock;

  private:
    std::unique_ptr<FileHandle> Open(const std::string& path);
    const std::string& LinkTarget(const std::string& path) const;
};

}  // namespace quarvane::test
