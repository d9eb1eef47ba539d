/*
 * Serves files and folders out of the host's maps. A path is taken through LinkTarget to an entry
 * of `files`, and the handle made for it refers to those bytes in place, so neither the host nor
 * the entry may go away while a handle lives. The bytes are read and written under `bytesLock` and
 * the counters are atomic, but the maps themselves have no lock: entries must not be added or
 * erased while other threads use the host. A folder is just a path prefix, which its handle puts
 * before each name it passes back to the host.
 */
#include "memory_host.h"

#include <algorithm>
#include <string_view>

#include "quarvane/paths.h"

namespace quarvane::test {

namespace {

class MemoryHandle final : public FileHandle {
  public:
    MemoryHandle(MemoryHost& owner, Bytes& file, std::optional<FileStamp> stamp)
        : owner_(owner), file_(file), stamp_(stamp) {
        const int open = ++owner_.openHandles;
        int most = owner_.mostOpen;
        // A failed exchange loads the current value into `most`, so the loop ends once another
        // thread has recorded as many. With open 3 and most 2 it stores 3; if another thread
        // stored 4 first, `most` becomes 4 and nothing is stored.
        while (most < open && !owner_.mostOpen.compare_exchange_weak(most, open)) {
        }
    }
    ~MemoryHandle() override {
        // A handle already closed was counted down by Close, and must not be counted twice.
        if (open_) {
            --owner_.openHandles;
        }
    }

    std::int64_t Length() override {
        const std::lock_guard lock(owner_.bytesLock);
        return static_cast<std::int64_t>(file_.size());
    }
    // The stamp is the one taken at the open. A Replace made since does not show in it, which lets
    // a caller compare it with a fresh StampOf.
    std::optional<FileStamp> Stamp() override { return stamp_; }

    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        ++owner_.reads;
        const std::lock_guard lock(owner_.bytesLock);
        // std::copy_n, not memcpy: an empty file has no data pointer.
        const std::size_t count = std::min(into.size(), file_.size());
        std::copy_n(file_.begin(), count, into.begin());
        return count;
    }

    // Every byte is in memory.
    InMemoryRead ReadAllInMemory(std::span<std::uint8_t> into) override {
        // Going through ReadAll, this adds to `reads` as well.
        return {InMemoryRead::kRead, ReadAll(into)};
    }

    // Writes over the file's bytes; the file keeps its length.
    std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) override {
        ++owner_.writes;
        const std::lock_guard lock(owner_.bytesLock);
        // The subtraction is reached only for an offset inside the file, so it cannot wrap. Five
        // bytes written at offset 98 of a 100-byte file give a count of 2, and the other three are
        // dropped.
        const std::size_t count =
            offset < file_.size() ? std::min(from.size(), file_.size() - offset) : 0;
        std::copy_n(from.begin(), count, file_.begin() + static_cast<std::ptrdiff_t>(offset));
        owner_.bytesWritten += static_cast<int>(count);
        return count;
    }

    void Close() override {
        open_ = false;
        --owner_.openHandles;
    }

  private:
    MemoryHost& owner_;
    Bytes& file_;
    std::optional<FileStamp> stamp_;
    bool open_ = true;
};

// Takes off every separator at the end, so "/a//" becomes "/a", the form in which `folders` keeps
// its paths.
std::string WithoutTrailingSeparators(std::string path) {
    while (!path.empty() && IsSeparator(path.back())) {
        path.pop_back();
    }
    return path;
}

}  // namespace

// Follows one step only: a target that is itself a link is not looked up again. A path in neither
// map comes back as the argument itself, so the reference is good only as long as the caller's
// string.
const std::string& MemoryHost::LinkTarget(const std::string& path) const {
    const auto link = links.find(path);
    if (link != links.end()) {
        return link->second;
    }
    const auto twin = twins.find(path);
    return twin == twins.end() ? path : twin->second;
}

std::optional<FileStamp> MemoryHost::StampOf(const std::string& path) const {
    const std::string& file = LinkTarget(path);
    const auto it = files.find(file);
    if (it == files.end()) {
        return std::nullopt;
    }
    // Length and digest are taken under one lock, so a Replace cannot fall between them and give a
    // stamp of two different contents.
    const std::lock_guard lock(bytesLock);
    const auto length = static_cast<std::int64_t>(it->second.size());
    const auto digest = static_cast<std::int64_t>(std::hash<std::string_view>{}(
        {reinterpret_cast<const char*>(it->second.data()), it->second.size()}));
    const bool coarseClock = coarse.count(file) != 0 || mapped.count(file) != 0;
    // The id comes from the resolved name, so a link, a twin and the file itself share one. File
    // ids start with 2 and folder ids with 1, which keeps them apart. With a coarse or mapped file
    // the last value stays 0, so only a change of length moves its stamp.
    return FileStamp{{2, std::hash<std::string>{}(file)}, length, 0, coarseClock ? 0 : digest};
}

