#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "quarvane/front_end.h"
#include "quarvane/json_printer.h"
#include "quarvane/list_printer.h"
#include "quarvane/name_table.h"

namespace quarvane {

// How the console shows the events on standard output.
enum class Printer {
    kLog,   // the log's lines, as the window shows them
    kJson,  // JSON Lines: one object an event (see json_printer.h)
    kList,  // what each file holds, one line a variable (see list_printer.h)
};

// A text as a terminal may show it: every control character (C0, DEL, C1), every
// format character that changes how a line reads (the controls and marks of
// bidirectional text, U+202A to U+202E and U+2066 to U+2069 among them; the line and
// paragraph separators) and every byte that is not part of valid UTF-8 becomes "?",
// as `ls -q` shows names, so that a file name can neither drive the terminal nor
// forge a line of the log, nor make one read other than it is. With `lineBreaks`, a
// text of several lines keeps its line feeds.
std::string ShownOnTerminal(std::string_view text, bool lineBreaks = false);

// A JSON line as a terminal may show it: DEL, the C1 controls and those format
// characters, which JSON lets stand as they are, written as \u escapes (the C0
// controls are escaped already), so that the object means the same.
std::string JsonOnTerminal(std::string_view line);

// The log on standard output; the question and the errors on standard error, with
// the answer read from standard input. The lines of a file go out together: on a
// terminal once the file is done, elsewhere in blocks of whole files. A file to be
// written has its findings out before it is opened for writing and its record out
// after the write, before the next file is opened. A log that can no longer be
// written ends the run before the next file, and no file is written after it failed.
class ConsoleFrontEnd final : public FrontEnd, private TextFace {
  public:
    // `lineByLine`: standard output is a terminal; `errIsTerminal`: standard error is.
    ConsoleFrontEnd(std::istream& in, std::ostream& out, std::ostream& err, bool lineByLine,
                    bool verbose = false, Printer printer = Printer::kLog,
                    bool errIsTerminal = false)
        : in_(in),
          out_(out),
          err_(err),
          lineByLine_(lineByLine),
          errIsTerminal_(errIsTerminal),
          printer_(printer),
          text_(*this, verbose) {}

    void Begin(const RunBegin& run) override;
    void File(Step step, const FileReport& file) override;
    Answer Ask(const FileReport& file) override;
    void Error(const ErrorEvent& error) override;
    void End(const RunEnd& run) override;
    // The line of a run cut short (the log's; JSON's summary carries it).
    void Stopped(const RunStop& stop) override;
    // A run ends before its next file once the log failed or a stop signal came.
    bool BeforeFile() override;
    Stop WhyStopped() override;
    // Nothing is written once the log failed: the findings went out first.
    bool MayWrite() override { return Flush(); }

    // The end of all runs of one invocation: the names that two or more files hold
    // (JSON and the listing) and the closing totals (JSON).
    void Summary(const RunCounts& counts, const std::optional<RunStop>& stop = std::nullopt);

    // Sends out what is waiting; false when the log could not be written.
    bool Flush();
    // The system's description of the first failed write of the log, or empty.
    const std::string& logFailure() const { return logFailure_; }
    // The log failed because its reader has gone: a pipe closed at the other end.
    bool ReaderGone() const { return readerGone_; }

  private:
    // The text face behind the log printer.
    void Disp(std::string_view text) override;
    void DispLines(const LineList& lines) override;
    void Clear() override {}
    Answer Ask(std::string_view question) override;
    void ShowError(std::string_view text) override;

    void Object(const std::string& json);
    void SendIfDue();
    void NoteFailure();

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    bool lineByLine_;
    bool errIsTerminal_;
    Printer printer_;
    TextFrontEnd text_;
    json::FilePrinter fileObject_;
    list::Printer listLines_;
    NameTable names_;      // the programs' names, where clashes are told
    std::string waiting_;  // whole lines not yet handed to `out_`
    std::string logFailure_;
    bool readerGone_ = false;
};

}  // namespace quarvane
