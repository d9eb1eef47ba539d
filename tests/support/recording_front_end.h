#pragma once

// A front end that records everything shown and answers questions from a script.

#include <deque>
#include <string>
#include <vector>

#include "quarvane/front_end.h"

namespace quarvane::test {

class RecordingFrontEnd final : public FrontEnd {
  public:
    void Disp(std::string_view text) override;
    void Clear() override;
    Answer Ask(std::string_view question) override;
    void ShowError(std::string_view text) override;

    // The paths of the "Scanning file " lines of a verbose run, in order.
    std::vector<std::string> ScannedPaths() const;

    // Answers for the coming questions, in order; Yes once they run out.
    std::deque<Answer> answers;

    std::vector<std::string> lines;      // the log as it stands
    std::vector<std::string> questions;  // every question asked
    std::vector<std::string> errors;     // every error box
    std::vector<std::string> events;     // all of it in order: "log: ", "ask: ", "error: ", "clear"
};

}  // namespace quarvane::test
