// The catalogs compiled into the program (catalogs.cpp, made from po/ at build time),
// in the user's interface language (on Windows; the web page names its language).

#ifdef _WIN32
#include <windows.h>
#endif

#include <span>
#include <string>

#include "embedded_catalogs.h"
#include "quarvane/catalog.h"
#include "quarvane/mo_catalog.h"

namespace quarvane::i18n {

namespace {

const MoCatalog* catalog = nullptr;
std::string language;
bool translating = false;
unsigned chosen = 1;  // counts the choices of language, for the answers kept

const MoCatalog* CatalogOf(std::string_view name) {
    for (const EmbeddedCatalog& embedded : kEmbeddedCatalogs) {
        if (embedded.language == name) {
            static MoCatalog* made[std::size(kEmbeddedCatalogs)] = {};
            const std::size_t i = static_cast<std::size_t>(&embedded - kEmbeddedCatalogs);
            if (made[i] == nullptr) {
                made[i] = new MoCatalog(std::span(embedded.bytes, embedded.size));
            }
            return made[i]->valid() ? made[i] : nullptr;
        }
    }
    return nullptr;
}

// ISO 639 name of the user's interface language ("fr" for every French).
#ifdef _WIN32
std::string UserInterfaceLanguage() {
    const LANGID id = ::GetUserDefaultUILanguage();
    wchar_t name[16] = {};
    if (::GetLocaleInfoW(MAKELCID(id, SORT_DEFAULT), LOCALE_SISO639LANGNAME, name, 16) == 0) {
        return {};
    }
    std::string ascii;
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        ascii.push_back(static_cast<char>(*c));
    }
    return ascii;
}
#else
std::string UserInterfaceLanguage() {
    return {};
}
#endif

}  // namespace

void UseUserLanguage() {
    UseLanguage(UserInterfaceLanguage());
    // Comes after UseLanguage, which sets this to false when the system gave no language name.
    translating = true;
}

void UseLanguage(std::string_view name) {
    catalog = CatalogOf(name);
    language = catalog != nullptr ? std::string(name) : std::string();
    translating = !name.empty();
    ++chosen;
}

void UseEnglish() {
    catalog = nullptr;
    language.clear();
    translating = false;
    ++chosen;
}

bool Translating() {
    return translating;
}

std::string Language() {
    return language;
}

const char* Text(const char* text) {
    const char* found = catalog != nullptr ? catalog->Find(text) : nullptr;
    return found != nullptr ? found : text;
}

// Without a catalog entry the English rule decides, so a count of 0 gives `many`.
const char* Plural(const char* one, const char* many, std::uint64_t count) {
    const char* found = catalog != nullptr ? catalog->FindPlural(one, many, count) : nullptr;
    return found != nullptr ? found : (count == 1 ? one : many);
}

std::string_view Text(const char* text, Kept& kept) {
    if (kept.chosen != chosen || kept.found[0].data() == nullptr) {
        kept = {chosen, {Text(text), {}}};
    }
    return kept.found[0];
}

// The catalog knows which form a count takes: each answer is looked up.
std::string_view Plural(const char* one, const char* many, std::uint64_t count, Kept&) {
    return Plural(one, many, count);
}

}  // namespace quarvane::i18n
