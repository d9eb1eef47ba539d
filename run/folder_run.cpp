#include "quarvane/folder_run.h"

#include <algorithm>

#include "quarvane/do_file.h"
#include "quarvane/listing.h"
#include "quarvane/messages.h"
#include "quarvane/paths.h"

namespace quarvane {

namespace {

void Count(FileOutcome outcome, RunSummary& summary) {
    switch (outcome) {
        case FileOutcome::kRepaired:
            ++summary.repaired;
            break;
        case FileOutcome::kLeftFaulty:
            ++summary.leftFaulty;
            break;
        case FileOutcome::kFailed:
            ++summary.failed;
            break;
        case FileOutcome::kSkipped:
        case FileOutcome::kSound:
            break;
    }
}

}  // namespace

RunSummary FolderRun(std::string_view directoryText, const RunFlags& flags, FrontEnd& ui,
                     Host& host) {
    const ProgramSearch search = MakeSearch(directoryText);

    ui.Clear();
    ui.Disp(msg::ProcessingFiles(search.pattern));

    RunSummary summary;
    const Listing listing = ListPrograms(search, host);
    if (!listing.error.empty()) {
        summary.listingFailed = true;
        ui.ShowError(msg::ErrorOccurred(listing.error));
    }
    summary.folderMissing = listing.missing;
    for (const std::string& name : listing.names) {
        if (!ui.BeforeFile()) {
            summary.stopped = true;
            break;
        }
        ++summary.count;
        Count(DoFile(search.prefix + name, ui, flags, host), summary);
    }

    ui.Disp(msg::kFinished);
    if (summary.count == 0) {
        ui.Disp(msg::NoFilesFound(search.pattern));
    }
    return summary;
}

RunSummary FileRun(const std::string& path, const RunFlags& flags, FrontEnd& ui, Host& host) {
    RunSummary summary;
    ui.Disp(msg::ProcessingFiles(path));
    if (ui.BeforeFile()) {
        summary.count = 1;
        Count(DoFile(path, ui, flags, host), summary);
    } else {
        summary.stopped = true;
    }
    ui.Disp(msg::kFinished);
    return summary;
}

namespace {

void AddFoldersBelow(const std::string& folder, Host& host, std::vector<std::string>& into) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : host.ListFolder(folder).entries) {
        if (entry.kind == EntryKind::kFolder && !entry.hidden && !entry.link) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string child = WithTrailingSeparator(folder + name);
        into.push_back(child);
        AddFoldersBelow(child, host, into);
    }
}

}  // namespace

std::vector<std::string> FoldersBelow(const std::string& folder, Host& host) {
    std::vector<std::string> folders;
    AddFoldersBelow(folder, host, folders);
    return folders;
}

std::optional<std::string> DirectoryTextFor(std::string_view path, Host& host) {
    if (host.IsFolder(std::string(path))) {
        return WithTrailingSeparator(path);
    }
    return FolderPart(path);
}

}  // namespace quarvane
