#pragma once

// A compiled message catalog (a .mo file as msgfmt writes it) read from memory: the
// lookup that the Windows programs carry their catalogs for.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarvane::i18n {

class MoCatalog {
  public:
    // The bytes stay the caller's and must outlive the catalog. A catalog that is
    // not a .mo file, or whose plural rule is none of those below, finds nothing.
    explicit MoCatalog(std::span<const std::uint8_t> bytes);

    bool valid() const { return count_ != 0; }
    // The translation of `text`, or nullptr.
    const char* Find(std::string_view text) const;
    // The form of `one`/`many` for `count`, or nullptr.
    const char* FindPlural(std::string_view one, std::string_view many, std::uint64_t count) const;
    // The value of one field of the catalog's header ("Language"), or empty.
    std::string Header(std::string_view field) const;

  private:
    std::string_view String(std::uint32_t table, std::uint32_t index) const;
    std::uint32_t Word(std::size_t offset) const;
    // Where `key` is in the sorted table of originals, or count_.
    std::uint32_t Index(std::string_view key) const;

    std::span<const std::uint8_t> bytes_;
    std::uint32_t count_ = 0;
    std::uint32_t originals_ = 0;
    std::uint32_t translations_ = 0;
    bool swapped_ = false;
    // Which plural rule the header names: 0 for n != 1 (English, German), 1 for n > 1
    // (French).
    int rule_ = 0;
};

// The plural rules a catalog may use, as gettext writes them in a header's
// Plural-Forms; -1 for another.
int PluralRuleOf(std::string_view pluralForms);

}  // namespace quarvane::i18n
