/*
 * Examines a calculator program file held in memory and corrects its checksum and shell header tag
 * in place. CheckLength comes first, because the other checks assert a minimum length and then
 * read fixed offsets without testing them. InspectAndRepair takes the header offset from
 * HeaderOffset and the sum from GetChecksum, patches the buffer and returns its findings.
 * Variables walks the variables stored one after another, and the Shown functions turn raw names
 * and comments into printable text.
 */
#include "quarvane/program_file.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quarvane {

using namespace layout;

namespace {

// Words are stored low byte first: 0x34 0x12 reads as 0x1234. The result is 0 to 65535, never
// negative; the caller must keep both bytes inside prog.
std::int32_t ReadWord(std::span<const std::uint8_t> prog, std::int32_t at) {
    return prog[static_cast<std::size_t>(at)] + prog[static_cast<std::size_t>(at) + 1] * 256;
}

std::uint8_t ByteAt(std::span<const std::uint8_t> prog, std::int32_t at) {
    return prog[static_cast<std::size_t>(at)];
}

}  // namespace

// Both limits are themselves accepted: a length equal to kMinLength or kMaxFileLength is examined.
LengthVerdict CheckLength(std::int64_t length) {
    if (length < kMinLength) {
        return LengthVerdict::kTooShort;
    }
    if (length > kMaxFileLength) {
        return LengthVerdict::kTooLarge;
    }
    return LengthVerdict::kExamined;
}

bool IsProgram(std::span<const std::uint8_t> prog) {
    assert(prog.size() >= static_cast<std::size_t>(kMinLength));
    const std::uint8_t type = ByteAt(prog, kTypeByte);
    // std::equal is given no end for prog, so only the minimum length keeps this comparison inside
    // the buffer.
    return std::equal(std::begin(kSignature), std::end(kSignature), prog.begin()) &&
           (type == kProgramType || type == kProtectedProgramType);
}

bool DataLengthMatches(std::span<const std::uint8_t> prog) {
    assert(prog.size() >= static_cast<std::size_t>(kMinLength));
    const auto length = static_cast<std::int32_t>(prog.size());
    // The word counts the bytes between the start of the data section and the checksum, so a
    // 100-byte file must hold 43.
    return ReadWord(prog, kDataLengthWord) == length - kDataSection - kChecksumSize;
}

std::int32_t GetChecksum(std::span<const std::uint8_t> Prog, std::int32_t First,
                         std::int32_t Last) {
    // Last is inclusive, so First > Last means an empty range; it must return before the unsigned
    // subtraction below wraps.
    if (First > Last) {
        return 0;
    }
    auto bytes = Prog.subspan(static_cast<std::size_t>(First),
                              static_cast<std::size_t>(Last) - static_cast<std::size_t>(First) + 1);
    // Reducing once at the end gives the same 16-bit sum as reducing after every
    // addition; a 64-bit total cannot overflow.
    std::uint64_t sum = 0;
#ifdef __SSE2__
    // Sixty-four bytes a round, in four independent lanes: each sum of absolute
    // differences against zero adds eight bytes into one 64-bit half of a lane.
    const std::uint8_t* at = bytes.data();
    const std::uint8_t* const end = at + bytes.size();
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes[4] = {zero, zero, zero, zero};
    // For 100 bytes this loop takes 64, the next one takes 32, and the last 4 are left to the
    // plain loop at the end.
    for (; end - at >= 64; at += 64) {
        for (int k = 0; k < 4; ++k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
            lanes[k] = _mm_add_epi64(lanes[k], _mm_sad_epu8(block, zero));
        }
    }
    for (; end - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        lanes[0] = _mm_add_epi64(lanes[0], _mm_sad_epu8(block, zero));
    }
    const __m128i total =
        _mm_add_epi64(_mm_add_epi64(lanes[0], lanes[1]), _mm_add_epi64(lanes[2], lanes[3]));
    // Each half of total holds its own partial sum, so the low and high halves are added together.
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(total)) +
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
    bytes = bytes.last(static_cast<std::size_t>(end - at));
#endif
    for (const std::uint8_t byte : bytes) {
        sum += byte;
    }
    return static_cast<std::int32_t>(sum & 0xFFFFu);
}

std::string Hex2(std::int32_t number) {
    char digits[8];
    // The view points into the local buffer, so it is copied into a string before returning.
    return std::string(Hex2(number, digits));
}

// From the last digit back to the first, at least four; a checksum's four at once.
std::string_view Hex2(std::int32_t number, std::span<char, 8> digits) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    // A negative number becomes a large unsigned one, so -1 gives FFFFFFFF and exactly fills the
    // eight characters. The view returned points into digits and lasts only as long as that
    // buffer.
    auto value = static_cast<std::uint32_t>(number);
    if (value <= 0xFFFFu) {
        for (std::size_t i = 0; i < 4; ++i) {
            digits[7 - i] = kDigits[(value >> (4 * i)) & 0xF];
        }
        return {digits.data() + 4, 4};
    }
    std::size_t first = digits.size();
    do {
        digits[--first] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (first > digits.size() - 4) {
        digits[--first] = '0';
    }
    return {digits.data() + first, digits.size() - first};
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
    // The length word is neither known value, so two later bytes decide: 0 then 0 or 8 means the
    // long form, and anything else the short one.
    const std::uint8_t a = ByteAt(prog, kHeaderFormA);
    const std::uint8_t b = ByteAt(prog, kHeaderFormB);
    return (a == 0 && (b == 0 || b == 8)) ? kLongHeaderProgram : kShortHeaderProgram;
}

