/*
 * Keeps each setting as a REG_SZ value, converting between the interface's narrow text and the
 * registry's wide text. Each call builds the section's path and goes straight to the registry, so
 * no key stays open between calls and the inherited Commit has nothing to do.
 */
#include "quarvane/registry_settings_store.h"

#include <windows.h>
#include "quarvane/win32_text.h"

namespace quarvane {

RegistrySettingsStore::RegistrySettingsStore(std::wstring root) : root_(std::move(root)) {}

std::optional<std::string> RegistrySettingsStore::Read(std::string_view section,
                                                       std::string_view key) {
    const std::wstring path = root_ + L"\\" + Wide(section);
    const std::wstring name = Wide(key);
    DWORD bytes = 0;
    // With no buffer this call only asks for the size in bytes; a missing value or one of another
    // type fails here and reads as absent.
    if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                       nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                       value.data(), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call sets bytes to what it copied, terminator included: "ab" gives 6 bytes, 3
    // characters, and the loop below drops the NUL.
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') {
        value.pop_back();
    }
    return Utf8(value);
}

void RegistrySettingsStore::Write(std::string_view section, std::string_view key,
                                  std::string_view value) {
    const std::wstring path = root_ + L"\\" + Wide(section);
    HKEY handle = nullptr;
    // Creates the section's key when it is missing, and asks only for the right to set values.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &handle, nullptr) != ERROR_SUCCESS) {
        return;
    }
    const std::wstring text = Wide(value);
    ::RegSetValueExW(handle, Wide(key).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(handle);
}

void RegistrySettingsStore::Remove(std::string_view section, std::string_view key) {
    const std::wstring path = root_ + L"\\" + Wide(section);
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, path.c_str(), Wide(key).c_str());
}

}  // namespace quarvane
