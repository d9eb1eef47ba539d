#include "quarvane/qt_settings_store.h"

#include "quarvane/settings.h"

namespace quarvane {

namespace {

QString KeyPath(std::string_view section, std::string_view key) {
    return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(key);
}

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(std::make_unique<QSettings>(QString::fromUtf8(settings_keys::kApplication),
                                            QString::fromUtf8(settings_keys::kApplication))) {}

QtSettingsStore::QtSettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

std::optional<std::string> QtSettingsStore::Read(std::string_view section, std::string_view key) {
    const QVariant value = settings_->value(KeyPath(section, key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    // A value that a person edited to hold a comma is read by QSettings as a list of
    // texts; the stored value is the whole text, commas and all.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    }
    return value.toString().toStdString();
}

void QtSettingsStore::Write(std::string_view section, std::string_view key,
                            std::string_view value) {
    settings_->setValue(KeyPath(section, key), QString::fromUtf8(value));
}

void QtSettingsStore::Remove(std::string_view section, std::string_view key) {
    settings_->remove(KeyPath(section, key));
}

void QtSettingsStore::Commit() {
    settings_->sync();
}

}  // namespace quarvane