std::span<const std::uint8_t> Variable::NameBytes() const {
    // A name that fills the whole field has no NUL, and end is then the field's end. The span
    // points into this Variable and must not outlive it.
    auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    // Some packers pad a short name with blanks instead of NULs.
    while (end != name.begin() && *(end - 1) == ' ') {
        --end;
    }
    return {name.data(), static_cast<std::size_t>(end - name.begin())};
}

std::optional<Variable> Variables::Next() {
    const auto length = static_cast<std::int32_t>(prog_.size());
    const std::int32_t end = length - kChecksumSize;
    // The first variable is returned even when its length word is unknown; later ones must have
    // room for a header and a known length word, or the walk ends.
    if (!first_) {
        // A variable's header must hold at least its data length, type and name.
        const std::int32_t headerEnd = at_ + kWordSize + kShortVarHeader;
        if (headerEnd > end) {
            return std::nullopt;
        }
        const std::int32_t words = ReadWord(prog_, at_);
        if (words != kShortVarHeader && words != kLongVarHeader) {
            return std::nullopt;
        }
    }
    first_ = false;
    const std::int32_t header = ReadWord(prog_, at_);
    // The type byte lies as far past this variable's length word as kTypeByte lies past the first
    // one's.
    const std::int32_t type = at_ + kTypeByte - kVarHeaderLengthWord;
    Variable found;
    found.type = ByteAt(prog_, type);
    std::copy_n(prog_.begin() + type + 1, kNameSize, found.name.begin());
    const std::int32_t dataWord = at_ + kWordSize + header;
    if (header == kLongVarHeader && dataWord <= end) {
        found.version = ByteAt(prog_, type + 1 + kNameSize);
        found.archived = (ByteAt(prog_, type + 2 + kNameSize) & kArchivedFlag) != 0;
    }
    // The next variable follows this one's data, when both its headers are whole.
    const bool whole =
        (header == kShortVarHeader || header == kLongVarHeader) && dataWord + kWordSize <= end;
    // With an 11-byte header at 55, the data word is at 68; if it holds 20, the next variable
    // starts at 90. A broken header moves at_ to end, and data running past the end moves it
    // further, so the next call returns nothing.
    at_ = whole ? dataWord + kWordSize + ReadWord(prog_, dataWord) : end;
    return found;
}

std::span<const std::uint8_t> CommentOf(std::span<const std::uint8_t> prog) {
    assert(prog.size() >= static_cast<std::size_t>(kMinLength));
    const auto field = prog.subspan(kComment, kCommentSize);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return field.first(static_cast<std::size_t>(end - field.begin()));
}

namespace {

void Escape(std::string& out, std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

}  // namespace

// Only capitals and digits pass unchanged; a lower-case a becomes \x61. If plain is not null, it
// receives whether every byte passed unchanged, which is true for an empty name.
std::string ShownName(std::span<const std::uint8_t> name, bool* plain) {
    constexpr std::uint8_t kTheta = 0x5B;
    std::string out;
    bool asBytes = true;
    for (const std::uint8_t byte : name) {
        if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
            out += static_cast<char>(byte);
            continue;
        }
        asBytes = false;
        if (byte == kTheta) {
            out += "\xCE\xB8";  // θ
        } else {
            Escape(out, byte);
        }
    }
    if (plain != nullptr) {
        *plain = asBytes;
    }
    return out;
}

std::string ShownComment(std::span<const std::uint8_t> comment, bool* plain) {
    std::string out;
    bool asBytes = true;
    for (const std::uint8_t byte : comment) {
        // A backslash is printable and passes as it is, so a comment holding the typed characters
        // \x1A looks like an escaped byte; plain tells the two apart.
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            asBytes = false;
            Escape(out, byte);
        }
    }
    if (plain != nullptr) {
        *plain = asBytes;
    }
    return out;
}

Inspection InspectAndRepair(std::span<std::uint8_t> prog) {
    assert(CheckLength(static_cast<std::int64_t>(prog.size())) == LengthVerdict::kExamined);
    const auto length = static_cast<std::int32_t>(prog.size());
    const std::int32_t checksumAt = length - kChecksumSize;
    const std::int32_t last = checksumAt - 1;

    Inspection result;
    result.headerOffset = HeaderOffset(prog);
    result.stored = ReadWord(prog, checksumAt);
    // The sum is taken before the tag byte is patched, so calculated describes the file as it came
    // and the repaired sum is derived from it.
    result.calculated = GetChecksum(prog, kDataSection, last);
    result.badChecksum = result.calculated != result.stored;

    const std::int32_t h = result.headerOffset;
    // The test against last keeps the tag inside the summed region, so the checksum bytes are
    // never taken for a tag.
    if (length <= kMaxTi83PlusLength && h + 1 <= last && ByteAt(prog, h) == kShellLead &&
        ByteAt(prog, h + 1) == kShellBadTag) {
        result.badShellHeader = true;
        prog[static_cast<std::size_t>(h) + 1] = kShellIonTag;
    }

    // The repair raises one byte of the checksummed region by 0x6D - 0x06.
    result.repaired = result.badShellHeader
                          ? (result.calculated + kShellIonTag - kShellBadTag) & 0xFFFF
                          : result.calculated;
    // Written even when nothing was wrong; repaired then equals stored and the bytes stay the
    // same.
    prog[static_cast<std::size_t>(checksumAt)] = static_cast<std::uint8_t>(result.repaired & 0xFF);
    prog[static_cast<std::size_t>(checksumAt) + 1] =
        static_cast<std::uint8_t>(result.repaired >> 8);
    return result;
}

}  // namespace quarvane
