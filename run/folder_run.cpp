#include "quarvane/folder_run.h"

#include <algorithm>

#include "quarvane/catalog.h"
#include "quarvane/do_file.h"
#include "quarvane/listing.h"
#include "quarvane/messages.h"
#include "quarvane/paths.h"

namespace quarvane {

void RunSummary::Add(const RunSummary& other) {
    counts.Add(other.counts);
    listingFailed |= other.listingFailed;
    folderMissing |= other.folderMissing;
    nameRefused |= other.nameRefused;
    cancelled |= other.cancelled;
    if (other.stopped) {
        stopped = other.stopped;
    }
}

namespace {

// The front end as a run's files see it. An answer Cancel ends the run before its
// next file. In a folder's run (`folder` given) the first file that fails while the
// folder itself is gone (a pulled stick, a share that dropped) gives one error naming
// the folder instead of its own, and the run takes no file after it, where it would
// otherwise give an error for every file left. A folder being removed loses its files
// first: when a file that failed had gone from a folder still there, and the folder
// is then gone, the error told for that file was the one, and the folder gives none.
class RunFront final : public FrontEnd {
  public:
    explicit RunFront(FrontEnd& ui, FolderHandle* folder = nullptr, std::string_view path = {})
        : ui_(ui), folder_(folder), path_(path) {}

    bool gone() const { return gone_; }
    bool cancelled() const { return cancelled_; }

    void Begin(const RunBegin& run) override { ui_.Begin(run); }
    void File(Step step, const FileReport& file) override { ui_.File(step, file); }
    Answer Ask(const FileReport& file) override {
        const Answer answer = ui_.Ask(file);
        cancelled_ |= answer == Answer::kCancel;
        return answer;
    }
    void Error(const ErrorEvent& error) override {
        if (folder_ != nullptr && !gone_ && folder_->Gone()) {
            gone_ = true;
            if (!vanished_) {
                ui_.Error({std::string(path_), error.description, error.code});
            }
            return;
        }
        if (folder_ != nullptr && !vanished_ && error.path.starts_with(path_) &&
            !folder_->Holds(error.path.substr(path_.size()))) {
            vanished_ = true;
        }
        ui_.Error(error);
    }
    void End(const RunEnd& run) override { ui_.End(run); }
    void Stopped(const RunStop& stop) override { ui_.Stopped(stop); }
    bool BeforeFile() override { return !cancelled_ && ui_.BeforeFile(); }
    // A close or a signal that came during the question answers it Cancel: the stop is
    // theirs.
    Stop WhyStopped() override {
        return !ui_.BeforeFile() ? ui_.WhyStopped() : Stop{StopCause::kCancel};
    }
    bool MayWrite() override { return ui_.MayWrite(); }

  private:
    FrontEnd& ui_;
    FolderHandle* folder_;
    std::string_view path_;
    bool gone_ = false;
    bool vanished_ = false;  // a file that failed was no longer in the folder
    bool cancelled_ = false;
};

// A named file's folder, held from the file's check to its write: the file is read and
// written through it, as a walk's files are, and written only while the file's path
// still leads to it, so that a folder swapped meanwhile (for a link to a twin
// elsewhere) sends no write outside.
class HeldParent final : public FileOpener {
  public:
    HeldParent(FolderHandle& folder, Host& host, const std::string& path)
        : folder_(folder), host_(host), path_(path) {}

    std::unique_ptr<FileHandle> OpenForReading(const std::string& name) override {
        return folder_.OpenForReading(name);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& name) override {
        const OpenedFolder now = host_.OpenFolder(path_);
        if (!now.folder || now.folder->Id() != folder_.Id()) {
            throw ChangedError(msg::FolderChanged());
        }
        return folder_.OpenForWriting(name);
    }
    void Answered() override { folder_.Answered(); }

