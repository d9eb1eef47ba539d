#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quarvane/do_file.h"
#include "quarvane/file_system.h"
#include "quarvane/front_end.h"

namespace quarvane {

struct RunSummary {
    RunCounts counts;  // the files taken, by outcome
    bool listingFailed = false;
    bool folderMissing = false;      // the folder part of the text names no folder
    bool nameRefused = false;        // a list named a folder, or held an empty name
    std::optional<RunStop> stopped;  // the run was cut short (Cancel, a close, a signal)
    // A question was answered Cancel: no file or run after it is taken (the run is cut
    // short when anything was left).
    bool cancelled = false;

    void Count(Outcome outcome) {
        ++counts.files;
        ++counts.outcomes[static_cast<std::size_t>(outcome)];
    }
    // Adds another run's, as the totals of several runs.
    void Add(const RunSummary& other);

    std::int32_t count() const { return counts.files; }  // the files taken
    // The files not checked: too short, too large, or not a program; those repaired and
    // written back; those that needed a repair and were left as they are; those a file
    // operation failed for.
    std::int32_t notChecked() const {
        return counts.Of(Outcome::kTooShort) + counts.Of(Outcome::kTooLarge) +
               counts.Of(Outcome::kNotAProgram);
    }
    std::int32_t repaired() const { return counts.Of(Outcome::kCorrected); }
    std::int32_t leftFaulty() const {
        return counts.Of(Outcome::kDeclined) + counts.Of(Outcome::kCheckedOnly) +
               counts.Of(Outcome::kDamaged) + counts.Of(Outcome::kLink);
    }
    std::int32_t failed() const {
        return counts.Of(Outcome::kChanged) + counts.Of(Outcome::kNotRestored) +
               counts.Of(Outcome::kFailed);
    }
};

// Checks and repairs every program file the directory text matches, in sorted order,
// between the run's beginning and its end ("Finished."), which the front end is told.
RunSummary FolderRun(std::string_view directoryText, const RunFlags& flags, FrontEnd& ui,
                     Host& host);

// One named file, whatever its name ends with: "Processing files: " and the path,
// DoFile's lines, "Finished.".
RunSummary FileRun(const std::string& path, const RunFlags& flags, FrontEnd& ui, Host& host);

// A name a list gave, or why it could not give it whole.
struct ListedName {
    std::string name;     // its beginning, when it is refused
    std::string refused;  // the description of why the name is refused, or nothing
};
// The names of a list, one a call, as they come; nothing once the list has ended.
using NextName = std::function<std::optional<ListedName>()>;

// The files a list names (each may be anywhere), as one run: "Processing files: "
// and the list's name, each file's lines, "Finished."; each name is checked as it
// comes, before the next one is asked for. An empty name, a name of a folder and a
// refused name are errors of their own; the run goes on with the next name.
RunSummary ListRun(std::string_view listName, const NextName& next, const RunFlags& flags,
                   FrontEnd& ui, Host& host);
// The same over names known already.
RunSummary ListRun(std::string_view listName, const std::vector<std::string>& names,
                   const RunFlags& flags, FrontEnd& ui, Host& host);

// A folder and every folder below it, each listed once: the folder's own run as
// FolderRun gives it, then each folder below that holds program files as a run of its
// own, a parent before its children and siblings in sorted order. Hidden folders and
// links to folders are left out, so no loop is followed.
RunSummary TreeRun(std::string_view directoryText, const RunFlags& flags, FrontEnd& ui, Host& host);

// What a path that is not a folder gives as a directory text.
enum class NotAFolder {
    kItsFolder,  // the folder it lies in (a file picked or dropped)
    kPrefix,     // itself, a path prefix (a text the user typed)
};

// The directory text for a path the user picked, dropped or named: a folder gives
// itself with a trailing separator; anything else as `other` says, and nothing when
// it lies in no folder.
std::optional<std::string> DirectoryTextFor(std::string_view path, Host& host,
                                            NotAFolder other = NotAFolder::kItsFolder);

}  // namespace quarvane
