// Letter case on Windows: the system's ordinal comparison that ignores case, as NTFS
// compares names, on UTF-16 code units.

#include <windows.h>

#include "quarvane/letter_case.h"
#include "quarvane/win32_text.h"

namespace quarvane {

namespace {

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    // The lengths are passed because a view need not end in a null. A failed call returns 0, which
    // is not CSTR_EQUAL, so it counts as a mismatch.
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<std::size_t> MatchedPrefix(std::string_view text, std::string_view part) {
    const std::wstring wideText = Wide(text);
    const std::wstring widePart = Wide(part);
    const std::wstring_view start = std::wstring_view(wideText).substr(0, widePart.size());
    if (wideText.size() < widePart.size() || !SameIgnoringCase(start, widePart)) {
        return std::nullopt;
    }
    // Measured in UTF-8 bytes of `text`, not of `part`: two cases of a letter can take different
    // numbers of bytes.
    return Utf8(start).size();
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view part) {
    const std::wstring wideText = Wide(text);
    const std::wstring widePart = Wide(part);
    // The size check must come first: the unsigned subtraction would wrap for a longer `part`, and
    // substr would throw.
    return wideText.size() >= widePart.size() &&
           SameIgnoringCase(std::wstring_view(wideText).substr(wideText.size() - widePart.size()),
                            widePart);
}

}  // namespace quarvane
