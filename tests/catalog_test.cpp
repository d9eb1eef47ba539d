// The catalog lookup: placeholders, the compiled catalogs as the Windows programs read
// them, and the window's captions in every language.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "quarvane/catalog.h"
#include "quarvane/mo_catalog.h"
#include "quarvane/window_layout.h"

namespace quarvane {
namespace {

using test::PrintTo;

struct FormatCase {
    const char* name;
    const char* pattern;
    std::string text;
};

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, PutsEachValueInItsPlace) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(i18n::Format(c.pattern, {{"path", "/calc/{path}.8xp"}, {"n", "3"}}), c.text);
    std::string added = "before ";
    i18n::FormatTo(added, c.pattern, {{"path", "/calc/{path}.8xp"}, {"n", "3"}});
    EXPECT_EQ(added, "before " + c.text) << "added after what the text held";
}

// A pattern kept beside its one place of use, parted once, gives what the formatter
// gives it with the one value, call after call; so do patterns given in turn.
TEST_P(FormatTest, APatternKeptGivesTheSameText) {
    const FormatCase& c = GetParam();
    i18n::KeptPattern kept;
    i18n::Parted parted;
    const std::string other = std::string(c.pattern) + "{path}";  // parted anew
    for (int round = 0; round < 2; ++round) {
        std::string text = "before ";
        i18n::FormatTo(text, c.pattern, {"path", "/calc/{path}.8xp"}, kept);
        EXPECT_EQ(text, "before " + i18n::Format(c.pattern, {{"path", "/calc/{path}.8xp"}}));
        for (const std::string_view pattern :
             {std::string_view(c.pattern), std::string_view(other)}) {
            text = "before ";
            i18n::FormatTo(text, pattern, {"path", "/calc/{path}.8xp"}, parted);
            EXPECT_EQ(text, "before " + i18n::Format(pattern, {{"path", "/calc/{path}.8xp"}}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatTest,
    ::testing::Values(
        FormatCase{"first", "{path} is bad", "/calc/{path}.8xp is bad"},
        FormatCase{"last_and_twice", "{n} of {n}", "3 of 3"},
        FormatCase{"moved", "Le fichier {path} : {n}", "Le fichier /calc/{path}.8xp : 3"},
        FormatCase{"unknown_kept", "{what} {n}", "{what} 3"},
        FormatCase{"unclosed_kept", "{n} {path", "3 {path"},
        FormatCase{"end", "bad: {path}", "bad: /calc/{path}.8xp"},
        FormatCase{"two_in_a_row", "{n}{path}{n}", "3/calc/{path}.8xp3"},
        FormatCase{"only_one", "{n}", "3"}, FormatCase{"empty_name_kept", "{}{n}", "{}3"},
        FormatCase{"closing_first_kept", "} {n} {", "} 3 {"},
        FormatCase{"brace_in_name", "{{n}", "{{n}"},
        FormatCase{"twice", "{path} or {path}{n}", "/calc/{path}.8xp or /calc/{path}.8xp3"},
        FormatCase{"between_unknown", "{what}: {path} {", "{what}: /calc/{path}.8xp {"},
        FormatCase{"none", "Finished.", "Finished."}, FormatCase{"empty", "", ""}),
    test::CaseName());

struct RuleCase {
    const char* name;
    const char* pluralForms;
    // 0 for "n != 1", 1 for "n > 1", and -1 for a rule that is not known.
    int rule;
};

class PluralRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PluralRuleTest, KnowsTheRulesOfItsLanguages) {
    EXPECT_EQ(i18n::PluralRuleOf(GetParam().pluralForms), GetParam().rule);
}

// "bare" is the German rule without its brackets and spaces. "other_two" has two forms as well, so
// the number of forms alone must not decide the rule.
INSTANTIATE_TEST_SUITE_P(
    Rules, PluralRuleTest,
    ::testing::Values(RuleCase{"german", "nplurals=2; plural=(n != 1);", 0},
                      RuleCase{"bare", "nplurals=2; plural=n!=1;", 0},
                      RuleCase{"french", "nplurals=2; plural=(n > 1);", 1},
                      RuleCase{"polish",
                               "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && "
                               "(n%100<10 || n%100>=20) ? 1 : 2);",
                               -1},
                      RuleCase{"other_two", "nplurals=2; plural=(n % 10 != 1);", -1},
                      RuleCase{"none", "", -1}),
    test::CaseName());

// Each caption of the window has an access key in every language: an ASCII letter,
// none two alike, as the English table has them.
TEST(CaptionsTest, EveryLanguageHasAnAccessKeyForEachCaptionNoneTwice) {
    // The empty name stands for English, whose captions are the table's own.
    for (const char* language : {"", "fr", "de"}) {
        i18n::UseLanguage(language);
        ASSERT_EQ(i18n::Language(), language);
        // Made anew for each language: a letter may serve different captions in different
        // languages.
        std::set<char> keys;
        for (std::size_t i = 0; i < window::kControlCount; ++i) {
            // A control without a caption has nothing to underline, so it needs no key.
            if (window::kControls[i].caption.empty()) {
                continue;
            }
            const std::string caption = window::Caption(i);
            const char key = window::AccessKey(i);
            // The cast matters: isalpha is undefined for a negative char, which a byte of a
            // non-ASCII letter may be.
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(key)))
                << language << ": " << caption;
            // Keys are compared as capitals, so "c" and "C" count as the same key; insert tells by
            // `second` whether the key was new.
            EXPECT_TRUE(keys.insert(static_cast<char>(std::toupper(key))).second)
                << language << ": " << caption << " shares its key";
            // A caption equal to the English one means that the catalog has no translation for it.
            if (*language != '\0') {
                EXPECT_NE(caption, window::kControls[i].caption) << language << ": untranslated";
            }
        }
    }
    // The language is shared by the whole process, so the tests that follow would otherwise run in
    // German.
    i18n::UseEnglish();
}

#ifndef _WIN32
// The compiled catalogs of the build tree, as the Windows programs carry them.
std::vector<std::uint8_t> CatalogBytes(const std::string& language) {
    std::ifstream in(std::string(QUARVANE_LOCALE_DIR) + "/" + language + "/LC_MESSAGES/quarvane.mo",
                     std::ios::binary);
    // A file that cannot be opened gives no bytes, which the tests below catch by valid() or by
    // the size.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reader finds what the system's gettext finds, plural forms too.
TEST(MoCatalogTest, FindsWhatGettextFinds) {
    const char* texts[] = {"Finished.", "&Confirm Changes", "An error occurred: {description}",
                           "TI-83+ Programs (*.8xp)", "[y/n/c]"};
    for (const char* language : {"fr", "de"}) {
        const std::vector<std::uint8_t> bytes = CatalogBytes(language);
        const i18n::MoCatalog catalog(bytes);
        // Stops here when the catalog was not built, before the lookups below fail one by one.
        ASSERT_TRUE(catalog.valid()) << language;
        EXPECT_EQ(catalog.Header("Language"), language);
        i18n::UseLanguage(language);
        for (const char* text : texts) {
            ASSERT_NE(catalog.Find(text), nullptr) << language << ": " << text;
            // Both sides are compared as text, since the two lookups give pointers into different
            // memory.
            EXPECT_STREQ(catalog.Find(text), i18n::Text(text)) << language;
        }
        // 0 tells the two languages apart: "n > 1" gives the French singular, "n != 1" the German
        // plural. 1 is singular and 2 and 900 are plural in both.
        for (const std::uint64_t count : {0u, 1u, 2u, 900u}) {
            const char* one = "File length:  {length} bytes";
            EXPECT_STREQ(catalog.FindPlural(one, one, count), i18n::Plural(one, one, count))
                << language << " " << count;
        }
        // A miss gives null and not the text asked for, so a caller can tell the two apart.
        EXPECT_EQ(catalog.Find("No such text"), nullptr);
        EXPECT_EQ(catalog.Find(""), nullptr) << "the header is no text";
        EXPECT_EQ(catalog.FindPlural("Finished.", "Finished.", 2), nullptr) << "not a plural";
    }
    i18n::UseEnglish();
}

// Each thread remembers the answers it was given: they follow the language chosen, and
// a text at an address where another was asked for before is looked up anew; so do the
// answers kept beside one place of asking.
TEST(CatalogTest, RemembersEachAnswerForItsTextAndLanguageOnly) {
    const char* texts[] = {"Finished.", "[y/n/c]", "No such text"};
    for (const char* language : {"fr", "de", "fr"}) {
        const std::vector<std::uint8_t> bytes = CatalogBytes(language);
        const i18n::MoCatalog catalog(bytes);
        i18n::UseLanguage(language);
        char asked[32] = {};  // one address for every text, as a text made for a call gives
        for (int round = 0; round < 2; ++round) {
            for (const char* text : texts) {
                std::strcpy(asked, text);
                const char* found = catalog.Find(text);
                EXPECT_STREQ(i18n::Text(asked), found != nullptr ? found : text) << language;
                EXPECT_STREQ(i18n::Text(text), found != nullptr ? found : text) << language;
            }
            const char* one = "File length:  {length} bytes";
            for (const std::uint64_t count : {1u, 0u, 2u, 1u, 7u}) {
                EXPECT_STREQ(i18n::Plural(one, one, count), catalog.FindPlural(one, one, count))
                    << language << " " << count;
            }
            // The answers kept beside a text's one place of asking.
            static i18n::Kept finished, length;
            EXPECT_EQ(i18n::Text("Finished.", finished), catalog.Find("Finished.")) << language;
            for (const std::uint64_t count : {1u, 0u, 2u, 1u, 7u}) {
                EXPECT_EQ(i18n::Plural(one, one, count, length),
                          catalog.FindPlural(one, one, count))
                    << language << " " << count;
            }
            EXPECT_STREQ(i18n::Plural("No such text", "No such texts", 1), "No such text");
            EXPECT_STREQ(i18n::Plural("No such text", "No such texts", 2), "No such texts");
        }
    }
    i18n::UseEnglish();
    EXPECT_STREQ(i18n::Text("Finished."), "Finished.");
    EXPECT_STREQ(i18n::Plural("{n} file", "{n} files", 1), "{n} file");
    i18n::Kept finished, files;
    EXPECT_EQ(i18n::Text("Finished.", finished), "Finished.");
    EXPECT_EQ(i18n::Plural("{n} file", "{n} files", 2, files), "{n} files");
    EXPECT_EQ(i18n::Plural("{n} file", "{n} files", 1, files), "{n} file");
}

// A catalog cut short or not a catalog at all finds nothing, and reads nothing past
// its bytes.
TEST(MoCatalogTest, ABrokenCatalogFindsNothing) {
    const std::vector<std::uint8_t> whole = CatalogBytes("fr");
    // The header of an .mo file is seven 32-bit numbers, 28 bytes; the changes below need it
    // whole.
    ASSERT_GT(whole.size(), 28u);
    std::vector<std::uint8_t> badMagic = whole;
    // Flips each bit of the first byte, so the magic number cannot match in either byte order.
    badMagic[0] ^= 0xFF;
    std::vector<std::uint8_t> farTable = whole;
    // Bytes 12 to 15 hold the offset of the table of original texts. With three of them 0xFF the
    // offset is at least 0xFFFF in either byte order, and in a little-endian file at least
    // 0xFFFFFF, about 16 million.
    farTable[12] = farTable[13] = farTable[14] = 0xFF;
    // In turn: no bytes at all, a cut inside the 28-byte header, a cut behind a whole header, a
    // wrong magic number, and a table said to lie far off.
    const std::vector<std::vector<std::uint8_t>> broken = {
        {},
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20),
        std::vector<std::uint8_t>(whole.begin(),
                                  whole.begin() + static_cast<long>(whole.size()) / 2),
        badMagic,
        farTable};
    for (const auto& bytes : broken) {
        const i18n::MoCatalog catalog(bytes);
        EXPECT_EQ(catalog.Find("Finished."), nullptr) << bytes.size();
    }
}
#endif

}  // namespace
}  // namespace quarvane
