// The stop signals on Windows: the console's control events (Ctrl+C, Ctrl+Break, the
// console closed, the user logging off, the system shutting down), which the system
// delivers on a thread of their own; see stop_signals.h.

#include "quarvane/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "../held_writes.h"

namespace quarvane {

namespace {

// What the system's own handler ends a process with on Ctrl+C and Ctrl+Break.
constexpr UINT kControlCExit = 0xC000013A;

std::atomic<int> recorded{0};
std::atomic<int> waiting{0};

BOOL WINAPI OnControlEvent(DWORD event) {
    const int signal = static_cast<int>(event) + 1;  // CTRL_C_EVENT is 0
    int none = 0;
    const bool first = recorded.compare_exchange_strong(none, signal);
    if (waiting.load() > 0 || (!first && FilesOpenForWriting().load() == 0)) {
        ::ExitProcess(kControlCExit);
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;  // the run stops before its next file
    }
    // The console goes away once this returns: wait for the run to stop and end the
    // program (or for the system's time limit).
    ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

std::atomic<int>& FilesOpenForWriting() {
    static std::atomic<int> count{0};
    return count;
}

void HoldStopSignals() {
    ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

int StopSignal() {
    return recorded.load();
}

void EndIfStopped() {
    if (recorded.load() != 0) {
        ::ExitProcess(kControlCExit);
    }
}

std::string StopSignalName(int signal) {
    switch (static_cast<DWORD>(signal - 1)) {
        case CTRL_C_EVENT:
            return "CTRL_C_EVENT";
        case CTRL_BREAK_EVENT:
            return "CTRL_BREAK_EVENT";
        case CTRL_CLOSE_EVENT:
            return "CTRL_CLOSE_EVENT";
        case CTRL_LOGOFF_EVENT:
            return "CTRL_LOGOFF_EVENT";
        case CTRL_SHUTDOWN_EVENT:
            return "CTRL_SHUTDOWN_EVENT";
        default:
            return std::to_string(signal - 1);
    }
}

int StopSignalDescriptor() {
    return -1;
}

WaitingForUser::WaitingForUser() {
    waiting.fetch_add(1);
}

WaitingForUser::~WaitingForUser() {
    waiting.fetch_sub(1);
}

}  // namespace quarvane
