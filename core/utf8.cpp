/*
 * Decodes UTF-8 one sequence at a time from the front of a text. The generalized decoder checks
 * the form and range and DecodeUtf8 also refuses surrogates; the two whole-text functions step
 * through with it, one stopping at the first bad byte, the other replacing it.
 */
#include "quarvane/utf8.h"

namespace quarvane {

std::optional<Utf8Sequence> DecodeGeneralizedUtf8(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // The lead byte alone gives the length. C0 and C1 could only begin overlong forms and F5
    // upwards only points past 10FFFF, so they get 0, as a stray continuation byte does.
    const std::size_t size = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (size == 0 || size > text.size()) {
        return std::nullopt;
    }
    // The shift leaves the lead's payload bits: 1F, 0F or 07 for sizes 2, 3 and 4. E2 82 AC gives
    // 2, then 82, then 20AC (hex).
    char32_t point = size == 1 ? lead : lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // The least point that needs each size, indexed by size, so overlong forms fail: E0 80 80
    // decodes to 0, below 800.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[size] || point > 0x10FFFF) {
        return std::nullopt;
    }
    return Utf8Sequence{size, point};
}

std::optional<Utf8Sequence> DecodeUtf8(std::string_view text) {
    const std::optional<Utf8Sequence> sequence = DecodeGeneralizedUtf8(text);
    // ED A0 80 is well formed but decodes to D800, a surrogate, which strict UTF-8 forbids.
    if (sequence && sequence->point >= 0xD800 && sequence->point <= 0xDFFF) {
        return std::nullopt;
    }
    return sequence;
}

bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const auto sequence = DecodeUtf8(text);
        if (!sequence) {
            return false;
        }
        text.remove_prefix(sequence->size);
    }
    return true;
}

std::string WithReplacements(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto sequence = DecodeUtf8(text);
        // A bad sequence gives up one byte only, so decoding resumes at the very next: a cut-off
        // E2 82 becomes two replacement characters. The result can thus be longer than the text.
        const std::size_t size = sequence ? sequence->size : 1;
        out.append(sequence ? text.substr(0, size) : std::string_view("\xEF\xBF\xBD"));
        text.remove_prefix(size);
    }
    return out;
}

}  // namespace quarvane
