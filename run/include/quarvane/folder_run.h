#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quarvane/front_end.h"
#include "quarvane/host.h"

namespace quarvane {

struct RunSummary {
    std::int32_t count = 0;  // names the listing returned
    std::int32_t repaired = 0;
    std::int32_t leftFaulty = 0;
    std::int32_t failed = 0;
    bool listingFailed = false;
    bool folderMissing = false;  // the folder part of the text names no folder
    bool stopped = false;        // the front end ended the run before a file

    // Every examined file was sound or repaired, and nothing failed.
    bool AllSound() const {
        return leftFaulty == 0 && failed == 0 && !listingFailed && !folderMissing && !stopped;
    }
};

// Empties the log, then checks and repairs every program file the directory text
// matches, in sorted order, and closes with "Finished.".
RunSummary FolderRun(std::string_view directoryText, const RunFlags& flags, FrontEnd& ui,
                     Host& host);

// One named file, whatever its name ends with: "Processing files: " and the path,
// DoFile's lines, "Finished.".
RunSummary FileRun(const std::string& path, const RunFlags& flags, FrontEnd& ui, Host& host);

// Every folder below `folder` (a directory text ending in a separator), each with its
// trailing separator, a parent before its children and siblings in sorted order;
// hidden folders and links to folders are left out, so no loop is followed.
std::vector<std::string> FoldersBelow(const std::string& folder, Host& host);

// The directory text for a path the user picked, dropped or named: a folder gives
// itself with a trailing separator, a file the folder it lies in; nothing when the
// path holds no separator.
std::optional<std::string> DirectoryTextFor(std::string_view path, Host& host);

}  // namespace quarvane
