#pragma once

// The one fault model of the tests: laid over any host (in memory or the real one), it
// makes a chosen operation on a chosen path fail, or runs a hook just before it, so
// that another program can change a file at exactly that moment. A short write's
// bytes reach the host below for real.

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "quarvane/forwarding_host.h"

namespace quarvane::test {

// The operations a hook can run before (kListed: just after a folder's listing). A
// folder's path is its text with a trailing separator, as a run shows it; a file's,
// that joined to its name.
enum class Op { kOpenRead, kOpenWrite, kWrite, kList, kListed, kOpenFolder };

enum class Fault {
    kNone,
    kOpenRead,
    kLengthRead,
    kRead,
    kShortRead,
    kCloseRead,
    kOpenWrite,
    kLengthWrite,
    kWrite,        // the first write fails after storing half of its bytes
    kShortWrite,   // the first write stores half of its bytes and reports that
    kWriteSecond,  // the second write fails, the first having gone through
    kCloseWrite,
    kFlush,         // the flush after the whole write fails (an I/O error)
    kWriteRefused,  // every write fails, storing nothing (a full disk, a file size limit)
    // The first write stores its first byte and fails, and every write after it fails
    // storing nothing, putting the old bytes back too.
    kWriteAndRestore,
    kList,          // the folder cannot be read
    kLeaseRefused,  // the system holds a file open for writing against no other opener
    kLeaseBroken,   // it does, and another program opens the file during the writes
};

// Where a read that may not wait for the device finds a file's bytes.
enum class Residence {
    kAsBelow,   // where the host below says
    kOnDevice,  // none is in memory
    kEvicted,   // half of them are, and the rest left memory before that read reached them
    kUntold,    // the system cannot tell
};

class FaultyHost final : public ForwardingHost {
  public:
    explicit FaultyHost(Host& inner) : ForwardingHost(inner) {}

    // `fault` strikes every use of `path`.
    void Inject(const std::string& path, Fault fault) { faults_[path] = fault; }
    // `hook` runs just before every `op` on `path`.
    void Before(const std::string& path, Op op, std::function<void()> hook) {
        hooks_[{path, op}] = std::move(hook);
    }

    // Where the bytes of each file are, by its path.
    void Place(std::function<Residence(const std::string&)> where) { where_ = std::move(where); }
    // The reads of placed files that asked whether their bytes were in memory.
    std::atomic<std::size_t> asked = 0;

    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override;
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override;
    // The folders it opens, and those opened from them, are named by their paths for
    // the hooks and the faults.
    OpenedFolder OpenFolder(const std::string& path) override;

    class Folder;

  private:
    std::unique_ptr<FileHandle> Open(const std::string& path, bool writing,
                                     const std::function<std::unique_ptr<FileHandle>()>& open);
    OpenedFolder Over(const std::string& path, OpenedFolder opened);
    Fault FaultFor(const std::string& path) const;
    void RunHook(const std::string& path, Op op);

    std::map<std::string, Fault> faults_;
    std::map<std::pair<std::string, Op>, std::function<void()>> hooks_;
    std::function<Residence(const std::string&)> where_;
};

}  // namespace quarvane::test
