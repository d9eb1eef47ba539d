#pragma once

// The shell completions of quarvane-cli, made from its table of options when the
// program is built: the options, the file each takes, and paths for the operands.

#include <string>

namespace quarvane {

// A bash completion file, for bash-completion's completions folder.
std::string BashCompletion();
// A zsh completion function file (_quarvane-cli), for zsh's vendor completions.
std::string ZshCompletion();
// A fish completion file, for fish's vendor completions folder.
std::string FishCompletion();

}  // namespace quarvane
