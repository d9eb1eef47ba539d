#pragma once

// UTF-8 inside the program, UTF-16 at the Windows API. Windows names need not be
// valid UTF-16 (a surrogate may stand alone): such a unit is carried as its three
// bytes of generalized UTF-8 (WTF-8), so that a listed name comes back to the system
// exactly and always opens that file. Bytes that are no UTF-8 at all become U+FFFD.

#ifdef _WIN32
#include <optional>
#include <string>
#include <string_view>

#include "quarvane/utf8.h"

namespace quarvane {

inline std::string Utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = static_cast<char16_t>(text[i]);
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (point < 0x80) {
            out += static_cast<char>(point);
        } else if (point < 0x800) {
            out += static_cast<char>(0xC0 | (point >> 6));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {  // a lone surrogate too
            out += static_cast<char>(0xE0 | (point >> 12));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return out;
}

inline std::wstring Wide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::optional<Utf8Sequence> decoded = DecodeGeneralizedUtf8(text);
        if (!decoded) {
            out += L'\xFFFD';
            text.remove_prefix(1);
            continue;
        }
        const char32_t point = decoded->point;
        if (point >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(point);
        }
        text.remove_prefix(decoded->size);
    }
    return out;
}

}  // namespace quarvane
#endif