  private:
    FolderHandle& folder_;
    Host& host_;
    const std::string& path_;
};

// A file named by its path, checked and written through its folder held once. A name
// whose folder cannot be held (it cannot be read, or is not there) is opened by its
// path, which meets the same failure or reaches the file as before.
Outcome DoNamedFile(const std::string& path, FrontEnd& ui, const RunFlags& flags, Host& host) {
    const std::string folderPath = FolderPart(path).value_or(std::string());
    const std::string name = path.substr(folderPath.size());
    OpenedFolder opened = name.empty() ? OpenedFolder{} : host.OpenFolder(folderPath);
    if (!opened.folder) {
        return DoFile(path, ui, flags, host);
    }
    HeldParent parent(*opened.folder, host, folderPath);
    const FolderEntry entry{.name = name, .kind = EntryKind::kFile, .link = host.IsLink(path)};
    return DoFile(path, parent, entry, ui, flags);
}

// One folder's run over the names listed for it, each file opened in `folder`, the
// folder the listing read (none when it could not be opened). `more`: folders remain
// to be listed after it, so that a stop after its last file still cuts it.
RunSummary RunListed(const ProgramSearch& search, const Listing& listing, FolderHandle* folder,
                     const RunFlags& flags, FrontEnd& ui, bool more = false) {
    // Paths are shown in the form that names them exactly where Windows would rewrite
    // one of their names (a folder "sub." beside "sub"), so that they can be typed back.
    const std::string prefix = AsTypedBack(search.prefix);
    const bool typedBack = prefix != search.prefix;
    const std::string pattern = typedBack ? AsTypedBack(search.pattern) : search.pattern;
    ui.Begin({pattern});
    RunSummary summary;
    if (!listing.error.empty()) {
        summary.listingFailed = true;
        ui.Error({prefix, listing.error, listing.errorCode});
    }
    summary.folderMissing = listing.missing;
    RunFront front(ui, folder, prefix);
    if (folder != nullptr) {
        folder->WillRead(listing.files);
        const std::size_t count = listing.files.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!front.BeforeFile()) {
                summary.stopped =
                    RunStop{front.WhyStopped(), static_cast<std::int32_t>(count - i), more};
                break;
            }
            const FolderEntry& file = listing.files[i];
            std::string path;
            path.reserve(prefix.size() + file.name.size());
            path.append(prefix).append(file.name);
            if (!typedBack && RewrittenByWindows(file.name)) {
                path = AsTypedBack(path);
            }
            summary.Count(DoFile(std::move(path), *folder, file, front, flags));
            if (front.gone()) {
                summary.listingFailed = true;  // the rest of the folder cannot be read
                break;
            }
        }
        folder->WillRead({});
    }
    if (more && !summary.stopped && !front.BeforeFile()) {
        summary.stopped = RunStop{front.WhyStopped(), 0, true};
    }
    summary.cancelled = front.cancelled();
    ui.End({pattern, summary.counts, true, summary.stopped});
    return summary;
}

// The folders a walk holds open at most: deeper, it lets the oldest go (but the top)
// and comes back up to them through their children. Under a limit of open files it
// holds a quarter of what the limit allows, so that the files it checks and the
// readers ahead of it have room, and never fewer than two: the top, and the folder it
// is in.
constexpr std::size_t kMostHeld = 64;
constexpr std::size_t kFewestHeld = 2;

std::size_t FoldersToHold(std::size_t openFilesLimit) {
    return openFilesLimit == 0 ? kMostHeld : std::clamp(openFilesLimit / 4, kFewestHeld, kMostHeld);
}

