#pragma once

// Every text that Quarvane writes to the log or shows in a box, but the descriptions
// of failures that come from the operating system itself: each a whole sentence of
// the catalog (catalog.h), in the language in use.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quarvane/front_end.h"

namespace quarvane::msg {

// The formatter: the log's lines for each event, the question and the error box, as
// the window and the console show them. Lines marked verbose in the functions below
// come only when `verbose` is set.
std::vector<std::string> Lines(const RunBegin& run);
std::vector<std::string> Lines(Step step, const FileReport& file, bool verbose);

// The same lines, added to `lines` (front_end.h): a front end that keeps one list from
// file to file makes them without allocating once it has grown.
void AddLines(Step step, const FileReport& file, bool verbose, LineList& lines);
std::vector<std::string> Lines(const RunEnd& run);
std::string Question(const FileReport& file);
std::string ErrorBox(const ErrorEvent& error);
// A failure as a command-line program names it: "PATH: REASON".
std::string PathError(std::string_view path, std::string_view reason);

// What both programs show for --version: "PROGRAM (Quarvane) VERSION", the copyright
// and the licence, as GNU programs show theirs.
std::string VersionText(std::string_view program);
// The last line of both programs' help: where a fault is reported, as GNU programs
// end theirs (no address of its own: the README's section says how).
std::string ReportingText();
// Why the console did not check a file, as it names it on standard error; nothing for
// a file it checked.
std::optional<std::string> NotChecked(const FileReport& file);

// A text broken at blanks into lines of at most `columns` characters, as the help of
// both programs shows its paragraphs.
std::string Wrapped(std::string_view text, std::size_t columns);

// The single texts.

std::string ScanningFile(std::string_view path);
std::string FileLength(std::int64_t length);
std::string TooShort(std::string_view path);
std::string TooLarge(std::string_view path);
std::string OriginalChecksum(std::int32_t sum);
std::string OriginalCalculatedChecksum(std::int32_t sum);
std::string NotAProgram(std::string_view path);
std::string Damaged(std::string_view path);
std::string InvalidChecksum(std::string_view path);
std::string InvalidIonHeader(std::string_view path);
std::string NewChecksum(std::int32_t sum);
std::string LeftLink(std::string_view path);
std::string Proceed(std::string_view path);
std::string Corrected();
std::string RepairedButNotClosed(std::string_view path, std::string_view reason);
std::string NotRestored(std::string_view path, std::string_view reason);
std::string ErrorOccurred(std::string_view description);

// Descriptions of failures that Quarvane finds itself, shown after "An error occurred: ".
std::string NotReadWhole();
std::string Changed();
std::string FolderChanged();
// A name the file dialog could not carry exactly (bytes that are not UTF-8).
std::string NameNotCarried();
// A location the desktop's file chooser gave that is no file of this computer (a URI
// of another kind).
std::string NotALocalFile();
// A name longer than the Windows file dialog could hand back.
std::string NameTooLong();
std::string OnlyWritten(std::size_t stored, std::size_t length);
std::string TooShortToCheck(std::int64_t length);
std::string TooLargeToCheck(std::int64_t length, std::int64_t most);

std::string ProcessingFiles(std::string_view pattern);
std::string Finished();
// The last line of a run cut short.
std::string StoppedLine(const RunStop& stop);
std::string NoFilesFound(std::string_view pattern);

}  // namespace quarvane::msg
