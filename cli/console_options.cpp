/*
 * Turns the program's arguments into a ParsedCommandLine and builds the text of --help, both from
 * kOptionTable. ParseCommandLine makes getopt_long's tables from the rows, scans a copy of the
 * arguments, and then checks which options may stand together. The result either carries options
 * for a run, or leaves them empty and holds the finished text and exit status instead. Wrong usage
 * ends in UsageError, by way of Refused when getopt_long itself rejected an argument. The scan
 * works through getopt_long's process-wide optind, opterr, optopt and optarg, so those are read
 * before another scan can begin.
 */
#include "quarvane/console_options.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>

#include "quarvane/catalog.h"
#include "quarvane/messages.h"
#include "quarvane/option_table.h"
#include "quarvane/version.h"

namespace quarvane {

namespace {

constexpr std::string_view kProgram = "quarvane-cli";

// The options section of --help: each option's names, its sentence in a column.
std::string OptionsHelp() {
    constexpr std::size_t kColumn = 26;
    const std::string indent(kColumn, ' ');
    std::string out = Tr("Options:\n");
    for (const OptionSpec& o : kOptionTable) {
        if (o.help.empty()) {
            continue;  // an alias, shown beside the option it names
        }
        // Six blanks before the dashes leave room for a short name: with 'v' the indexes 2 to 4
        // turn this into "  -v, --", so long names line up whether or not there is a letter.
        std::string names = "      --";
        if (o.letter != 0) {
            names[2] = '-';
            names[3] = o.letter;
            names[4] = ',';
        }
        names.append(o.name);
        if (!o.argument.empty()) {
            names.append("=").append(Tr(std::string(o.argument).c_str()));
        }
        // An alias is found by its shared code and empty help, so "--dry-run" joins the row of
        // "--check" wherever it stands in the table.
        for (const OptionSpec& alias : kOptionTable) {
            if (alias.code == o.code && alias.help.empty()) {
                names.append(", --").append(alias.name);
            }
        }
        // At least two blanks part the names from the sentence. "  -n, --check, --dry-run" has 24
        // characters and comes to 26, which just fits; one more would make 27, and the names then
        // get a line of their own with the sentence below, at the column.
        names.resize(std::max(names.size() + 2, kColumn), ' ');
        if (names.size() > kColumn) {
            names = names.substr(0, names.size() - 2) + "\n" + indent;
        }
        std::string text = msg::Wrapped(Tr(std::string(o.help).c_str()), 80 - kColumn);
        // Continuation lines are moved to the column after wrapping, which is why the wrap width
        // is 80 - 26 = 54. The search resumes past the inserted blanks.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
            text.insert(at + 1, indent);
            at += indent.size() + 1;
        }
        out += names + text + "\n";
    }
    return out;
}

// Leaves `options` empty, which tells the caller that there is nothing to run, and sets status 2.
// The message gets the program's name in front and the hint about --help on a line after it.
ParsedCommandLine UsageError(const std::string& message) {
    ParsedCommandLine parsed;
    parsed.exitCode = 2;
    parsed.err =
        std::string(kProgram) + ": " + message + "\n" +
        i18n::Format(Tr("Try '{program} --help' for more information."), {{"program", kProgram}}) +
        "\n";
    return parsed;
}

// The long options that an abbreviated one could mean.
std::vector<std::string_view> Matching(std::string_view name) {
    // Aliases count too, as they do for getopt_long: "ver" finds both "verbose" and "version",
    // "dry" only "dry-run".
    std::vector<std::string_view> found;
    for (const OptionSpec& o : kOptionTable) {
        if (o.name.starts_with(name)) {
            found.push_back(o.name);
        }
    }
    return found;
}

const OptionSpec* WithCode(int code) {
    // The first row with the code wins, so an alias's code gives the option it stands for, as long
    // as the alias comes later in the table.
    const auto* found = std::find_if(kOptionTable.begin(), kOptionTable.end(),
                                     [code](const OptionSpec& o) { return o.code == code; });
    return found != kOptionTable.end() ? found : nullptr;
}

// What getopt_long refused, in GNU's words. `optopt` is the code of a long option
// whose value was wrong, the letter that no option has, or 0 for a long name that
// names no option or more than one; `last` the argument getopt_long took last.
ParsedCommandLine Refused(std::string_view last, int option) {
    const OptionSpec* known = option != 0 ? WithCode(option) : nullptr;
    if (option != 0 && known == nullptr) {
        // A letter no option has, maybe in a cluster of letters (-xv), whose argument
        // getopt_long has not passed yet.
        return UsageError(i18n::Format(Tr("invalid option -- '{option}'"),
                                       {{"option", std::string(1, static_cast<char>(option))}}));
    }
    // Drops a "=value" part, so that "--check=1" is looked up as "--check".
    const std::string_view written = last.substr(0, last.find('='));
    if (known != nullptr) {
        // The code alone cannot tell an alias from its option: for "--dry=1" it leads to "check",
        // while the typed text leads to "dry-run", the name to report. The table's name serves
        // when the text does not settle on one.
        const std::vector<std::string_view> meant = Matching(written.substr(2));
        const std::string name =
            meant.size() == 1 ? std::string(meant[0]) : std::string(known->name);
        return UsageError(i18n::Format(known->argument.empty()
                                           ? Tr("option '--{option}' doesn't allow an argument")
                                           : Tr("option '--{option}' requires an argument"),
                                       {{"option", name}}));
    }
    if (Matching(written.substr(2)).size() > 1) {
        return UsageError(
            i18n::Format(Tr("option '{option}' is ambiguous"), {{"option", written}}));
    }
    return UsageError(i18n::Format(Tr("unrecognized option '{option}'"), {{"option", last}}));
}

}  // namespace

