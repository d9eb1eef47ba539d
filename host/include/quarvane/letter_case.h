#pragma once

// Letter case ignored for every letter, as the system's own file names ignore it:
// simple Unicode case folding (ICU) on POSIX hosts, the system's ordinal comparison
// on Windows. Texts are UTF-8; bytes that are not UTF-8 must match exactly.

#include <cstddef>
#include <optional>
#include <string_view>

namespace quarvane {

// How many bytes at the start of `text` match `part`, or nothing when they don't.
std::optional<std::size_t> MatchedPrefix(std::string_view text, std::string_view part);
// Whether `text` ends with `part`.
bool EndsWithIgnoringCase(std::string_view text, std::string_view part);

}  // namespace quarvane
