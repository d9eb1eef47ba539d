// A program's process on POSIX systems.

#include <unistd.h>
// unistd.h tells whether the C library is glibc.
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <csignal>

#include "quarvane/process.h"

namespace quarvane {

std::unique_ptr<std::streambuf> ConsoleBuffer(bool) {
    return nullptr;
}

void LimitHeaps() {
#ifdef __GLIBC__
    ::mallopt(M_ARENA_MAX, 2);
#endif
}

void IgnoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

bool NoReaderLeft(int error) {
    return error == EPIPE;
}

bool StandardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace quarvane
