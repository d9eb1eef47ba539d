#include "quarvane/console_front_end.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "quarvane/catalog.h"
#include "quarvane/list_printer.h"
#include "quarvane/messages.h"
#include "quarvane/process.h"
#include "quarvane/stop_signals.h"
#include "quarvane/utf8.h"

namespace quarvane {

namespace {

// Whether `line` is one of the words of `words`, parted by "|".
bool OneOf(std::string_view line, std::string_view words) {
    while (!words.empty()) {
        const std::size_t bar = std::min(words.find('|'), words.size());
        if (words.substr(0, bar) == line) {
            return true;
        }
        words.remove_prefix(std::min(bar + 1, words.size()));
    }
    return false;
}

// The answer in the user's language, or in English's words, which are always taken.
std::optional<Answer> ParseAnswer(std::string line) {
    for (char& c : line) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Blanks around the answer, and the carriage return of a line typed on Windows, go.
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r");
    line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    // TRANSLATORS: the answers to the question "[y/n/c]" as they may be typed, in lower
    // case and parted by "|"; the English ones are understood as well.
    const std::pair<const char*, Answer> answers[] = {{TrLater("y|yes"), Answer::kYes},
                                                      {TrLater("n|no"), Answer::kNo},
                                                      {TrLater("c|cancel"), Answer::kCancel}};
    for (const auto& [words, answer] : answers) {
        if (OneOf(line, Tr(words)) || OneOf(line, words)) {
            return answer;
        }
    }
    return std::nullopt;
}

// Whether a character would make a line read other than it is, but for the C0
// controls: DEL and the C1 controls, the marks of direction (Arabic letter mark,
// left-to-right and right-to-left marks), the line and paragraph separators, and the
// embeddings, overrides and isolates of bidirectional text, which reorder what
// follows them on the line.
bool ChangesTheLine(char32_t point) {
    return point == 0x7F || (point >= 0x80 && point <= 0x9F) || point == 0x061C ||
           point == 0x200E || point == 0x200F || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string ShownOnTerminal(std::string_view text, bool lineBreaks) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const auto decoded = DecodeUtf8(text);
        const std::size_t size = decoded ? decoded->size : 1;
        const char32_t point = decoded ? decoded->point : 0;
        const bool control =
            !decoded || (point < 0x20 && !(lineBreaks && point == '\n')) || ChangesTheLine(point);
        shown.append(control ? std::string_view("?") : text.substr(0, size));
        text.remove_prefix(size);
    }
    return shown;
}

std::string JsonOnTerminal(std::string_view line) {
    std::string shown;
    shown.reserve(line.size());
    while (!line.empty()) {
        const auto decoded = DecodeUtf8(line);
        const std::size_t size = decoded ? decoded->size : 1;
        if (decoded && ChangesTheLine(decoded->point)) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                shown += kHex[(decoded->point >> shift) & 0xF];
            }
        } else {
            shown.append(line.substr(0, size));
        }
        line.remove_prefix(size);
    }
    return shown;
}

void ConsoleFrontEnd::Begin(const RunBegin& run) {
    if (printer_ == Printer::kJson) {
        Object(json::Begin(run));
    } else if (printer_ == Printer::kLog) {
        text_.Begin(run);
    }
    SendIfDue();
}

