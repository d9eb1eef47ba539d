#pragma once

// What the window keeps from one start to the next, and the rules for keeping it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quarvane/settings_store.h"

namespace quarvane {

// Check-box values: 0 clear, 1 ticked, 2 greyed.
inline constexpr std::int16_t kCheckClear = 0;
inline constexpr std::int16_t kCheckTicked = 1;
inline constexpr std::int16_t kCheckGreyed = 2;

struct WindowSettings {
    std::string directory;
    std::int16_t confirm = kCheckClear;
    std::int16_t verbose = kCheckClear;

    bool operator==(const WindowSettings&) const = default;
};

namespace settings_keys {
inline constexpr std::string_view kApplication = "Quarvane";
inline constexpr std::string_view kSection = "Defaults";
inline constexpr std::string_view kDirectory = "Directory";
// The directory's bytes in Base64, beside "Directory", when they are not UTF-8.
inline constexpr std::string_view kDirectoryBytes = "DirectoryBytes";
inline constexpr std::string_view kConfirm = "Confirm";
inline constexpr std::string_view kVerbose = "Verbose";
// "Directory" defaults to the program's own folder; both boxes default to clear.
inline constexpr std::string_view kCheckDefault = "0";
}  // namespace settings_keys

// "0", "1" and "2" give their values; anything else gives a clear box.
std::int16_t ParseCheckValue(std::string_view text);
std::string CheckValueText(std::int16_t value);

// Reads "Directory" (and "DirectoryBytes"), "Confirm" and "Verbose", in that order, with
// their defaults. The default directory is `defaultFolder` with a trailing separator.
// The bytes stand for the directory when "Directory" is what a store made of a name
// that is not UTF-8 (U+FFFD in place of bytes); a name a person typed there wins.
WindowSettings LoadSettings(SettingsStore& store, std::string_view defaultFolder);

// Stores "Directory", "Confirm" and "Verbose", in that order, and commits them once. A
// directory that is not UTF-8 is stored as "Directory" as well as the store can, and
// as its bytes in "DirectoryBytes", which is taken away otherwise.
void SaveSettings(SettingsStore& store, const WindowSettings& values);

// Base64 (RFC 4648, with padding); decoding gives nothing for text that is not Base64.
std::string Base64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace quarvane
