#pragma once

#include <QSettings>
#include <memory>

#include "quarvane/settings_store.h"

namespace quarvane {

// The user's settings through QSettings: organization and application "Quarvane",
// an INI file under the user's configuration folder on Linux, the current user's
// part of the registry on Windows.
class QtSettingsStore final : public SettingsStore {
  public:
    QtSettingsStore();
    // A store kept in one INI file, for tests and portable set-ups.
    explicit QtSettingsStore(const QString& iniFile);

    std::optional<std::string> Read(std::string_view section, std::string_view key) override;
    void Write(std::string_view section, std::string_view key, std::string_view value) override;
    void Remove(std::string_view section, std::string_view key) override;
    // One sync for all that was written: QSettings writes the whole file anew each time.
    void Commit() override;

    QString fileName() const { return settings_->fileName(); }

  private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace quarvane
