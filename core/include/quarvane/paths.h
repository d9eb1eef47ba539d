#pragma once

// Folder texts as the user types them: plain text, UTF-8, in the host's own form.
// Pure text rules; nothing here looks at the disk.

#include <optional>
#include <string>
#include <string_view>

namespace quarvane {

// "/" on POSIX hosts; "\" and "/" on Windows.
bool IsSeparator(char c);
inline constexpr char kPreferredSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// The text up to and including its last separator, or nothing when it holds none.
// Gives the folder of a chosen file, ready to be a directory text.
std::optional<std::string> FolderPart(std::string_view text);

// A directory text with a separator at the end, unless it is empty or has one.
std::string WithTrailingSeparator(std::string_view text);

}  // namespace quarvane
