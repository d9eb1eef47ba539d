#include "quarvane/console_front_end.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "quarvane/messages.h"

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

void ConsoleFrontEnd::Begin(const RunBegin& run) {
    if (printer_ == Printer::kJson) {
        Object(json::Begin(run));
    } else {
        text_.Begin(run);
    }
}

// The record of a written file goes out before the next file is opened.
void ConsoleFrontEnd::File(Step step, const FileReport& file) {
    if (printer_ == Printer::kJson) {
        if (step == Step::kExamined && (file.badHeader || file.badChecksum)) {
            Flush();  // as for the log: a reader that has gone is noticed before a write
        }
        if (step == Step::kDone) {
            Object(fileObject_(file));
            if (file.outcome == Outcome::kCorrected) {
                Flush();
            }
        }
        return;
    }
    text_.File(step, file);
    // The findings of a file that may be written go out before the write, and its
    // record after: a log that can no longer be written (a reader that has gone) is
    // noticed before a file is touched.
    const bool mayBeWritten = step == Step::kExamined && (file.badHeader || file.badChecksum);
    if ((mayBeWritten || step == Step::kWritten) && !lineByLine_) {
        Flush();
    }
}

Answer ConsoleFrontEnd::Ask(const FileReport& file) {
    const Answer answer = text_.Ask(file);
    if (printer_ == Printer::kJson) {
        FileReport asked = file;
        asked.answer = answer;
        Object(json::Question(asked));
    }
    return answer;
}

// On standard error as every console error is: "quarvane-cli: PATH: REASON".
void ConsoleFrontEnd::Error(const ErrorEvent& error) {
    if (printer_ == Printer::kJson) {
        Object(json::Error(error));
    }
    ShowError("quarvane-cli: " + msg::PathError(error.path, error.description));
}

void ConsoleFrontEnd::End(const RunEnd& run) {
    if (printer_ == Printer::kJson) {
        Object(json::End(run));
    } else {
        text_.End(run);
    }
}

void ConsoleFrontEnd::Summary(const RunCounts& counts) {
    if (printer_ == Printer::kJson) {
        Object(json::Summary(counts));
    }
}

void ConsoleFrontEnd::Disp(std::string_view text) {
    out_ << text << '\n';
    if (lineByLine_) {
        out_.flush();
    }
    NoteFailure();
}

void ConsoleFrontEnd::Object(const std::string& json) {
    Disp(json);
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
