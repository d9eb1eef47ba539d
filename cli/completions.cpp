#include "quarvane/completions.h"

#include <initializer_list>
#include <string_view>

#include "quarvane/option_table.h"

namespace quarvane {

namespace {

constexpr std::string_view kMadeFrom =
    "# made from quarvane-cli's table of options when it was built: do not edit\n";

// The parts joined. (GCC 12 warns, wrongly, of overlapping copies in `"text" + string`.)
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts) {
        out.append(part);
    }
    return out;
}

// Every name of an option as the shell offers it: "--name=" for one with a value.
std::string OptionWords() {
    std::string words;
    for (const OptionSpec& o : kOptionTable) {
        if (o.letter != 0) {
            words.append(" -").push_back(o.letter);
        }
        words.append(" --").append(o.name).append(o.argument.empty() ? "" : "=");
    }
    return words.substr(1);
}

// A text inside single quotes, for the shell.
std::string Quoted(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out;
}

// An option's description for zsh's _arguments, where brackets and colons mean more.
std::string ZshDescription(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return Quoted(out);
}

// A text inside fish's single quotes, where a backslash escapes a quote or itself.
std::string FishQuoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "'";
}

}  // namespace

std::string BashCompletion() {
    std::string valued;  // the options that take a file
    for (const OptionSpec& o : kOptionTable) {
        if (!o.argument.empty()) {
            valued.append(valued.empty() ? "" : " | ").append("--").append(o.name);
        }
    }
    std::string out = "# bash completion for quarvane-cli\n";
    out += kMadeFrom;
    out +=
        Cat({"_quarvane_cli() {\n"
             "    local cur prev words cword split\n"
             "    _init_completion -s || return\n"
             "\n"
             "    case $prev in\n"
             "        ",
             valued,
             ")\n"
             "            _filedir\n"
             "            return\n"
             "            ;;\n"
             "    esac\n"
             "    $split && return\n"
             "\n"
             "    if [[ $cur == -* ]]; then\n"
             "        COMPREPLY=($(compgen -W '",
             OptionWords(),
             "' -- \"$cur\"))\n"
             "        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
             "        return\n"
             "    fi\n"
             "    _filedir\n"
             "} &&\n"
             "    complete -F _quarvane_cli quarvane-cli\n"});
    return out;
}

std::string ZshCompletion() {
    std::string out = "#compdef quarvane-cli\n# zsh completion for quarvane-cli\n";
    out += kMadeFrom;
    out += "\n_arguments -s -S";
    for (const OptionSpec& o : kOptionTable) {
        if (o.help.empty()) {
            continue;  // an alias: written with the option it names
        }
        std::string names;
        for (const OptionSpec& other : kOptionTable) {
            if (other.code == o.code) {
                if (other.letter != 0) {
                    names.append(" -").push_back(other.letter);
                }
                names.append(" --").append(other.name);
            }
        }
        names = names.substr(1);
        // Help and the version end the command line; the others exclude their own names.
        const bool ends = o.code == kOptionHelp || o.code == kOptionVersion;
        // A list of names stands in for the operands.
        const bool list = o.code == kOptionFiles0From;
        std::string arg = Cat({"'(", ends ? "- *" : list ? "* " : "", ends ? "" : names, ")'"});
        const bool several = names.find(' ') != std::string::npos;
        std::string each;
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t end = std::min(names.find(' ', at), names.size());
            each.append(each.empty() ? "" : ",").append(names, at, end - at);
            if (!o.argument.empty()) {
                each += '=';
            }
            at = end + 1;
        }
        arg += several ? Cat({"{", each, "}"}) : each;
        arg += Cat({"'[", ZshDescription(o.help), "]"});
        if (!o.argument.empty()) {
            arg += Cat({":", Quoted(o.argument), ":_files"});
        }
        out += Cat({" \\\n    ", arg, "'"});
    }
    out += " \\\n    '*:path:_files'\n";
    return out;
}

std::string FishCompletion() {
    std::string out = "# fish completion for quarvane-cli\n";
    out += kMadeFrom;
    for (const OptionSpec& o : kOptionTable) {
        // An alias says what the option it names says.
        std::string_view help = o.help;
        for (const OptionSpec& named : kOptionTable) {
            if (help.empty() && named.code == o.code) {
                help = named.help;
            }
        }
        out += "complete -c quarvane-cli";
        if (o.letter != 0) {
            out.append(" -s ").push_back(o.letter);
        }
        out.append(" -l ").append(o.name);
        // An option with a value takes a file; the operands are paths, fish's default.
        out += o.argument.empty() ? "" : " -r -F";
        out.append(" -d ").append(FishQuoted(help)).append("\n");
    }
    return out;
}

}  // namespace quarvane
