#pragma once

#include <optional>
#include <string>

#include "quarvane/front_end.h"
#include "quarvane/host.h"

namespace quarvane {

// How one file came out of DoFile.
enum class FileOutcome {
    kSkipped,     // outside the length limits, left untouched
    kSound,       // nothing to repair
    kRepaired,    // repaired and written back
    kLeftFaulty,  // needed repair but was not written (declined, or nothing is written)
    kFailed,      // a file operation failed; the error box was shown
};

FileOutcome Coarse(Outcome outcome);

// Checks one program file, repairs the copy in memory, asks before writing when
// flags.confirm is set, writes the repaired copy back in place, and tells the front
// end each step. Always returns normally; a failure is told as an error event.
// `listedLink` is whether the folder's listing found the name to be a link; without
// it the host is asked.
Outcome CheckFile(const std::string& File, FrontEnd& ui, const RunFlags& flags, Host& host,
                  std::optional<bool> listedLink = std::nullopt);
// The same, with the outcome as the run counts it.
FileOutcome DoFile(const std::string& File, FrontEnd& ui, const RunFlags& flags, Host& host);

}  // namespace quarvane
