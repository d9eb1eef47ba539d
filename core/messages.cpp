#include "quarvane/messages.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <span>

#include "quarvane/catalog.h"
#include "quarvane/program_file.h"
#include "quarvane/version.h"

namespace quarvane::msg {

namespace {

using i18n::Format;
using i18n::FormatTo;
using i18n::Kept;

// The lines of every file are written into one text the front end keeps: each line's
// translation is kept beside it (catalog.h's Kept and KeptPattern), and its numbers are
// written into the caller's digits, so that a line allocates nothing.

std::string_view Decimal(std::int64_t number, std::span<char, 24> digits) {
    const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    return {digits.data(), static_cast<std::size_t>(end - digits.data())};
}

void AddFileLength(std::string& out, std::int64_t length) {
    thread_local constinit Kept kept;
    thread_local constinit i18n::Parted parted;
    char digits[24];
    // TRANSLATORS: in English the length is shown with a blank in the sign position, so
    // two blanks follow the colon; English says "bytes" for every count.
    const auto pattern = TrPlural("File length:  {length} bytes", "File length:  {length} bytes",
                                  static_cast<std::uint64_t>(length), kept);
    FormatTo(out, pattern, {"length", Decimal(length, digits)}, parted);
}

// The lines of a file with one value, its path or a checksum, each with a slot of its
// own for its answer.
enum class Line : std::uint8_t {
    kScanningFile,
    kTooShort,
    kTooLarge,
    kOriginalChecksum,
    kOriginalCalculatedChecksum,
    kNotAProgram,
    kDamaged,
    kInvalidChecksum,
    kInvalidIonHeader,
    kNewChecksum,
    kLeftLink,
};

struct LineText {
    const char* text;
    const char* value;  // the name of its placeholder
};

constexpr LineText kLines[] = {
    {TrLater("Scanning file {path}"), "path"},
    {TrLater("File {path} is too short to contain a TI83+ program."), "path"},
    {TrLater("File {path} is too large to contain a TI83+ program."), "path"},
    // TRANSLATORS: {checksum} is four hexadecimal digits.
    {TrLater("Original Checksum: {checksum}"), "checksum"},
    {TrLater("Original Calculated Checksum: {checksum}"), "checksum"},
    {TrLater("File {path} is not a TI83+ program."), "path"},
    {TrLater("File {path} is damaged: its length does not match its header!"), "path"},
    {TrLater("File {path} has an invalid checksum!"), "path"},
    {TrLater("File {path} has an invalid ion header!"), "path"},
    {TrLater("New Checksum: {checksum}"), "checksum"},
    {TrLater("File {path} is a link and was left as it is."), "path"},
};

void AddLine(std::string& out, Line line, std::string_view value) {
    thread_local constinit i18n::KeptPattern kept[std::size(kLines)];
    const auto i = static_cast<std::size_t>(line);
    FormatTo(out, kLines[i].text, {kLines[i].value, value}, kept[i]);
}

void AddChecksumLine(std::string& out, Line line, std::int32_t sum) {
    char digits[8];
    AddLine(out, line, Hex2(sum, digits));
}

// A single line as a text of its own.
template <auto add, typename... Values>
std::string Made(const Values&... values) {
    std::string text;
    add(text, values...);
    return text;
}

}  // namespace

std::string ScanningFile(std::string_view path) {
    return Made<AddLine>(Line::kScanningFile, path);
}

std::string FileLength(std::int64_t length) {
    return Made<AddFileLength>(length);
}

std::string TooShort(std::string_view path) {
    return Made<AddLine>(Line::kTooShort, path);
}

std::string TooLarge(std::string_view path) {
    return Made<AddLine>(Line::kTooLarge, path);
}

std::string OriginalChecksum(std::int32_t sum) {
    return Made<AddChecksumLine>(Line::kOriginalChecksum, sum);
}

std::string OriginalCalculatedChecksum(std::int32_t sum) {
    return Made<AddChecksumLine>(Line::kOriginalCalculatedChecksum, sum);
}

std::string NotAProgram(std::string_view path) {
    return Made<AddLine>(Line::kNotAProgram, path);
}

std::string Damaged(std::string_view path) {
    return Made<AddLine>(Line::kDamaged, path);
}

std::string InvalidChecksum(std::string_view path) {
    return Made<AddLine>(Line::kInvalidChecksum, path);
}

std::string InvalidIonHeader(std::string_view path) {
    return Made<AddLine>(Line::kInvalidIonHeader, path);
}

std::string NewChecksum(std::int32_t sum) {
    return Made<AddChecksumLine>(Line::kNewChecksum, sum);
}

std::string LeftLink(std::string_view path) {
    return Made<AddLine>(Line::kLeftLink, path);
}

std::string Proceed(std::string_view path) {
    // TRANSLATORS: the question before a repaired file is written; its box has the
    // buttons Yes, No and Cancel.
    return Format(Tr("About to make changes to {path}.  Proceed?"), {{"path", path}});
}

namespace {

void AddCorrected(std::string& out) {
    thread_local constinit Kept kept;
    out += Tr("File has been corrected.", kept);
}

void AddRepairedButNotClosed(std::string& out, std::string_view path, std::string_view reason) {
    // TRANSLATORS: the file was written whole; {reason} is the system's description of
    // the failed close.
    FormatTo(out, Tr("{path}: repaired, but closing it failed: {reason}"),
             {{"path", path}, {"reason", reason}});
}

void AddNotRestored(std::string& out, std::string_view path, std::string_view reason) {
    // TRANSLATORS: a write failed, and so did putting back the bytes it may have
    // reached; {reason} is the system's description of that second failure.
    FormatTo(out, Tr("File {path} could not be put back: {reason}"),
             {{"path", path}, {"reason", reason}});
}

}  // namespace

std::string Corrected() {
    return Made<AddCorrected>();
}

std::string RepairedButNotClosed(std::string_view path, std::string_view reason) {
    return Made<AddRepairedButNotClosed>(path, reason);
}

std::string NotRestored(std::string_view path, std::string_view reason) {
    return Made<AddNotRestored>(path, reason);
}

std::string ErrorOccurred(std::string_view description) {
    // TRANSLATORS: {description} is the system's description of a failure, or one of
    // Quarvane's own.
    return Format(Tr("An error occurred: {description}"), {{"description", description}});
}

std::string NotReadWhole() {
    return Tr("The file could not be read whole.");
}

std::string Changed() {
    return Tr("The file changed while it was being checked.");
}

std::string FolderChanged() {
    return Tr("The folder changed while it was being checked.");
}

std::string NameNotCarried() {
    return Tr(
        "The name holds bytes the file dialog cannot carry. Drop the file on the window or "
        "start Quarvane on it instead.");
}

std::string NotALocalFile() {
    return Tr(
        "The file chooser gave a location that is not a file of this computer. Choose a "
        "file on one of its drives instead.");
}

std::string NameTooLong() {
    return Tr(
        "The name is longer than the file dialog can carry. Drop the file on the window or "
        "start Quarvane on it instead.");
}

std::string OnlyWritten(std::size_t stored, std::size_t length) {
    // TRANSLATORS: the form follows {length}; {stored}, the bytes written, is at most
    // {length}.
    return Format(TrPlural("Only {stored} of {length} byte could be written.",
                           "Only {stored} of {length} bytes could be written.", length),
                  {{"stored", std::to_string(stored)}, {"length", std::to_string(length)}});
}

std::string TooShortToCheck(std::int64_t length) {
    return Format(
        TrPlural("too short to be a program ({length} byte)",
                 "too short to be a program ({length} bytes)", static_cast<std::uint64_t>(length)),
        {{"length", std::to_string(length)}});
}

// The plural form follows the file's length; the limit is just shown beside it, as in "32770
// bytes, at most 32769".
std::string TooLargeToCheck(std::int64_t length, std::int64_t most) {
    // TRANSLATORS: the form follows {length}; {most} is the largest length checked.
    return Format(TrPlural("too large to check ({length} bytes, at most {most})",
                           "too large to check ({length} bytes, at most {most})",
                           static_cast<std::uint64_t>(length)),
                  {{"length", std::to_string(length)}, {"most", std::to_string(most)}});
}

std::string ProcessingFiles(std::string_view pattern) {
    return Format(Tr("Processing files: {pattern}"), {{"pattern", pattern}});
}

std::string Finished() {
    return Tr("Finished.");
}

std::string StoppedLine(const RunStop& stop) {
    const auto count = static_cast<std::uint64_t>(stop.notReached);
    const std::string files = std::to_string(stop.notReached);
    if (stop.unlisted && stop.notReached == 0) {
        return Tr("Stopped: the folders and names not yet listed were not checked.");
    }
    if (stop.unlisted) {
        return Format(TrPlural("Stopped: {count} file was not checked, nor the folders and names "
                               "not yet listed.",
                               "Stopped: {count} files were not checked, nor the folders and "
                               "names not yet listed.",
                               count),
                      {{"count", files}});
    }
    return Format(TrPlural("Stopped: {count} file was not checked.",
                           "Stopped: {count} files were not checked.", count),
                  {{"count", files}});
}

std::string NoFilesFound(std::string_view pattern) {
    return Format(Tr("No Files Found matching {pattern}"), {{"pattern", pattern}});
}

std::vector<std::string> Lines(const RunBegin& run) {
    return {ProcessingFiles(run.pattern)};
}

std::vector<std::string> Lines(Step step, const FileReport& file, bool verbose) {
    LineList list;
    AddLines(step, file, verbose, list);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.size(); ++i) {
        lines.emplace_back(list[i]);
    }
    return lines;
}

