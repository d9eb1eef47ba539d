#include "quarvane/console_app.h"

#include <CLI/CLI.hpp>
#include <string>
#include <system_error>

#include "quarvane/console_front_end.h"
#include "quarvane/folder_run.h"
#include "quarvane/paths.h"
#include "quarvane/version.h"

namespace quarvane {

namespace {

constexpr int kExitSound = 0;
constexpr int kExitFaulty = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kProgram = "quarvane-cli";

// A directory text that names an existing folder means that folder, with or without
// its trailing separator; any other text is a path prefix, as typed.
std::string DirectoryText(const std::string& argument, Host& host) {
    return host.IsFolder(argument) ? WithTrailingSeparator(argument) : argument;
}

}  // namespace

int RunConsole(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err, Host& host, bool outIsTerminal) {
    CLI::App app(std::string(kDescription), "quarvane-cli");
    app.set_version_flag("--version", std::string(kAppName) + " " + std::string(kVersionText));

    bool verbose = false;
    bool confirm = false;
    bool check = false;
    std::string directory;
    app.add_flag("-v,--verbose", verbose, "Log every step of every file");
    app.add_flag("-c,--confirm", confirm, "Ask before writing each repaired file");
    app.add_flag("--check", check, "Examine and log, but write nothing");
    app.add_option("DIRECTORY", directory,
                   "Folder whose .8xp files are repaired; a text that does not name a "
                   "folder is a path prefix, as in the window")
        ->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? kExitSound : kExitUsage;
    }

    ConsoleFrontEnd console(in, out, err, outIsTerminal);
    const RunFlags flags{.verbose = verbose, .confirm = confirm, .write = !check};
    const RunSummary summary = FolderRun(DirectoryText(directory, host), flags, console, host);
    if (!console.Flush()) {
        err << kProgram << ": cannot write the log: " << console.logFailure() << std::endl;
        return kExitFaulty;
    }
    if (summary.folderMissing) {
        err << kProgram << ": " << directory << ": "
            << std::make_error_code(std::errc::no_such_file_or_directory).message() << std::endl;
    }
    return summary.AllSound() ? kExitSound : kExitFaulty;
}

}  // namespace quarvane
