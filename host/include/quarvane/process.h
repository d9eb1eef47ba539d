#pragma once

// What a program sets up at its start, and what it asks of its process: signals, the
// heaps, the console and the arguments it was given.

#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

// Lets a write past the process's file-size limit (ulimit -f) fail with "File too
// large", reported and undone as any failed write, instead of ending the process in
// the middle of a repair. Called once at the start of each program.
void IgnoreFileSizeLimitSignal();

// Keeps the console program's memory small: glibc gives each thread that allocates a
// heap of its own, and each reader thread's heap keeps its share of the files read
// ahead (2 to 3 MB more at sixteen readers). With two heaps, the run's and one the
// readers share, a run over 100,000 files peaks near 10 MB instead of 12, no slower.
// Called at the start of the console program, before any thread.
void LimitHeaps();

// On Windows, when standard output (or standard error) is a console: a stream buffer
// that writes the UTF-8 it is given as UTF-16 to the console (WriteConsoleW), so that
// every name shows right whatever the console's code page, which stays as it was.
// Elsewhere, and into a pipe or a file, nothing: the bytes go out as they are.
std::unique_ptr<std::streambuf> ConsoleBuffer(bool standardError);

// Whether a write that just failed with `error` (errno) found no reader left: a pipe
// closed at the other end. On Windows also the system's own words for that (a pipe
// that is being closed, broken, or no longer connected, as Wine says), which its C
// library does not always turn into EPIPE; asked at once, while they still stand.
bool NoReaderLeft(int error);

// Whether the program's standard output, or its standard error, is a terminal (on
// Windows, a console).
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// The program's arguments as UTF-8, its own name first. On Windows they come from the
// wide command line, whatever the console's code page; elsewhere they are `argv` as
// given.
std::vector<std::string> ProgramArguments(int argc, char** argv);
#ifdef _WIN32
// The words of a wide command line as ProgramArguments reads them.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);
#endif

}  // namespace quarvane
