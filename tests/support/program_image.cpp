/*
 * Builds a file as a 55-byte header, a data section and a two-byte sum, with every number low byte
 * first. The header is 10 signature bytes, a zero, 42 bytes of comment and, at 53 and 54, the
 * length of the data section. The other builders change bytes of a built image, so they must set
 * that length again when the size changes, and the checksum last of all.
 */
#include "program_image.h"

#include <cstring>

namespace quarvane::test {

namespace {

void PutWord(Bytes& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::int32_t SumFrom55(const Bytes& file) {
    std::uint32_t sum = 0;
    // The bound leaves out the last two bytes, where the sum itself is stored.
    for (std::size_t i = 55; i + 2 < file.size(); ++i) {
        sum = (sum + file[i]) & 0xFFFF;
    }
    return static_cast<std::int32_t>(sum);
}

}  // namespace

Bytes ProgramImage::Build() const {
    Bytes out(signature.begin(), signature.end());
    out.resize(10);
    out.push_back(0x00);
    const char comment[] = "Made by the Quarvane tests";
    Bytes commentField(42, 0);
    std::memcpy(commentField.data(), comment, sizeof comment - 1);
    out.insert(out.end(), commentField.begin(), commentField.end());

    Bytes data;
    const std::size_t varDataLength = program.size() + 2;
    PutWord(data, varHeaderLength);
    PutWord(data, varDataLength);
    data.push_back(type);
    Bytes nameField(8, 0);
    std::memcpy(nameField.data(), name.data(), std::min<std::size_t>(name.size(), 8));
    data.insert(data.end(), nameField.begin(), nameField.end());
    // Any other header length is written as given, but the layout is then that of 11 bytes,
    // without these two.
    if (varHeaderLength == 13) {
        data.push_back(version);
        data.push_back(flag);
    }
    PutWord(data, varDataLength);
    PutWord(data, program.size());
    data.insert(data.end(), program.begin(), program.end());

    PutWord(out, data.size());
    out.insert(out.end(), data.begin(), data.end());
    // Makes room for the sum, which SetRightChecksum writes over the last two bytes.
    out.resize(out.size() + 2);
    SetRightChecksum(out);
    if (wrongChecksum) {
        out[out.size() - 2] ^= 0x5A;
    }
    return out;
}

std::int32_t ProgramOffset(std::uint16_t varHeaderLength) {
    // Past the file header come the header length word, the variable's header and two length
    // words: 74 for a header of 13.
    return 55 + 2 + varHeaderLength + 4;
}

std::int32_t StoredChecksum(const Bytes& file) {
    return file[file.size() - 2] + 256 * file[file.size() - 1];
}

Bytes FileOfLength(std::size_t length) {
    ProgramImage image;
    const std::size_t minimal = image.Build().size();
    if (length > minimal) {
        // The default image has 79 bytes, so a length of 100 adds 21 to the program.
        image.program.resize(image.program.size() + (length - minimal), 0x3F);
    }
    Bytes file = image.Build();
    file.resize(length);
    // A shorter file has no room for the header and a sum, and stays as it was cut.
    if (length >= 57) {
        // A file cut short still tells its own length, so that only the limits decide.
        const std::size_t data = length - 57;
        file[53] = static_cast<std::uint8_t>(data & 0xFF);
        file[54] = static_cast<std::uint8_t>(data >> 8);
        SetRightChecksum(file);
    }
    return file;
}

void SetRightChecksum(Bytes& file) {
    const std::int32_t sum = SumFrom55(file);
    file[file.size() - 2] = static_cast<std::uint8_t>(sum & 0xFF);
    file[file.size() - 1] = static_cast<std::uint8_t>(sum >> 8);
}

Bytes TwoVariables(const ProgramImage& first, const ProgramImage& second) {
    Bytes file = first.Build();
    const Bytes more = second.Build();
    // The first file's sum goes, and the second's comes along as the place for the new one. Two
    // default images give 79 - 2 + 24 = 101 bytes, with a data length of 44.
    file.resize(file.size() - 2);
    file.insert(file.end(), more.begin() + 55, more.end());
    const std::size_t data = file.size() - 57;
    file[53] = static_cast<std::uint8_t>(data & 0xFF);
    file[54] = static_cast<std::uint8_t>(data >> 8);
    SetRightChecksum(file);
    return file;
}

Bytes FaultyProgram() {
    ProgramImage image;
    image.program = {0xBB, 0x06, 0xC9};
    image.wrongChecksum = true;
    return image.Build();
}

Bytes RepairedProgram() {
    Bytes file = FaultyProgram();
    // The program's second byte, at offset 75, turns from 0x06 to 0x6D. The sum covers it, so it
    // is set afterwards.
    file[static_cast<std::size_t>(ProgramOffset(13)) + 1] = 0x6D;
    SetRightChecksum(file);
    return file;
}

}  // namespace quarvane::test
