#include "quarvane/folder_run.h"

#include "quarvane/do_file.h"
#include "quarvane/listing.h"
#include "quarvane/messages.h"
#include "quarvane/paths.h"

namespace quarvane {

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
        switch (DoFile(search.prefix + name, ui, flags, host)) {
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

    ui.Disp(msg::kFinished);
    if (summary.count == 0) {
        ui.Disp(msg::NoFilesFound(search.pattern));
    }
    return summary;
}

std::optional<std::string> DirectoryTextFor(std::string_view path, Host& host) {
    if (host.IsFolder(std::string(path))) {
        return WithTrailingSeparator(path);
    }
    return FolderPart(path);
}

}  // namespace quarvane
