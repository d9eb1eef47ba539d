#pragma once

#include <istream>
#include <ostream>

#include "quarvane/file_system.h"

namespace quarvane {

// quarvane-cli [--verbose] [--confirm] [--check] [--recursive] [--] PATH...
// Exit status: 0 all sound or repaired, 1 a file failed or was left unrepaired,
// 2 a usage error.
// On a terminal (`outIsTerminal`, `errIsTerminal`) names are shown with their control
// characters and invalid bytes as "?"; elsewhere byte for byte.
int RunConsole(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err, Host& host, bool outIsTerminal, bool errIsTerminal = false);

}  // namespace quarvane
