#include "quarvane/listing.h"

#include <algorithm>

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

Listing ListPrograms(const ProgramSearch& search, Host& host) {
    return ProgramsIn(search, host.ListFolder(search.prefix));
}

std::vector<std::string> FoldersIn(const FolderListing& folder) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : folder.entries) {
        if (entry.kind == EntryKind::kFolder && !entry.hidden && !entry.link) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

Listing ProgramsIn(const ProgramSearch& search, FolderListing folder) {
    Listing listing;
    listing.error = std::move(folder.error);
    listing.missing = folder.missing;
    for (FolderEntry& entry : folder.entries) {
        if (entry.kind == EntryKind::kFile && !entry.hidden &&
            MatchesProgramName(entry.name, search.namePrefix)) {
            listing.names.push_back(std::move(entry.name));
        }
    }
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

}  // namespace quarvane