// The findings of a file go out before it is opened for writing, so that a log that
// can no longer be written (a reader that has gone) is noticed before a file is
// touched, and the record of a written file before the next file is opened; the lines
// of a file that is not written go out together once it is done. A close that failed
// after the repair was written whole is a warning on standard error, as the errors
// are, and in the JSON the file's "warning".
void ConsoleFrontEnd::File(Step step, const FileReport& file) {
    if (step == Step::kWritten && !file.warning.empty()) {
        if (printer_ == Printer::kLog) {
            FileReport told = file;
            told.warning.clear();
            File(step, told);
        }
        ShowError("quarvane-cli: " + msg::RepairedButNotClosed(file.path, file.warning));
        return;
    }
    if (printer_ != Printer::kLog && step == Step::kDone) {
        names_.Add(file.path, file.bytes);
    }
    if (printer_ == Printer::kList) {
        if (step == Step::kDone) {
            const std::string lines = listLines_.FileLines(file);
            for (std::size_t at = 0; at < lines.size();) {
                const std::size_t end = lines.find('\n', at);
                Disp(std::string_view(lines).substr(at, end - at));
                at = end + 1;
            }
            SendIfDue();
        }
        return;
    }
    if (printer_ == Printer::kJson) {
        if (step == Step::kDone) {
            if (lineByLine_) {
                Object(fileObject_(file));
            } else {
                fileObject_.AppendTo(waiting_, file);  // as Disp adds a line
                waiting_ += '\n';
            }
            if (file.outcome == Outcome::kCorrected) {
                Flush();
            }
            SendIfDue();
        }
        return;
    }
    text_.File(step, file);
    if (step == Step::kDone) {
        if (const std::optional<std::string> why = msg::NotChecked(file)) {
            ShowError("quarvane-cli: " + *why);
        }
        SendIfDue();
    }
    // The findings went out before the write (MayWrite), its record goes out after.
    if (step == Step::kWritten) {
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
    // An empty name (an unset "$DIR") is shown as the shell would quote it.
    ShowError("quarvane-cli: " +
              msg::PathError(error.path.empty() ? "''" : error.path, error.description));
}

void ConsoleFrontEnd::End(const RunEnd& run) {
    if (printer_ == Printer::kJson) {
        Object(json::End(run));
    } else if (printer_ == Printer::kLog) {
        text_.End(run);
    }
    SendIfDue();
}

void ConsoleFrontEnd::Stopped(const RunStop& stop) {
    if (printer_ == Printer::kLog) {
        text_.Stopped(stop);
        SendIfDue();
    }
}

void ConsoleFrontEnd::Summary(const RunCounts& counts, const std::optional<RunStop>& stop) {
    if (printer_ == Printer::kLog) {
        return;
    }
    names_.ForEachClash([this](const NameTable::Clash& clash) {
        if (printer_ == Printer::kJson) {
            Object(json::Clash(names_, clash));
        } else {
            Disp(list::ClashLine(names_, clash));
        }
        SendIfDue();
    });
    if (printer_ == Printer::kJson) {
        Object(json::Summary(counts, stop));
    }
}

void ConsoleFrontEnd::Disp(std::string_view text) {
    if (lineByLine_ && printer_ == Printer::kList) {
        // The listing's fields keep the tabs between them.
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t tab = std::min(text.find('\t', at), text.size());
            waiting_ += ShownOnTerminal(text.substr(at, tab - at));
            waiting_ += tab < text.size() ? "\t" : "";
            at = tab + 1;
        }
    } else if (lineByLine_) {
        waiting_ += printer_ == Printer::kLog ? ShownOnTerminal(text) : JsonOnTerminal(text);
    } else {
        waiting_ += text;
    }
    waiting_ += '\n';
}

// Away from a terminal the lines go as they are, and a file's all at once.
void ConsoleFrontEnd::DispLines(const LineList& lines) {
    if (lineByLine_) {
        TextFace::DispLines(lines);
    } else {
        waiting_ += lines.Joined();
    }
}

void ConsoleFrontEnd::Object(const std::string& json) {
    Disp(json);
}

// The lines waiting go on in one write of the stream, and out with its flush.
bool ConsoleFrontEnd::Flush() {
    if (!waiting_.empty()) {
        out_.write(waiting_.data(), static_cast<std::streamsize>(waiting_.size()));
        waiting_.clear();
    }
    out_.flush();
    NoteFailure();
    return logFailure_.empty();
}

// A run's first or last line, or a file's lines, are told whole: on a terminal they go
// out at once; elsewhere once a block of them is waiting, so that a reader of a pipe
// is kept as current as a stream's buffer would keep it, but never sees a file's lines
// in two parts.
void ConsoleFrontEnd::SendIfDue() {
    constexpr std::size_t kBlock = 8192;
    if (lineByLine_ ? !waiting_.empty() : waiting_.size() >= kBlock) {
        Flush();
    }
}

// Taken at once, while errno still holds the failed write's reason.
void ConsoleFrontEnd::NoteFailure() {
    if (!out_ && logFailure_.empty()) {
        const int error = errno != 0 ? errno : EIO;
        readerGone_ = NoReaderLeft(error);
        logFailure_ = std::strerror(error);
    }
}

bool ConsoleFrontEnd::BeforeFile() {
    return logFailure_.empty() && StopSignal() == 0;
}

Stop ConsoleFrontEnd::WhyStopped() {
    if (!logFailure_.empty()) {
        return {StopCause::kLogFailed};
    }
    return {StopCause::kSignal, StopSignal()};
}

// A stop signal ends the program while it waits for the answer; one that came before
// is a Cancel.
Answer ConsoleFrontEnd::Ask(std::string_view question) {
    Flush();
    const WaitingForUser waiting;
    if (StopSignal() != 0) {
        return Answer::kCancel;
    }
    std::string line;
    while (true) {
        err_ << (errIsTerminal_ ? ShownOnTerminal(question) : std::string(question)) << " "
             << Tr("[y/n/c]") << " " << std::flush;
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
    err_ << (errIsTerminal_ ? ShownOnTerminal(text) : std::string(text)) << '\n' << std::flush;
}

}  // namespace quarvane
