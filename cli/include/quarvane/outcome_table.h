#pragma once

// What the console makes of each outcome of a file: its name in --json and the exit
// status it gives, one row an outcome. A run's status is the highest that any of its
// files, or any path it could not take, gives.

#include <array>
#include <string_view>

#include "quarvane/front_end.h"

namespace quarvane {

// Exit statuses as diff and cmp have them.
enum ExitStatus : int {
    kExitSound = 0,    // every file was sound or was repaired
    kExitFaulty = 1,   // a file is left faulty, or could not be checked as a program
    kExitTrouble = 2,  // a file or path could not be read or written, or a usage error
};

struct OutcomeRow {
    Outcome outcome;
    std::string_view name;
    ExitStatus status;
};

inline constexpr std::array<OutcomeRow, kOutcomeCount> kOutcomeTable = {{
    {Outcome::kTooShort, "too_short", kExitFaulty},
    {Outcome::kTooLarge, "too_large", kExitFaulty},
    {Outcome::kNotAProgram, "not_a_program", kExitFaulty},
    {Outcome::kSound, "sound", kExitSound},
    {Outcome::kCorrected, "corrected", kExitSound},
    {Outcome::kDeclined, "declined", kExitFaulty},
    {Outcome::kCheckedOnly, "checked_only", kExitFaulty},
    {Outcome::kDamaged, "damaged", kExitFaulty},
    {Outcome::kLink, "link", kExitFaulty},
    {Outcome::kChanged, "changed", kExitFaulty},
    {Outcome::kNotRestored, "not_restored", kExitTrouble},
    {Outcome::kFailed, "failed", kExitTrouble},
}};

// What each status means, for the manual (troff); the outcomes that give it are listed
// after it from the table above.
struct StatusRow {
    ExitStatus status;
    std::string_view manual;
};

inline constexpr std::array<StatusRow, 3> kStatusTable = {{
    {kExitSound, "Every file was sound or was repaired."},
    {kExitFaulty,
     R"(A file was left faulty or was not checked as a program, in every mode: a
repair run over a folder that holds a file too large to check does not pass as
sound.)"},
    {kExitTrouble,
     R"(Trouble: a file could not be read or written (or its bytes could not be put
back either), a folder could not be listed, a
.I PATH
names nothing, the options or arguments were wrong, or the log could not be
written.)"},
}};

constexpr const OutcomeRow& RowOf(Outcome outcome) {
    return kOutcomeTable[static_cast<std::size_t>(outcome)];
}

// The rows stand in the order of the outcomes, so that an outcome is its row's index.
constexpr bool InOrder() {
    for (std::size_t i = 0; i < kOutcomeTable.size(); ++i) {
        if (static_cast<std::size_t>(kOutcomeTable[i].outcome) != i) {
            return false;
        }
    }
    return true;
}
static_assert(InOrder(), "one row for each outcome, in the order of the outcomes");

// The highest status the files counted give.
ExitStatus StatusOf(const RunCounts& counts);

}  // namespace quarvane
