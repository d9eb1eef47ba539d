#include <cstring>

#include "quarvane/catalog.h"

namespace quarvane::i18n {

std::string Format(std::string_view pattern, std::initializer_list<Arg> args) {
    std::string text;
    text.reserve(pattern.size() + 64);
    FormatTo(text, pattern, args);
    return text;
}

// A "{" with no "}" after it, or a name no value is given for, stays as it is.
void FormatTo(std::string& text, std::string_view pattern, std::initializer_list<Arg> args) {
    const char* at = pattern.data();
    const char* const end = at + pattern.size();
    while (at != end) {
        const auto* open = static_cast<const char*>(std::memchr(at, '{', end - at));
        const auto* close =
            open == nullptr ? nullptr
                            : static_cast<const char*>(std::memchr(open + 1, '}', end - open - 1));
        if (close == nullptr) {
            text.append(at, static_cast<std::size_t>(end - at));
            return;
        }
        text.append(at, static_cast<std::size_t>(open - at));
        const std::string_view name(open + 1, static_cast<std::size_t>(close - open - 1));
        const Arg* value = nullptr;
        for (const Arg& arg : args) {
            if (arg.first == name) {
                value = &arg;
            }
        }
        if (value != nullptr) {
            text.append(value->second);
        } else {
            text.append(open, static_cast<std::size_t>(close + 1 - open));
        }
        at = close + 1;
    }
}

}  // namespace quarvane::i18n
