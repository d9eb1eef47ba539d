#pragma once

#include <cstdint>
#include <string>

#include "quarvane/file_system.h"
#include "quarvane/front_end.h"

namespace quarvane {

// What one press of "Fix Programs" starts with: the directory text and the values of
// the two option boxes (0 clear, 1 ticked, 2 greyed; any value but 0 counts as set).
struct RunRequest {
    std::string directoryText;
    std::int16_t confirm = 0;
    std::int16_t verbose = 0;
    bool write = true;  // cleared to examine without writing anything
};

struct RunSummary {
    std::int32_t count = 0;  // names the listing returned
    std::int32_t repaired = 0;
    std::int32_t leftFaulty = 0;
    std::int32_t failed = 0;
    bool listingFailed = false;

    // Every examined file was sound or repaired, and nothing failed.
    bool AllSound() const { return leftFaulty == 0 && failed == 0 && !listingFailed; }
};

RunFlags FlagsFor(const RunRequest& request);

// Empties the log, then checks and repairs every program file the directory text
// matches, in sorted order, and closes with "Finished.".
RunSummary FolderRun(const RunRequest& request, FrontEnd& ui, FileSystem& files = HostFileSystem());

}  // namespace quarvane
