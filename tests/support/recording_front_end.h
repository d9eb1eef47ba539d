#pragma once

// A front end that records every event, and the log's lines the formatter makes of
// them, and answers questions from a script.

#include <deque>
#include <string>
#include <vector>

#include "quarvane/front_end.h"

namespace quarvane::test {

// It is a text face too, for a window's log and boxes.
class RecordingFrontEnd final : public FrontEnd, public TextFace {
  public:
    void Begin(const RunBegin& run) override;
    void File(Step step, const FileReport& file) override;
    Answer Ask(const FileReport& file) override;
    void Error(const ErrorEvent& error) override;
    void End(const RunEnd& run) override;
    bool BeforeFile() override { return true; }

    void Disp(std::string_view text) override;
    void Paragraph() override { opens_ = true; }
    void Clear() override;
    Answer Ask(std::string_view question) override;
    void ShowError(std::string_view text) override;

    // The paths of the "Scanning file " lines of a verbose run, in order.
    std::vector<std::string> ScannedPaths() const;
    // The outcome of each file, in order.
    std::vector<Outcome> Outcomes() const;

    // Whether the lines are those of a verbose run; set it as the run's flags say.
    bool verbose = false;
    // Answers for the coming questions, in order; Yes once they run out.
    std::deque<Answer> answers;

    // The events.
    std::vector<RunBegin> begins;
    std::vector<FileReport> files;  // each file's whole report, in order
    std::vector<ErrorEvent> failures;
    std::vector<RunEnd> ends;

    // The text the formatter made of them.
    std::vector<std::string> lines;       // the log as it stands
    std::vector<std::size_t> paragraphs;  // where in `lines` each paragraph begins
    std::vector<std::string> questions;   // every question asked
    std::vector<std::string> errors;      // every error box
    std::vector<std::string> events;  // all of it in order: "log: ", "ask: ", "error: ", "clear"

  private:
    bool opens_ = true;
    TextFrontEnd Text() { return TextFrontEnd(*this, verbose); }
};

}  // namespace quarvane::test
