/*
 * Fills the {name} placeholders of a pattern in one pass from left to right, so braces inside an
 * inserted value are never expanded themselves.
 */
#include "quarvane/catalog.h"

namespace quarvane::i18n {

std::string Format(std::string_view pattern, std::initializer_list<Arg> args) {
    std::string text;
    text.reserve(pattern.size() + 64);
    while (!pattern.empty()) {
        const std::size_t open = pattern.find('{');
        const std::size_t close =
            open == std::string_view::npos ? open : pattern.find('}', open + 1);
        // With no closing brace ahead, the rest goes out as it stands, a lone "{" included.
        if (close == std::string_view::npos) {
            text.append(pattern);
            break;
        }
        text.append(pattern.substr(0, open));
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        const Arg* value = nullptr;
        for (const Arg& arg : args) {
            if (arg.first == name) {
                value = &arg;
            }
        }
        // A name without an argument stays visible: "Error {code}" given no code remains "Error
        // {code}".
        text.append(value != nullptr ? value->second : pattern.substr(open, close - open + 1));
        pattern.remove_prefix(close + 1);
    }
    return text;
}

}  // namespace quarvane::i18n
