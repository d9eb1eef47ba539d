#pragma once

// The parts of a TI-83 Plus program file (.8xp) that Quarvane looks at, and
// the two computations made on it. Nothing here touches a file or a log. The TI-84
// Plus and TI-84 Plus CE keep their programs in files of the same layout.
//
// File layout, with the offsets Quarvane uses:
//   0..9     signature "**TI83F*", 0x1A, 0x0A: a TI-83 Plus file
//   11..52   comment, ended by a NUL where it is shorter
//   0..54    file header (signature, comment); never changed
//   53..54   length of the data section (little-endian): L - 57 in a whole file
//   55..56   variable-header length word (little-endian): 11, or 13 with the
//            version and flag bytes
//   59       type of the variable: 5 program, 6 protected program
//   60..67   its name on the calculator, ended by a NUL where it is shorter
//   68, 69   the 11-byte header's data length, or the 13-byte header's version
//            and flag bytes (0x80: archived)
//   72 / 74  first byte of the program (after the program's own length word)
//   L-2, L-1 checksum: 16-bit sum of bytes 55..L-3, little-endian

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
// The variable's name follows its type; a 13-byte header adds a version and a flag byte.
inline constexpr std::int32_t kNameSize = 8;
inline constexpr std::int32_t kNameAt = kTypeByte + 1;  // in the header, after its type
inline constexpr std::int32_t kVersionAt = kNameAt + kNameSize;
static_assert(kVersionAt == kHeaderFormA);
inline constexpr std::uint8_t kArchivedFlag = 0x80;
// The comment: the 42 bytes between the signature (with its NUL) and the data length.
inline constexpr std::int32_t kComment = 11;
inline constexpr std::int32_t kCommentSize = 42;
static_assert(kComment + kCommentSize == kDataLengthWord);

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
// The same digits, written into `digits` (the most an int32 takes), which the text
// returned shows.
std::string_view Hex2(std::int32_t number, std::span<char, 8> digits);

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

// One variable of a file, as its variable header describes it.
struct Variable {
    std::uint8_t type = 0;
    std::array<std::uint8_t, layout::kNameSize> name{};  // as stored, NULs after a short one
    std::optional<std::uint8_t> version;                 // only a 13-byte header has one
    std::optional<bool> archived;                        // and its flag byte

    bool IsProgram() const {
        return type == layout::kProgramType || type == layout::kProtectedProgramType;
    }
    // The name's bytes up to its first NUL, less the blanks that some packers pad a
    // short name with.
    std::span<const std::uint8_t> NameBytes() const;
};

// The variables of a file's data section, one after another from byte 55: each its
// header-length word, its header, its data-length word and its data. The first is read
// where its type and name stand in every file (bytes 59 to 67); the next only after a
// variable whose 11- or 13-byte header and data end before the checksum, and only when
// its own header fits there too. Needs at least kMinLength bytes.
class Variables {
  public:
    explicit Variables(std::span<const std::uint8_t> prog) : prog_(prog) {}
    // The next variable, or nothing once none is left.
    std::optional<Variable> Next();

  private:
    std::span<const std::uint8_t> prog_;
    std::int32_t at_ = layout::kVarHeaderLengthWord;
    bool first_ = true;
};

// The comment's bytes, up to its first NUL. Needs at least kMinLength bytes.
std::span<const std::uint8_t> CommentOf(std::span<const std::uint8_t> prog);

// A name as the calculator shows it, in UTF-8: letters and digits as they are, 0x5B as
// θ, and every other byte as \xHH. `plain` tells whether it holds letters and digits
// alone, so that the text is the bytes.
std::string ShownName(std::span<const std::uint8_t> name, bool* plain = nullptr);
// A comment as text: printable ASCII as it is, every other byte as \xHH.
std::string ShownComment(std::span<const std::uint8_t> comment, bool* plain = nullptr);

// Checks a whole file of kMinLength..kMaxFileLength bytes and repairs it in place:
// a bad shell header gets its second byte rewritten, and the checksum bytes always
// receive the checksum of the (repaired) data. The shell header is tested only in a
// file of at most kMaxTi83PlusLength bytes, and only when both of its bytes lie
// before the checksum.
Inspection InspectAndRepair(std::span<std::uint8_t> prog);

}  // namespace quarvane
