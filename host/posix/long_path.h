#pragma once

// Paths of any length. The system refuses a path of PATH_MAX bytes or more in one call
// ("File name too long"), however deep a folder may be; such a path is followed a part
// shorter than that at a time, each part relative to the folder the one before led to,
// so that a folder tree of any depth can be walked. Each part is resolved as the whole
// path would be: links followed but for what the call's flags say of the last name.

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace quarvane {

// Opens a folder only to reach what lies in it, which needs no right to read it:
// O_PATH on Linux, O_SEARCH where POSIX's own flag is offered, else a plain open to read.
#if defined(O_PATH)
inline constexpr int kFolderOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
inline constexpr int kFolderOnly = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
inline constexpr int kFolderOnly = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// open(2) of a path of any length; -1 and errno on failure.
int OpenPath(const std::string& path, int flags);
// stat(2), or lstat(2) when not `follow`, of a path of any length.
int StatPath(const std::string& path, struct stat& info, bool follow);

}  // namespace quarvane
