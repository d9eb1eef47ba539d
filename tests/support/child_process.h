#pragma once

// Runs a program as a person's shell would, with text on its standard input, or
// starts it and lets the test act while it runs.

#include <filesystem>
#include <string>
#include <vector>

namespace quarvane::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {},
                         const std::filesystem::path& workingFolder = {});

// A program started with pipes to its standard streams, for a test that acts on it
// while it runs. What it prints is read only when asked, so that it may be left
// waiting on a full pipe.
class RunningProcess {
  public:
    RunningProcess(const std::string& program, const std::vector<std::string>& args);
    // Ends a program still running (SIGKILL) and waits for it.
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    int pid() const { return pid_; }
    // Reads standard output, or standard error, until `text` has come or the stream
    // ended; true when it came. All that was read is kept in out or err.
    bool ReadOutUntil(const std::string& text) { return ReadUntil(outFd_, out, text); }
    bool ReadErrUntil(const std::string& text) { return ReadUntil(errFd_, err, text); }
    // Reads both streams to their end and waits for the program: the status as
    // waitpid gives it.
    int Wait();

    std::string out;
    std::string err;

  private:
    static bool ReadUntil(int& fd, std::string& into, const std::string& text);

    int pid_ = -1;
    int inFd_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
};

}  // namespace quarvane::test
