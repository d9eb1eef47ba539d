#pragma once

// Shared by each system's host and its stop-signal handler: how many files are open
// for writing, so that a second stop signal never cuts a repair between its writes.

#include <atomic>

namespace quarvane {

std::atomic<int>& FilesOpenForWriting();

// Counts one file open for writing while it lives.
class HeldWrite {
  public:
    HeldWrite() { FilesOpenForWriting().fetch_add(1); }
    ~HeldWrite() { FilesOpenForWriting().fetch_sub(1); }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;
};

}  // namespace quarvane
