#include "quarvane/listing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "quarvane/paths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quarvane {

namespace fs = std::filesystem;

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

fs::path PathFromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8FromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Hidden entries: on Windows those with the hidden or system attribute, elsewhere
// names that begin with a dot.
bool IsHidden(const fs::directory_entry& entry, std::string_view name) {
#ifdef _WIN32
    (void)name;
    const DWORD attributes = ::GetFileAttributesW(entry.path().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    (void)entry;
    return name.starts_with('.');
#endif
}

bool IsFolderMissing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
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

Listing ListPrograms(const ProgramSearch& search) {
    Listing listing;
    const fs::path folder = search.prefix.empty() ? fs::path(".") : PathFromUtf8(search.prefix);
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::none, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = Utf8FromPath(it->path().filename());
        if (!MatchesProgramName(name, search.namePrefix) || IsHidden(*it, name)) {
            continue;
        }
        std::error_code typeError;
        if (it->is_regular_file(typeError)) {
            listing.names.push_back(std::move(name));
        }
    }
    if (error && !IsFolderMissing(error)) {
        listing.error = error.message();
    }
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

}  // namespace quarvane