void AddLines(Step step, const FileReport& file, bool verbose, LineList& lines) {
    const auto line = [&lines](auto add, const auto&... values) {
        add(lines.Open(), values...);
        lines.Close();
    };
    switch (step) {
        case Step::kStarted:
            if (verbose) {
                line(AddLine, Line::kScanningFile, file.path);
            }
            break;
        case Step::kMeasured:
            if (verbose && file.length) {
                line(AddFileLength, *file.length);
                const LengthVerdict verdict = CheckLength(*file.length);
                if (verdict == LengthVerdict::kTooShort) {
                    line(AddLine, Line::kTooShort, file.path);
                } else if (verdict == LengthVerdict::kTooLarge) {
                    line(AddLine, Line::kTooLarge, file.path);
                }
            }
            break;
        case Step::kExamined:
            // A file that is no program, or a damaged one, is told as such, and nothing
            // of its checksums.
            if (file.outcome == Outcome::kNotAProgram) {
                line(AddLine, Line::kNotAProgram, file.path);
                break;
            }
            if (file.outcome == Outcome::kDamaged) {
                line(AddLine, Line::kDamaged, file.path);
                break;
            }
            if (verbose) {
                line(AddChecksumLine, Line::kOriginalChecksum, file.stored.value_or(0));
                line(AddChecksumLine, Line::kOriginalCalculatedChecksum,
                     file.calculated.value_or(0));
            }
            if (file.badChecksum) {
                line(AddLine, Line::kInvalidChecksum, file.path);
            }
            if (file.badHeader) {
                line(AddLine, Line::kInvalidIonHeader, file.path);
            }
            if (verbose) {
                line(AddChecksumLine, Line::kNewChecksum, file.repaired.value_or(0));
            }
            break;
        case Step::kWritten:
            line(AddCorrected);
            if (!file.warning.empty()) {
                line(AddRepairedButNotClosed, file.path, file.warning);
            }
            break;
        case Step::kDone:
            if (file.outcome == Outcome::kLink) {
                line(AddLine, Line::kLeftLink, file.path);
            } else if (file.outcome == Outcome::kNotRestored) {
                line(AddNotRestored, file.path, file.warning);
            }
            break;
    }
}

