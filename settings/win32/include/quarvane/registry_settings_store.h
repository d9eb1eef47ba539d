#pragma once

#include <string>

#include "quarvane/settings_store.h"

namespace quarvane {

// The current user's part of the registry, under the key where QSettings keeps the
// settings of organization and application "Quarvane": each section is a subkey of
// HKEY_CURRENT_USER\Software\Quarvane\Quarvane, each value a REG_SZ string.
class RegistrySettingsStore final : public SettingsStore {
  public:
    static constexpr const wchar_t* kRoot = L"Software\\Quarvane\\Quarvane";

    // `root` is the key below HKEY_CURRENT_USER; tests give one of their own.
    explicit RegistrySettingsStore(std::wstring root = kRoot);

    std::optional<std::string> Read(std::string_view section, std::string_view key) override;
    void Write(std::string_view section, std::string_view key, std::string_view value) override;
    void Remove(std::string_view section, std::string_view key) override;

  private:
    std::wstring root_;
};

}  // namespace quarvane
