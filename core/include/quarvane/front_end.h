#pragma once

// What the check and the folder run tell whoever shows them: typed events, never
// sentences. The window and the console show them as the log's lines (TextFrontEnd,
// through the one formatter in messages.h); the console's --json printer writes each
// as one JSON object.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quarvane/error_code.h"

namespace quarvane {

enum class Answer { kYes, kNo, kCancel };

// The flags one run works with. The window and the console take `verbose` and
// `confirm` from their options; only the console's check mode clears `write`.
struct RunFlags {
    bool verbose = false;
    bool confirm = false;
    bool write = true;
};

// How one file came out of the check.
enum class Outcome {
    kTooShort,     // shorter than any program file: left alone
    kTooLarge,     // longer than any program file: left alone
    kNotAProgram,  // not a TI-83 Plus program (another kind of file): left alone
    kSound,        // nothing to repair
    kCorrected,    // repaired and written back
    kDeclined,     // needed repair; the question was answered No or Cancel
    kCheckedOnly,  // needed repair; nothing is written in this run (or its log failed)
    kDamaged,      // its length does not match its header: left as it is
    kLink,         // needed repair, but its name is a link: never written
    kChanged,      // another program changed it before the write: left as it is
    kNotRestored,  // a write failed, and so did putting the bytes back: it may be torn
    kFailed,       // a file operation failed
};
inline constexpr std::size_t kOutcomeCount = static_cast<std::size_t>(Outcome::kFailed) + 1;

// Everything the check found out about one file; filled in as the check goes.
struct FileReport {
    std::string path;
    std::optional<std::int64_t> length;      // once the file was opened
    std::optional<std::int32_t> stored;      // the checksum in the file
    std::optional<std::int32_t> calculated;  // the checksum of its bytes as read
    std::optional<std::int32_t> repaired;    // the checksum after the repair
    bool badHeader = false;
    bool badChecksum = false;
    std::optional<Answer> answer;  // when the user was asked
    Outcome outcome = Outcome::kFailed;
    std::string error;    // the description of the failure (kFailed, kChanged, kNotRestored)
    ErrorCode errorCode;  // and its kind and code
    // What failed after the outcome was settled: putting the bytes back (kNotRestored),
    // or closing a file whose repair was written whole (kCorrected).
    std::string warning;
    // The file's bytes as checked (its variables and comment as read), from the
    // kExamined step of a file that was read to its kDone, and only while the check
    // tells of them: a front end that keeps a report keeps no bytes.
    std::span<const std::uint8_t> bytes;
};

// Where the check of a file stands when it tells its front end.
enum class Step {
    kStarted,   // about to open the file
    kMeasured,  // its length is known
    kExamined,  // its checksums and header were examined (or it was found to be no
                // program, or damaged)
    kWritten,   // the repaired file was written and closed (see FileReport::warning)
    kDone,      // the outcome is known: the report is whole
};

// One run over a folder's program files, or over one named file.
struct RunBegin {
    std::string pattern;  // what the run searches for, as the log shows it
};

struct RunCounts {
    std::int32_t files = 0;  // files the run took
    std::array<std::int32_t, kOutcomeCount> outcomes{};

    std::int32_t Of(Outcome outcome) const { return outcomes[static_cast<std::size_t>(outcome)]; }
    void Add(const RunCounts& other);
};

// Why a run ended before its last file.
enum class StopCause {
    kSignal,     // a signal asked the program to end (on Windows a console event)
    kClose,      // the window was closed
    kCancel,     // a question was answered Cancel
    kLogFailed,  // the log could no longer be written
};

struct Stop {
    StopCause cause = StopCause::kClose;
    int signal = 0;  // kSignal: the signal's number (on Windows the console event's)
};

// A run that ended early: why, and what it left.
struct RunStop {
    Stop why;
    std::int32_t notReached = 0;  // files listed that the run did not reach
    bool unlisted = false;        // folders or names remained that were never listed
};

struct RunEnd {
    std::string pattern;
    RunCounts counts;
    bool folder = true;                          // a folder's run (not one named file)
    std::optional<RunStop> stop = std::nullopt;  // the run was cut short
};

// A failure: a file operation, or a folder that cannot be listed.
struct ErrorEvent {
    std::string path;
    std::string description;  // the system's, or the program's own
    ErrorCode code = {};      // its kind, and the system's code if it gave one
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    virtual void Begin(const RunBegin& run) = 0;
    virtual void File(Step step, const FileReport& file) = 0;
    // The question before a repaired file is written: Yes, No or Cancel.
    virtual Answer Ask(const FileReport& file) = 0;
    virtual void Error(const ErrorEvent& error) = 0;
    virtual void End(const RunEnd& run) = 0;
    // The run calls this before each file: a front end may show waiting lines here,
    // and ends the run by returning false.
    virtual bool BeforeFile() { return true; }
    // Why BeforeFile ended the run.
    virtual Stop WhyStopped() { return {}; }
    // The last line of a run that was cut short, after its end (or after the last run
    // that ended whole, when the cut fell between runs).
    virtual void Stopped(const RunStop& stop) { (void)stop; }
    // The check calls this once the findings are told, just before it opens a file for
    // writing: false when the front end can no longer tell what is written (its log
    // failed), and the file is left as it is.
    virtual bool MayWrite() { return true; }
};

// What a face that shows the log as text implements: lines, and two modal boxes.
// Lines of the log, one after another in one text, each with a line feed after it.
class LineList {
  public:
    void Clear() {
        text_.clear();
        ends_.clear();
    }
    std::size_t size() const { return ends_.size(); }
    // A line, without its line feed.
    std::string_view operator[](std::size_t i) const;
    // Every line, each with its line feed.
    std::string_view Joined() const { return text_; }
    // The text a line is written onto the end of, and the end of that line.
    std::string& Open() { return text_; }
    void Close() {
        ends_.push_back(text_.size());
        text_ += '\n';
    }

  private:
    std::string text_;
    std::vector<std::size_t> ends_;  // where each line ends in `text_`, before its line feed
};

class TextFace {
  public:
    virtual ~TextFace() = default;

    // Appends one line to the message log.
    virtual void Disp(std::string_view text) = 0;
    // Appends each line, in order.
    virtual void DispLines(const LineList& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Disp(lines[i]);
        }
    }
    // The lines from here to the next call belong together: the run's opening lines,
    // one file's, the closing ones. A face may keep them as one paragraph.
    virtual void Paragraph() {}
    // Empties the message log.
    virtual void Clear() = 0;
    // The question box: Yes, No and Cancel, Yes the default.
    virtual Answer Ask(std::string_view question) = 0;
    // The error box: one OK button.
    virtual void ShowError(std::string_view text) = 0;
    virtual bool BeforeFile() { return true; }
    virtual Stop WhyStopped() { return {}; }
};

// The events as the log's lines, made by the formatter, shown on a text face.
class TextFrontEnd : public FrontEnd {
  public:
    TextFrontEnd(TextFace& face, bool verbose) : face_(face), verbose_(verbose) {}

    void Begin(const RunBegin& run) override;
    void File(Step step, const FileReport& file) override;
    Answer Ask(const FileReport& file) override;
    void Error(const ErrorEvent& error) override;
    void End(const RunEnd& run) override;
    void Stopped(const RunStop& stop) override;
    bool BeforeFile() override { return face_.BeforeFile(); }
    Stop WhyStopped() override { return face_.WhyStopped(); }

  private:
    TextFace& face_;
    bool verbose_;
    LineList lines_;  // a file's, kept for the next one's
};

}  // namespace quarvane
