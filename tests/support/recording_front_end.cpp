#include "recording_front_end.h"

namespace quarvane::test {

void RecordingFrontEnd::Disp(std::string_view text) {
    lines.emplace_back(text);
    events.push_back("log: " + std::string(text));
}

void RecordingFrontEnd::Clear() {
    lines.clear();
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

}  // namespace quarvane::test
