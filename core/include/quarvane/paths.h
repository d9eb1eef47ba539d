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

// On Windows, "C:" or "C:name": a text relative to drive C's current folder.
bool IsDriveRelative(std::string_view text);

// The text up to and including its last separator ("C:" for "C:ab" on Windows), or
// nothing when it holds none. Gives the folder of a chosen file, ready to be a
// directory text.
std::optional<std::string> FolderPart(std::string_view text);

// A directory text with a separator at the end, unless it is empty, has one, or is
// a bare drive ("C:", on Windows, is that drive's current folder).
std::string WithTrailingSeparator(std::string_view text);

}  // namespace quarvane
