// The settings rules over a recording store.

#include <gtest/gtest.h>

#include "map_store.h"
#include "quarvane/paths.h"
#include "quarvane/settings.h"

namespace quarvane {
namespace {

using test::MapStore;

// An empty store yields the given folder with a separator added and both boxes clear. The log
// check further down also shows that loading reads each key once, in this order, and writes
// nothing back.
TEST(SettingsTest, FirstStartGivesTheProgramFolderAndClearBoxes) {
    MapStore store;
    const WindowSettings values = LoadSettings(store, "/opt/quarvane/bin");
    EXPECT_EQ(values, (WindowSettings{std::string("/opt/quarvane/bin") + kPreferredSeparator,
                                      kCheckClear, kCheckClear}));
    EXPECT_EQ(store.log,
              (std::vector<std::string>{"read Defaults/Directory", "read Defaults/Confirm",
                                        "read Defaults/Verbose"}));
}

// A folder already ending in its separator gets no second one: "/opt/q/" stays "/opt/q/".
TEST(SettingsTest, ProgramFolderWithItsSeparatorKeepsOne) {
    MapStore store;
    EXPECT_EQ(LoadSettings(store, "/opt/q/").directory, "/opt/q/");
}

TEST(SettingsTest, SavesInOrderAsText) {
    MapStore store;
    SaveSettings(store, {"/home/me/calc/", kCheckTicked, kCheckGreyed});
    EXPECT_EQ(store.log,
              (std::vector<std::string>{"write Defaults/Directory=/home/me/calc/",
                                        "write Defaults/Confirm=1", "write Defaults/Verbose=2"}));
}

TEST(SettingsTest, StoredValuesComeBackAsTheyWere) {
    MapStore store;
    // The folder ends in a backslash, and it must come back unchanged whatever the platform's own
    // separator is.
    const WindowSettings saved{"C:\\Calc\\", kCheckTicked, kCheckClear};
    SaveSettings(store, saved);
    EXPECT_EQ(LoadSettings(store, "/elsewhere"), saved);
    // A stored empty text differs from a missing value: only the latter falls back to the program
    // folder.
    const WindowSettings empty{"", kCheckGreyed, kCheckGreyed};
    SaveSettings(store, empty);
    EXPECT_EQ(LoadSettings(store, "/elsewhere"), empty) << "an empty folder text is kept";
}

TEST(SettingsTest, CheckValuesOtherThan0To2GiveAClearBox) {
    // Only the exact texts "0", "1" and "2" count. "65537" would become 1 if cut to 16 bits, and
    // "01" or " 1" would pass a lenient number parser.
    const std::pair<const char*, std::int16_t> cases[] = {
        {"0", 0},  {"1", 1},   {"2", 2},    {"3", 0},     {"-1", 0}, {"", 0},
        {" 1", 0}, {"1.0", 0}, {"true", 0}, {"65537", 0}, {"01", 0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseCheckValue(text), value) << '"' << text << '"';
        MapStore store;
        store.values["Confirm"] = text;
        EXPECT_EQ(LoadSettings(store, "/p").confirm, value) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace quarvane
