// The catalogs through the system's gettext (glibc's libintl), installed as .mo files.

#include <libintl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "quarvane/catalog.h"
#include "quarvane/mo_catalog.h"

namespace quarvane::i18n {

namespace {

#ifdef __GLIBC__
// Counts the changes of language; gettext's cache of translations is good while it
// stays (the manual's way to tell it that LANGUAGE changed).
extern "C" int _nl_msg_cat_cntr;
#endif

constexpr const char* kDomain = "quarvane";
bool translating = false;
// Counts the choices of language, so that the answers remembered below are those of
// the language in use.
std::atomic<unsigned> chosen{1};

// gettext looks a text up anew at every call (a lock, the environment's LANGUAGE, a
// search of the catalog), while a run asks for the same few texts at every file: each
// thread remembers the answers it was given, by the text's address, until the language
// changes. The address alone does not name a text (one made for the call and freed
// may leave its address to another), so each answer keeps the text it was asked for.
struct Remembered {
    std::uintptr_t key = 0;      // the text's address and the plural form, 0 for none
    bool filled = false;         // an answer was remembered for the key
    const char* many = nullptr;  // for a plural: the other form asked for
    std::string asked, askedMany;
    // The answer; none when it is the text asked for itself, which is the caller's.
    const char* found = nullptr;
    bool foundOne = false, foundMany = false;  // a plural's untranslated answer

    bool Holds(const char* one, const char* other) const {
        return filled && many == other && std::strcmp(one, asked.c_str()) == 0 &&
               (other == nullptr || std::strcmp(other, askedMany.c_str()) == 0);
    }
};

// The answers a thread was given, in the language chosen: a table by the texts'
// addresses, emptied when it fills up (a program asks for some hundred texts, most of
// them once) or the language changes.
Remembered& SlotOf(const char* text, unsigned form) {
    constexpr std::size_t kSlots = 512;
    struct Table {
        Remembered slots[kSlots];
        std::size_t used = 0;
        unsigned generation = 0;
    };
    thread_local const std::unique_ptr<Table> own = std::make_unique<Table>();
    Table& table = *own;
    const unsigned generation = chosen.load(std::memory_order_relaxed);
    if (table.used >= kSlots * 3 / 4 || table.generation != generation) {
        for (Remembered& slot : table.slots) {
            slot.key = 0;
            slot.filled = false;
        }
        table.used = 0;
        table.generation = generation;
    }
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(text) * 4 + form;
    for (std::size_t at = (key * 0x9E3779B97F4A7C15u) >> 55;; at = (at + 1) % kSlots) {
        Remembered& slot = table.slots[at];
        if (slot.key == key) {
            return slot;
        }
        if (slot.key == 0) {
            ++table.used;
            slot.key = key;
            return slot;
        }
    }
}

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
    ++chosen;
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
    ++chosen;
}

// The C locale's messages, for the system's texts that do not go through the host
// (a stream's failure, a path that names nothing) too.
void UseEnglish() {
    std::setlocale(LC_MESSAGES, "C");
    translating = false;
    ++chosen;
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
    if (!translating || *text == '\0') {
        return text;
    }
    Remembered& slot = SlotOf(text, 0);
    if (!slot.Holds(text, nullptr)) {
        const char* found = ::dgettext(kDomain, text);
        slot.filled = true;
        slot.many = nullptr;
        slot.asked = text;
        slot.found = found == text ? nullptr : found;
    }
    return slot.found != nullptr ? slot.found : text;
}

// The answer kept is of the language in use, English's too: a new choice forgets it.
std::string_view Text(const char* text, Kept& kept) {
    const unsigned generation = chosen.load(std::memory_order_relaxed);
    if (kept.chosen != generation || kept.found[0].data() == nullptr) {
        kept = {generation, {Text(text), {}}};
    }
    return kept.found[0];
}

namespace {

// Which of a catalog's two plural forms a count takes: by the rule its header names
// (English's where no catalog was found); -1 for a rule of another kind, whose answers
// are then not remembered.
int FormOf(std::uint64_t count) {
    thread_local unsigned ruleGeneration = 0;
    thread_local int rule = -1;
    const unsigned generation = chosen.load(std::memory_order_relaxed);
    if (ruleGeneration != generation) {
        const std::string header = ::dgettext(kDomain, "");
        const std::size_t at = header.find("Plural-Forms:");
        rule = header.empty() ? 0 : at == std::string::npos ? -1 : PluralRuleOf(header.substr(at));
        ruleGeneration = generation;
    }
    if (rule < 0) {
        return -1;
    }
    return static_cast<int>(rule == 0 ? count != 1 : count > 1);
}

}  // namespace

// A count past what gettext takes is told as the largest it takes: every language's
// rule gives the same form for both.
const char* Plural(const char* one, const char* many, std::uint64_t count) {
    if (!translating) {
        return count == 1 ? one : many;
    }
    const unsigned long told = static_cast<unsigned long>(
        std::min<std::uint64_t>(count, std::numeric_limits<unsigned long>::max()));
    const int form = FormOf(count);
    if (form < 0) {
        return ::dngettext(kDomain, one, many, told);
    }
    Remembered& slot = SlotOf(one, static_cast<unsigned>(form) + 1);
    if (!slot.Holds(one, many)) {
        const char* found = ::dngettext(kDomain, one, many, told);
        slot.filled = true;
        slot.many = many;
        slot.asked = one;
        slot.askedMany = many;
        slot.found = found;
        slot.foundOne = found == one;
        slot.foundMany = found == many;
    }
    return slot.foundOne ? one : slot.foundMany ? many : slot.found;
}

// Each of the two forms is kept once asked for; a rule of another kind keeps none.
std::string_view Plural(const char* one, const char* many, std::uint64_t count, Kept& kept) {
    const int form = translating ? FormOf(count) : static_cast<int>(count != 1);
    if (form < 0) {
        return Plural(one, many, count);
    }
    const unsigned generation = chosen.load(std::memory_order_relaxed);
    if (kept.chosen != generation) {
        kept = {generation, {}};
    }
    std::string_view& found = kept.found[form];
    if (found.data() == nullptr) {
        found = Plural(one, many, count);
    }
    return found;
}

}  // namespace quarvane::i18n
