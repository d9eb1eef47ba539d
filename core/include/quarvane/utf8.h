#pragma once

// UTF-8 as the texts of this program hold it: names come from the system byte for
// byte and need not be valid.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarvane {

struct Utf8Sequence {
    std::size_t size;  // its bytes
    char32_t point;
};

// The well-formed UTF-8 sequence at the start of `text` (no overlong form, no
// surrogate, nothing above U+10FFFF), or nothing when it does not begin with one.
std::optional<Utf8Sequence> DecodeUtf8(std::string_view text);
// The same, but a surrogate's three bytes are read as they stand: generalized UTF-8,
// in which a Windows name that is not valid UTF-16 is carried.
std::optional<Utf8Sequence> DecodeGeneralizedUtf8(std::string_view text);

// Whether the whole text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// The text with one U+FFFD for each byte that is not part of a well-formed sequence.
std::string WithReplacements(std::string_view text);

}  // namespace quarvane
