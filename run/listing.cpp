#include "quarvane/listing.h"

#include <algorithm>

#include "quarvane/letter_case.h"
#include "quarvane/paths.h"

namespace quarvane {

ProgramSearch MakeSearch(std::string_view directoryText) {
    ProgramSearch search;
    search.pattern = std::string(directoryText).append(kProgramPattern);
    search.prefix = FolderPart(directoryText).value_or(std::string());
    search.namePrefix = std::string(directoryText.substr(search.prefix.size()));
    return search;
}

bool MatchesProgramName(std::string_view name, std::string_view namePrefix) {
    // The extension follows the prefix; it may not be made of the prefix's own letters.
    const std::optional<std::size_t> prefix = MatchedPrefix(name, namePrefix);
    return prefix && EndsWithIgnoringCase(name.substr(*prefix), kProgramExtension);
}

namespace {

bool IsProgram(const FolderEntry& entry, const ProgramSearch& search) {
    return entry.kind == EntryKind::kFile && !entry.hidden &&
           MatchesProgramName(entry.name, search.namePrefix);
}

bool IsWalked(const FolderEntry& entry) {
    return entry.kind == EntryKind::kFolder && !entry.hidden && !entry.link;
}

}  // namespace

EntryFilter Wanted(const ProgramSearch& search, bool folders) {
    return [&search, folders](const FolderEntry& entry) {
        return IsProgram(entry, search) || (folders && IsWalked(entry));
    };
}

std::vector<FolderEntry> FoldersIn(const FolderListing& folder) {
    std::vector<FolderEntry> folders;
    for (const FolderEntry& entry : folder.entries) {
        if (IsWalked(entry)) {
            folders.push_back(entry);
        }
    }
    std::sort(folders.begin(), folders.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return folders;
}

Listing ProgramsIn(const ProgramSearch& search, FolderListing folder) {
    Listing listing{std::move(folder.entries), std::move(folder.error), folder.missing};
    std::erase_if(listing.files,
                  [&](const FolderEntry& entry) { return !IsProgram(entry, search); });
    std::sort(listing.files.begin(), listing.files.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return listing;
}

}  // namespace quarvane
