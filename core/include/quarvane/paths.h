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

// Whether Windows would rewrite the name in a path that is not in the extended-length
// form: a trailing dot or space, which it takes off, or a device's name (CON, NUL,
// COM1, ...; with an extension too). Never on POSIX hosts.
bool RewrittenByWindows(std::string_view name);
// A path that holds such a name, in the extended-length form ("\\?\C:\...",
// "\\?\UNC\server\..."), which names it exactly, so that the path can be typed back
// anywhere; any other path, and one that is not whole, as it is.
std::string AsTypedBack(std::string_view path);

// A directory text with a separator at the end, unless it is empty, has one, or is
// a bare drive ("C:", on Windows, is that drive's current folder).
std::string WithTrailingSeparator(std::string_view text);

}  // namespace quarvane
