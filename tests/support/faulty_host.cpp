/*
 * Lays chosen failures and hooks over the files and folders of another host. A folder opened here
 * is wrapped together with its path, so whatever is opened through it can be matched by text
 * against the same fault and hook tables. File opens by full path and through a folder meet in one
 * function, which runs the hook, throws for an open fault, and wraps the handle only when
 * something is left to strike later. The wrapped handle then applies its fault to lengths, reads,
 * writes, leases, flushes and closes, passing the rest to the handle below.
 */
#include "faulty_host.h"

#include <algorithm>

#include "quarvane/paths.h"

namespace quarvane::test {

namespace {

// Fault, write hook and residence are fixed when the file is opened; changing the host's tables
// later affects only later opens. The handle refers to the host's counter, so it must not outlive
// the host.
class FaultyHandle final : public FileHandle {
  public:
    FaultyHandle(std::unique_ptr<FileHandle> inner, Fault fault, bool writing,
                 std::function<void()> beforeWrite, Residence residence,
                 std::atomic<std::size_t>& asked)
        : inner_(std::move(inner)),
          fault_(fault),
          writing_(writing),
          beforeWrite_(std::move(beforeWrite)),
          residence_(residence),
          asked_(asked) {}

    std::int64_t Length() override {
        // One path has one fault for both kinds of handle, so the direction decides: kLengthWrite
        // leaves the length of a file opened for reading alone.
        if (fault_ == (writing_ ? Fault::kLengthWrite : Fault::kLengthRead)) {
            throw FileError("Length failed");
        }
        return inner_->Length();
    }

    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        // A short read hands the handle below a smaller buffer, so the count returned is a true
        // one: a 100-byte buffer yields at most 50.
        return inner_->ReadAll(Reached(into));
    }

    // The read's faults strike as they strike ReadAll; then the bytes are where the
    // residence puts them.
    InMemoryRead ReadAllInMemory(std::span<std::uint8_t> into) override {
        const std::span<std::uint8_t> reached = Reached(into);
        // Counted after Reached, so a read that kRead makes throw is not counted.
        ++asked_;
        switch (residence_) {
            case Residence::kAsBelow:
                return inner_->ReadAllInMemory(reached);
            case Residence::kOnDevice:
                return {InMemoryRead::kNotInMemory};
            case Residence::kEvicted:
                // Half of the buffer is really overwritten before the answer says the bytes are
                // not in memory: with 9 bytes asked for, up to 4 are filled in.
                inner_->ReadAll(reached.first(reached.size() / 2));
                return {InMemoryRead::kNotInMemory};
            case Residence::kUntold:
                break;
        }
        return {InMemoryRead::kCannotTell};
    }

    // The first write of a failing kind stores half of its bytes (rounded down) and
    // fails, or, short, says so; kWriteSecond lets the first write through and fails
    // the second before it stores anything. After the failure, writes (putting the
    // bytes back) go through, but for kWriteRefused and kWriteAndRestore.
    std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) override {
        // Runs before the fault is looked at, so also ahead of writes that will fail and of those
        // putting old bytes back.
        if (beforeWrite_) {
            beforeWrite_();
        }
        // Counted per handle: opening the file again starts from its first write.
        const int call = ++writes_;
        // Stores the given prefix below before throwing, so a failed write leaves real changed
        // bytes behind.
        const auto fail = [&](std::size_t storing) -> std::size_t {
            if (storing > 0) {
                inner_->WriteAt(offset, from.first(storing));
            }
            throw FileError("Write failed", {ErrorKind::kIo, "EIO"});
        };
        switch (fault_) {
            case Fault::kWriteSecond:
                return call == 2 ? fail(0) : inner_->WriteAt(offset, from);
            case Fault::kWriteRefused:
                return fail(0);
            case Fault::kWriteAndRestore:
                // The minimum keeps an empty first write from taking a byte it does not have.
                return fail(call == 1 ? std::min<std::size_t>(from.size(), 1) : 0);
            case Fault::kWrite:
            case Fault::kShortWrite:
                if (call == 1) {
                    const std::size_t half = from.size() / 2;
                    if (fault_ == Fault::kWrite) {
                        return fail(half);
                    }
                    // A 5-byte write stores 2 and returns 2; a 1-byte write returns 0 without
                    // reaching the handle below.
                    return half > 0 ? inner_->WriteAt(offset, from.first(half)) : 0;
                }
                break;
            default:
                break;
        }
        return inner_->WriteAt(offset, from);
    }

    std::optional<FileStamp> Stamp() override { return inner_->Stamp(); }

    bool Hold() override {
        const bool held = inner_->Hold();
        // The handle below is asked whatever the fault. kLeaseBroken reports a hold even where the
        // host below gives none, so that the loss shows only in HeldAlone.
        return fault_ == Fault::kLeaseBroken || (held && fault_ != Fault::kLeaseRefused);
    }
    bool HeldAlone() override { return fault_ != Fault::kLeaseBroken && inner_->HeldAlone(); }
    void Release() override { inner_->Release(); }

    void Flush() override {
        inner_->Flush();
        if (fault_ == Fault::kFlush) {
            throw FileError("Flush failed", {ErrorKind::kIo, "EIO"});
        }
    }

    void Close() override {
        // Closes below before throwing, so the failure is reported on a file that is no longer
        // open.
        inner_->Close();
        if (fault_ == (writing_ ? Fault::kCloseWrite : Fault::kCloseRead)) {
            throw FileError("Close failed");
        }
    }

