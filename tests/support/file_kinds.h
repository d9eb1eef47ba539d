#pragma once

// Files of every kind a folder of calculator files may hold beside programs, each one
// a well-made file of its kind, so that only the signature or the type tells them apart.

#include <cstdint>
#include <span>

#include "program_image.h"

namespace quarvane::test {

struct FileKind {
    const char* name;
    const char* signature;  // the first ten bytes
    std::uint8_t type;      // the variable's type, byte 59
    std::uint16_t varHeaderLength;
    bool program;  // a TI-83 Plus program or protected program
};

// Programs (both header forms), an AppVar, lists, a file without a signature, a TI-83
// file, and a program type under a signature whose end is wrong.
std::span<const FileKind> FileKinds();

// The kind's file; `faulty` gives it the bad shell header and a wrong checksum.
Bytes FileOf(const FileKind& kind, bool faulty);

}  // namespace quarvane::test
