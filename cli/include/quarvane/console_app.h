#pragma once

#include <istream>
#include <ostream>

#include "quarvane/file_system.h"

namespace quarvane {

// quarvane-cli [OPTION]... [--] PATH... (the options as --help gives them).
// Exit status: the highest of the outcomes' statuses (outcome_table.h) and 2 for
// a path that names nothing, a folder that cannot be listed, a usage error or a log
// that cannot be written.
// On a terminal (`outIsTerminal`, `errIsTerminal`) names are shown with their control
// characters and invalid bytes as "?"; elsewhere byte for byte.
int RunConsole(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err, Host& host, bool outIsTerminal, bool errIsTerminal = false);

}  // namespace quarvane
