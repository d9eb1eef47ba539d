/*
 * Turns the events of a run into text: the msg functions word them, and face_ shows them. A
 * paragraph opens the run, each started file and the closing lines, so a file's later steps follow
 * on in its paragraph.
 */
#include "quarvane/messages.h"

namespace quarvane {

std::string_view LineList::operator[](std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends_[i - 1] + 1;
    return std::string_view(text_).substr(start, ends_[i] - start);
}

void RunCounts::Add(const RunCounts& other) {
    files += other.files;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        outcomes[i] += other.outcomes[i];
    }
}

void TextFrontEnd::Begin(const RunBegin& run) {
    face_.Clear();
    face_.Paragraph();
    for (const std::string& line : msg::Lines(run)) {
        face_.Disp(line);
    }
}

void TextFrontEnd::File(Step step, const FileReport& file) {
    if (step == Step::kStarted) {
        face_.Paragraph();
    }
    // lines_ is kept between calls, so the previous step's lines must go first.
    lines_.Clear();
    msg::AddLines(step, file, verbose_, lines_);
    face_.DispLines(lines_);
}

Answer TextFrontEnd::Ask(const FileReport& file) {
    return face_.Ask(msg::Question(file));
}

void TextFrontEnd::Error(const ErrorEvent& error) {
    face_.ShowError(msg::ErrorBox(error));
}

void TextFrontEnd::End(const RunEnd& run) {
    face_.Paragraph();
    for (const std::string& line : msg::Lines(run)) {
        face_.Disp(line);
    }
}

void TextFrontEnd::Stopped(const RunStop& stop) {
    face_.Paragraph();
    face_.Disp(msg::StoppedLine(stop));
}

}  // namespace quarvane
