/*
 * Records the events of a run and hands them to a formatter made afresh for each call, which
 * writes back through the text methods here. The formatter therefore keeps nothing from one event
 * to the next: what must last, such as whether the next line opens a paragraph, lives in this
 * object. Log lines, questions, error boxes and clears also go into one shared list, which keeps
 * their order across the separate ones.
 */
#include "recording_front_end.h"

#include <utility>

namespace quarvane::test {

void RecordingFrontEnd::Begin(const RunBegin& run) {
    begins.push_back(run);
    Text().Begin(run);
}

void RecordingFrontEnd::File(Step step, const FileReport& file) {
    // Earlier steps of the same file are only formatted, so that a file is recorded once, with its
    // finished report.
    if (step == Step::kDone) {
        files.push_back(file);
    }
    Text().File(step, file);
}

Answer RecordingFrontEnd::Ask(const FileReport& file) {
    return Text().Ask(file);
}

void RecordingFrontEnd::Error(const ErrorEvent& error) {
    failures.push_back(error);
    Text().Error(error);
}

void RecordingFrontEnd::End(const RunEnd& run) {
    ends.push_back(run);
    Text().End(run);
}

void RecordingFrontEnd::Disp(std::string_view text) {
    // The index is taken before the line is added, so it is that line's own. Two paragraph calls
    // with no line between them give one entry.
    if (std::exchange(opens_, false)) {
        paragraphs.push_back(lines.size());
    }
    lines.emplace_back(text);
    events.push_back("log: " + std::string(text));
}

// Only the log is emptied; questions, errors and events from before the clear can still be
// checked.
void RecordingFrontEnd::Clear() {
    lines.clear();
    paragraphs.clear();
    opens_ = true;
    events.emplace_back("clear");
}

Answer RecordingFrontEnd::Ask(std::string_view question) {
    questions.emplace_back(question);
    events.push_back("ask: " + std::string(question));
    if (answers.empty()) {
        return Answer::kYes;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingFrontEnd::ShowError(std::string_view text) {
    errors.emplace_back(text);
    events.push_back("error: " + std::string(text));
}

std::vector<std::string> RecordingFrontEnd::ScannedPaths() const {
    constexpr std::string_view kScanning = "Scanning file ";
    std::vector<std::string> paths;
    for (const std::string& line : lines) {
        if (line.starts_with(kScanning)) {
            paths.push_back(line.substr(kScanning.size()));
        }
    }
    return paths;
}

std::vector<Outcome> RecordingFrontEnd::Outcomes() const {
    std::vector<Outcome> outcomes;
    for (const FileReport& file : files) {
        outcomes.push_back(file.outcome);
    }
    return outcomes;
}

}  // namespace quarvane::test
