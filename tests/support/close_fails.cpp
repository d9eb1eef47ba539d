// Preloaded into a program (LD_PRELOAD), makes close() of a file open for writing whose
// path ends with $QUARVANE_CLOSE_FAILS fail with EIO after closing it, as a network
// file system may report a write it could not carry out: the program's own host meets
// a failed close, with no fault host between.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int close(int fd) {
    using Close = int (*)(int);
    static const auto real = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    const char* suffix = std::getenv("QUARVANE_CLOSE_FAILS");
    bool fails = false;
    if (suffix != nullptr && *suffix != '\0' && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR) {
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
        fails = length > 0 &&
                std::string_view(path, static_cast<std::size_t>(length)).ends_with(suffix);
    }
    const int closed = real(fd);
    if (fails && closed == 0) {
        errno = EIO;
        return -1;
    }
    return closed;
}
