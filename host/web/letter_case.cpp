// Letter case in the web page: the C library's Unicode case mapping (towlower of
// towupper, which folds as simple case folding does for every letter a program's name
// is likely to hold), code point by code point.

#include <cwctype>

#include "quarvane/letter_case.h"
#include "quarvane/utf8.h"

namespace quarvane {

namespace {

// A byte that is not part of well-formed UTF-8 stands for itself, apart from every
// code point.
constexpr char32_t kRawByte = 0x110000;

char32_t Folded(char32_t c) {
    return static_cast<char32_t>(std::towlower(std::towupper(static_cast<std::wint_t>(c))));
}

// One code point forward from the start of `text`, folded, or one byte that is not
// part of one; `text` loses what was read.
char32_t Next(std::string_view& text) {
    const auto sequence = DecodeUtf8(text);
    if (!sequence) {
        const auto byte = static_cast<std::uint8_t>(text.front());
        text.remove_prefix(1);
        return kRawByte + byte;
    }
    text.remove_prefix(sequence->size);
    return Folded(sequence->point);
}

// The same backward, from the end.
char32_t Previous(std::string_view& text) {
    for (std::size_t size = 1; size <= 4 && size <= text.size(); ++size) {
        const std::string_view tail = text.substr(text.size() - size);
        const auto sequence = DecodeUtf8(tail);
        if (sequence && sequence->size == size) {
            text.remove_suffix(size);
            return Folded(sequence->point);
        }
    }
    const auto byte = static_cast<std::uint8_t>(text.back());
    text.remove_suffix(1);
    return kRawByte + byte;
}

}  // namespace

std::optional<std::size_t> MatchedPrefix(std::string_view text, std::string_view part) {
    const std::size_t whole = text.size();
    while (!part.empty()) {
        if (text.empty() || Next(text) != Next(part)) {
            return std::nullopt;
        }
    }
    return whole - text.size();
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view part) {
    while (!part.empty()) {
        if (text.empty() || Previous(text) != Previous(part)) {
            return false;
        }
    }
    return true;
}

}  // namespace quarvane
