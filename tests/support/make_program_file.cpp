// make_program_file OUT [--bad-header] [--bad-checksum] [--var-header=N] [--version=N]
//                       [--flag=N] [--size=N] [--type=N]
// Writes a program file, for tests, fuzzing seeds and benchmarks that work from a shell.

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "program_image.h"
#include "temp_folder.h"

namespace {

// Base 0 lets strtoul take 0x3F as hexadecimal and 017 as octal. Text that is no number gives 0
// and still returns true. strtoul reads up to a terminating null, which is there because `arg`
// views a whole argv string.
bool Value(std::string_view arg, std::string_view name, unsigned long& value) {
    if (!arg.starts_with(name)) {
        return false;
    }
    value = std::strtoul(arg.data() + name.size(), nullptr, 0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_program_file OUT [--bad-header] [--bad-checksum] "
                     "[--var-header=N] [--version=N] [--flag=N] [--size=N] [--type=N]\n";
        return 2;
    }
    quarvane::test::ProgramImage image;
    unsigned long size = 0;
    bool badChecksum = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        unsigned long value = 0;
        if (arg == "--bad-header") {
            image.program = {0xBB, 0x06, 0xAF, 0x30, 0xC9};
        } else if (arg == "--bad-checksum") {
            badChecksum = true;
        } else if (Value(arg, "--var-header=", value)) {
            // The cast keeps the low 16 bits, so 65549 becomes 13; the one-byte options keep the
            // low 8, so 260 becomes 4.
            image.varHeaderLength = static_cast<std::uint16_t>(value);
        } else if (Value(arg, "--version=", value)) {
            image.version = static_cast<std::uint8_t>(value);
        } else if (Value(arg, "--flag=", value)) {
            image.flag = static_cast<std::uint8_t>(value);
        } else if (Value(arg, "--type=", value)) {
            image.type = static_cast<std::uint8_t>(value);
        } else if (!Value(arg, "--size=", size)) {
            std::cerr << "make_program_file: unknown option " << arg << "\n";
            return 2;
        }
    }
    // Measured after the loop, so that --size works the same wherever it stands among the options.
    // With a minimal file of 80 bytes, --size=100 appends 20 bytes to the program; a size at or
    // below the minimum changes nothing.
    const std::size_t minimal = image.Build().size();
    if (size > minimal) {
        image.program.resize(image.program.size() + (size - minimal), 0x3F);
    }
    image.wrongChecksum = badChecksum;
    quarvane::test::WriteFile(argv[1], image.Build());
    return 0;
}
