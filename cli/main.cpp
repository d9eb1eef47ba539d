#include <iostream>

#include "quarvane/console_app.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return quarvane::RunConsole(argc, argv, std::cin, std::cout, std::cerr);
}
