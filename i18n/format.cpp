#include <cstring>

#include "quarvane/catalog.h"

namespace quarvane::i18n {

namespace {

// The first `c` from `at` on, before `end`; null where there is none.
const char* Find(const char* at, const char* end, char c) {
    return static_cast<const char*>(std::memchr(at, c, static_cast<std::size_t>(end - at)));
}

// Calls `each(open, close)` for each "{name}" of a pattern in turn, `open` at its "{"
// and `close` at its "}"; a "{" with no "}" after it begins none.
template <class Each>
void ForEachName(std::string_view pattern, Each each) {
    const char* at = pattern.data();
    const char* const end = at + pattern.size();
    while (at != end) {
        const char* open = Find(at, end, '{');
        const char* close = open == nullptr ? nullptr : Find(open + 1, end, '}');
        if (close == nullptr) {
            return;
        }
        each(open, close);
        at = close + 1;
    }
}

}  // namespace

std::string Format(std::string_view pattern, std::initializer_list<Arg> args) {
    std::string text;
    text.reserve(pattern.size() + 64);
    FormatTo(text, pattern, args);
    return text;
}

// A "{" with no "}" after it, or a name no value is given for, stays as it is.
void FormatTo(std::string& text, std::string_view pattern, std::initializer_list<Arg> args) {
    const char* at = pattern.data();
    ForEachName(pattern, [&](const char* open, const char* close) {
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
    });
    text.append(at, static_cast<std::size_t>(pattern.data() + pattern.size() - at));
}

// The pattern is parted where FormatTo would put the value, as FormatTo reads it; a
// name there twice or not at all leaves each call to FormatTo.
void FormatTo(std::string& text, std::string_view pattern, Arg arg, Parted& parted) {
    if (pattern.data() != parted.of.data() || pattern.size() != parted.of.size()) {
        parted.of = pattern;
        int found = 0;
        ForEachName(pattern, [&](const char* open, const char* close) {
            if (std::string_view(open + 1, static_cast<std::size_t>(close - open - 1)) ==
                    arg.first &&
                found++ == 0) {
                parted.before = pattern.substr(0, static_cast<std::size_t>(open - pattern.data()));
                parted.after = pattern.substr(static_cast<std::size_t>(close + 1 - pattern.data()));
            }
        });
        parted.once = found == 1;
    }
    if (!parted.once) {
        FormatTo(text, pattern, {arg});
        return;
    }
    text.append(parted.before.data(), parted.before.size());
    text.append(arg.second.data(), arg.second.size());
    text.append(parted.after.data(), parted.after.size());
}

void FormatTo(std::string& text, const char* source, Arg arg, KeptPattern& kept) {
    FormatTo(text, Text(source, kept.kept), arg, kept.parted);
}

}  // namespace quarvane::i18n
