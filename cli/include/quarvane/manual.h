#pragma once

// The parts of quarvane-cli's documents that are made from its tables when the program
// is built: the manual's OPTIONS and EXIT STATUS sections from the option and outcome
// tables, and the usage and options of --help (in English) for the Windows README.

#include <string>
#include <string_view>

namespace quarvane {

// The body of the manual's OPTIONS section, in troff.
std::string ManualOptions();
// The body of the manual's EXIT STATUS section, in troff.
std::string ManualExitStatus();
// The usage and options of the English --help, as plain text.
std::string HelpUsageAndOptions();

// A document template with each line that reads "@OPTIONS@", "@EXIT_STATUS@" or
// "@HELP_OPTIONS@" replaced by that part. A line of another "@NAME@" (capitals and
// underscores) is an error.
std::string FilledTemplate(std::string_view text);

}  // namespace quarvane
