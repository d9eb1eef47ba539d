#include "quarvane/console_app.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "quarvane/catalog.h"
#include "quarvane/console_front_end.h"
#include "quarvane/console_options.h"
#include "quarvane/folder_run.h"
#include "quarvane/listing.h"
#include "quarvane/outcome_table.h"
#include "quarvane/paths.h"
#include "quarvane/program_file.h"
#include "quarvane/read_ahead.h"

namespace quarvane {

namespace {

constexpr std::string_view kProgram = "quarvane-cli";

// The names of a list, ended by NUL bytes, read one at a time as they arrive, so that
// a list from a pipe is checked while it is written: what is held is one name, never
// longer than the longest path the system takes. A longer name is refused, its
// beginning shown, and passed over to its NUL without being held.
class NameReader {
  public:
    NameReader(std::istream& list, std::size_t longest) : list_(list), name_(longest + 1) {}

    std::optional<ListedName> Next() {
        list_.getline(name_.data(), static_cast<std::streamsize>(name_.size()), '\0');
        if (list_.gcount() == 0 && list_.eof()) {
            return std::nullopt;
        }
        ListedName listed{std::string(name_.data()), {}};
        if (list_.fail()) {  // no NUL within the room: the name is longer
            list_.clear();
            list_.ignore(std::numeric_limits<std::streamsize>::max(), '\0');
            listed.name += "...";
            listed.refused = std::make_error_code(std::errc::filename_too_long).message();
        }
        return listed;
    }

  private:
    std::istream& list_;
    std::vector<char> name_;
};

// One invocation's runs, over the PATHs or over a list of names.
class Runs {
  public:
    Runs(const ConsoleOptions& options, ConsoleFrontEnd& console, Host& host)
        : options_(options),
          flags_{.verbose = options.verbose, .confirm = options.confirm, .write = !options.check},
          console_(console),
          host_(host) {}

    // Each PATH in turn.
    void Paths() {
        for (std::size_t i = 0; i < options_.paths.size(); ++i) {
            if (i > 0 && Halted()) {
                break;
            }
            const std::string& operand = options_.paths[i];
            if (operand.empty()) {  // an unset "$DIR", never the working folder
                NamesNothing(operand);
                continue;
            }
            // As the system resolves it: on Windows "C:" is drive C's current folder.
            const std::string path = host_.Resolved(operand);
            if (host_.ExpandsWildcards() && HoldsWildcard(path)) {
                Matching(path);
                continue;
            }
            if (host_.IsFile(path)) {
                total_.Add(FileRun(path, flags_, console_, host_));
                continue;
            }
            const bool folder = host_.IsFolder(path);
            const std::string text = *DirectoryTextFor(path, host_, NotAFolder::kPrefix);
            const RunSummary summary = options_.recursive && folder
                                           ? TreeRun(text, flags_, console_, host_)
                                           : FolderRun(text, flags_, console_, host_);
            total_.Add(summary);
            // A prefix that finds files is a prefix run; one that finds none names nothing.
            if (summary.folderMissing ||
                (!folder && summary.count() == 0 && !summary.listingFailed && !summary.stopped)) {
                NamesNothing(path);
            }
        }
    }

    // The names of a list, ended by NUL bytes, as one run.
    void List(const std::string& listName, std::istream& standardInput) {
        std::unique_ptr<std::istream> opened;
        std::istream* list = &standardInput;
        if (listName != "-") {
            std::string error;
            ErrorCode code;
            opened = OpenNameList(listName, error, code);
            if (!opened) {
                Trouble({listName, error, code});
                return;
            }
            list = opened.get();
        }
        NameReader reader(*list, host_.LongestPath());
        total_.Add(ListRun(
            listName,
            [&]() -> std::optional<ListedName> {
                // The log so far goes out before the program may wait for more names.
                if (list->rdbuf()->in_avail() <= 0) {
                    console_.Flush();
                }
                std::optional<ListedName> listed = reader.Next();
                if (listed && listed->refused.empty() && !listed->name.empty()) {
                    listed->name = host_.Resolved(listed->name);
                }
                return listed;
            },
            flags_, console_, host_));
    }

