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

bool IsDriveRelative(std::string_view text) {
#ifdef _WIN32
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
           (text.size() == 2 || !IsSeparator(text[2]));
#else
    (void)text;
    return false;
#endif
}

std::optional<std::string> FolderPart(std::string_view text) {
    const auto last = std::find_if(text.rbegin(), text.rend(), IsSeparator);
    if (last == text.rend()) {
        // "C:ab" on Windows: the names beginning with ab in drive C's current folder.
        if (IsDriveRelative(text)) {
            return std::string(text.substr(0, 2));
        }
        return std::nullopt;
    }
    return std::string(text.begin(), last.base());
}

std::string WithTrailingSeparator(std::string_view text) {
    std::string result(text);
    // "C:" is drive C's current folder; "C:\" would be its root.
    if (!result.empty() && !IsSeparator(result.back()) &&
        !(IsDriveRelative(result) && result.size() == 2)) {
        result += kPreferredSeparator;
    }
    return result;
}

}  // namespace quarvane
