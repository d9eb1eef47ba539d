/*
 * Looks up translations in the bytes of a .mo file; the pointers handed out lead straight into the
 * caller's buffer. The constructor checks the magic number, the table bounds and the plural rule,
 * and leaves count_ at zero when one does not fit, so that later lookups find nothing. Find,
 * FindPlural and Header then share one path: Index searches the sorted originals, and String reads
 * the translation at the same index.
 */
#include "quarvane/mo_catalog.h"

#include <algorithm>
#include <cstring>

namespace quarvane::i18n {

namespace {

constexpr std::uint32_t kMagic = 0x950412DE;
constexpr std::uint32_t kSwappedMagic = 0xDE120495;

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The rule's text without blanks or the parentheses around it.
std::string Bare(std::string_view rule) {
    std::string bare;
    for (const char c : rule) {
        if (c != ' ' && c != '\t' && c != '\n') {
            bare.push_back(c);
        }
    }
    std::string_view inner = bare;
    while (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')') {
        inner = inner.substr(1, inner.size() - 2);
    }
    return std::string(inner);
}

}  // namespace

// "nplurals=2; plural=(n != 1);" gives 0: "plural=" does not match inside "nplurals=", and Bare
// turns "(n != 1)" into "n!=1".
int PluralRuleOf(std::string_view pluralForms) {
    const std::size_t at = pluralForms.find("plural=");
    if (pluralForms.find("nplurals=2") == std::string_view::npos || at == std::string_view::npos) {
        return -1;
    }
    std::string_view rule = pluralForms.substr(at + 7);
    rule = rule.substr(0, rule.find(';'));
    const std::string bare = Bare(rule);
    return bare == "n!=1" ? 0 : bare == "n>1" ? 1 : -1;
}

MoCatalog::MoCatalog(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    if (bytes_.size() < 28) {
        return;
    }
    const std::uint32_t magic = Word(0);
    if (magic != kMagic && magic != kSwappedMagic) {
        return;
    }
    // Must be set before the next Word, which swaps by it.
    swapped_ = magic == kSwappedMagic;
    const std::uint32_t count = Word(8);
    originals_ = Word(12);
    translations_ = Word(16);
    // A table entry takes eight bytes, a length and an offset. Dividing the room left avoids an
    // overflow in count * 8: 100 bytes with a table at 28 allow 9 entries.
    if (originals_ > bytes_.size() || translations_ > bytes_.size() ||
        count > (bytes_.size() - originals_) / 8 || count > (bytes_.size() - translations_) / 8) {
        return;
    }
    // Header searches through Index, which sees no entries until count_ is set.
    count_ = count;
    rule_ = PluralRuleOf(Header("Plural-Forms"));
    if (rule_ < 0) {
        count_ = 0;
    }
}

std::uint32_t MoCatalog::Word(std::size_t offset) const {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes_.data() + offset, sizeof word);
    if (swapped_) {
        word =
            ((word & 0xFF) << 24) | ((word & 0xFF00) << 8) | ((word >> 8) & 0xFF00) | (word >> 24);
    }
    return word;
}

std::string_view MoCatalog::String(std::uint32_t table, std::uint32_t index) const {
    const std::uint32_t length = Word(table + 8 * std::size_t{index});
    const std::uint32_t offset = Word(table + 8 * std::size_t{index} + 4);
    // A length equal to the room left is refused too, as the NUL after the text needs a byte.
    if (offset > bytes_.size() || length >= bytes_.size() - offset) {
        return {};
    }
    return {reinterpret_cast<const char*>(bytes_.data()) + offset, length};
}

std::uint32_t MoCatalog::Index(std::string_view key) const {
    std::uint32_t low = 0;
    std::uint32_t high = count_;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        // A plural entry holds both English forms with a NUL between; cut there, it is found by
        // its singular alone.
        const std::string_view original = UpToNul(String(originals_, middle));
        const int order = original.compare(key);
        if (order == 0) {
            return middle;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return count_;
}

const char* MoCatalog::Find(std::string_view text) const {
    const std::uint32_t at = Index(text);
    // The empty text is the key of the catalog's header, which must not pass for a translation.
    if (at == count_ || text.empty()) {
        return nullptr;
    }
    const std::string_view found = String(translations_, at);
    return found.empty() ? nullptr : found.data();  // each string ends in a NUL
}

const char* MoCatalog::FindPlural(std::string_view one, std::string_view many,
                                  std::uint64_t count) const {
    const std::uint32_t at = Index(one);
    const std::string_view original = at == count_ ? std::string_view() : String(originals_, at);
    // For "file" and "files" the original is 10 bytes long, and what follows byte 5 must equal
    // `many`. An entry without a plural is no longer than `one` and stops here.
    if (original.size() <= one.size() || original.substr(one.size() + 1) != many) {
        return nullptr;
    }
    std::string_view forms = String(translations_, at);
    const int form = rule_ == 1 ? (count > 1 ? 1 : 0) : (count != 1 ? 1 : 0);
    // With fewer forms than the rule asks for, the last one present is used. A count of 0 takes
    // form 1 under rule 0, but form 0 under rule 1.
    for (int i = 0; i < form && forms.find('\0') != std::string_view::npos; ++i) {
        forms.remove_prefix(forms.find('\0') + 1);
    }
    return UpToNul(forms).empty() ? nullptr : forms.data();
}

std::string MoCatalog::Header(std::string_view field) const {
    const std::uint32_t at = Index("");
    if (at == count_) {
        return {};
    }
    // Each field is a line of its own: "Name: value".
    std::string_view header = String(translations_, at);
    while (!header.empty()) {
        const std::string_view line = header.substr(0, header.find('\n'));
        if (line.size() > field.size() + 1 && line.starts_with(field) &&
            line.substr(field.size(), 2) == ": ") {
            return std::string(line.substr(field.size() + 2));
        }
        // The last line may lack its newline, and the minimum then keeps the step within the text.
        header.remove_prefix(std::min(line.size() + 1, header.size()));
    }
    return {};
}

}  // namespace quarvane::i18n
