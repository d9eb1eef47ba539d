#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "quarvane/front_end.h"

namespace quarvane {

// The log on standard output, one line each; the question and the error box on
// standard error, with the answer read from standard input. On a terminal every line
// goes out at once; elsewhere the log goes out at least after each file that was
// written, so that the record of every change is out before the next file is opened.
// A log that can no longer be written ends the run before the next file.
class ConsoleFrontEnd final : public FrontEnd {
  public:
    ConsoleFrontEnd(std::istream& in, std::ostream& out, std::ostream& err, bool lineByLine)
        : in_(in), out_(out), err_(err), lineByLine_(lineByLine) {}

    void Disp(std::string_view text) override;
    void Clear() override {}
    Answer Ask(std::string_view question) override;
    void ShowError(std::string_view text) override;
    bool BeforeFile() override { return logFailure_.empty(); }

    // Sends out what is waiting; false when the log could not be written.
    bool Flush();
    // The system's description of the first failed write of the log, or empty.
    const std::string& logFailure() const { return logFailure_; }

  private:
    void NoteFailure();

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    bool lineByLine_;
    std::string logFailure_;
};

}  // namespace quarvane
