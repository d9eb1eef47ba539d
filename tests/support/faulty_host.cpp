#include "faulty_host.h"

#include <algorithm>

namespace quarvane::test {

namespace {

class FaultyHandle final : public FileHandle {
  public:
    FaultyHandle(std::unique_ptr<FileHandle> inner, Fault fault, bool writing,
                 std::function<void()> beforeWrite)
        : inner_(std::move(inner)),
          fault_(fault),
          writing_(writing),
          beforeWrite_(std::move(beforeWrite)) {}

    std::int64_t Length() override {
        if (fault_ == (writing_ ? Fault::kLengthWrite : Fault::kLengthRead)) {
            throw FileError("Length failed");
        }
        return inner_->Length();
    }

    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        if (fault_ == Fault::kRead) {
            throw FileError("Read failed");
        }
        if (fault_ == Fault::kShortRead) {
            return inner_->ReadAll(into.first(into.size() / 2));
        }
        return inner_->ReadAll(into);
    }

    // The first write of a failing kind stores half of its bytes (rounded down) and
    // fails, or, short, says so; kWriteSecond lets the first write through and fails
    // the second before it stores anything. After the failure, writes (putting the
    // bytes back) go through, but for kWriteAndRestore.
    std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) override {
        if (beforeWrite_) {
            beforeWrite_();
        }
        const int call = ++writes_;
        if (fault_ == Fault::kWriteSecond) {
            if (call == 2) {
                throw FileError("Write failed");
            }
            return inner_->WriteAt(offset, from);
        }
        const bool failing = fault_ == Fault::kWrite || fault_ == Fault::kShortWrite ||
                             fault_ == Fault::kWriteAndRestore;
        if (!failing || (call > 1 && fault_ != Fault::kWriteAndRestore)) {
            return inner_->WriteAt(offset, from);
        }
        const std::size_t half = from.size() / 2;
        const std::size_t stored = half > 0 ? inner_->WriteAt(offset, from.first(half)) : 0;
        if (fault_ == Fault::kShortWrite) {
            return stored;
        }
        throw FileError("Write failed");
    }

    void Close() override {
        inner_->Close();
        if (fault_ == (writing_ ? Fault::kCloseWrite : Fault::kCloseRead)) {
            throw FileError("Close failed");
        }
    }

  private:
    std::unique_ptr<FileHandle> inner_;
    Fault fault_;
    bool writing_;
    std::function<void()> beforeWrite_;
    int writes_ = 0;
};

}  // namespace

Fault FaultyHost::FaultFor(const std::string& path) const {
    const auto it = faults_.find(path);
    return it == faults_.end() ? Fault::kNone : it->second;
}

void FaultyHost::RunHook(const std::string& path, Op op) {
    const auto it = hooks_.find({path, op});
    if (it != hooks_.end() && it->second) {
        it->second();
    }
}

// Runs the hook, fails the open itself when asked, and lays the path's fault over
// the handle the host below opens.
std::unique_ptr<FileHandle> FaultyHost::Open(const std::string& path, bool writing) {
    RunHook(path, writing ? Op::kOpenWrite : Op::kOpenRead);
    const Fault fault = FaultFor(path);
    if (fault == (writing ? Fault::kOpenWrite : Fault::kOpenRead)) {
        throw FileError("Open failed");
    }
    auto handle = writing ? inner_.OpenForWriting(path) : inner_.OpenForReading(path);
    const auto hook = hooks_.find({path, Op::kWrite});
    if (fault == Fault::kNone && hook == hooks_.end()) {
        return handle;
    }
    return std::make_unique<FaultyHandle>(std::move(handle), fault, writing,
                                          hook != hooks_.end() ? hook->second : nullptr);
}

std::unique_ptr<FileHandle> FaultyHost::OpenForReading(const std::string& path) {
    return Open(path, false);
}

std::unique_ptr<FileHandle> FaultyHost::OpenForWriting(const std::string& path) {
    return Open(path, true);
}

FolderListing FaultyHost::ListFolder(const std::string& folder, const EntryFilter& keep) {
    RunHook(folder, Op::kList);
    if (FaultFor(folder) == Fault::kList) {
        FolderListing failed;
        failed.error = "List failed";
        return failed;
    }
    return inner_.ListFolder(folder, keep);
}

}  // namespace quarvane::test