std::unique_ptr<FileHandle> MemoryHost::Open(const std::string& path) {
    const auto it = files.find(LinkTarget(path));
    if (it == files.end()) {
        throw FileError(folders.count(path) != 0 ? "Is a folder, not a program file."
                                                 : "No such file or directory");
    }
    std::optional<FileStamp> stamp;
    // Tested by the resolved name, so a coarse file opened through a link gives no stamp either.
    // StampOf locks `bytesLock`, which is not recursive, so Open must not be called with it held.
    if (coarse.count(it->first) == 0) {
        stamp = StampOf(path);
    }
    return std::make_unique<MemoryHandle>(*this, it->second, stamp);
}

std::unique_ptr<FileHandle> MemoryHost::OpenForReading(const std::string& path) {
    return Open(path);
}

std::unique_ptr<FileHandle> MemoryHost::OpenForWriting(const std::string& path) {
    // Counted before the link is refused, so `writeOpens` includes opens that fail.
    ++writeOpens;
    if (IsLink(path)) {
        throw FileError("Too many levels of symbolic links");
    }
    return Open(path);
}

namespace {

// A folder of the memory host, held by its path (ending with a separator).
class MemoryFolder final : public FolderHandle {
  public:
    MemoryFolder(MemoryHost& host, std::string prefix) : host_(host), prefix_(std::move(prefix)) {}

    FileId Id() override { return MemoryHost::IdOf(prefix_); }
    FolderListing List(const EntryFilter& keep) override { return host_.List(prefix_, keep); }
    std::unique_ptr<FileHandle> OpenForReading(const std::string& name) override {
        return host_.OpenForReading(prefix_ + name);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& name) override {
        return host_.OpenForWriting(prefix_ + name);
    }
    std::optional<FileStamp> StampOf(const std::string& name) override {
        return host_.StampOf(prefix_ + name);
    }
    OpenedFolder OpenFolder(const ListedFolder& entry) override {
        const std::string path = prefix_ + entry.name;
        // `links` has no trailing separators, so the path is tested before one is added. This
        // catches an entry that became a link after it was listed.
        if (host_.IsLink(path)) {
            return OpenedFolder::Not(OpenedFolder::State::kLink);
        }
        return Checked(host_.OpenFolder(WithTrailingSeparator(path)), entry.id);
    }
    OpenedFolder OpenParent(const FileId& expected) override {
        // The separator is cut first, so that "/a/b/" is taken as "/a/b" and its folder part is
        // the parent rather than the folder itself.
        const std::string self = prefix_.substr(0, prefix_.size() - 1);
        return Checked(host_.OpenFolder(FolderPart(self).value_or(std::string())), expected);
    }

  private:
    // A folder that could not be opened passes through with its own state; only one that was
    // opened can turn into kChanged.
    static OpenedFolder Checked(OpenedFolder opened, const FileId& expected) {
        if (opened.folder && opened.folder->Id() != expected) {
            return OpenedFolder::Not(OpenedFolder::State::kChanged);
        }
        return opened;
    }

    MemoryHost& host_;
    const std::string prefix_;
};

}  // namespace

FileId MemoryHost::IdOf(const std::string& prefix) {
    return {1, std::hash<std::string>{}(WithoutTrailingSeparators(prefix))};
}

OpenedFolder MemoryHost::OpenFolder(const std::string& path) {
    // The empty path is the working folder, which needs no entry in `folders`. IsFolder returns
    // false for it, hence the separate test.
    if (!path.empty() && !IsFolder(path)) {
        return OpenedFolder::Not(OpenedFolder::State::kMissing);
    }
    return OpenedFolder::Held(std::make_unique<MemoryFolder>(*this, WithTrailingSeparator(path)));
}

FolderListing MemoryHost::List(const std::string& prefix, const EntryFilter& keep) {
    FolderListing listing;
    const auto add = [&](const std::string& path, EntryKind kind, bool link) {
        if (path.size() <= prefix.size() || !path.starts_with(prefix)) {
            return;
        }
        const std::string name = path.substr(prefix.size());
        const FolderEntry entry{
            .name = name, .kind = kind, .hidden = name.starts_with('.'), .link = link};
        // Only direct children are listed: under "/a/", "/a/x.8xp" gives "x.8xp", while
        // "/a/sub/y.8xp" leaves a separator in the name and is dropped.
        if (std::none_of(name.begin(), name.end(), IsSeparator) && keep(entry)) {
            listing.entries.Add(entry);
            if (kind == EntryKind::kFolder) {
                // One id goes in for each folder entry added, in the order of adding, so this must
                // stay behind the same filter as the entry.
                listing.folderIds.push_back(link ? FileId{} : IdOf(path));
            }
        }
    };
    for (const auto& [path, bytes] : files) {
        add(path, EntryKind::kFile, false);
    }
    for (const auto& [path, file] : twins) {
        add(path, EntryKind::kFile, false);
    }
    for (const std::string& path : folders) {
        add(path, EntryKind::kFolder, false);
    }
    for (const auto& [path, target] : links) {
        // The kind is that of the link's direct target. A target in neither `files` nor `folders`,
        // such as a missing one or another link, makes it kOther.
        add(path,
            files.count(target) != 0     ? EntryKind::kFile
            : folders.count(target) != 0 ? EntryKind::kFolder
                                         : EntryKind::kOther,
            true);
    }
    return listing;
}

bool MemoryHost::IsFolder(const std::string& path) {
    return !path.empty() && folders.count(WithoutTrailingSeparators(path)) != 0;
}

}  // namespace quarvane::test
