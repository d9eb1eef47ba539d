/*
 * Hands opens on to an inner file system, and wraps the handle in a FaultyHandle when the path is
 * the chosen one. The wrapper passes calls on to the inner handle, but throws, or shortens the
 * span it passes, where the fault says so. Paths are compared as exact text, and the inner file
 * system must outlive this one, being held by reference.
 */
#include "faulty_file_system.h"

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
        // Half of the buffer is asked for, not half of the file: a 10-byte buffer reads at most 5.
        if (fault_ == Fault::kShortRead) {
            return inner_->ReadAll(into.first(into.size() / 2));
        }
        return inner_->ReadAll(into);
    }

    std::size_t WriteAll(std::span<const std::uint8_t> from) override {
        const bool first = writes_++ == 0;
        const bool failing = fault_ == Fault::kWrite || fault_ == Fault::kShortWrite ||
                             fault_ == Fault::kWriteAndRestore;
        // Once the first write has failed, later ones on this handle go through, so the old bytes
        // can be put back; kWriteAndRestore keeps failing.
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
        // The inner handle is closed first, so a simulated failure does not leave it open.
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

std::unique_ptr<FileHandle> FaultyFileSystem::OpenForReading(const std::string& path) {
    if (path != path_) {
        return inner_.OpenForReading(path);
    }
    if (fault_ == Fault::kOpenRead) {
        throw FileError("Open failed");
    }
    return std::make_unique<FaultyHandle>(inner_.OpenForReading(path), fault_, false);
}

std::unique_ptr<FileHandle> FaultyFileSystem::OpenForWriting(const std::string& path) {
    if (path != path_) {
        return inner_.OpenForWriting(path);
    }
    if (fault_ == Fault::kOpenWrite) {
        throw FileError("Open failed");
    }
    return std::make_unique<FaultyHandle>(inner_.OpenForWriting(path), fault_, true);
}

}  // namespace quarvane::test
