/*
 * Works on path text alone, without asking the file system. IsSeparator and IsDriveRelative decide
 * where a folder part ends, and FolderPart and WithTrailingSeparator build on them. AsTypedBack
 * splits a path at its separators and puts each name to RewrittenByWindows until one matches.
 * Outside Windows only a slash separates, and no name counts as drive-relative or rewritten.
 */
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

// True for C: and C:ab, false for C:\ab, where a separator follows the colon.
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
    // The search runs from the back, and base() of the reverse iterator points just past the
    // separator found, so the folder keeps it: /calc/a gives /calc/.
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

bool RewrittenByWindows(std::string_view name) {
#ifdef _WIN32
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    if (name.back() == '.' || name.back() == ' ') {
        return true;
    }
    // A device name counts even with an extension or blanks before the dot: "aux .txt" is cut to
    // "aux ", then "aux", and matches as AUX.
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    std::transform(base.begin(), base.end(), base.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") {
        return true;
    }
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
#else
    (void)name;
    return false;
#endif
}

std::string AsTypedBack(std::string_view path) {
#ifndef _WIN32
    return std::string(path);
#endif
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) {
        return std::string(path);
    }
    const bool unc = path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    const bool drive = path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
    if (!unc && !drive) {
        return std::string(path);
    }
    bool rewritten = false;
    for (std::size_t at = 0; at < path.size() && !rewritten;) {
        const auto end =
            std::find_if(path.begin() + static_cast<std::ptrdiff_t>(at), path.end(), IsSeparator);
        const auto stop = static_cast<std::size_t>(end - path.begin());
        rewritten = RewrittenByWindows(path.substr(at, stop - at));
        at = stop + 1;
    }
    if (!rewritten) {
        return std::string(path);
    }
    std::string whole(path);
    std::replace(whole.begin(), whole.end(), '/', '\\');
    // The UNC form drops one leading separator: \\host\share\aux becomes \\?\UNC\host\share\aux.
    return unc ? "\\\\?\\UNC" + whole.substr(1) : "\\\\?\\" + whole;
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
