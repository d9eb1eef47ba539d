/*
 * Turns the window's settings into text in a SettingsStore and back. Loading fills in defaults for
 * absent keys; saving ends with a commit. A directory that is not UTF-8 is stored twice, as text
 * and as Base64 of its bytes, and loading chooses between the two.
 */
#include "quarvane/settings.h"

#include <algorithm>

#include "quarvane/paths.h"
#include "quarvane/utf8.h"

namespace quarvane {

using namespace settings_keys;

// Text other than "1" or "2", even an empty one, counts as clear.
std::int16_t ParseCheckValue(std::string_view text) {
    if (text == "1") {
        return kCheckTicked;
    }
    if (text == "2") {
        return kCheckGreyed;
    }
    return kCheckClear;
}

// The number goes out unmapped, so the round trip through ParseCheckValue holds only while
// kCheckTicked is 1 and kCheckGreyed is 2.
std::string CheckValueText(std::int16_t value) {
    return std::to_string(value);
}

namespace {

constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The directory a store read: its bytes, when it holds what the store made of them.
std::optional<std::string> StoredDirectory(SettingsStore& store) {
    std::optional<std::string> text = store.Read(kSection, kDirectory);
    if (!text) {
        return text;
    }
    const std::optional<std::string> stored = store.Read(kSection, kDirectoryBytes);
    const std::optional<std::string> bytes = stored ? FromBase64(*stored) : std::nullopt;
    // The bytes win where the text is not UTF-8, holds U+FFFD (the replacement character) or
    // equals them. Any other text does not stem from these bytes, so it wins.
    const bool madeOfBytes =
        !IsUtf8(*text) || text->find("\xEF\xBF\xBD") != std::string::npos || text == bytes;
    return bytes && madeOfBytes ? bytes : text;
}

}  // namespace

std::string Base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group = (group << 8) | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0U);
        }
        // A group of count bytes fills count + 1 digits; the rest is padding. The single byte 0x4D
        // makes the group 0x4D0000, digits 19 and 16, so "TQ==".
        for (std::size_t j = 0; j < 4; ++j) {
            out += j <= count ? kBase64Digits[(group >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const std::string_view group = text.substr(i, 4);
        const std::size_t padding = group.ends_with("==") ? 2 : group.ends_with('=') ? 1 : 0;
        if (padding > 0 && i + 4 != text.size()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            // Padding counts as zero bits; an '=' anywhere else is not among the digits and
            // refuses the whole text.
            const std::size_t digit = j < 4 - padding ? kBase64Digits.find(group[j]) : 0;
            if (digit == std::string_view::npos) {
                return std::nullopt;
            }
            value = (value << 6) | static_cast<std::uint32_t>(digit);
        }
        for (std::size_t j = 0; j < 3 - padding; ++j) {
            out += static_cast<char>((value >> (16 - 8 * j)) & 0xFF);
        }
    }
    return out;
}

WindowSettings LoadSettings(SettingsStore& store, std::string_view defaultFolder) {
    WindowSettings values;
    // A stored empty directory stays empty; the default is for an absent key.
    values.directory = StoredDirectory(store).value_or(WithTrailingSeparator(defaultFolder));
    values.confirm =
        ParseCheckValue(store.Read(kSection, kConfirm).value_or(std::string(kCheckDefault)));
    values.verbose =
        ParseCheckValue(store.Read(kSection, kVerbose).value_or(std::string(kCheckDefault)));
    return values;
}

void SaveSettings(SettingsStore& store, const WindowSettings& values) {
    store.Write(kSection, kDirectory, values.directory);
    if (IsUtf8(values.directory)) {
        // Bytes left from an earlier directory could otherwise win over a new text that holds
        // U+FFFD.
        store.Remove(kSection, kDirectoryBytes);
    } else {
        store.Write(kSection, kDirectoryBytes, Base64(values.directory));
    }
    store.Write(kSection, kConfirm, CheckValueText(values.confirm));
    store.Write(kSection, kVerbose, CheckValueText(values.verbose));
    store.Commit();
}

}  // namespace quarvane
