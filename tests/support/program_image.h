#pragma once

// Builds TI-83 Plus program files byte by byte, the way a linker would write them.

#include <cstdint>
#include <string>
#include <vector>

namespace quarvane::test {

using Bytes = std::vector<std::uint8_t>;

struct ProgramImage {
    std::string signature = std::string("**TI83F*\x1A\x0A", 10);  // the first ten bytes
    std::uint8_t type = 0x06;            // the variable's type: 5 program, 6 protected, 0x15 AppVar
    std::uint16_t varHeaderLength = 13;  // 11 or 13; anything else is written as given
    std::uint8_t version = 0;            // 13-byte header only
    std::uint8_t flag = 0;               // 13-byte header only; 0x80 archived
    std::string name = "PROG";
    Bytes program = {0xBB, 0x6D, 0xC9};  // the program's tokens or machine code
    bool wrongChecksum = false;

    Bytes Build() const;
};

// Offset of the program's first byte in an image built with this header length.
std::int32_t ProgramOffset(std::uint16_t varHeaderLength);

// The checksum stored in the last two bytes.
std::int32_t StoredChecksum(const Bytes& file);

// A file of exactly `length` bytes: a program image padded or cut to that length,
// with a right checksum.
Bytes FileOfLength(std::size_t length);

// Sets the checksum bytes to the sum of bytes 55..L-3.
void SetRightChecksum(Bytes& file);

// One file holding the variables of both: the second's data section after the first's.
Bytes TwoVariables(const ProgramImage& first, const ProgramImage& second);

// A small program with both faults, a bad shell header and a wrong checksum, and the
// same program as a repair must leave it.
Bytes FaultyProgram();
Bytes RepairedProgram();

}  // namespace quarvane::test
