#pragma once

// A per-user store of text values under a section and a key.

#include <optional>
#include <string>
#include <string_view>

namespace quarvane {

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    // The stored text, or nothing when the key is absent.
    virtual std::optional<std::string> Read(std::string_view section, std::string_view key) = 0;
    virtual void Write(std::string_view section, std::string_view key, std::string_view value) = 0;
    // Takes the key away; nothing when it is absent.
    virtual void Remove(std::string_view section, std::string_view key) = 0;
    // Puts what was written since the last time where the next start reads it; a
    // store may keep writes until then.
    virtual void Commit() {}
};

}  // namespace quarvane
