#pragma once

// What the window answers without opening: --help (-h) and --version, on standard
// output, as the console program answers them, so that a shell, a packager or a
// desktop without a display gets them too.

#include <optional>
#include <string>
#include <vector>

namespace quarvane {

// The text for a command line that asks for the help or the version (its words,
// the program's name first), or nothing when the window is to open.
std::optional<std::string> AnswerWithoutWindow(const std::vector<std::string>& args);

}  // namespace quarvane
