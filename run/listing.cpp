#include "quarvane/listing.h"

#include <algorithm>

#include "quarvane/letter_case.h"
#include "quarvane/paths.h"

namespace quarvane {

ProgramSearch MakeSearch(std::string_view directoryText) {
    ProgramSearch search;
    search.pattern = std::string(directoryText).append(kProgramPattern);
    // "/calc/ab" gives the prefix "/calc/" and the name prefix "ab"; a text without a separator is
    // all name prefix.
    search.prefix = FolderPart(directoryText).value_or(std::string());
    search.namePrefix = std::string(directoryText.substr(search.prefix.size()));
    return search;
}

bool MatchesProgramName(std::string_view name, std::string_view namePrefix) {
    // The extension follows the prefix; it may not be made of the prefix's own letters.
    const std::optional<std::size_t> prefix = MatchedPrefix(name, namePrefix);
    return prefix && EndsWithIgnoringCase(name.substr(*prefix), kProgramExtension);
}

bool HoldsWildcard(std::string_view path) {
    const std::string_view name = path.substr(FolderPart(path).value_or(std::string()).size());
    return name.find_first_of("*?") != std::string_view::npos;
}

namespace {

// The length of the UTF-8 character `text` starts with (1 for a byte that begins none).
std::size_t CharacterLength(std::string_view text) {
    // `text` must not be empty; both places in MatchesWildcard that call this check that first.
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A character cut short counts as one byte: E3 81 41 claims three bytes, but 41 continues
    // nothing, so the length is 1.
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

}  // namespace

// Each call uses up one piece of the pattern, and the whole name must be used up with it.
// "ab1.8xp" against "ab?.*": the literal "ab", then "?" takes "1", then the literal ".", then "*"
// tries "8xp", "xp", "p" and at last the empty rest, which matches.
bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    if (pattern.empty()) {
        return name.empty();
    }
    if (pattern.front() == '*') {
        // A run of stars counts as one, which saves a nested search for each further star.
        const std::string_view rest =
            pattern.substr(pattern.find_first_not_of('*') == std::string_view::npos
                               ? pattern.size()
                               : pattern.find_first_not_of('*'));
        // The empty rest at the end of the name is tried too, or "a*" would not match "a".
        for (std::size_t at = 0;; at += CharacterLength(name.substr(at))) {
            if (MatchesWildcard(name.substr(at), rest)) {
                return true;
            }
            if (at >= name.size()) {
                return false;
            }
        }
    }
    if (pattern.front() == '?') {
        return !name.empty() &&
               MatchesWildcard(name.substr(CharacterLength(name)), pattern.substr(1));
    }
    // At least one character long, since a leading wildcard was handled above, so the recursion
    // always shortens the pattern.
    const std::size_t literal = std::min(pattern.find_first_of("*?"), pattern.size());
    const std::optional<std::size_t> matched = MatchedPrefix(name, pattern.substr(0, literal));
    return matched && MatchesWildcard(name.substr(*matched), pattern.substr(literal));
}

Expansion ExpandWildcards(std::string_view pattern, Host& host) {
    const std::string folder = FolderPart(pattern).value_or(std::string());
    const std::string_view names = pattern.substr(folder.size());
    FolderListing listing = host.ListFolder(folder, [names](const FolderEntry& entry) {
        return entry.kind == EntryKind::kFile && !entry.hidden &&
               MatchesWildcard(entry.name, names);
    });
    Expansion expansion;
    expansion.error = std::move(listing.error);
    expansion.errorCode = std::move(listing.errorCode);
    listing.entries.SortByName();
    for (const FolderEntry& entry : listing.entries) {
        expansion.paths.emplace_back(folder).append(entry.name);
    }
    return expansion;
}

namespace {

bool IsProgram(const FolderEntry& entry, const ProgramSearch& search) {
    return entry.kind == EntryKind::kFile && !entry.hidden &&
           MatchesProgramName(entry.name, search.namePrefix);
}

bool IsWalked(const FolderEntry& entry) {
    // Links are not walked, so a link to a parent folder cannot make the walk go round.
    return entry.kind == EntryKind::kFolder && !entry.hidden && !entry.link;
}

}  // namespace

EntryFilter Wanted(const ProgramSearch& search, bool folders) {
    // The filter holds `search` by reference, so the search must outlive it.
    return [&search, folders](const FolderEntry& entry) {
        return IsProgram(entry, search) || (folders && IsWalked(entry));
    };
}

std::vector<ListedFolder> FoldersIn(const FolderListing& folder) {
    std::vector<ListedFolder> folders;
    std::size_t nth = 0;  // of the listing's folders
    for (const FolderEntry& entry : folder.entries) {
        if (entry.kind != EntryKind::kFolder) {
            continue;
        }
        // The ids run beside all folders of the listing, hidden ones and links too, so `nth` has
        // to advance before IsWalked is asked. With a hidden folder first and "sub" second, "sub"
        // takes folderIds[1]. A listing with too few ids gives an empty one.
        const FileId id = nth < folder.folderIds.size() ? folder.folderIds[nth] : FileId{};
        ++nth;
        if (IsWalked(entry)) {
            folders.push_back({std::string(entry.name), id});
        }
    }
    std::sort(folders.begin(), folders.end(),
              [](const ListedFolder& a, const ListedFolder& b) { return a.name < b.name; });
    return folders;
}

Listing ProgramsIn(const ProgramSearch& search, FolderListing folder) {
    Listing listing{std::move(folder.entries), std::move(folder.error), folder.missing,
                    std::move(folder.errorCode)};
    listing.files.KeepIf([&](const FolderEntry& entry) { return IsProgram(entry, search); });
    listing.files.SortByName();
    return listing;
}

}  // namespace quarvane