// The folders below `top` (a directory text, its folder held as `topFolder`), each
// opened from its parent by the name its listing gave and listed once: its own run
// when it holds program files, then its folders, in sorted order, depth first. The
// walk keeps one path and a list of folders still to go a level, so that a tree
// thousands of folders deep costs memory in proportion to its depth, and time too.
void Walk(const std::string& top, std::unique_ptr<FolderHandle> topFolder,
          std::vector<ListedFolder> folders, std::size_t mostHeld, const RunFlags& flags,
          FrontEnd& ui, RunSummary& summary) {
    struct Level {
        std::size_t length;                    // of the path of this folder
        std::unique_ptr<FolderHandle> folder;  // none while it is let go
        FileId id;                             // as its open found it
        std::vector<ListedFolder> folders;     // its folders
        std::size_t next = 0;
    };
    // A folder's own run when it shows something: a folder below the top that holds
    // no program file shows nothing; one that cannot be listed is reported as the top
    // one is, and the walk goes on.
    const auto runOf = [&](const std::string& path, const Listing& listing, FolderHandle* folder,
                           bool more) {
        if (!listing.files.empty() || !listing.error.empty()) {
            summary.Add(RunListed(MakeSearch(path), listing, folder, flags, ui, more));
        }
    };
    const ProgramSearch everyProgram;  // each folder below is searched whole
    std::string path = top;
    std::vector<Level> levels;
    std::size_t closed = 0;  // the levels let go: those after the top, up to this many
    const FileId topId = topFolder->Id();
    levels.push_back({top.size(), std::move(topFolder), topId, std::move(folders)});
    const auto held = [&] { return levels.size() - closed; };
    // Lets the oldest folder held go, but the top and the folder the walk is in.
    const auto letGo = [&] {
        if (closed + 2 >= levels.size()) {
            return false;
        }
        levels[++closed].folder.reset();
        return true;
    };
    // Whether folders remain that the walk has not listed.
    const auto remain = [&levels] {
        return std::any_of(levels.begin(), levels.end(),
                           [](const Level& l) { return l.next < l.folders.size(); });
    };
    while (!levels.empty() && !summary.stopped) {
        Level& level = levels.back();
        if (level.next == level.folders.size()) {
            const std::unique_ptr<FolderHandle> child = std::move(level.folder);
            levels.pop_back();
            if (levels.empty() || levels.size() - 1 != closed || closed == 0) {
                continue;
            }
            // Back up to a folder let go: it must be the one left.
            Level& parent = levels.back();
            OpenedFolder opened = child->OpenParent(parent.id);
            if (opened.folder) {
                parent.folder = std::move(opened.folder);
                --closed;
                continue;
            }
            // Neither it nor the folders between it and the top are gone into again.
            path.resize(parent.length);
            Listing lost;
            lost.error =
                opened.state == OpenedFolder::State::kChanged ? msg::FolderChanged() : opened.error;
            lost.errorCode = opened.errorCode;
            levels.resize(1);
            runOf(path, lost, nullptr, remain());
            closed = 0;
            continue;
        }
        if (!ui.BeforeFile()) {
            summary.stopped = RunStop{ui.WhyStopped(), 0, true};
            return;
        }
        const ListedFolder& entry = level.folders[level.next++];
        path.resize(level.length);
        path.append(entry.name).push_back(kPreferredSeparator);
        OpenedFolder opened = level.folder->OpenFolder(entry);
        FolderListing listed = ListOpened(opened, Wanted(everyProgram, true));
        // No room for one more open folder (the limit is lower than it said, or others
        // of the process hold many): held folders are let go, the oldest first, until
        // it opens, and the walk holds fewer from then on, one less than then.
        while (listed.noRoom && letGo()) {
            opened = {};
            opened = level.folder->OpenFolder(entry);
            listed = ListOpened(opened, Wanted(everyProgram, true));
            mostHeld = std::max(kFewestHeld, held() - 1);
        }
        using State = OpenedFolder::State;
        if (opened.state == State::kMissing || opened.state == State::kLink) {
            continue;  // as a folder gone, or a link, would not have been listed
        }
        if (opened.state == State::kChanged) {
            listed.error = msg::FolderChanged();
        }
        std::vector<ListedFolder> below = FoldersIn(listed);
        runOf(path, ProgramsIn(everyProgram, std::move(listed)), opened.folder.get(),
              !below.empty() || remain());
        if (below.empty()) {
            continue;
        }
        const FileId id = opened.folder->Id();  // the listing's, or the one mounted there
        levels.push_back({path.size(), std::move(opened.folder), id, std::move(below)});
        while (held() > mostHeld && letGo()) {
        }
    }
}

