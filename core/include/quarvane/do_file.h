#pragma once

#include <string>

#include "quarvane/file_system.h"
#include "quarvane/front_end.h"

namespace quarvane {

// Checks one program file, repairs the copy in memory, asks before writing when
// flags.confirm is set, writes the repaired bytes back in place, and tells the front
// end each step. Always returns normally; a failure is told as an error event. The
// host opens the path, and says whether it is a link.
Outcome DoFile(const std::string& File, FrontEnd& ui, const RunFlags& flags, Host& host);
// The same for a file of a held folder (or of what opens files through one) as its
// listing gave it (whether it is a link included), opened in that folder by its name;
// `File` is the path it is shown as (taken over by the file's report).
Outcome DoFile(std::string File, FileOpener& folder, const FolderEntry& entry, FrontEnd& ui,
               const RunFlags& flags);

}  // namespace quarvane
