#include "quarvane/paths.h"

#include <algorithm>

namespace quarvane {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

std::optional<std::string> FolderPart(std::string_view text) {
    const auto last = std::find_if(text.rbegin(), text.rend(), IsSeparator);
    if (last == text.rend()) {
        return std::nullopt;
    }
    return std::string(text.begin(), last.base());
}

std::string WithTrailingSeparator(std::string_view text) {
    std::string result(text);
    if (!result.empty() && !IsSeparator(result.back())) {
        result += kPreferredSeparator;
    }
    return result;
}

}  // namespace quarvane
