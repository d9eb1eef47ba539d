/*
 * Keeps each name inside its fixed-size record or, when longer, in one shared buffer, and sorts by
 * moving records alone.
 */
#include "quarvane/folder_entries.h"

#include <stdexcept>

namespace quarvane {

void FolderEntries::Add(const FolderEntry& entry) {
    const std::string_view name = entry.name;
    if (name.size() > kLongestName) {
        throw std::length_error("a folder entry's name is longer than any system gives");
    }
    Record& record = *records_.Append(1);
    record = Record{};
    // Masked, as checked above, so that each fits its field.
    record.length = static_cast<std::uint32_t>(name.size()) & kLongestName;
    record.kind = static_cast<std::uint32_t>(entry.kind) & 3u;
    record.hidden = entry.hidden;
    record.link = entry.link;
    if (name.size() <= kShortName) {
        std::copy(name.begin(), name.end(), record.name);
        return;
    }
    // An offset, not a pointer, as a later Append may move the buffer: after a first long name of
    // 30 bytes, the next stores 30.
    const std::size_t at = longNames_.size();
    std::memcpy(record.name, &at, sizeof at);
    std::copy(name.begin(), name.end(), longNames_.Append(name.size()));
}

void FolderEntries::SortByName() {
    // Stored offsets stay valid, since longNames_ is not reordered; equal names may end in either
    // order.
    std::sort(records_.begin(), records_.end(),
              [this](const Record& a, const Record& b) { return Entry(a).name < Entry(b).name; });
}

}  // namespace quarvane
