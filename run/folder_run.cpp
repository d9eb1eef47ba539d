#include "quarvane/folder_run.h"

#include "quarvane/do_file.h"
#include "quarvane/listing.h"
#include "quarvane/paths.h"

namespace quarvane {

void RunSummary::Add(const RunSummary& other) {
    counts.Add(other.counts);
    listingFailed |= other.listingFailed;
    folderMissing |= other.folderMissing;
    stopped |= other.stopped;
}

namespace {

// One folder's run over the names listed for it.
RunSummary RunListed(const ProgramSearch& search, const Listing& listing, const RunFlags& flags,
                     FrontEnd& ui, Host& host) {
    ui.Begin({search.pattern});
    RunSummary summary;
    if (!listing.error.empty()) {
        summary.listingFailed = true;
        ui.Error({search.prefix, listing.error});
    }
    summary.folderMissing = listing.missing;
    host.WillRead(search.prefix, listing.files);
    for (const FolderEntry& file : listing.files) {
        if (!ui.BeforeFile()) {
            summary.stopped = true;
            break;
        }
        summary.Count(DoFile(search.prefix + file.name, ui, flags, host, file.link));
    }
    host.WillRead({}, {});
    ui.End({search.pattern, summary.counts, true});
    return summary;
}

// The folders below `top` (a directory text), each listed once: its own run when it
// holds program files, then its folders, in sorted order, depth first. The walk keeps
// one path and a list of folders still to go a level, not a path a level, so that a
// tree thousands of folders deep costs memory in proportion to its depth.
void Walk(const std::string& top, std::vector<std::string> folders, const RunFlags& flags,
          FrontEnd& ui, Host& host, RunSummary& summary) {
    struct Level {
        std::size_t length;  // of the path of the folder that holds these folders
        std::vector<std::string> folders;
        std::size_t next = 0;
    };
    std::string path = top;
    std::vector<Level> levels;
    levels.push_back({top.size(), std::move(folders)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.folders.size()) {
            levels.pop_back();
            continue;
        }
        if (!ui.BeforeFile()) {
            summary.stopped = true;
            return;
        }
        path.resize(level.length);
        path = WithTrailingSeparator(path + level.folders[level.next++]);
        const ProgramSearch search = MakeSearch(path);
        FolderListing listed = host.ListFolder(path, Wanted(search, true));
        std::vector<std::string> below = FoldersIn(listed);
        const Listing listing = ProgramsIn(search, std::move(listed));
        // A folder below the top that holds no program file shows nothing; one that
        // cannot be listed is reported as the top one is, and the walk goes on.
        if (!listing.files.empty() || !listing.error.empty()) {
            summary.Add(RunListed(search, listing, flags, ui, host));
        }
        levels.push_back({path.size(), std::move(below)});
    }
}

}  // namespace

RunSummary FolderRun(std::string_view directoryText, const RunFlags& flags, FrontEnd& ui,
                     Host& host) {
    const ProgramSearch search = MakeSearch(directoryText);
    return RunListed(search, ListPrograms(search, host), flags, ui, host);
}

RunSummary TreeRun(std::string_view directoryText, const RunFlags& flags, FrontEnd& ui,
                   Host& host) {
    const ProgramSearch search = MakeSearch(directoryText);
    FolderListing listed = host.ListFolder(search.prefix, Wanted(search, true));
    const std::vector<std::string> below = FoldersIn(listed);
    RunSummary summary = RunListed(search, ProgramsIn(search, std::move(listed)), flags, ui, host);
    Walk(search.prefix, below, flags, ui, host, summary);
    return summary;
}

RunSummary FileRun(const std::string& path, const RunFlags& flags, FrontEnd& ui, Host& host) {
    RunSummary summary;
    ui.Begin({path});
    if (ui.BeforeFile()) {
        summary.Count(DoFile(path, ui, flags, host));
    } else {
        summary.stopped = true;
    }
    ui.End({path, summary.counts, false});
    return summary;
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
