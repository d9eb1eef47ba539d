// quarvane_completions bash|zsh|fish: writes quarvane-cli's completion file for that shell.

#include <iostream>
#include <string_view>

#include "quarvane/completions.h"

int main(int argc, char** argv) {
    const std::string_view shell = argc == 2 ? argv[1] : "";
    if (shell != "bash" && shell != "zsh" && shell != "fish") {
        std::cerr << "usage: quarvane_completions bash|zsh|fish\n";
        return 2;
    }
    // The check above lets only three names through, so the last branch means fish; another shell
    // needs a change in both places.
    std::cout << (shell == "bash"  ? quarvane::BashCompletion()
                  : shell == "zsh" ? quarvane::ZshCompletion()
                                   : quarvane::FishCompletion());
    // Flushing before the test makes a late write error, such as a full disk, end in status 1.
    return std::cout.flush() ? 0 : 1;
}