// The folder a directory text names, opened once, and its listing.
struct Listed {
    ProgramSearch search;
    OpenedFolder opened;
    FolderListing listing;
};

Listed OpenAndList(std::string_view directoryText, Host& host, bool folders) {
    Listed listed;
    listed.search = MakeSearch(directoryText);
    listed.opened = host.OpenFolder(listed.search.prefix);
    listed.listing = ListOpened(listed.opened, Wanted(listed.search, folders));
    return listed;
}

}  // namespace

RunSummary FolderRun(std::string_view directoryText, const RunFlags& flags, FrontEnd& ui,
                     Host& host) {
    Listed listed = OpenAndList(directoryText, host, false);
    return RunListed(listed.search, ProgramsIn(listed.search, std::move(listed.listing)),
                     listed.opened.folder.get(), flags, ui);
}

RunSummary TreeRun(std::string_view directoryText, const RunFlags& flags, FrontEnd& ui,
                   Host& host) {
    Listed listed = OpenAndList(directoryText, host, true);
    std::vector<ListedFolder> below = FoldersIn(listed.listing);
    RunSummary summary =
        RunListed(listed.search, ProgramsIn(listed.search, std::move(listed.listing)),
                  listed.opened.folder.get(), flags, ui, listed.opened.folder && !below.empty());
    if (listed.opened.folder && !below.empty() && !summary.stopped) {
        Walk(listed.search.prefix, std::move(listed.opened.folder), std::move(below),
             FoldersToHold(host.OpenFilesLimit()), flags, ui, summary);
    }
    return summary;
}

RunSummary FileRun(const std::string& path, const RunFlags& flags, FrontEnd& ui, Host& host) {
    RunSummary summary;
    ui.Begin({path});
    RunFront front(ui);
    if (front.BeforeFile()) {
        summary.Count(DoNamedFile(path, front, flags, host));
        summary.cancelled = front.cancelled();
    } else {
        summary.stopped = RunStop{front.WhyStopped(), 1, false};
    }
    ui.End({path, summary.counts, false, summary.stopped});
    return summary;
}

RunSummary ListRun(std::string_view listName, const NextName& next, const RunFlags& flags,
                   FrontEnd& ui, Host& host) {
    const std::string pattern(listName);
    ui.Begin({pattern});
    RunSummary summary;
    RunFront front(ui);
    while (const std::optional<ListedName> listed = next()) {
        // The name in hand is not reached, and the list may hold more.
        if (!front.BeforeFile()) {
            summary.stopped = RunStop{front.WhyStopped(), 1, true};
            break;
        }
        const std::string& name = listed->name;
        if (!listed->refused.empty() || name.empty() || host.IsFolder(name)) {
            summary.nameRefused = true;
            ui.Error({name, !listed->refused.empty() ? listed->refused
                            : name.empty()           ? Tr("invalid zero-length file name")
                                                     : Tr("Is a folder, not a program file.")});
        } else {
            summary.Count(DoNamedFile(name, front, flags, host));
        }
    }
    summary.cancelled = front.cancelled();
    ui.End({pattern, summary.counts, false, summary.stopped});
    return summary;
}

RunSummary ListRun(std::string_view listName, const std::vector<std::string>& names,
                   const RunFlags& flags, FrontEnd& ui, Host& host) {
    std::size_t at = 0;
    return ListRun(
        listName,
        [&]() -> std::optional<ListedName> {
            if (at == names.size()) {
                return std::nullopt;
            }
            return ListedName{names[at++], {}};
        },
        flags, ui, host);
}

std::optional<std::string> DirectoryTextFor(std::string_view path, Host& host, NotAFolder other) {
    if (host.IsFolder(std::string(path))) {
        return WithTrailingSeparator(path);
    }
    if (other == NotAFolder::kPrefix) {
        return std::string(path);
    }
    return FolderPart(path);
}

}  // namespace quarvane
