// quarvane_manual TEMPLATE OUTPUT: writes OUTPUT from TEMPLATE with the parts that are
// made from quarvane-cli's tables filled in (see quarvane/manual.h).

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "quarvane/manual.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quarvane_manual TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "quarvane_manual: cannot read " << argv[1] << "\n";
        return 1;
    }
    try {
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << quarvane::FilledTemplate(text.str());
        if (!out.flush()) {
            std::cerr << "quarvane_manual: cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "quarvane_manual: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
