#pragma once

// The one lookup of every text the user reads, in their language: the message
// catalogs of po/ (gettext's format), English when there is none for the language.
// The English texts in the sources are the catalogs' keys and stay exactly as they
// are; a text with values names them as placeholders ("File {path} has an invalid
// checksum!"), so that a translation may place them where its language wants them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace quarvane::i18n {

// Chooses the language once, as a program starts: on POSIX from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG through the system's gettext, with the catalogs installed under
// share/locale beside the program's folder (the prefix it was installed to, or the
// build tree); on Windows from the user's interface language, with the catalogs the
// program carries. The system's own descriptions of failures follow the same choice.
void UseUserLanguage();
// The catalog of one language ("fr", "de"), whatever the user's settings; an empty
// text or a language without a catalog is English.
void UseLanguage(std::string_view language);
// The program's own English, and the system's descriptions as the C locale gives them
// (the console's --json, and the start of every program).
void UseEnglish();

// Whether the user's language (or one chosen) is in use rather than the C locale's.
bool Translating();
// The language of the catalog in use ("fr", "de"), or empty for English.
std::string Language();

// A text in the language in use: its translation, or the text itself.
const char* Text(const char* text);
// A text that depends on a count: `one` for a count of one in English, `many` for
// every other; a catalog gives its language's form for `count`.
const char* Plural(const char* one, const char* many, std::uint64_t count);

// The answers for a text asked for from one place again and again (a line of every
// file), kept beside that place, one for each thread (`thread_local constinit`), until
// the language changes: the text is looked up once, and no table is searched for it.
// One `Kept` serves one text, or one pair of plural forms, always the same.
struct Kept {
    unsigned chosen = 0;        // the choice of language the answers are of
    std::string_view found[2];  // a text's answer; a plural's by form
};
std::string_view Text(const char* text, Kept& kept);
std::string_view Plural(const char* one, const char* many, std::uint64_t count, Kept& kept);

// The pattern with each "{name}" replaced by the value given for that name.
using Arg = std::pair<std::string_view, std::string_view>;
std::string Format(std::string_view pattern, std::initializer_list<Arg> args);
// The same text, added to the end of `text`.
void FormatTo(std::string& text, std::string_view pattern, std::initializer_list<Arg> args);

// A pattern of one value parted around the value's place, found once for each pattern
// it is given: the pattern last given, and the text before and after.
struct Parted {
    std::string_view of;
    std::string_view before, after;  // around the value, where its name is in it once
    bool once = false;
};
// The pattern formatted with the one value `arg`, added to the end of `text`: the same
// as FormatTo gives.
void FormatTo(std::string& text, std::string_view pattern, Arg arg, Parted& parted);

// A text of one value asked for from one place again and again: its answer (as `Kept`),
// parted once for each answer.
struct KeptPattern {
    Kept kept;
    Parted parted;
};
// The answer for `source` (see Text) formatted with the one value `arg`.
void FormatTo(std::string& text, const char* source, Arg arg, KeptPattern& kept);

}  // namespace quarvane::i18n

namespace quarvane {

// The marks that tools/i18n.sh finds the catalog's texts by.
inline const char* Tr(const char* text) {
    return i18n::Text(text);
}
inline const char* TrPlural(const char* one, const char* many, std::uint64_t count) {
    return i18n::Plural(one, many, count);
}
inline std::string_view Tr(const char* text, i18n::Kept& kept) {
    return i18n::Text(text, kept);
}
inline std::string_view TrPlural(const char* one, const char* many, std::uint64_t count,
                                 i18n::Kept& kept) {
    return i18n::Plural(one, many, count, kept);
}
// A text kept in English where it is written and translated where it is shown.
constexpr const char* TrLater(const char* text) {
    return text;
}

}  // namespace quarvane
