#pragma once

// The parts of a TI-83 Plus program file (.8xp) that Quarvane looks at, and
// the two computations made on it. Nothing here touches a file or a log. The TI-84
// Plus and TI-84 Plus CE keep their programs in files of the same layout.
//
// File layout, with the offsets Quarvane uses:
//   0..9     signature "**TI83F*", 0x1A, 0x0A: a TI-83 Plus file
//   0..54    file header (signature, comment); never changed
//   53..54   length of the data section (little-endian): L - 57 in a whole file
//   55..56   variable-header length word (little-endian): 11, or 13 with the
//            version and flag bytes
//   59       type of the variable: 5 program, 6 protected program
//   68, 69   the 11-byte header's data length, or the 13-byte header's version
//            and flag bytes
//   72 / 74  first byte of the program (after the program's own length word)
//   L-2, L-1 checksum: 16-bit sum of bytes 55..L-3, little-endian

#include <cstdint>
#include <span>
#include <string>

namespace quarvane {

namespace layout {

inline constexpr std::int32_t kWordSize = 2;
inline constexpr std::int32_t kDataSection = 55;
// The file header ends with the length of the data section that follows it.
inline constexpr std::int32_t kDataLengthWord = kDataSection - kWordSize;
static_assert(kDataLengthWord == 53);
inline constexpr std::int32_t kVarHeaderLengthWord = kDataSection;
inline constexpr std::int32_t kHeaderFormA = 68;
inline constexpr std::int32_t kHeaderFormB = 69;
inline constexpr std::int32_t kChecksumSize = kWordSize;

inline constexpr std::uint16_t kShortVarHeader = 11;
inline constexpr std::uint16_t kLongVarHeader = 13;

// The program's first byte follows the variable header, the data-length word
// and the program's own length word.
constexpr std::int32_t ProgramStart(std::uint16_t varHeaderLength) {
    return kVarHeaderLengthWord + kWordSize + varHeaderLength + 2 * kWordSize;
}

inline constexpr std::int32_t kShortHeaderProgram = ProgramStart(kShortVarHeader);
inline constexpr std::int32_t kLongHeaderProgram = ProgramStart(kLongVarHeader);
static_assert(kShortHeaderProgram == 72);
static_assert(kLongHeaderProgram == 74);
static_assert(kHeaderFormA == kVarHeaderLengthWord + kWordSize + kShortVarHeader);
static_assert(kHeaderFormB == kHeaderFormA + 1);

// Every TI-83 Plus file begins with this signature; a TI-83 file has "**TI83**".
inline constexpr std::uint8_t kSignature[] = {'*', '*', 'T', 'I', '8', '3', 'F', '*', 0x1A, 0x0A};
// The variable's type follows its header-length and data-length words, in both forms.
inline constexpr std::int32_t kTypeByte = kVarHeaderLengthWord + 2 * kWordSize;
static_assert(kTypeByte == 59);
inline constexpr std::uint8_t kProgramType = 0x05;
inline constexpr std::uint8_t kProtectedProgramType = 0x06;

// A file is examined only when its length lies within these limits. The largest is
// the most that the 16-bit data-length word can describe: the file header, 65,535
// bytes of data and the checksum. A reader that takes a file whole needs no more room.
inline constexpr std::int32_t kMinLength = 73;
inline constexpr std::int32_t kMaxFileLength = kDataSection + 0xFFFF + kChecksumSize;
static_assert(kMinLength > kHeaderFormB + kChecksumSize);
static_assert(kMaxFileLength == 65592);

// The largest TI-83 Plus program file. Only a file up to this length can hold a TI-83
// Plus assembly program, so only such a file has its shell header tested; a larger
// one (a TI-84 Plus CE program) has its checksum checked alone.
inline constexpr std::int32_t kMaxTi83PlusLength = 32769;
static_assert(kMaxTi83PlusLength < kMaxFileLength);

// The shell header: the first two program bytes of an Ion-style program.
inline constexpr std::uint8_t kShellLead = 0xBB;
inline constexpr std::uint8_t kShellBadTag = 0x06;
inline constexpr std::uint8_t kShellIonTag = 0x6D;

}  // namespace layout

enum class LengthVerdict { kTooShort, kTooLarge, kExamined };

LengthVerdict CheckLength(std::int64_t length);

// Whether the file is a TI-83 Plus program: it begins with the signature, and its
// variable is a program or a protected program. AppVars, lists, pictures and the
// files of other calculators are not. Needs at least kMinLength bytes.
bool IsProgram(std::span<const std::uint8_t> prog);

// Whether the data-section length in bytes 53-54 accounts for the whole file: the data
// section runs from byte 55 up to the checksum, so the word holds L - 57. A truncated
// file, or one grown by a text-mode transfer, fails this. Needs at least kMinLength bytes.
bool DataLengthMatches(std::span<const std::uint8_t> prog);

// 16-bit sum of Prog[First..Last], reduced after every addition; 0 when First > Last.
std::int32_t GetChecksum(std::span<const std::uint8_t> Prog, std::int32_t First, std::int32_t Last);

// Upper-case hexadecimal, at least four digits.
std::string Hex2(std::int32_t number);

// Offset of the shell header. The variable-header length word decides (11 gives 72,
// 13 gives 74); for any other value the header-form bytes 68 and 69 decide: 74 when
// byte 68 is 0 and byte 69 is 0 or 8, else 72. Needs at least kMinLength bytes.
std::int32_t HeaderOffset(std::span<const std::uint8_t> prog);

// What a check of one file held in memory found, and what the repair made of it.
struct Inspection {
    std::int32_t headerOffset = 0;
    std::int32_t stored = 0;      // checksum kept in the file
    std::int32_t calculated = 0;  // checksum of the file as read
    std::int32_t repaired = 0;    // checksum after the shell-header repair
    bool badChecksum = false;
    bool badShellHeader = false;

    bool Changed() const { return badChecksum || badShellHeader; }
};

// Checks a whole file of kMinLength..kMaxFileLength bytes and repairs it in place:
// a bad shell header gets its second byte rewritten, and the checksum bytes always
// receive the checksum of the (repaired) data. The shell header is tested only in a
// file of at most kMaxTi83PlusLength bytes, and only when both of its bytes lie
// before the checksum.
Inspection InspectAndRepair(std::span<std::uint8_t> prog);

}  // namespace quarvane