std::string HelpText() {
    std::string help =
        Tr("Usage: quarvane-cli [OPTION]... [--] PATH...\n"
           "  or:  quarvane-cli [OPTION]... --files0-from=FILE\n");
    help += msg::Wrapped(Tr(std::string(kDescription).c_str()), 80) + "\n";
    help.append("\n").append(OptionsHelp()).append("\n");
#ifdef _WIN32
    // No shell expands a pattern, and "~" is not the home folder.
    help +=
        Tr("Each PATH is a folder, a file, or a folder text ending in a name prefix, as in\n"
           "the window (D:\\calc\\ab checks the files of D:\\calc whose names begin with\n"
           "ab). A \"*\" or \"?\" in a PATH's last part matches the names of its folder.\n");
    help += "\n";
    help +=
        Tr("Examples:\n"
           "  quarvane-cli D:\\calc              repair every .8xp file in D:\\calc\n"
           "  quarvane-cli --check -r \"%USERPROFILE%\\Documents\\calc\"\n"
           "                                   report, without writing, down the whole tree\n"
           "  quarvane-cli -c D:\\calc\\*.8xp     ask before writing each repaired file\n");
#else
    help +=
        Tr("Each PATH is a folder, a file, or a folder text ending in a name prefix, as in\n"
           "the window (~/calc/ab checks the files of ~/calc whose names begin with ab).\n");
    help += "\n";
    help +=
        Tr("Examples:\n"
           "  quarvane-cli ~/calc              repair every .8xp file in ~/calc\n"
           "  quarvane-cli --check -r ~/calc   report, without writing, down the whole tree\n"
           "  quarvane-cli -c ~/calc/*.8xp     ask before writing each repaired file\n"
           "  find ~/calc -iname '*.8xp' -print0 | quarvane-cli -n --files0-from=-\n"
           "                                   report on the files find names, as one run\n");
#endif
    help += "\n";
    help +=
        Tr("Exit status: 0 if every file was sound or was repaired, 1 if a file was left\n"
           "faulty or could not be checked as a program, 2 if there was trouble (a file or\n"
           "folder that could not be read or written, a PATH that names nothing, a usage\n"
           "error, a log that could not be written).\n");
    return help + "\n" + msg::ReportingText();
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
#ifdef _WIN32
    // "/?" alone asks for the help, as Windows programs take it; any other text that
    // begins with "/" is a path (only "-" and "--" begin options).
    if (argc == 2 && std::string_view(argv[1]) == "/?") {
        // Goes through the ordinary scan as if --help had been typed; the new argument is not
        // "/?", so this recurses only once.
        const char* const help[] = {argv[0], "--help"};
        return ParseCommandLine(2, help);
    }
#endif
    std::vector<option> longOptions;
    std::string letters;
    for (const OptionSpec& o : kOptionTable) {
        const int takes = o.argument.empty() ? no_argument : required_argument;
        // getopt_long reads the name as a C string, which holds because the table's names are
        // views of whole string literals. With a null flag pointer it returns the code itself, and
        // codes from 256 up cannot be mistaken for a letter.
        longOptions.push_back({o.name.data(), takes, nullptr, o.code});
        if (o.letter != 0) {
            // A colon after a letter marks one that takes a value. The present table gives
            // "vcnrlh", since --files0-from, the one option with a value, has no letter.
            letters += o.letter;
            letters += takes == no_argument ? "" : ":";
        }
    }
    // The all-zero entry marks the end of the array for getopt_long.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    // getopt_long moves operands after the options, so it works on a copy.
    std::vector<std::string> words(argv, argv + argc);
    // These point into `words`, which must stay unchanged in size and outlive the scan; `optarg`
    // points there as well.
    std::vector<char*> args;
    for (std::string& word : words) {
        args.push_back(word.data());
    }
    args.push_back(nullptr);
    ConsoleOptions options;
    // Silences getopt_long's own messages, since Refused words them and returns them in `err`.
    opterr = 0;
    optind = 0;  // a new scan, whatever an earlier one left
    while (true) {
        const int got =
            getopt_long(argc, args.data(), letters.c_str(), longOptions.data(), nullptr);
        if (got == -1) {
            break;
        }
        // A new row in the table also needs a case here, or its option ends in the default branch
        // as a refusal.
        switch (got) {
            case kOptionVerbose:
                options.verbose = true;
                break;
            case kOptionConfirm:
                options.confirm = true;
                break;
            case kOptionCheck:
                options.check = true;
                break;
            case kOptionRecursive:
                options.recursive = true;
                break;
            case kOptionJson:
                options.json = true;
                break;
            case kOptionList:
                options.list = true;
                // A listing writes nothing, so it switches on checking as well.
                options.check = true;
                break;
            case kOptionFiles0From:
                // Copied into the options, because `optarg` points into the local words. Given
                // twice, the last one counts.
                options.files0From = optarg;
                break;
            case kOptionHelp: {
                ParsedCommandLine parsed;
                // Returns at once: whatever follows --help is not looked at, while a bad option
                // before it has already been refused.
                parsed.out = HelpText();
                return parsed;
            }
            case kOptionVersion: {
                ParsedCommandLine parsed;
                parsed.out = msg::VersionText(kProgram);
                return parsed;
            }
            default:
                // `optind` is the next argument to be read, so the one before it is the long
                // option just refused, or its neighbour when a cluster of letters is not finished.
                return Refused(args[static_cast<std::size_t>(optind - 1)], optopt);
        }
    }
    // The operands now stand together at the end, in the order they were typed: "a -v b" has
    // become "-v a b".
    for (int i = optind; i < argc; ++i) {
        options.paths.emplace_back(args[static_cast<std::size_t>(i)]);
    }
    // Combinations are checked after the scan, so the order of the options does not matter and
    // --help still works beside a clash.
    if (options.list && options.json) {
        return UsageError(Tr("--list and --json cannot be combined"));
    }
    if (options.files0From) {
        // The names of a list are files; a list names no folder to walk.
        if (options.recursive) {
            return UsageError(Tr("--recursive and --files0-from cannot be combined"));
        }
        if (!options.paths.empty()) {
            return UsageError(
                i18n::Format(Tr("extra operand '{operand}'\n"
                                "file operands cannot be combined with --files0-from"),
                             {{"operand", options.paths.front()}}));
        }
        // Only "-" clashes with --confirm; a list read from a named file leaves standard input
        // free for the answers.
        if (*options.files0From == "-" && options.confirm) {
            return UsageError(
                Tr("--confirm reads its answers from standard input, which --files0-from=- "
                   "reads the names from"));
        }
    } else if (options.paths.empty()) {
        return UsageError(Tr("missing PATH operand"));
    }
    ParsedCommandLine parsed;
    // Filling `options` is what marks the command line as one to run; the status stays 0 and both
    // texts stay empty.
    parsed.options = std::move(options);
    return parsed;
}

}  // namespace quarvane
