/*
 * Holds a constant table of file kinds and builds a file from a row by filling in a ProgramImage
 * and calling its Build.
 */
#include "file_kinds.h"

namespace quarvane::test {

namespace {

constexpr const char* kPlus = "**TI83F*\x1A\x0A";

constexpr FileKind kKinds[] = {
    {"program", kPlus, 0x05, 13, true},
    {"protected_program", kPlus, 0x06, 13, true},
    {"program_short_header", kPlus, 0x05, 11, true},
    {"appvar", kPlus, 0x15, 13, false},
    {"list", kPlus, 0x01, 13, false},
    {"list_short_header", kPlus, 0x01, 11, false},
    {"no_signature", "\0\0\0\0\0\0\0\0\0\0", 0x06, 13, false},
    {"ti83_signature", "**TI83**\x1A\x0A", 0x06, 13, false},
    {"signature_end_wrong", "**TI83F*\x1A\x0D", 0x05, 13, false},
};

}  // namespace

std::span<const FileKind> FileKinds() {
    return kKinds;
}

Bytes FileOf(const FileKind& kind, bool faulty) {
    ProgramImage image;
    // The length is given because one signature starts with zero bytes, and a plain C string would
    // end at the first of them.
    image.signature.assign(kind.signature, 10);
    image.type = kind.type;
    image.varHeaderLength = kind.varHeaderLength;
    if (faulty) {
        image.program = {0xBB, 0x06, 0xAF, 0x30, 0xC9};
        image.wrongChecksum = true;
    }
    return image.Build();
}

}  // namespace quarvane::test
