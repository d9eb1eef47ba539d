/*
 * Opens handles onto the bytes held in `files`, and makes the operation that `faults` names for a
 * path throw or stop halfway. The fault is looked up at the open and copied into the handle, so a
 * later change to `faults` leaves open handles as they were. Handles write straight into the
 * stored bytes and update the counters on their owner, which must outlive them.
 */
#include "fake_file_system.h"

#include <algorithm>
#include <cstring>

namespace quarvane::test {

namespace {

class FakeHandle final : public FileHandle {
  public:
    FakeHandle(FakeFileSystem& owner, Bytes& file, Fault fault, bool writing)
        : owner_(owner), file_(file), fault_(fault), writing_(writing) {
        // The count goes up before the comparison, so this handle is part of the peak.
        owner_.mostOpen = std::max(owner_.mostOpen, ++owner_.openHandles);
    }
    ~FakeHandle() override {
        if (open_) {
            --owner_.openHandles;
        }
    }

    std::int64_t Length() override {
        if (fault_ == (writing_ ? Fault::kLengthWrite : Fault::kLengthRead)) {
            throw FileError("Length failed");
        }
        return static_cast<std::int64_t>(file_.size());
    }

    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        ++owner_.reads;
        if (fault_ == Fault::kRead) {
            throw FileError("Read failed");
        }
        std::size_t count = std::min(into.size(), file_.size());
        // Half of what would have been copied: a 9-byte file read into 20 bytes gives 4.
        if (fault_ == Fault::kShortRead) {
            count /= 2;
        }
        std::memcpy(into.data(), file_.data(), count);
        return count;
    }

    std::size_t WriteAll(std::span<const std::uint8_t> from) override {
        const int attempt = ++writesHere_;
        ++owner_.writes;
        const bool failing = fault_ == Fault::kWrite || fault_ == Fault::kShortWrite ||
                             fault_ == Fault::kWriteAndRestore;
        // For the failing kinds the first write on a handle fails and later ones go through, so
        // that a caller can put the old bytes back; kWriteAndRestore fails those too.
        if (!failing || (attempt > 1 && fault_ != Fault::kWriteAndRestore)) {
            std::memcpy(file_.data(), from.data(), std::min(from.size(), file_.size()));
            return from.size();
        }
        const std::size_t half = from.size() / 2;
        std::memcpy(file_.data(), from.data(), half);
        if (fault_ == Fault::kShortWrite) {
            return half;
        }
        throw FileError("Write failed");
    }

    void Close() override {
        // Counted as closed before the fault strikes, so the destructor does not take the handle
        // off the count again after a failed close.
        open_ = false;
        --owner_.openHandles;
        if (fault_ == (writing_ ? Fault::kCloseWrite : Fault::kCloseRead)) {
            throw FileError("Close failed");
        }
    }

  private:
    FakeFileSystem& owner_;
    Bytes& file_;
    Fault fault_;
    bool writing_;
    bool open_ = true;
    int writesHere_ = 0;
};

}  // namespace

Fault FakeFileSystem::FaultFor(const std::string& path) const {
    const auto it = faults.find(path);
    return it == faults.end() ? Fault::kNone : it->second;
}

std::unique_ptr<FileHandle> FakeFileSystem::OpenForReading(const std::string& path) {
    const auto it = files.find(path);
    // A missing file is reported before the fault is looked at.
    if (it == files.end()) {
        throw FileError("No such file or directory");
    }
    if (FaultFor(path) == Fault::kOpenRead) {
        throw FileError("Open failed");
    }
    return std::make_unique<FakeHandle>(*this, it->second, FaultFor(path), false);
}

std::unique_ptr<FileHandle> FakeFileSystem::OpenForWriting(const std::string& path) {
    // Attempts are counted, failed ones included.
    ++writeOpens;
    const auto it = files.find(path);
    if (it == files.end()) {
        throw FileError("No such file or directory");
    }
    if (FaultFor(path) == Fault::kOpenWrite) {
        throw FileError("Open failed");
    }
    return std::make_unique<FakeHandle>(*this, it->second, FaultFor(path), true);
}

}  // namespace quarvane::test
