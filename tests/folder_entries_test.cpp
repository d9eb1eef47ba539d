// The compact listing: names of every length, short ones held in the records and long
// ones in the buffer beside them, come back whole with their own kind and flags
// through adding, sorting and keeping, and a listing made at its counted room never
// grows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "quarvane/folder_entries.h"
#include "quarvane/grown_array.h"

namespace quarvane {
namespace {

// An entry with a name of its own, to compare what a listing gives back against.
struct Owned {
    std::string name;
    EntryKind kind;
    bool hidden;
    bool link;
    auto operator<=>(const Owned&) const = default;
};

Owned Own(const FolderEntry& entry) {
    return {std::string(entry.name), entry.kind, entry.hidden, entry.link};
}

std::vector<Owned> Contents(const FolderEntries& entries) {
    std::vector<Owned> owned;
    for (const FolderEntry& entry : entries) {
        owned.push_back(Own(entry));
    }
    return owned;
}

// Names around each boundary of the record (20 bytes), ones that begin alike but
// differ in length, bytes above 0x7F (which sort after ASCII, as bytes do), an empty
// name between two others, and the longest names systems give (255 bytes on POSIX,
// 765 bytes of UTF-8 on Windows) and longer.
std::vector<Owned> Mixed() {
    const std::string twenty(20, 'M');
    std::string windows;
    for (int i = 0; i < 255; ++i) {
        windows += "\xE2\x82\xAC";  // the euro sign, three bytes
    }
    return {
        {"PRG000001.8xp", EntryKind::kFile, false, false},
        {twenty + "b", EntryKind::kFile, false, true},
        {twenty, EntryKind::kFolder, false, false},
        {"", EntryKind::kOther, true, false},
        {twenty + "a", EntryKind::kOther, true, true},
        {std::string(19, 'M'), EntryKind::kFile, true, false},
        {"\xC3\xA9t\xC3\xA9.8xp", EntryKind::kFile, false, false},
        {"z.8xp", EntryKind::kFile, false, true},
        {std::string(255, 'L'), EntryKind::kFolder, true, true},
        {windows, EntryKind::kFile, false, false},
        {std::string(5000, 'L'), EntryKind::kFile, false, false},
        {"A", EntryKind::kFolder, false, true},
        {"A.8xp", EntryKind::kFile, false, false},
        {".hidden.8xp", EntryKind::kFile, true, false},
    };
}

FolderEntries Listed(const std::vector<Owned>& entries) {
    FolderEntries listed;
    for (const Owned& entry : entries) {
        listed.Add({entry.name, entry.kind, entry.hidden, entry.link});
    }
    return listed;
}

TEST(FolderEntriesTest, EntriesComeBackWholeInTheOrderAdded) {
    const std::vector<Owned> entries = Mixed();
    const FolderEntries listed = Listed(entries);
    ASSERT_EQ(listed.size(), entries.size());
    EXPECT_EQ(Contents(listed), entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(Own(listed[i]), entries[i]) << i;
    }
    const FolderEntries none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
}

// Sorted by the bytes of the names, as std::string sorts them, each with its own kind
// and flags; kept or dropped by what the entry is, the rest in their order. Whether a
// sort follows a keep or comes first, the listing holds the same.
TEST(FolderEntriesTest, SortingAndKeepingMoveEachEntryWhole) {
    const std::vector<Owned> entries = Mixed();
    std::vector<Owned> sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    const auto isFile = [](const auto& entry) { return entry.kind == EntryKind::kFile; };
    std::vector<Owned> files;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(files), isFile);
    std::vector<Owned> sortedFiles;
    std::copy_if(sorted.begin(), sorted.end(), std::back_inserter(sortedFiles), isFile);

    FolderEntries listed = Listed(entries);
    listed.SortByName();
    EXPECT_EQ(Contents(listed), sorted);
    listed.KeepIf(isFile);
    EXPECT_EQ(Contents(listed), sortedFiles);

    FolderEntries kept = Listed(entries);
    kept.KeepIf(isFile);
    EXPECT_EQ(Contents(kept), files);
    // Entries added after some were dropped come back whole too.
    kept.Add({std::string(30, 'B'), EntryKind::kFile, true, false});
    kept.Add({"B", EntryKind::kFile, false, true});
    files.push_back({std::string(30, 'B'), EntryKind::kFile, true, false});
    files.push_back({"B", EntryKind::kFile, false, true});
    EXPECT_EQ(Contents(kept), files);
    kept.SortByName();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(Contents(kept), files);
}

// An array grown one value at a time, far past its first room, keeps every value, as
// do its copies, and a moved-from array is empty and usable again.
TEST(GrownArrayTest, KeepsItsValuesAsItGrowsIsCopiedAndMoved) {
    GrownArray<std::uint32_t> grown;
    constexpr std::uint32_t kCount = 100'000;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        *grown.Append(1) = i * 7;
    }
    *grown.Append(1) = 42;
    ASSERT_EQ(grown.size(), kCount + 1);
    EXPECT_GE(grown.capacity(), grown.size());
    for (std::uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(grown[i], i * 7) << i;
    }
    grown.Shorten(kCount);
    EXPECT_EQ(grown.size(), kCount);

    GrownArray<std::uint32_t> copy(grown);
    EXPECT_EQ(copy.size(), kCount);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), grown.begin(), grown.end()));
    copy[0] = 1;
    EXPECT_EQ(grown[0], 0u) << "a copy holds values of its own";

    GrownArray<std::uint32_t> moved(std::move(copy));
    EXPECT_EQ(moved.size(), kCount);
    EXPECT_EQ(moved[0], 1u);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved from, it is empty
    *copy.Append(1) = 5;
    EXPECT_EQ(copy[0], 5u);
    copy = grown;
    EXPECT_EQ(copy.size(), kCount);
    copy = GrownArray<std::uint32_t>();
    EXPECT_TRUE(copy.empty());
}

}  // namespace
}  // namespace quarvane
