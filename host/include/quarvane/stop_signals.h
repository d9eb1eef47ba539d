#pragma once

// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP and SIGQUIT; on
// Windows the console's Ctrl+C, Ctrl+Break and close) are held, so that a repair is
// never cut between its writes. The handler, installed for the whole process (every
// thread's signals reach it), only records the first signal: a repair in progress
// finishes, the run stops before its next file, and the program then ends as the
// signal asked (EndIfStopped). At a time nothing can be cut (the console waits for
// an answer, or a second signal comes while no file is open for writing) a signal
// ends the program at once.

#include <string>

namespace quarvane {

// Installs the handler; once, at the start of a program, before any thread. A signal
// that the program was started with ignored (as nohup starts it) stays ignored.
void HoldStopSignals();

// The signal recorded (on Windows the console event), or 0 when none came.
int StopSignal();

// Ends the program as the recorded signal would have ended it: by the signal's
// default action, so that a shell sees the status 128 + N; on Windows with the status
// a console's Ctrl+C gives. Does nothing when none was recorded. Called once the
// program's output is out.
void EndIfStopped();

// A signal's name as StopSignal gives it: "SIGINT"; on Windows the console event's,
// "CTRL_C_EVENT".
std::string StopSignalName(int signal);

// POSIX: a descriptor that becomes readable once a stop signal is recorded, for an
// event loop to watch; -1 before HoldStopSignals and on Windows.
int StopSignalDescriptor();

// While one exists the program waits for its user and no file is open for writing
// (the console's question): a stop signal then ends the program at once. One that
// came before the wait began is the waiter's to look at (StopSignal) once this exists.
class WaitingForUser {
  public:
    WaitingForUser();
    ~WaitingForUser();
    WaitingForUser(const WaitingForUser&) = delete;
    WaitingForUser& operator=(const WaitingForUser&) = delete;
};

}  // namespace quarvane
