#pragma once

// The folder listing behind a run: which names a directory text matches.

#include <string>
#include <string_view>
#include <vector>

#include "quarvane/file_system.h"

namespace quarvane {

inline constexpr std::string_view kProgramPattern = "*.8xp";
inline constexpr std::string_view kProgramExtension = ".8xp";

// What a directory text T asks for. T acts as a path prefix: the part up to its last
// separator names the folder, the rest must begin each matching name.
struct ProgramSearch {
    std::string pattern;     // T followed by "*.8xp", as shown in the log
    std::string prefix;      // T up to and including its last separator; joined to each name
    std::string namePrefix;  // T after its last separator
};

ProgramSearch MakeSearch(std::string_view directoryText);

struct Listing {
    FolderEntries files;   // the program files, sorted by name
    std::string error;     // the system's description when the folder can't be read
    bool missing = false;  // the folder does not exist
    ErrorCode errorCode;   // the error's kind and code
};

// The entries a run keeps as it lists a folder: the search's program files, and with
// `folders` the folders a walk goes down into. `search` must outlive the filter.
EntryFilter Wanted(const ProgramSearch& search, bool folders);

// The program files of a folder's listing (the search's prefix, or the working folder
// when that is empty): regular files (links to them included) whose names begin with
// the search's name prefix and end with ".8xp", both ignoring letter case; hidden
// files are left out. A folder that does not exist holds no names.
Listing ProgramsIn(const ProgramSearch& search, FolderListing folder);
// The folders of a listing that a walk goes down into, sorted by name: hidden folders
// and links to folders are left out, so no loop is followed.
std::vector<ListedFolder> FoldersIn(const FolderListing& folder);

// Whether a bare name matches the search, ignoring letter case.
bool MatchesProgramName(std::string_view name, std::string_view namePrefix);

// Whether the last part of a path holds a wildcard ("*" or "?").
bool HoldsWildcard(std::string_view path);
// Whether a bare name matches a wildcard pattern: "*" stands for any run of characters,
// "?" for any one character, and the rest compares ignoring letter case.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// The files of the folder a pattern's folder part names whose names match its last
// part, as the listing takes them (regular files, hidden ones left out), joined to
// that folder part and sorted by name; or why there are none.
struct Expansion {
    std::vector<std::string> paths;
    std::string error;  // the system's description when the folder can't be read
    ErrorCode errorCode;
};
Expansion ExpandWildcards(std::string_view pattern, Host& host);

}  // namespace quarvane
