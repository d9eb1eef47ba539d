#include "long_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace quarvane {

namespace {

// Closes a descriptor, keeping errno as the call before it left it.
void CloseKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

// Follows the folders of a path too long for one call, parts shorter than PATH_MAX at
// a time, then calls `last(folder, rest)` relative to the folder reached.
template <class Last>
int InParts(const std::string& path, Last last) {
    int folder = ::open(path.starts_with('/') ? "/" : ".", kFolderOnly);
    std::size_t at = 0;
    while (folder >= 0) {
        while (at < path.size() && path[at] == '/') {
            ++at;
        }
        const std::string_view rest = std::string_view(path).substr(at);
        if (rest.size() < PATH_MAX) {
            // A cut at the path's trailing separator leaves nothing: the folder itself.
            const int result = last(folder, rest.empty() ? "." : std::string(rest).c_str());
            CloseKeepingErrno(folder);
            return result;
        }
        const std::size_t cut = rest.rfind('/', PATH_MAX - 1);
        if (cut == std::string_view::npos || cut == 0) {  // one name longer than PATH_MAX
            ::close(folder);
            errno = ENAMETOOLONG;
            return -1;
        }
        const int next = ::openat(folder, std::string(rest.substr(0, cut)).c_str(), kFolderOnly);
        CloseKeepingErrno(folder);
        folder = next;
        at += cut + 1;
    }
    return -1;
}

}  // namespace

int OpenPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG) {
        return fd;
    }
    return InParts(path,
                   [flags](int folder, const char* rest) { return ::openat(folder, rest, flags); });
}

int StatPath(const std::string& path, struct stat& info, bool follow) {
    const int result = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (result == 0 || errno != ENAMETOOLONG) {
        return result;
    }
    return InParts(path, [&info, follow](int folder, const char* rest) {
        return ::fstatat(folder, rest, &info, follow ? 0 : AT_SYMLINK_NOFOLLOW);
    });
}

}  // namespace quarvane