// A run cut short ends with the line Stopped gives instead.
std::vector<std::string> Lines(const RunEnd& run) {
    if (run.stop) {
        return {};
    }
    std::vector<std::string> lines{Finished()};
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
    // With no path the box keeps to one line, without a trailing line break.
    if (!error.path.empty()) {
        text.append("\n").append(error.path);
    }
    return text;
}

// Fills each line greedily, word by word. With 6 columns, "aa bbb cc" becomes "aa bbb" and "cc": 2
// + 1 + 3 just fits, 6 + 1 + 2 does not. A word wider than the limit is never split and overruns
// its line. A line break already in the text is not seen as one, so pass one paragraph at a time.
std::string Wrapped(std::string_view text, std::size_t columns) {
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): the two bytes
    // of an accented letter such as "é" count as 1.
    const auto width = [](std::string_view word) {
        return static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    std::string out;
    std::size_t line = 0;  // the characters of the line so far
    for (std::size_t at = 0; at < text.size();) {
        // After the last blank find returns npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        // No separator goes before the first word. Blanks at the start are dropped too, since
        // their empty words leave the count at 0; a double blank inside a line is kept.
        if (line > 0) {
            const bool breaks = line + 1 + width(word) > columns;
            out.push_back(breaks ? '\n' : ' ');
            line = breaks ? 0 : line + 1;
        }
        out.append(word);
        line += width(word);
        // Steps over the blank; after the last word this lies one past the size, which ends the
        // loop.
        at = end + 1;
    }
    return out;
}

std::string ReportingText() {
    return Tr("Report bugs as the section \"Reporting problems\" of Quarvane's README says.\n");
}

std::string VersionText(std::string_view program) {
    return std::string(program) + " (" + std::string(kAppName) + ") " + std::string(kVersionText) +
           "\nCopyright (C) 2026 The Quarvane developers.\n" +
           Tr("License MIT: <https://opensource.org/licenses/MIT>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}

std::string PathError(std::string_view path, std::string_view reason) {
    std::string text;
    // The 2 is for the colon and blank, so the appends need no further allocation.
    text.reserve(path.size() + 2 + reason.size());
    return text.append(path).append(": ").append(reason);
}

// A file the log names (not a program, damaged) needs no second word; the lengths do,
// since a quiet log shows nothing of them.
std::optional<std::string> NotChecked(const FileReport& file) {
    if (file.outcome == Outcome::kTooShort && file.length) {
        return PathError(file.path, TooShortToCheck(*file.length));
    }
    if (file.outcome == Outcome::kTooLarge && file.length) {
        return PathError(file.path, TooLargeToCheck(*file.length, layout::kMaxFileLength));
    }
    return std::nullopt;
}

}  // namespace quarvane::msg
