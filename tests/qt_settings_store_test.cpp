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
