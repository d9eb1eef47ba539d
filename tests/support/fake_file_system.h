#pragma once

// Files in memory, with any single operation made to fail or to stop short.

#include <map>
#include <string>

#include "program_image.h"
#include "quarvane/file_system.h"

namespace quarvane::test {

enum class Fault {
    kNone,
    kOpenRead,
    kLengthRead,
    kRead,
    kShortRead,
    kCloseRead,
    kOpenWrite,
    kLengthWrite,
    kWrite,       // fails after storing half of the bytes
    kShortWrite,  // stores half of the bytes and reports that
    kCloseWrite,
    kWriteAndRestore,  // the write fails, and so does putting the old bytes back
};

class FakeFileSystem : public FileSystem {
  public:
    std::map<std::string, Bytes> files;
    std::map<std::string, Fault> faults;

    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override;
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override;

    int openHandles = 0;  // handles not yet closed or destroyed
    int mostOpen = 0;     // the most handles open at once
    int reads = 0;        // ReadAll calls
    int writes = 0;       // WriteAll calls
    int writeOpens = 0;   // OpenForWriting calls

    Fault FaultFor(const std::string& path) const;
};

}  // namespace quarvane::test
