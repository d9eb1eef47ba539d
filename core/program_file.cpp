#include "quarvane/program_file.h"

#include <cassert>
#include <cstdio>

namespace quarvane {

using namespace layout;

namespace {

std::int32_t ReadWord(std::span<const std::uint8_t> prog, std::int32_t at) {
    return prog[static_cast<std::size_t>(at)] + prog[static_cast<std::size_t>(at) + 1] * 256;
}

std::uint8_t ByteAt(std::span<const std::uint8_t> prog, std::int32_t at) {
    return prog[static_cast<std::size_t>(at)];
}

}  // namespace

LengthVerdict CheckLength(std::int64_t length) {
    if (length < kMinLength) {
        return LengthVerdict::kTooShort;
    }
    if (length > kMaxLength) {
        return LengthVerdict::kTooLarge;
    }
    return LengthVerdict::kExamined;
}

std::int32_t GetChecksum(std::span<const std::uint8_t> Prog, std::int32_t First,
                         std::int32_t Last) {
    std::uint32_t sum = 0;
    for (std::int32_t i = First; i <= Last; ++i) {
        sum = (sum + ByteAt(Prog, i)) & 0xFFFFu;
    }
    return static_cast<std::int32_t>(sum);
}

std::string Hex2(std::int32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(number));
    return digits;
}

std::int32_t HeaderOffset(std::span<const std::uint8_t> prog) {
    assert(prog.size() >= static_cast<std::size_t>(kMinLength));
    switch (ReadWord(prog, kVarHeaderLengthWord)) {
        case kShortVarHeader:
            return kShortHeaderProgram;
        case kLongVarHeader:
            return kLongHeaderProgram;
        default:
            break;
    }
    const std::uint8_t a = ByteAt(prog, kHeaderFormA);
    const std::uint8_t b = ByteAt(prog, kHeaderFormB);
    return (a == 0 && (b == 0 || b == 8)) ? kLongHeaderProgram : kShortHeaderProgram;
}

Inspection InspectAndRepair(std::span<std::uint8_t> prog) {
    assert(CheckLength(static_cast<std::int64_t>(prog.size())) == LengthVerdict::kExamined);
    const auto length = static_cast<std::int32_t>(prog.size());
    const std::int32_t checksumAt = length - kChecksumSize;
    const std::int32_t last = checksumAt - 1;

    Inspection result;
    result.headerOffset = HeaderOffset(prog);
    result.stored = ReadWord(prog, checksumAt);
    result.calculated = GetChecksum(prog, kDataSection, last);
    result.badChecksum = result.calculated != result.stored;

    const std::int32_t h = result.headerOffset;
    if (h + 1 <= last && ByteAt(prog, h) == kShellLead && ByteAt(prog, h + 1) == kShellBadTag) {
        result.badShellHeader = true;
        prog[static_cast<std::size_t>(h) + 1] = kShellIonTag;
    }

    result.repaired = GetChecksum(prog, kDataSection, last);
    prog[static_cast<std::size_t>(checksumAt)] = static_cast<std::uint8_t>(result.repaired & 0xFF);
    prog[static_cast<std::size_t>(checksumAt) + 1] =
        static_cast<std::uint8_t>(result.repaired >> 8);
    return result;
}

}  // namespace quarvane
