/*
 * Carries WindowSettings to and from the texts of a SettingsStore, with a default for each absent
 * key on loading and one Commit after the last write on saving.
 */
#include "quarvane/settings.h"

#include "quarvane/paths.h"

namespace quarvane {

using namespace settings_keys;

std::int16_t ParseCheckValue(std::string_view text) {
    // The match is exact: "01" or " 1" gives a clear box.
    if (text == "1") {
        return kCheckTicked;
    }
    if (text == "2") {
        return kCheckGreyed;
    }
    return kCheckClear;
}

std::string CheckValueText(std::int16_t value) {
    return std::to_string(value);
}

WindowSettings LoadSettings(SettingsStore& store, std::string_view defaultFolder) {
    WindowSettings values;
    values.directory =
        store.Read(kSection, kDirectory).value_or(WithTrailingSeparator(defaultFolder));
    values.confirm =
        ParseCheckValue(store.Read(kSection, kConfirm).value_or(std::string(kCheckDefault)));
    values.verbose =
        ParseCheckValue(store.Read(kSection, kVerbose).value_or(std::string(kCheckDefault)));
    return values;
}

void SaveSettings(SettingsStore& store, const WindowSettings& values) {
    store.Write(kSection, kDirectory, values.directory);
    store.Write(kSection, kConfirm, CheckValueText(values.confirm));
    store.Write(kSection, kVerbose, CheckValueText(values.verbose));
    // Must come after the writes, since a store may hold them back until now.
    store.Commit();
}

}  // namespace quarvane
