// The settings rules over a recording store.

#include <gtest/gtest.h>

#include "map_store.h"
#include "quarvane/paths.h"
#include "quarvane/settings.h"
#include "quarvane/utf8.h"

namespace quarvane {
namespace {

using test::MapStore;

TEST(SettingsTest, FirstStartGivesTheProgramFolderAndClearBoxes) {
    MapStore store;
    const WindowSettings values = LoadSettings(store, "/opt/quarvane/bin");
    EXPECT_EQ(values, (WindowSettings{std::string("/opt/quarvane/bin") + kPreferredSeparator,
                                      kCheckClear, kCheckClear}));
    EXPECT_EQ(store.log,
              (std::vector<std::string>{"read Defaults/Directory", "read Defaults/Confirm",
                                        "read Defaults/Verbose"}))
        << "the bytes are read only beside a directory";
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
                                        "remove Defaults/DirectoryBytes",
                                        "write Defaults/Confirm=1", "write Defaults/Verbose=2"}));
}

// A directory whose name is not UTF-8 (bytes of another encoding, or a Windows name
// with a surrogate alone) is kept beside "Directory" as its bytes, and comes back as
// it was; once the name is UTF-8 again, the bytes go.
TEST(SettingsTest, ADirectoryThatIsNotUtf8KeepsItsBytes) {
    const struct {
        const char* name;
        std::string directory;
        const char* bytes;  // as stored, or none
    } cases[] = {
        {"UTF-8", "/home/me/cl\xC3\xA9s/", nullptr},
        {"Latin-1", "/home/me/cl\xE9s/", "L2hvbWUvbWUvY2zpcy8="},
        {"lone surrogate", "C:\\cl\xED\xA0\x80s\\", "QzpcY2ztoIBzXA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapStore store;
        store.values["DirectoryBytes"] = "c3RhbGU=";
        SaveSettings(store, {c.directory, kCheckClear, kCheckClear});
        EXPECT_EQ(store.values["Directory"], c.directory) << "written as ever";
        if (c.bytes == nullptr) {
            EXPECT_FALSE(store.values.contains("DirectoryBytes"));
        } else {
            EXPECT_EQ(store.values["DirectoryBytes"], c.bytes);
        }
        EXPECT_EQ(LoadSettings(store, "/p").directory, c.directory);
        // As a store that cannot hold the bytes gives them back.
        store.values["Directory"] = WithReplacements(c.directory);
        EXPECT_EQ(LoadSettings(store, "/p").directory, c.directory);
    }
}

// "Directory" alone, as earlier versions wrote it, or edited by hand to a name of its
// own, is the directory; bytes that are no Base64 are left aside.
TEST(SettingsTest, DirectoryBytesStandOnlyForWhatTheStoreMadeOfThem) {
    const struct {
        const char* name;
        std::optional<std::string> directory, bytes;
        std::string loaded;
    } cases[] = {
        {"an earlier version's", "/calc/", std::nullopt, "/calc/"},
        {"edited by hand", "/calc/", "L2hvbWUvbWUvY2zpcy8=", "/calc/"},
        {"not Base64", "/cl\xEF\xBF\xBDs/", "L2hvbWU*", "/cl\xEF\xBF\xBDs/"},
        {"padding inside", "/cl\xEF\xBF\xBDs/", "L2==L2hv", "/cl\xEF\xBF\xBDs/"},
        {"bytes without a directory", std::nullopt,
         "L2hvbWUvbWUvY2zpcy8=", std::string("/p") + kPreferredSeparator},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapStore store;
        if (c.directory) {
            store.values["Directory"] = *c.directory;
        }
        if (c.bytes) {
            store.values["DirectoryBytes"] = *c.bytes;
        }
        EXPECT_EQ(LoadSettings(store, "/p").directory, c.loaded);
    }
}

TEST(SettingsTest, Base64OfEveryLength) {
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xFF\x80", 3), "AP+A"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64(bytes), text);
        EXPECT_EQ(FromBase64(text), bytes);
    }
    for (const char* wrong : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "===="}) {
        EXPECT_EQ(FromBase64(wrong), std::nullopt) << wrong;
    }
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
