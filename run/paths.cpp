/*
 * Cuts folder texts at their separators and asks the file system what is a folder;
 * DirectoryTextFor asks first and falls back on the cut.
 */
#include "quarvane/paths.h"

#include <algorithm>
#include <filesystem>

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
    // The base of a reverse iterator lies just past the separator it found, so "a/b/c" gives
    // "a/b/".
    return std::string(text.begin(), last.base());
}

std::string WithTrailingSeparator(std::string_view text) {
    std::string result(text);
    if (!result.empty() && !IsSeparator(result.back())) {
        result += kPreferredSeparator;
    }
    return result;
}

bool IsFolder(std::string_view path) {
    // With an error code, a failed query answers false instead of throwing.
    std::error_code error;
    return !path.empty() &&
           std::filesystem::is_directory(std::u8string(path.begin(), path.end()), error);
}

std::optional<std::string> DirectoryTextFor(std::string_view path) {
    if (IsFolder(path)) {
        return WithTrailingSeparator(path);
    }
    return FolderPart(path);
}

}  // namespace quarvane
