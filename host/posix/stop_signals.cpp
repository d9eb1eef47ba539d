// The stop signals on POSIX: one handler for the whole process, which records the
// first signal and wakes a pipe for an event loop; see stop_signals.h.

#include "quarvane/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "../held_writes.h"

namespace quarvane {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<int> recorded{0};
std::atomic<int> waiting{0};
int wake[2] = {-1, -1};

static_assert(std::atomic<int>::is_always_lock_free);

// The signal's default action, now: unblocked once the handler returns.
void EndNow(int signal) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
}

void OnStopSignal(int signal) {
    const int saved = errno;
    int none = 0;
    const bool first = recorded.compare_exchange_strong(none, signal);
    if (waiting.load() > 0 || (!first && FilesOpenForWriting().load() == 0)) {
        EndNow(signal);
    } else if (first && wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

std::atomic<int>& FilesOpenForWriting() {
    static std::atomic<int> count{0};
    return count;
}

void HoldStopSignals() {
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake[0] = wake[1] = -1;
    }
    struct sigaction held {};
    held.sa_handler = OnStopSignal;
    held.sa_flags = SA_RESTART;
    sigemptyset(&held.sa_mask);
    for (const int signal : kStopSignals) {
        sigaddset(&held.sa_mask, signal);  // one handler at a time
    }
    for (const int signal : kStopSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            ::sigaction(signal, &held, nullptr);
        }
    }
}

int StopSignal() {
    return recorded.load();
}

void EndIfStopped() {
    const int signal = recorded.load();
    if (signal == 0) {
        return;
    }
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // a default action that does not end the program
}

std::string StopSignalName(int signal) {
    const char* name = ::sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : std::to_string(signal);
}

int StopSignalDescriptor() {
    return wake[0];
}

WaitingForUser::WaitingForUser() {
    waiting.fetch_add(1);
}

WaitingForUser::~WaitingForUser() {
    waiting.fetch_sub(1);
}

}  // namespace quarvane
