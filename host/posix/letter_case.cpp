// Letter case on POSIX hosts: simple Unicode case folding, code point by code point.

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "quarvane/letter_case.h"

namespace quarvane {

namespace {

// A byte that is not part of well-formed UTF-8 stands for itself, apart from every
// code point.
constexpr UChar32 kRawByte = 0x110000;

UChar32 Folded(UChar32 c, std::uint8_t byte) {
    return c < 0 ? kRawByte + byte : u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

// Reads one code point forward from `at`, or backward from before `at`, folded.
UChar32 Next(std::string_view text, int32_t& at) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::uint8_t first = bytes[at];
    UChar32 c = 0;
    U8_NEXT(bytes, at, static_cast<int32_t>(text.size()), c);
    return Folded(c, first);
}

UChar32 Previous(std::string_view text, int32_t& at) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::uint8_t last = bytes[at - 1];
    UChar32 c = 0;
    U8_PREV(bytes, 0, at, c);
    return Folded(c, last);
}

}  // namespace

std::optional<std::size_t> MatchedPrefix(std::string_view text, std::string_view part) {
    int32_t t = 0;
    int32_t p = 0;
    while (p < static_cast<int32_t>(part.size())) {
        if (t >= static_cast<int32_t>(text.size()) || Next(text, t) != Next(part, p)) {
            return std::nullopt;
        }
    }
    return static_cast<std::size_t>(t);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view part) {
    auto t = static_cast<int32_t>(text.size());
    auto p = static_cast<int32_t>(part.size());
    while (p > 0) {
        if (t <= 0 || Previous(text, t) != Previous(part, p)) {
            return false;
        }
    }
    return true;
}

}  // namespace quarvane
