#pragma once

// The console program's options, described once: the parser's long and short options,
// --help, the shell completions and the manual's check are all made from this table.

#include <array>
#include <string_view>

#include "quarvane/catalog.h"

namespace quarvane {

// What the parser gives for an option: its letter, or a code above every letter.
enum OptionCode : int {
    kOptionVerbose = 'v',
    kOptionConfirm = 'c',
    kOptionCheck = 'n',
    kOptionRecursive = 'r',
    kOptionHelp = 'h',
    kOptionJson = 256,
    kOptionFiles0From,
    kOptionVersion,
};

struct OptionSpec {
    std::string_view name;      // the long name, without its "--"
    char letter;                // the short name, or 0
    OptionCode code;            // another name of an option that came before shares it
    std::string_view argument;  // what its value is called, or empty for a flag
    std::string_view help;      // one whole sentence, for the catalog (an alias has none)
};

inline constexpr std::array<OptionSpec, 9> kOptionTable = {{
    {"verbose", 'v', kOptionVerbose, "",
     TrLater("Log every step of every file: its length and its stored, computed and new "
             "checksums.")},
    {"confirm", 'c', kOptionConfirm, "", TrLater("Ask before writing each repaired file.")},
    {"check", 'n', kOptionCheck, "", TrLater("Examine and log, but write nothing.")},
    {"dry-run", 0, kOptionCheck, "", ""},
    {"recursive", 'r', kOptionRecursive, "", TrLater("Also check every folder below a folder.")},
    {"json", 0, kOptionJson, "",
     TrLater("Write the findings as JSON Lines, one object for each event.")},
    {"files0-from", 0, kOptionFiles0From, TrLater("FILE"),
     TrLater("Check the files named in FILE, each name ended by a NUL byte, as one run; "
             "with - as FILE, read the names from standard input.")},
    {"help", 'h', kOptionHelp, "", TrLater("Show this help and exit.")},
    {"version", 0, kOptionVersion, "", TrLater("Show the version and exit.")},
}};

}  // namespace quarvane
