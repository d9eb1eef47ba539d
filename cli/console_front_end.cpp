#include "quarvane/console_front_end.h"

#include "quarvane/messages.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace quarvane {

namespace {

std::optional<Answer> ParseAnswer(std::string line) {
    for (char& c : line) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    if (line == "y" || line == "yes") {
        return Answer::kYes;
    }
    if (line == "n" || line == "no") {
        return Answer::kNo;
    }
    if (line == "c" || line == "cancel") {
        return Answer::kCancel;
    }
    return std::nullopt;
}

}  // namespace

void ConsoleFrontEnd::Disp(std::string_view text) {
    out_ << text << '\n';
    if (lineByLine_ || text == msg::kCorrected) {
        out_.flush();
    }
    NoteFailure();
}

bool ConsoleFrontEnd::Flush() {
    out_.flush();
    NoteFailure();
    return logFailure_.empty();
}

// Taken at once, while errno still holds the failed write's reason.
void ConsoleFrontEnd::NoteFailure() {
    if (!out_ && logFailure_.empty()) {
        const int error = errno;
        logFailure_ = std::strerror(error != 0 ? error : EIO);
    }
}

Answer ConsoleFrontEnd::Ask(std::string_view question) {
    Flush();
    std::string line;
    while (true) {
        err_ << question << " [y/n/c] " << std::flush;
        if (!std::getline(in_, line)) {
            err_ << '\n';
            return Answer::kCancel;
        }
        if (const auto answer = ParseAnswer(line)) {
            return *answer;
        }
    }
}

void ConsoleFrontEnd::ShowError(std::string_view text) {
    Flush();
    err_ << text << '\n' << std::flush;
}

}  // namespace quarvane
