// make_program_file OUT [--bad-header] [--bad-checksum]: writes a small program file,
// for tests that drive the programs from a shell.

#include <cstring>
#include <iostream>

#include "program_image.h"
#include "temp_folder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_program_file OUT [--bad-header] [--bad-checksum]\n";
        return 2;
    }
    quarvane::test::ProgramImage image;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bad-header") == 0) {
            image.program = {0xBB, 0x06, 0xAF, 0x30, 0xC9};
        } else if (std::strcmp(argv[i], "--bad-checksum") == 0) {
            image.wrongChecksum = true;
        }
    }
    quarvane::test::WriteFile(argv[1], image.Build());
    return 0;
}