    const RunSummary& total() const { return total_; }

    // A run cut short by Cancel gives the status of its declined file alone.
    ExitStatus Status() const {
        const bool cutShort = total_.stopped && total_.stopped->why.cause != StopCause::kCancel;
        const bool trouble = trouble_ || total_.listingFailed || cutShort || total_.nameRefused;
        return std::max(trouble ? kExitTrouble : kExitSound, StatusOf(total_.counts));
    }

  private:
    // Whether the invocation ends before its next PATH: a run was cut short, a question
    // was answered Cancel, or the console stops. The PATHs left are never listed.
    bool Halted() {
        if (!total_.stopped && !total_.cancelled && console_.BeforeFile()) {
            return false;
        }
        if (!total_.stopped) {
            total_.stopped =
                RunStop{total_.cancelled && console_.BeforeFile() ? Stop{StopCause::kCancel}
                                                                  : console_.WhyStopped()};
        }
        total_.stopped->unlisted = true;
        return true;
    }

    // The files a pattern matches, as one run; a pattern matching none is an error.
    void Matching(const std::string& pattern) {
        const Expansion found = ExpandWildcards(pattern, host_);
        if (found.paths.empty()) {
            if (found.error.empty()) {
                NamesNothing(pattern);
            } else {
                Trouble({pattern, found.error, found.errorCode});
            }
            return;
        }
        total_.Add(ListRun(pattern, found.paths, flags_, console_, host_));
    }

    // A PATH that names nothing is an error, after its log: the program finds it, so
    // it has a kind but no system code.
    void NamesNothing(const std::string& path) {
        Trouble({path,
                 std::make_error_code(std::errc::no_such_file_or_directory).message(),
                 {ErrorKind::kNotFound, {}}});
    }

    void Trouble(const ErrorEvent& error) {
        trouble_ = true;
        if (console_.logFailure().empty()) {
            console_.Error(error);
        }
    }

    const ConsoleOptions& options_;
    const RunFlags flags_;
    ConsoleFrontEnd& console_;
    Host& host_;
    RunSummary total_;
    bool trouble_ = false;
};

}  // namespace

int RunConsole(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err, Host& system, bool outIsTerminal, bool errIsTerminal) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    out << parsed.out;
    err << (errIsTerminal ? ShownOnTerminal(parsed.err, true) : parsed.err);
    if (!parsed.options) {
        out.flush();
        return parsed.exitCode;
    }
    const ConsoleOptions& options = *parsed.options;
    // A script's JSON is never translated: its texts, the system's descriptions too,
    // are the C locale's, and so is the rest of the run.
    if (options.json) {
        i18n::UseEnglish();
    }
    ConsoleFrontEnd console(in, out, err, outIsTerminal, options.verbose,
                            options.json   ? Printer::kJson
                            : options.list ? Printer::kList
                                           : Printer::kLog,
                            errIsTerminal);
    // Files are read ahead of their turn, so that a cold disk is kept busy.
    ReadAheadHost host(system, {.largest = static_cast<std::size_t>(layout::kMaxFileLength)});
    Runs runs(options, console, host);
    if (options.files0From) {
        runs.List(*options.files0From, in);
    } else {
        runs.Paths();
    }
    if (runs.total().stopped) {
        console.Stopped(*runs.total().stopped);
    }
    console.Summary(runs.total().counts, runs.total().stopped);
    if (!console.Flush()) {
        // A reader that has gone ends the program by SIGPIPE where there is one; on
        // Windows it ends it here, quietly.
        if (!console.ReaderGone()) {
            err << kProgram << ": "
                << i18n::Format(Tr("cannot write the log: {reason}"),
                                {{"reason", console.logFailure()}})
                << std::endl;
        }
        return kExitTrouble;
    }
    return runs.Status();
}

}  // namespace quarvane
