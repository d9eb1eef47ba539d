/*
 * Makes the generated parts of the manual and sets them into a template. FilledTemplate drives it:
 * it walks the template line by line, copies plain lines, and swaps a line that is exactly a known
 * placeholder for the text of one of the other three public functions. Two of those build troff
 * paragraphs from the option and outcome tables, and the third cuts its part out of the console's
 * help text. Each part ends with a line feed, so parts and lines can be appended one after
 * another.
 */
#include "quarvane/manual.h"

#include <stdexcept>
#include <vector>

#include "quarvane/console_options.h"
#include "quarvane/option_table.h"
#include "quarvane/outcome_table.h"

namespace quarvane {

namespace {

// A name as troff sets it: a dash is "\-", which man keeps a minus sign in every font.
std::string Troff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// Words set alternately in the first font and in roman by `macro` ("B" gives .BR):
// "a, b and c" with the words in bold.
std::string Listed(const std::vector<std::string>& words, char font) {
    std::string line = std::string(".") + font + 'R';
    for (std::size_t i = 0; i < words.size(); ++i) {
        line += " " + words[i];
        // With three words the separators are a comma after the first, "and" after the second and
        // nothing after the last; a single word gets none. Each separator is a quoted argument of
        // its own, which keeps the words on the macro's first font.
        if (i + 2 < words.size()) {
            line += " \", \"";
        } else if (i + 2 == words.size()) {
            line += " \" and \"";
        }
    }
    return line;
}

// The tag of an option's paragraph: its names, and its value's name in italics.
std::string Tag(const OptionSpec& o) {
    std::vector<std::string> names;
    if (o.letter != 0) {
        names.push_back(Troff(std::string("-") + o.letter));
    }
    names.push_back(Troff("--" + std::string(o.name)));
    // A row with the same code but no manual text is a further name of this option. ManualOptions
    // gives such a row no paragraph, so this is where its name appears.
    for (const OptionSpec& alias : kOptionTable) {
        if (alias.code == o.code && alias.manual.empty()) {
            names.push_back(Troff("--" + std::string(alias.name)));
        }
    }
    // The names are joined inside one quoted argument to keep their spaces, and the "=" follows
    // only the last: -x, --name=VALUE.
    if (!o.argument.empty()) {
        std::string joined;
        for (const std::string& name : names) {
            joined += (joined.empty() ? "" : ", ") + name;
        }
        return ".BI \"" + joined + "=\" " + std::string(o.argument);
    }
    if (names.size() == 1) {
        return ".B " + names[0];
    }
    std::string line = ".BR";
    for (std::size_t i = 0; i < names.size(); ++i) {
        line += (i == 0 ? " " : " \", \" ") + names[i];
    }
    return line;
}

// "@NAME@", a name of capitals and underscores: a part to fill in.
bool IsPlaceholder(std::string_view line) {
    // At least three characters, so that "@" and "@@" stay ordinary text.
    if (line.size() < 3 || !line.starts_with('@') || !line.ends_with('@')) {
        return false;
    }
    for (const char c : line.substr(1, line.size() - 2)) {
        if ((c < 'A' || c > 'Z') && c != '_') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ManualOptions() {
    std::string out;
    for (const OptionSpec& o : kOptionTable) {
        if (!o.manual.empty()) {
            out += ".TP\n" + Tag(o) + "\n" + std::string(o.manual) + "\n";
        }
    }
    out += ".TP\n.B \\-\\-\nEnd the options, so that a\n.I PATH\nmay begin with a dash.\n";
    return out;
}

std::string ManualExitStatus() {
    std::string out;
    for (const StatusRow& status : kStatusTable) {
        out +=
            ".TP\n.B " + std::to_string(status.status) + "\n" + std::string(status.manual) + "\n";
        std::vector<std::string> outcomes;
        for (const OutcomeRow& row : kOutcomeTable) {
            if (row.status == status.status) {
                outcomes.push_back(Troff(row.name));
            }
        }
        // A status that no outcome maps to gets no such line. The closing period is one more
        // argument after the last bold word, so it is set in roman with no space before it.
        if (!outcomes.empty()) {
            out += (outcomes.size() == 1 ? "Outcome:\n" : "Outcomes:\n") + Listed(outcomes, 'B') +
                   " .\n";
        }
    }
    // These rows are fixed text: 130 is 128 + 2 for SIGINT, 143 is 128 + 15 for SIGTERM.
    out +=
        ".TP\n.B 128 + N\nThe signal\n.I N\nstopped the run (130 for\n.BR SIGINT ,\n143 for\n"
        ".BR SIGTERM ).\n"
        ".TP\n.B 0xC000013A\nOn Windows, Ctrl+C or Ctrl+Break stopped the run: the status\n"
        ".RB ( STATUS_CONTROL_C_EXIT )\nthat Windows programs end with then.\n";
    return out;
}

std::string HelpUsageAndOptions() {
    const std::string help = HelpText();
    const std::size_t usage = help.find("Usage:");
    // The options end at the first blank line after their heading. A missing heading gives npos,
    // and a search from there gives npos again, so the check below covers both.
    const std::size_t options = help.find("\n\n", help.find("\nOptions:\n"));
    if (usage == std::string::npos || options == std::string::npos) {
        throw std::logic_error("the help has no usage and options");
    }
    // The + 1 keeps the line feed of the last option's line and drops the blank line.
    return help.substr(usage, options + 1 - usage);
}

std::string FilledTemplate(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a line feed uses up the rest of the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line == "@OPTIONS@") {
            out += ManualOptions();
        } else if (line == "@EXIT_STATUS@") {
            out += ManualExitStatus();
        } else if (line == "@HELP_OPTIONS@") {
            // Tested after the known names, so a misspelt placeholder stops the build of the
            // manual instead of being printed in it.
            out += HelpUsageAndOptions();
        } else if (IsPlaceholder(line)) {
            throw std::invalid_argument("no part is called " + std::string(line));
        } else {
            out.append(line).append("\n");
        }
    }
    return out;
}

}  // namespace quarvane
