#include "quarvane/console_app.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "quarvane/catalog.h"
#include "quarvane/console_front_end.h"
#include "quarvane/console_options.h"
#include "quarvane/folder_run.h"
#include "quarvane/outcome_table.h"
#include "quarvane/paths.h"
#include "quarvane/program_file.h"
#include "quarvane/read_ahead.h"
#include "quarvane/version.h"

namespace quarvane {

namespace {

constexpr std::string_view kProgram = "quarvane-cli";

}  // namespace

int RunConsole(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err, Host& system, bool outIsTerminal, bool errIsTerminal) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    out << parsed.out;
    err << parsed.err;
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
    const RunFlags flags{
        .verbose = options.verbose, .confirm = options.confirm, .write = !options.check};
    ConsoleFrontEnd console(in, out, err, outIsTerminal, options.verbose,
                            options.json ? Printer::kJson : Printer::kLog, errIsTerminal);
    // Files are read ahead of their turn, so that a cold disk is kept busy.
    ReadAheadHost host(system, {.largest = static_cast<std::size_t>(layout::kMaxLength)});
    RunSummary total;
    ExitStatus status = kExitSound;
    // A PATH that names nothing is an error, after its log.
    const auto noSuchPath = [&](const std::string& path) {
        status = kExitTrouble;
        if (console.logFailure().empty()) {
            console.Error(
                {path, std::make_error_code(std::errc::no_such_file_or_directory).message()});
        }
    };
    for (const std::string& operand : options.paths) {
        if (operand.empty()) {  // an unset "$DIR", never the working folder
            noSuchPath(operand);
            continue;
        }
        // As the system resolves it: on Windows "C:" is drive C's current folder.
        const std::string path = host.Resolved(operand);
        if (host.IsFile(path)) {
            total.Add(FileRun(path, flags, console, host));
            continue;
        }
        const bool folder = host.IsFolder(path);
        const std::string text = *DirectoryTextFor(path, host, NotAFolder::kPrefix);
        const RunSummary summary = options.recursive && folder
                                       ? TreeRun(text, flags, console, host)
                                       : FolderRun(text, flags, console, host);
        total.Add(summary);
        // A prefix that finds files is a prefix run; one that finds none names nothing.
        if (summary.folderMissing || (!folder && summary.count() == 0 && !summary.listingFailed)) {
            noSuchPath(path);
        }
        if (!console.BeforeFile()) {
            break;
        }
    }
    console.Summary(total.counts);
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
    if (total.listingFailed || total.stopped) {
        status = kExitTrouble;
    }
    return std::max(status, StatusOf(total.counts));
}

}  // namespace quarvane
