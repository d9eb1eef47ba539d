// The QSettings store on an INI file.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "quarvane/qt_settings_store.h"
#include "quarvane/settings.h"

namespace quarvane {
namespace {

TEST(QtSettingsStoreTest, KeepsTextUnderSectionAndKeyInAnIniFile) {
    QTemporaryDir folder;
    const QString file = folder.filePath("Quarvane.conf");
    {
        // The block ends this store before the next one opens the file, so the values must come
        // back from what was saved.
        QtSettingsStore store(file);
        // A key that was never saved gives no value at all, which differs from an empty text.
        EXPECT_EQ(store.Read("Defaults", "Directory"), std::nullopt);
        SaveSettings(store, {"/home/me/calc é/", kCheckTicked, kCheckClear});
    }
    QtSettingsStore again(file);
    EXPECT_EQ(LoadSettings(again, "/p"),
              (WindowSettings{"/home/me/calc é/", kCheckTicked, kCheckClear}));

    // The file is also read without the store, to pin the names and numbers it holds: 1 for a
    // ticked box, 0 for a clear one.
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[Defaults]")) << text.constData();
    EXPECT_TRUE(text.contains("Confirm=1")) << text.constData();
    EXPECT_TRUE(text.contains("Verbose=0")) << text.constData();
}

// A save reaches the file at once, while the window that saved still stands.
TEST(QtSettingsStoreTest, ASaveIsInTheFileBeforeTheStoreGoes) {
    QTemporaryDir folder;
    const QString file = folder.filePath("Quarvane.conf");
    QtSettingsStore store(file);
    SaveSettings(store, {"/calc/", kCheckGreyed, kCheckTicked});
    // The store is still alive and no event loop runs, so neither its destructor nor a delayed
    // write by QSettings can have put the text here; the save itself must have.
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("Directory=/calc/")) << text.constData();
    EXPECT_TRUE(text.contains("Confirm=2")) << text.constData();
    EXPECT_TRUE(text.contains("Verbose=1")) << text.constData();
}

// A folder whose name is not UTF-8 comes back as its bytes; "Directory" holds what
// QSettings makes of it, and an earlier version reads that as ever.
TEST(QtSettingsStoreTest, ADirectoryThatIsNotUtf8ComesBackAsItsBytes) {
    QTemporaryDir folder;
    const QString file = folder.filePath("Quarvane.conf");
    const std::string odd = "/home/me/cl\xE9s/";
    {
        QtSettingsStore store(file);
        SaveSettings(store, {odd, kCheckClear, kCheckClear});
    }
    QtSettingsStore again(file);
    EXPECT_EQ(LoadSettings(again, "/p").directory, odd);
    // The second key spells the folder in plain ASCII, so the byte E9 need not pass through a
    // conversion to text.
    EXPECT_EQ(again.Read("Defaults", "DirectoryBytes"),
              std::optional<std::string>("L2hvbWUvbWUvY2zpcy8="));
    // Saving a folder that is valid UTF-8 must also remove DirectoryBytes, or the old folder's
    // bytes would stay beside the new Directory.
    SaveSettings(again, {"/calc/", kCheckClear, kCheckClear});
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("Directory=/calc/")) << text.constData();
    EXPECT_FALSE(text.contains("DirectoryBytes")) << text.constData();
}

TEST(QtSettingsStoreTest, UnreadableValueGivesAClearBox) {
    QTemporaryDir folder;
    const QString file = folder.filePath("Quarvane.conf");
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Written past the store, as it would not save such values: "@Invalid()" is how QSettings
    // marks a value that is none, and "yes please" is no number. Both boxes fall back to clear,
    // while the sound Directory is still used instead of "/p".
    ini.write("[Defaults]\nConfirm=@Invalid()\nVerbose=yes please\nDirectory=/x/\n");
    ini.close();
    QtSettingsStore store(file);
    EXPECT_EQ(LoadSettings(store, "/p"), (WindowSettings{"/x/", kCheckClear, kCheckClear}));
}

TEST(QtSettingsStoreTest, ValuesAreTextEvenWithCommas) {
    QTemporaryDir folder;
    const QString file = folder.filePath("Quarvane.conf");
    {
        // As a person edits the file by hand.
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // QSettings reads an unquoted comma as a list separator, here giving "/home/me/calc" and
        // "old/"; Read has to give them back as one text.
        ini.write("[Defaults]\nDirectory=/home/me/calc,old/\nConfirm=1\n");
    }
    {
        QtSettingsStore store(file);
        EXPECT_EQ(store.Read("Defaults", "Directory"),
                  std::optional<std::string>("/home/me/calc,old/"));
        // The space after the second comma must survive too, although QSettings would drop it
        // between the items of an unquoted list.
        SaveSettings(store, {"/a,b/c, d/", kCheckClear, kCheckTicked});
    }
    QtSettingsStore again(file);
    EXPECT_EQ(again.Read("Defaults", "Directory"), std::optional<std::string>("/a,b/c, d/"));
}

}  // namespace
}  // namespace quarvane
