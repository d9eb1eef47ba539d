#include "quarvane/folder_run.h"

#include "quarvane/do_file.h"
#include "quarvane/listing.h"
#include "quarvane/messages.h"

namespace quarvane {

RunFlags FlagsFor(const RunRequest& request) {
    return RunFlags{
        .verbose = request.verbose != 0, .confirm = request.confirm != 0, .write = request.write};
}

RunSummary FolderRun(const RunRequest& request, FrontEnd& ui, FileSystem& files) {
    const RunFlags flags = FlagsFor(request);
    const ProgramSearch search = MakeSearch(request.directoryText);

    ui.Clear();
    ui.Disp(msg::ProcessingFiles(search.pattern));

    RunSummary summary;
    const Listing listing = ListPrograms(search);
    if (!listing.error.empty()) {
        summary.listingFailed = true;
        ui.ShowError(msg::ErrorOccurred(listing.error));
    }
    for (const std::string& name : listing.names) {
        ++summary.count;
        switch (DoFile(search.prefix + name, ui, flags, files)) {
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

}  // namespace quarvane
