/*
 * Looks at the first word after the program's name and turns a help or version request into a
 * text; for anything else it returns nothing, which lets the window open. The help is built from
 * separately translated pieces.
 */
#include "quarvane/window_command_line.h"

#include <string_view>

#include "quarvane/catalog.h"
#include "quarvane/messages.h"
#include "quarvane/version.h"

namespace quarvane {

namespace {

std::string Help() {
    std::string help =
        Tr("Usage: quarvane [PATH]\n"
           "  or:  quarvane --help | --version\n");
    // Translated first and wrapped after, since the line breaks depend on the translated words.
    help += msg::Wrapped(Tr(std::string(kDescription).c_str()), 80) + "\n\n";
    help +=
        Tr("Opens the window. PATH, a folder or a file in it, goes into the Directory box at\n"
           "the start, as a drop does.\n");
    help += "\n";
    help +=
        Tr("  -h, --help     Show this help and exit.\n"
           "      --version  Show the version and exit.\n");
    help += "\n";
    help += Tr("quarvane-cli does the same from the command line.\n");
    return help + "\n" + msg::ReportingText();
}

}  // namespace

// {"quarvane", "games", "--help"} gives nullopt, because only args[1], "games", is compared.
std::optional<std::string> AnswerWithoutWindow(const std::vector<std::string>& args) {
    // Only as the first word: "quarvane PATH" takes any other word as the path.
    const std::string_view word = args.size() > 1 ? std::string_view(args[1]) : "";
    if (word == "--help" || word == "-h") {
        return Help();
    }
    if (word == "--version") {
        return msg::VersionText("quarvane");
    }
    return std::nullopt;
}

}  // namespace quarvane
