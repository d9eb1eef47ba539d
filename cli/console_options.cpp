#include "quarvane/console_options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "quarvane/catalog.h"
#include "quarvane/version.h"

namespace quarvane {

namespace {

constexpr std::string_view kProgram = "quarvane-cli";
constexpr std::string_view kCopyright = "Copyright (C) 2026 The Quarvane developers.";

enum LongOnly { kCheck = 256, kJson, kVersion };

constexpr std::array<option, 8> kOptions = {{
    {"verbose", no_argument, nullptr, 'v'},
    {"confirm", no_argument, nullptr, 'c'},
    {"check", no_argument, nullptr, kCheck},
    {"recursive", no_argument, nullptr, 'r'},
    {"json", no_argument, nullptr, kJson},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
}};

// Text broken at blanks into lines of at most `columns` characters, each UTF-8
// sequence one character.
std::string Wrapped(std::string_view text, std::size_t columns) {
    const auto width = [](std::string_view word) {
        return static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    std::string out;
    std::size_t line = 0;  // the characters of the line so far
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        if (line > 0) {
            const bool breaks = line + 1 + width(word) > columns;
            out.push_back(breaks ? '\n' : ' ');
            line = breaks ? 0 : line + 1;
        }
        out.append(word);
        line += width(word);
        at = end + 1;
    }
    return out;
}

// The help's parts, each as a translator sees it.
std::string Licence() {
    return Tr(
        "License MIT: <https://opensource.org/licenses/MIT>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n");
}

std::string Help() {
    std::string help = Wrapped(Tr(std::string(kDescription).c_str()), 80) + "\n\n";
    help += Tr("Usage: quarvane-cli [OPTION]... [--] PATH...\n");
    help += "\n";
    help +=
        Tr("Options:\n"
           "  -v, --verbose     log every step of every file\n"
           "  -c, --confirm     ask before writing each repaired file\n"
           "      --check       examine and log, but write nothing\n"
           "  -r, --recursive   also check every folder below a folder\n"
           "      --json        write the findings as JSON Lines, one object an event\n"
           "  -h, --help        show this help and exit\n"
           "      --version     show the version and exit\n");
    help += "\n";
    help +=
        Tr("Each PATH is a folder, a file, or a folder text ending in a name prefix, as in\n"
           "the window (~/calc/ab checks the files of ~/calc whose names begin with ab).\n");
    help += "\n";
    help +=
        Tr("Examples:\n"
           "  quarvane-cli ~/calc              repair every .8xp file in ~/calc\n"
           "  quarvane-cli --check -r ~/calc   report, without writing, down the whole tree\n"
           "  quarvane-cli -c ~/calc/*.8xp     ask before writing each repaired file\n");
    help += "\n";
    help +=
        Tr("Exit status: 0 if every file was sound or was repaired, 1 if a file was left\n"
           "faulty or could not be checked as a program, 2 if there was trouble (a file or\n"
           "folder that could not be read or written, a PATH that names nothing, a usage\n"
           "error, a log that could not be written).\n");
    return help;
}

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
    std::vector<std::string_view> found;
    for (const option& o : kOptions) {
        if (o.name != nullptr && std::string_view(o.name).starts_with(name)) {
            found.emplace_back(o.name);
        }
    }
    return found;
}

// What getopt_long refused, in GNU's words.
ParsedCommandLine Refused(std::string_view argument, int option) {
    if (!argument.starts_with("--")) {
        return UsageError(i18n::Format(Tr("invalid option -- '{option}'"),
                                       {{"option", std::string(1, static_cast<char>(option))}}));
    }
    const std::string_view written = argument.substr(0, argument.find('='));
    if (option != 0) {
        const std::vector<std::string_view> meant = Matching(written.substr(2));
        const std::string name =
            meant.size() == 1 ? std::string(meant[0]) : std::string(written.substr(2));
        return UsageError(
            i18n::Format(Tr("option '--{option}' doesn't allow an argument"), {{"option", name}}));
    }
    if (Matching(written.substr(2)).size() > 1) {
        return UsageError(
            i18n::Format(Tr("option '{option}' is ambiguous"), {{"option", written}}));
    }
    return UsageError(i18n::Format(Tr("unrecognized option '{option}'"), {{"option", argument}}));
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
#ifdef _WIN32
    // "/?" alone asks for the help, as Windows programs take it; any other text that
    // begins with "/" is a path (only "-" and "--" begin options).
    if (argc == 2 && std::string_view(argv[1]) == "/?") {
        const char* const help[] = {argv[0], "--help"};
        return ParseCommandLine(2, help);
    }
#endif
    // getopt_long moves operands after the options, so it works on a copy.
    std::vector<std::string> words(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& word : words) {
        args.push_back(word.data());
    }
    args.push_back(nullptr);
    ConsoleOptions options;
    opterr = 0;
    optind = 0;  // a new scan, whatever an earlier one left
    while (true) {
        const int got = getopt_long(argc, args.data(), "vcrh", kOptions.data(), nullptr);
        if (got == -1) {
            break;
        }
        switch (got) {
            case 'v':
                options.verbose = true;
                break;
            case 'c':
                options.confirm = true;
                break;
            case kCheck:
                options.check = true;
                break;
            case 'r':
                options.recursive = true;
                break;
            case kJson:
                options.json = true;
                break;
            case 'h': {
                ParsedCommandLine parsed;
                parsed.out = Help();
                return parsed;
            }
            case kVersion: {
                ParsedCommandLine parsed;
                parsed.out = std::string(kProgram) + " (" + std::string(kAppName) + ") " +
                             std::string(kVersionText) + "\n" + std::string(kCopyright) + "\n" +
                             Licence();
                return parsed;
            }
            default:
                return Refused(args[static_cast<std::size_t>(optind - 1)], optopt);
        }
    }
    for (int i = optind; i < argc; ++i) {
        options.paths.emplace_back(args[static_cast<std::size_t>(i)]);
    }
    if (options.paths.empty()) {
        return UsageError(Tr("missing PATH operand"));
    }
    ParsedCommandLine parsed;
    parsed.options = std::move(options);
    return parsed;
}

}  // namespace quarvane
