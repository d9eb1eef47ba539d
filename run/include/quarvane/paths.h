#pragma once

// Folder texts as the user types them: plain text, UTF-8, in the host's own form.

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

// Whether a UTF-8 path names an existing folder (links followed).
bool IsFolder(std::string_view path);

// The directory text for a path the user picked or dropped: a folder gives itself
// with a trailing separator, a file the folder it lies in; nothing when the path
// names no folder.
std::optional<std::string> DirectoryTextFor(std::string_view path);

}  // namespace quarvane