  private:
    // The part of `into` a read reaches: none when it fails, half when it stops short.
    std::span<std::uint8_t> Reached(std::span<std::uint8_t> into) const {
        if (fault_ == Fault::kRead) {
            throw FileError("Read failed");
        }
        return fault_ == Fault::kShortRead ? into.first(into.size() / 2) : into;
    }

    std::unique_ptr<FileHandle> inner_;
    Fault fault_;
    bool writing_;
    std::function<void()> beforeWrite_;
    Residence residence_;
    std::atomic<std::size_t>& asked_;
    int writes_ = 0;
};

}  // namespace

Fault FaultyHost::FaultFor(const std::string& path) const {
    const auto it = faults_.find(path);
    return it == faults_.end() ? Fault::kNone : it->second;
}

void FaultyHost::RunHook(const std::string& path, Op op) {
    const auto it = hooks_.find({path, op});
    // An empty function may have been registered, and calling it would throw.
    if (it != hooks_.end() && it->second) {
        it->second();
    }
}

// Runs the hook, fails the open itself when asked, and lays the path's fault over
// the handle `open` gives.
std::unique_ptr<FileHandle> FaultyHost::Open(
    const std::string& path, bool writing,
    const std::function<std::unique_ptr<FileHandle>()>& open) {
    // The hook comes before the fault is looked up and the file opened, so a fault it injects or a
    // file it changes already counts for this open.
    RunHook(path, writing ? Op::kOpenWrite : Op::kOpenRead);
    const Fault fault = FaultFor(path);
    if (fault == (writing ? Fault::kOpenWrite : Fault::kOpenRead)) {
        throw FileError("Open failed");
    }
    auto handle = open();
    const auto hook = hooks_.find({path, Op::kWrite});
    const Residence residence = where_ ? where_(path) : Residence::kAsBelow;
    // With nothing to strike, the handle below is returned bare, and its reads never reach the
    // `asked` counter.
    if (fault == Fault::kNone && hook == hooks_.end() && residence == Residence::kAsBelow) {
        return handle;
    }
    return std::make_unique<FaultyHandle>(std::move(handle), fault, writing,
                                          hook != hooks_.end() ? hook->second : nullptr, residence,
                                          asked);
}

// A folder of the host below under the path it was reached by.
class FaultyHost::Folder final : public FolderHandle {
  public:
    // Names are appended directly to `path`, so it must end with a separator.
    Folder(FaultyHost& host, std::string path, std::unique_ptr<FolderHandle> inner)
        : host_(host), path_(std::move(path)), inner_(std::move(inner)) {}

    FileId Id() override { return inner_->Id(); }
    FolderListing List(const EntryFilter& keep) override {
        host_.RunHook(path_, Op::kList);
        // The failure comes back in the listing's error, not as an exception, and the kListed hook
        // does not run.
        if (host_.FaultFor(path_) == Fault::kList) {
            FolderListing failed;
            failed.error = "List failed";
            return failed;
        }
        FolderListing listing = inner_->List(keep);
        host_.RunHook(path_, Op::kListed);
        return listing;
    }
    OpenedFolder OpenFolder(const ListedFolder& entry) override {
        const std::string path = WithTrailingSeparator(path_ + entry.name);
        host_.RunHook(path, Op::kOpenFolder);
        return host_.Over(path, inner_->OpenFolder(entry));
    }
    // The parent's path is this one's without its last name.
    OpenedFolder OpenParent(const FileId& expected) override {
        // Dropping the trailing separator first makes the folder's own name the last part: "/a/b/"
        // becomes "/a/b", then "/a/". Without a folder part the path becomes empty.
        std::string path = path_.substr(0, path_.size() - 1);
        path.resize(FolderPart(path).value_or(std::string()).size());
        host_.RunHook(path, Op::kOpenFolder);
        return host_.Over(path, inner_->OpenParent(expected));
    }
    void WillRead(const FolderEntries& files) override { inner_->WillRead(files); }
    void Answered() override { inner_->Answered(); }
    bool Gone() override { return inner_->Gone(); }
    bool Holds(const std::string& name) override { return inner_->Holds(name); }
    std::optional<FileStamp> StampOf(const std::string& name) override {
        return inner_->StampOf(name);
    }
    std::unique_ptr<FileHandle> OpenForReading(const std::string& name) override {
        return host_.Open(path_ + name, false, [&] { return inner_->OpenForReading(name); });
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& name) override {
        return host_.Open(path_ + name, true, [&] { return inner_->OpenForWriting(name); });
    }

  private:
    FaultyHost& host_;
    const std::string path_;
    const std::unique_ptr<FolderHandle> inner_;
};

OpenedFolder FaultyHost::Over(const std::string& path, OpenedFolder opened) {
    // An open that gave no folder passes through unchanged, with whatever else it reports.
    if (opened.folder) {
        opened.folder = std::make_unique<Folder>(*this, path, std::move(opened.folder));
    }
    return opened;
}

OpenedFolder FaultyHost::OpenFolder(const std::string& path) {
    // The path is used as it stands, both as key and as prefix for what is opened below, so its
    // text must match the one given to Before or Inject.
    RunHook(path, Op::kOpenFolder);
    return Over(path, inner_.OpenFolder(path));
}

std::unique_ptr<FileHandle> FaultyHost::OpenForReading(const std::string& path) {
    return Open(path, false, [&] { return inner_.OpenForReading(path); });
}

std::unique_ptr<FileHandle> FaultyHost::OpenForWriting(const std::string& path) {
    return Open(path, true, [&] { return inner_.OpenForWriting(path); });
}

}  // namespace quarvane::test
