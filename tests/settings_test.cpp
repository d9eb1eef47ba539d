// The settings rules over a recording store, and the QSettings store on a file.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "quarvane/qt_settings_store.h"
#include "quarvane/settings.h"

namespace quarvane {
namespace {

class MapStore final : public SettingsStore {
  public:
    std::optional<std::string> Read(std::string_view section, std::string_view key) override {
        log.push_back("read " + std::string(section) + "/" + std::string(key));
        const auto it = values.find(std::string(key));
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    void Write(std::string_view section, std::string_view key, std::string_view value) override {
        log.push_back("write " + std::string(section) + "/" + std::string(key) + "=" +
                      std::string(value));
        values[std::string(key)] = value;
    }

    std::map<std::string, std::string> values;
    std::vector<std::string> log;
};

TEST(SettingsTest, FirstStartGivesTheProgramFolderAndClearBoxes) {
    MapStore store;
    const WindowSettings values = LoadSettings(store, "/opt/quarvane/bin");
    EXPECT_EQ(values, (WindowSettings{"/opt/quarvane/bin/", kCheckClear, kCheckClear}));
    EXPECT_EQ(store.log,
              (std::vector<std::string>{"read Defaults/Directory", "read Defaults/Confirm",
                                        "read Defaults/Verbose"}));
}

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
    const WindowSettings saved{"C:\\Calc\\", kCheckTicked, kCheckClear};
    SaveSettings(store, saved);
    EXPECT_EQ(LoadSettings(store, "/elsewhere"), saved);
    const WindowSettings empty{"", kCheckGreyed, kCheckGreyed};
    SaveSettings(store, empty);
    EXPECT_EQ(LoadSettings(store, "/elsewhere"), empty) << "an empty folder text is kept";
}

TEST(SettingsTest, CheckValuesOtherThan0To2GiveAClearBox) {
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

TEST(QtSettingsStoreTest, KeepsTextUnderSectionAndKeyInAnIniFile) {
    QTemporaryDir folder;
    const QString file = folder.filePath("Quarvane.conf");
    {
        QtSettingsStore store(file);
        EXPECT_EQ(store.Read("Defaults", "Directory"), std::nullopt);
        SaveSettings(store, {"/home/me/calc é/", kCheckTicked, kCheckClear});
    }
    QtSettingsStore again(file);
    EXPECT_EQ(LoadSettings(again, "/p"),
              (WindowSettings{"/home/me/calc é/", kCheckTicked, kCheckClear}));

    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[Defaults]")) << text.constData();
    EXPECT_TRUE(text.contains("Confirm=1")) << text.constData();
    EXPECT_TRUE(text.contains("Verbose=0")) << text.constData();
}

TEST(QtSettingsStoreTest, UnreadableValueGivesAClearBox) {
    QTemporaryDir folder;
    const QString file = folder.filePath("Quarvane.conf");
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Defaults]\nConfirm=@Invalid()\nVerbose=yes please\nDirectory=/x/\n");
    ini.close();
    QtSettingsStore store(file);
    EXPECT_EQ(LoadSettings(store, "/p"), (WindowSettings{"/x/", kCheckClear, kCheckClear}));
}

}  // namespace
}  // namespace quarvane
