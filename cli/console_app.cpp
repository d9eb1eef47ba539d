#include "quarvane/console_app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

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
constexpr std::string_view kCopyright = "Copyright (C) 2026 The Quarvane developers.";
constexpr std::string_view kLicenceLine =
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

// Text broken at blanks into lines of at most `columns` characters.
std::string Wrapped(std::string_view text, std::size_t columns) {
    std::string out;
    std::size_t lineStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end - lineStart > columns && at > lineStart) {
            out.back() = '\n';
            lineStart = out.size();
        }
        out.append(text.substr(at, end - at));
        if (end < text.size()) {
            out.push_back(' ');
        }
        at = end + 1;
        lineStart = std::min(lineStart, out.size());
    }
    return out;
}

}  // namespace

int RunConsole(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err, Host& host, bool outIsTerminal) {
    CLI::App app{Wrapped(kDescription, 80), std::string(kProgram)};
    app.set_version_flag("--version", std::string(kProgram) + " (" + std::string(kAppName) + ") " +
                                          std::string(kVersionText) + "\n" +
                                          std::string(kCopyright) + "\n" +
                                          std::string(kLicenceLine));
    app.footer(
        "Each PATH is a folder, a file, or a folder text ending in a name prefix, as in\n"
        "the window (~/calc/ab checks the files of ~/calc whose names begin with ab).\n\n"
        "Examples:\n"
        "  quarvane-cli ~/calc              repair every .8xp file in ~/calc\n"
        "  quarvane-cli --check -r ~/calc   report, without writing, down the whole tree\n"
        "  quarvane-cli -c ~/calc/*.8xp     ask before writing each repaired file\n\n"
        "Exit status: 0 all sound or repaired, 1 a file failed or was left faulty,\n"
        "2 a usage error.");
    app.get_formatter()->column_width(22);

    bool verbose = false;
    bool confirm = false;
    bool check = false;
    bool recursive = false;
    bool json = false;
    std::vector<std::string> paths;
    app.add_flag("-v,--verbose", verbose, "Log every step of every file");
    app.add_flag("-c,--confirm", confirm, "Ask before writing each repaired file");
    app.add_flag("--check", check, "Examine and log, but write nothing");
    app.add_flag("-r,--recursive", recursive, "Also check every folder below a folder");
    app.add_flag("--json", json, "Write the findings as JSON Lines, one object an event");
    app.add_option("PATH", paths, "Folder, file or folder text to check");

    try {
        app.parse(argc, argv);
        // Checked after the parse, so that a bad option is reported as itself.
        if (paths.empty()) {
            throw CLI::RequiredError("PATH");
        }
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? kExitSound : kExitUsage;
    }

    const RunFlags flags{.verbose = verbose, .confirm = confirm, .write = !check};
    ConsoleFrontEnd console(in, out, err, outIsTerminal, verbose,
                            json ? Printer::kJson : Printer::kLog);
    RunSummary total;
    for (const std::string& path : paths) {
        if (host.IsFile(path)) {
            total.Add(FileRun(path, flags, console, host));
            continue;
        }
        const std::string text = *DirectoryTextFor(path, host, NotAFolder::kPrefix);
        const bool walk = recursive && host.IsFolder(path);
        const RunSummary summary =
            walk ? TreeRun(text, flags, console, host) : FolderRun(text, flags, console, host);
        total.Add(summary);
        if (summary.folderMissing && console.logFailure().empty()) {
            console.Flush();
            err << kProgram << ": " << path << ": "
                << std::make_error_code(std::errc::no_such_file_or_directory).message()
                << std::endl;
        }
        if (!console.BeforeFile()) {
            break;
        }
    }
    console.Summary(total.counts);
    if (!console.Flush()) {
        err << kProgram << ": cannot write the log: " << console.logFailure() << std::endl;
        return kExitFaulty;
    }
    return total.AllSound() ? kExitSound : kExitFaulty;
}

}  // namespace quarvane
