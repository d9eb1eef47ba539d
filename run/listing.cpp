#include "quarvane/listing.h"

#include <algorithm>

#include "quarvane/paths.h"

namespace quarvane {

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace

ProgramSearch MakeSearch(std::string_view directoryText) {
    ProgramSearch search;
    search.pattern = std::string(directoryText).append(kProgramPattern);
    search.prefix = FolderPart(directoryText).value_or(std::string());
    search.namePrefix = std::string(directoryText.substr(search.prefix.size()));
    return search;
}

bool MatchesProgramName(std::string_view name, std::string_view namePrefix) {
    if (name.size() < namePrefix.size() + kProgramExtension.size()) {
        return false;
    }
    return SameIgnoringCase(name.substr(0, namePrefix.size()), namePrefix) &&
           SameIgnoringCase(name.substr(name.size() - kProgramExtension.size()), kProgramExtension);
}

Listing ListPrograms(const ProgramSearch& search, Host& host) {
    FolderListing folder = host.ListFolder(search.prefix);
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
