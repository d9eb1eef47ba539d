// A program's process on Windows: the wide command line and the console.

#include <windows.h>

#include <cerrno>

#include "quarvane/process.h"
#include "quarvane/win32_text.h"

namespace quarvane {

// Words are parted by blanks outside quotes; a quote opens or closes a quoted part,
// and two quotes within one stand for a quote. A backslash is always itself: a quote
// cannot stand in a Windows file name, so "C:\calc\" is the folder C:\calc\ as the
// user typed it (Explorer's "Copy as path" and tab completion give that), where the C
// runtime's rule would make it C:\calc" and swallow the words after it.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> words;
    std::wstring word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (c == L'"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                word += L'"';
                ++i;
            } else {
                quoted = !quoted;
            }
            inWord = true;
        } else if ((c == L' ' || c == L'\t') && !quoted) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

std::vector<std::string> ProgramArguments(int, char**) {
    std::vector<std::string> args;
    for (const std::wstring& word : SplitCommandLine(::GetCommandLineW())) {
        args.push_back(Utf8(word));
    }
    return args;
}

namespace {

// Keeps what it is given until it is flushed, then writes the whole UTF-8 sequences
// of it as UTF-16; a sequence cut at the end waits for its rest.
class ConsoleStreamBuffer final : public std::streambuf {
  public:
    explicit ConsoleStreamBuffer(HANDLE console) : console_(console) {}

  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        return count;
    }
    int sync() override {
        std::size_t whole = pending_.size();
        // Back off a lead byte and its continuation bytes that are not all there.
        for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
            const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if ((byte & 0xC0) == 0xC0) {
                const std::size_t size = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                if (size > back) {
                    whole = pending_.size() - back;
                }
                break;
            }
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        const std::wstring wide = Wide(std::string_view(pending_).substr(0, whole));
        pending_.erase(0, whole);
        DWORD written = 0;
        return wide.empty() || ::WriteConsoleW(console_, wide.data(),
                                               static_cast<DWORD>(wide.size()), &written, nullptr)
                   ? 0
                   : -1;
    }

  private:
    HANDLE console_;
    std::string pending_;
};

}  // namespace

std::unique_ptr<std::streambuf> ConsoleBuffer(bool standardError) {
    const HANDLE handle = ::GetStdHandle(standardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(handle, &mode)) {
        return nullptr;
    }
    return std::make_unique<ConsoleStreamBuffer>(handle);
}

// Windows has no file-size limit signal, and its heap is one for all threads.
void IgnoreFileSizeLimitSignal() {}
void LimitHeaps() {}

bool NoReaderLeft(int error) {
    const DWORD code = ::GetLastError();
    return error == EPIPE || code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE ||
           code == ERROR_PIPE_NOT_CONNECTED;
}

bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

}  // namespace quarvane
