// Letter case on POSIX hosts: simple Unicode case folding, code point by code point.

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "quarvane/letter_case.h"

namespace quarvane {

namespace {

// A byte that is not part of well-formed UTF-8 stands for itself, apart from every
// code point: an ill-formed sequence is taken a byte at a time, never as one unit, so
// that two sequences with the same lead byte differ where their bytes do.
constexpr UChar32 kRawByte = 0x110000;

// Reads one code point forward from `at`, folded, or one byte that is not part of one.
UChar32 Next(std::string_view text, int32_t& at) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, static_cast<int32_t>(text.size()), c);
    if (c < 0) {
        at = start + 1;
        return kRawByte + bytes[start];
    }
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

// The same backward, from before `at`.
UChar32 Previous(std::string_view text, int32_t& at) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const int32_t end = at;
    UChar32 c = 0;
    U8_PREV(bytes, 0, at, c);
    if (c < 0) {
        at = end - 1;
        return kRawByte + bytes[end - 1];
    }
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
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
