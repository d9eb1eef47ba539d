#include "faulty_host.h"

namespace quarvane::test {

namespace {

class FaultyHandle final : public FileHandle {
  public:
    FaultyHandle(std::unique_ptr<FileHandle> inner, Fault fault, bool writing)
        : inner_(std::move(inner)), fault_(fault), writing_(writing) {}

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

    std::size_t WriteAll(std::span<const std::uint8_t> from) override {
        const bool first = writes_++ == 0;
        const bool failing = fault_ == Fault::kWrite || fault_ == Fault::kShortWrite ||
                             fault_ == Fault::kWriteAndRestore;
        if (!failing || (!first && fault_ != Fault::kWriteAndRestore)) {
            return inner_->WriteAll(from);
        }
        const std::size_t stored = inner_->WriteAll(from.first(from.size() / 2));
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
    if (fault == Fault::kNone) {
        return handle;
    }
    return std::make_unique<FaultyHandle>(std::move(handle), fault, writing);
}

std::unique_ptr<FileHandle> FaultyHost::OpenForReading(const std::string& path) {
    return Open(path, false);
}

std::unique_ptr<FileHandle> FaultyHost::OpenForWriting(const std::string& path) {
    return Open(path, true);
}

FolderListing FaultyHost::ListFolder(const std::string& folder) {
    RunHook(folder, Op::kList);
    if (FaultFor(folder) == Fault::kList) {
        FolderListing failed;
        failed.error = "List failed";
        return failed;
    }
    return inner_.ListFolder(folder);
}

}  // namespace quarvane::test
