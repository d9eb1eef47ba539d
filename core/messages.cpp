#include "quarvane/messages.h"

#include "quarvane/program_file.h"

namespace quarvane::msg {

namespace {

std::string Join(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

}  // namespace

std::string ScanningFile(std::string_view path) {
    return Join("Scanning file ", path);
}

// The length is shown with a blank in the sign position, so two blanks follow the colon.
std::string FileLength(std::int64_t length) {
    return Join("File length:  ", std::to_string(length), " bytes");
}

std::string TooShort(std::string_view path) {
    return Join("File ", path, " is too short to contain a TI83+ program.");
}

std::string TooLarge(std::string_view path) {
    return Join("File ", path, " is too large to contain a TI83+ program.");
}

std::string OriginalChecksum(std::int32_t sum) {
    return Join("Original Checksum: ", Hex2(sum));
}

std::string OriginalCalculatedChecksum(std::int32_t sum) {
    return Join("Original Calculated Checksum: ", Hex2(sum));
}

std::string NotAProgram(std::string_view path) {
    return Join("File ", path, " is not a TI83+ program.");
}

std::string Damaged(std::string_view path) {
    return Join("File ", path, " is damaged: its length does not match its header!");
}

std::string InvalidChecksum(std::string_view path) {
    return Join("File ", path, " has an invalid checksum!");
}

std::string InvalidIonHeader(std::string_view path) {
    return Join("File ", path, " has an invalid ion header!");
}

std::string NewChecksum(std::int32_t sum) {
    return Join("New Checksum: ", Hex2(sum));
}

std::string LeftLink(std::string_view path) {
    return Join("File ", path, " is a link and was left as it is.");
}

std::string Proceed(std::string_view path) {
    return Join("About to make changes to ", path, ".  Proceed?");
}

std::string ErrorOccurred(std::string_view description) {
    return Join("An error occurred: ", description);
}

std::string OnlyWritten(std::size_t stored, std::size_t length) {
    return "Only " + std::to_string(stored) + " of " + std::to_string(length) +
           " bytes could be written.";
}

std::string TooShortToCheck(std::int64_t length) {
    return "too short to be a program (" + std::to_string(length) + " bytes)";
}

std::string TooLargeToCheck(std::int64_t length, std::int64_t most) {
    return "too large to check (" + std::to_string(length) + " bytes, at most " +
           std::to_string(most) + ")";
}

std::string ProcessingFiles(std::string_view pattern) {
    return Join("Processing files: ", pattern);
}

std::string NoFilesFound(std::string_view pattern) {
    return Join("No Files Found matching ", pattern);
}

std::vector<std::string> Lines(const RunBegin& run) {
    return {ProcessingFiles(run.pattern)};
}

std::vector<std::string> Lines(Step step, const FileReport& file, bool verbose) {
    std::vector<std::string> lines;
    switch (step) {
        case Step::kStarted:
            if (verbose) {
                lines.push_back(ScanningFile(file.path));
            }
            break;
        case Step::kMeasured:
            if (verbose && file.length) {
                lines.push_back(FileLength(*file.length));
                const LengthVerdict verdict = CheckLength(*file.length);
                if (verdict == LengthVerdict::kTooShort) {
                    lines.push_back(TooShort(file.path));
                } else if (verdict == LengthVerdict::kTooLarge) {
                    lines.push_back(TooLarge(file.path));
                }
            }
            break;
        case Step::kExamined:
            // A file that is no program, or a damaged one, is told as such, and nothing
            // of its checksums.
            if (file.outcome == Outcome::kNotAProgram) {
                lines.push_back(NotAProgram(file.path));
                break;
            }
            if (file.outcome == Outcome::kDamaged) {
                lines.push_back(Damaged(file.path));
                break;
            }
            if (verbose) {
                lines.push_back(OriginalChecksum(file.stored.value_or(0)));
                lines.push_back(OriginalCalculatedChecksum(file.calculated.value_or(0)));
            }
            if (file.badChecksum) {
                lines.push_back(InvalidChecksum(file.path));
            }
            if (file.badHeader) {
                lines.push_back(InvalidIonHeader(file.path));
            }
            if (verbose) {
                lines.push_back(NewChecksum(file.repaired.value_or(0)));
            }
            break;
        case Step::kWritten:
            lines.emplace_back(kCorrected);
            break;
        case Step::kDone:
            if (file.outcome == Outcome::kLink) {
                lines.push_back(LeftLink(file.path));
            }
            break;
    }
    return lines;
}

std::vector<std::string> Lines(const RunEnd& run) {
    std::vector<std::string> lines{std::string(kFinished)};
    if (run.folder && run.counts.files == 0) {
        lines.push_back(NoFilesFound(run.pattern));
    }
    return lines;
}

std::string Question(const FileReport& file) {
    return Proceed(file.path);
}

// The window's error box names what failed on a second line.
std::string ErrorBox(const ErrorEvent& error) {
    std::string text = ErrorOccurred(error.description);
    if (!error.path.empty()) {
        text.append("\n").append(error.path);
    }
    return text;
}

std::string PathError(std::string_view path, std::string_view reason) {
    return Join(path, ": ", reason);
}

// A file the log names (not a program, damaged) needs no second word; the lengths do,
// since a quiet log shows nothing of them.
std::optional<std::string> NotChecked(const FileReport& file) {
    if (file.outcome == Outcome::kTooShort && file.length) {
        return PathError(file.path, TooShortToCheck(*file.length));
    }
    if (file.outcome == Outcome::kTooLarge && file.length) {
        return PathError(file.path, TooLargeToCheck(*file.length, layout::kMaxLength));
    }
    return std::nullopt;
}

}  // namespace quarvane::msg
