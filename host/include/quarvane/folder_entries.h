#pragma once

// The entries of a folder's listing, held compactly: a folder of 300,000 files is
// listed in a few megabytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "quarvane/grown_array.h"

namespace quarvane {

// What a folder entry is, links followed.
enum class EntryKind : std::uint8_t { kFile, kFolder, kOther };

// One entry as a filter and a run see it. The name of an entry taken from a
// FolderEntries is that listing's: it lasts while the listing is there and unchanged
// (moving it is no change), but not past an Add, a Reserve, a sort or a KeepIf.
struct FolderEntry {
    std::string_view name;  // bare name, UTF-8
    EntryKind kind = EntryKind::kOther;
    bool hidden = false;  // a dot name on POSIX; hidden or system attribute on Windows
    bool link = false;    // the name itself is a link (on Windows a reparse point)
};

// A folder's entries, in the order they were added until they are sorted: a record of
// 24 bytes for each entry, which holds its name when it fits (a program's name of
// eight letters does, with room to spare), and one buffer for the longer names, one
// after another. A run reads the records in order, and finds a short name in its
// record: names kept apart from their records cost it a slow read from memory for
// every file of a large folder.
class FolderEntries {
    struct Record;

  public:
    // The longest name a record holds itself.
    static constexpr std::size_t kShortName = 20;
    // The longest name an entry may have: no system's names come near it (Windows'
    // longest are 765 bytes of UTF-8).
    static constexpr std::size_t kLongestName = (std::size_t{1} << 28) - 1;

    // Adds a copy of `entry`, its name included; throws std::length_error for a name
    // longer than kLongestName.
    void Add(const FolderEntry& entry);

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    FolderEntry operator[](std::size_t at) const { return Entry(records_[at]); }

    // Orders the entries by the bytes of their names.
    void SortByName();
    // Keeps the entries `keep` keeps, in their order.
    template <class Keep>
    void KeepIf(Keep keep) {
        records_.Shorten(static_cast<std::size_t>(
            std::remove_if(records_.begin(), records_.end(),
                           [&](const Record& record) { return !keep(Entry(record)); }) -
            records_.begin()));
    }

    class Iterator {
      public:
        using value_type = FolderEntry;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        FolderEntry operator*() const { return (*entries_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const Iterator&) const = default;

      private:
        friend class FolderEntries;
        Iterator(const FolderEntries* entries, std::size_t at) : entries_(entries), at_(at) {}
        const FolderEntries* entries_ = nullptr;
        std::size_t at_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

  private:
    struct Record {
        // The name itself when it is short; else where in longNames_ it begins.
        char name[kShortName];
        std::uint32_t length : 28;
        std::uint32_t kind : 2;
        std::uint32_t hidden : 1;
        std::uint32_t link : 1;
    };
    static_assert(sizeof(Record) == 24);

    FolderEntry Entry(const Record& record) const {
        const char* name = record.name;
        if (record.length > kShortName) {
            std::size_t at = 0;
            std::memcpy(&at, record.name, sizeof at);
            name = longNames_.data() + at;
        }
        return {std::string_view(name, record.length), static_cast<EntryKind>(record.kind),
                record.hidden != 0, record.link != 0};
    }

    // Grown in place: a listing read in one pass is held once while it grows.
    GrownArray<Record> records_;
    GrownArray<char> longNames_;
};

static_assert(std::forward_iterator<FolderEntries::Iterator>);

}  // namespace quarvane
