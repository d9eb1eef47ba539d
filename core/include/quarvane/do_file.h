#pragma once

#include <optional>
#include <string>

#include "quarvane/file_system.h"
#include "quarvane/front_end.h"

namespace quarvane {

// Checks one program file, repairs the copy in memory, asks before writing when
// flags.confirm is set, writes the repaired bytes back in place, and tells the front
// end each step. Always returns normally; a failure is told as an error event.
// `listedLink` is whether the folder's listing found the name to be a link; without
// it the host is asked.
Outcome DoFile(const std::string& File, FrontEnd& ui, const RunFlags& flags, Host& host,
               std::optional<bool> listedLink = std::nullopt);

}  // namespace quarvane
