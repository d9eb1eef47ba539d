// The catalogs through the system's gettext (glibc's libintl), installed as .mo files.

#include <libintl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "quarvane/catalog.h"

namespace quarvane::i18n {

namespace {

#ifdef __GLIBC__
// Counts the changes of language; gettext's cache of translations is good while it
// stays (the manual's way to tell it that LANGUAGE changed).
extern "C" int _nl_msg_cat_cntr;
#endif

constexpr const char* kDomain = "quarvane";
bool translating = false;

// share/locale of the prefix the program was installed to (/usr/bin/.. holds
// /usr/share/locale), or of the build tree, whose programs sit a folder deeper.
std::string LocaleFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    std::filesystem::path folder = program.parent_path();
    for (int up = 0; up < 2; ++up) {
        folder = folder.parent_path();
        const std::filesystem::path locale = folder / "share" / "locale";
        if (std::filesystem::is_directory(locale, error)) {
            return locale.string();
        }
    }
    return {};
}

void Bind() {
    static const std::string folder = LocaleFolder();
    if (!folder.empty()) {
        ::bindtextdomain(kDomain, folder.c_str());
    }
    ::bind_textdomain_codeset(kDomain, "UTF-8");
}

}  // namespace

// The messages and the character set come from the user's settings; the rest of the
// locale (numbers, collation) stays C's, which nothing shown depends on.
void UseUserLanguage() {
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    Bind();
    translating = true;
}

// LANGUAGE over C.UTF-8: gettext honours LANGUAGE in every locale but C and POSIX.
void UseLanguage(std::string_view language) {
    if (language.empty()) {
        UseEnglish();
        return;
    }
    ::setenv("LANGUAGE", std::string(language).c_str(), 1);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_MESSAGES, "C.UTF-8");
#ifdef __GLIBC__
    ++_nl_msg_cat_cntr;
#endif
    Bind();
    translating = true;
}

// The C locale's messages, for the system's texts that do not go through the host
// (a stream's failure, a path that names nothing) too.
void UseEnglish() {
    std::setlocale(LC_MESSAGES, "C");
    translating = false;
}

bool Translating() {
    return translating;
}

std::string Language() {
    if (!translating) {
        return {};
    }
    // The header of the catalog gettext found: the empty text's translation.
    const std::string header = std::string("\n") + ::dgettext(kDomain, "");
    const std::size_t at = header.find("\nLanguage: ");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + 11;
    return header.substr(start, header.find('\n', start) - start);
}

const char* Text(const char* text) {
    return translating && *text != '\0' ? ::dgettext(kDomain, text) : text;
}

// A count past what gettext takes is told as the largest it takes: every language's
// rule gives the same form for both.
const char* Plural(const char* one, const char* many, std::uint64_t count) {
    const unsigned long told = static_cast<unsigned long>(
        std::min<std::uint64_t>(count, std::numeric_limits<unsigned long>::max()));
    return translating ? ::dngettext(kDomain, one, many, told) : (count == 1 ? one : many);
}

}  // namespace quarvane::i18n
