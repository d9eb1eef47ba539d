#pragma once

// The console program's command line, read with GNU option syntax exactly (glibc's
// getopt_long; mingw-w64's on Windows): flags take no value, long options may be
// shortened while they stay unambiguous, options and operands may mix, and "--" ends
// the options. Every message begins with "quarvane-cli: ".

#include <optional>
#include <string>
#include <vector>

namespace quarvane {

struct ConsoleOptions {
    bool verbose = false;
    bool confirm = false;
    bool check = false;
    bool recursive = false;
    bool json = false;
    bool list = false;                      // --list: checks and writes nothing, as --check
    std::optional<std::string> files0From;  // the list of names, "-" standard input
    std::vector<std::string> paths;
};

struct ParsedCommandLine {
    std::optional<ConsoleOptions> options;  // empty when the program is done
    int exitCode = 0;                       // then: 0 after --help or --version, 2 a usage error
    std::string out;                        // what goes to standard output then
    std::string err;                        // and to standard error
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help shows.
std::string HelpText();

}  // namespace quarvane
