/*
 * Each call appends its line to the log first and then goes to the map, so a read that finds
 * nothing and the removal of an absent key are logged too. The section goes into the log alone:
 * one key written under two sections holds one value, that of the last write.
 */
#pragma once

// A settings store in memory that records every read and write.

#include <map>
#include <string>
#include <vector>

#include "quarvane/settings_store.h"

namespace quarvane::test {

class MapStore final : public SettingsStore {
  public:
    std::optional<std::string> Read(std::string_view section, std::string_view key) override {
        log.push_back("read " + std::string(section) + "/" + std::string(key));
        const auto it = values.find(std::string(key));
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    void Write(std::string_view section, std::string_view key, std::string_view value) override {
        // Key "Verbose" in section "Defaults" with value "2" gives "write Defaults/Verbose=2".
        log.push_back("write " + std::string(section) + "/" + std::string(key) + "=" +
                      std::string(value));
        values[std::string(key)] = value;
    }

    void Remove(std::string_view section, std::string_view key) override {
        log.push_back("remove " + std::string(section) + "/" + std::string(key));
        values.erase(std::string(key));
    }

    std::map<std::string, std::string> values;  // by key
    std::vector<std::string> log;
};

}  // namespace quarvane::test
