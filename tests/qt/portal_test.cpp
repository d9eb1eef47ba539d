// Browse through the desktop portal's file chooser: a stand-in portal on a private
// session bus (tests/support/file_chooser_portal.py) answers each call as the case
// says, and the window takes the file's folder, or nothing, or says why not.

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "modal_answerer.h"
#include "program_image.h"
#include "quarvane/dialogs.h"
#include "quarvane/main_window.h"
#include "quarvane/messages.h"
#include "quarvane/portal_file_chooser.h"
#include "quarvane/qt_settings_store.h"
#include "quarvane/settings.h"
#include "temp_folder.h"

using namespace quarvane;

namespace {

// A session bus of the test's own, made before Qt first asks for one.
struct PrivateBus {
    PrivateBus() {
        // The shell command ends as soon as --fork has put the daemon in the background, so pclose
        // does not wait for the bus itself. Both print options write to descriptor 1: the address
        // is the first line, the process id the second. Without a dbus-daemon there is no output,
        // the first fgets gives null, and neither the environment nor pid is touched.
        FILE* started = ::popen(
            "dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null",
            "r");
        char address[512] = {}, pidText[32] = {};
        if (started != nullptr && std::fgets(address, sizeof address, started) != nullptr &&
            std::fgets(pidText, sizeof pidText, started) != nullptr) {
            // fgets keeps the line's newline, which would become part of the address if it were
            // not trimmed.
            QByteArray line(address);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", line.trimmed().constData(), 1);
            pid = std::atoi(pidText);
        }
        if (started != nullptr) {
            ::pclose(started);
        }
    }
    ~PrivateBus() {
        // Zero means no daemon was started; kill with a pid of 0 would signal the test's whole
        // process group.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
        }
    }
    int pid = 0;
};

}  // namespace

class PortalTest : public QObject {
    Q_OBJECT

  private:
    // Holds the answer file, the options file and the settings file. Declared before portal_, it
    // is destroyed after it, so the folder outlasts the process that was given paths in it.
    QTemporaryDir scratch_;
    QProcess portal_;
    QString answerFile() const { return scratch_.filePath("answer"); }
    QString optionsFile() const { return scratch_.filePath("options.json"); }
    // Opening with WriteOnly empties the file, so no earlier answer shows through, and the QFile's
    // end flushes the text before the caller goes on to open the chooser.
    void answer(const QByteArray& text) {
        QFile file(answerFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

  private slots:
    void initTestCase() {
        // Still empty when PrivateBus got no daemon; a skip in initTestCase skips every test of
        // the class.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("no dbus-daemon to make a session bus with");
        }
        answer("cancel");
        portal_.start("/usr/bin/python3", {QFINDTESTDATA("../support/file_chooser_portal.py"),
                                           answerFile(), optionsFile()});
        QVERIFY(portal_.waitForStarted());
        // qWaitFor runs the event loop, through which the process's output arrives; the line read
        // still ends in a newline, hence trimmed().
        QVERIFY2(QTest::qWaitFor([&] { return portal_.canReadLine(); }, 30000) &&
                     portal_.readLine().trimmed() == "ready",
                 "the stand-in portal did not come up");
        // Nothing is available until Probe has been called, and its result may come later through
        // the event loop, so the second check is retried rather than made once.
        QVERIFY(!PortalFileChooser::Available());
        PortalFileChooser::Probe();
        QTRY_VERIFY(PortalFileChooser::Available());
    }
    void cleanupTestCase() {
        portal_.closeWriteChannel();
        portal_.waitForFinished();
    }
    void cleanup() { MessageBox::clearHooks(); }

    void uris();
    void uris_data();
    void theChooserIsAskedForProgramFilesInTheFolder();
};

// What the portal gives, and what the directory box then holds ("" as it was before,
// with the error box that says why, if any).
void PortalTest::uris_data() {
    // "%1" stands for the test's folder, filled in by uris(); rows without it are sent as they
    // stand.
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("folder");  // below the test's folder, as bytes
    QTest::addColumn<bool>("refused");
    QTest::newRow("a file") << QByteArray("file://%1/calc/GAME.8xp") << QByteArray("calc/")
                            << false;
    // "%E9" must become the single byte E9 and "%20" a space. QString::arg would also take "%20"
    // for a place marker, but it replaces only the lowest-numbered one, here "%1".
    QTest::newRow("percent-encoded, not UTF-8")
        << QByteArray("file://%1/cl%E9s%20x/GAME.8xp") << QByteArray("cl\xE9s x/") << false;
    QTest::newRow("localhost") << QByteArray("file://localhost%1/calc/GAME.8xp")
                               << QByteArray("calc/") << false;
    QTest::newRow("cancelled") << QByteArray("cancel") << QByteArray() << false;
    QTest::newRow("another computer's")
        << QByteArray("sftp://host/calc/GAME.8xp") << QByteArray() << true;
    QTest::newRow("a host") << QByteArray("file://other/calc/GAME.8xp") << QByteArray() << true;
}

void PortalTest::uris() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, folder);
    QFETCH(bool, refused);
    const test::TempFolder files;
    answer(QString::fromLatin1(given).arg(QString::fromStdString(files.path().string())).toUtf8());
    QtSettingsStore store(scratch_.filePath("Quarvane.conf"));
    frm window(store, scratch_.path(), SystemHost());
    auto* dir = window.findChild<QLineEdit*>("txtDir");
    // Set after the window is built, so that each row starts from the same text even though the
    // rows share one settings file.
    dir->setText("/before/");
    QString said;
    // Armed before the click, because the error box blocks inside cmdBrowse_Click and only a timer
    // running in its event loop can close it. Rows that expect no box arm nothing: the poll would
    // go on after the row ended, holding a reference to a dead `said`.
    if (refused) {
        test::WhenModalShows<QMessageBox>([&](QMessageBox* box) {
            said = box->text();
            box->accept();
        });
    }
    window.cmdBrowse_Click();
    if (folder.isEmpty()) {
        QCOMPARE(dir->text(), "/before/");
    } else {
        const std::string expected = files.text() + folder.toStdString();
        // The box holds text, so the expected bytes are decoded as a file name; the byte E9 may
        // not survive that, which is why the saved directory is compared as bytes below.
        QCOMPARE(dir->text(), QFile::decodeName(QByteArray::fromStdString(expected)));
        // Closing the window saves its settings; a second store on the same file then shows what
        // was kept.
        window.close();
        QtSettingsStore reread(scratch_.filePath("Quarvane.conf"));
        QCOMPARE(LoadSettings(reread, "/").directory, expected);
    }
    QCOMPARE(said.isEmpty(), !refused);
    if (refused) {
        // Refused rows have no "%1", so the address in the message is exactly the one the portal
        // gave.
        QCOMPARE(said, QString::fromStdString(msg::ErrorBox(
                           {QString::fromLatin1(given).toStdString(), msg::NotALocalFile()})));
    }
}

// The chooser opens on the directory box's folder (its bytes, ended by a zero byte, as
// the portal takes a folder), offers program files first and every file second.
void PortalTest::theChooserIsAskedForProgramFilesInTheFolder() {
    answer("cancel");
    // "GA" follows the last slash and is no part of the folder: the portal is to get
    // "/home/me/cl\xE9s/" only.
    const std::string start = "/home/me/cl\xE9s/GA";
    QCOMPARE(FileDialog::getOpenFileName(nullptr, SystemHost(), start), std::string());
    QFile file(optionsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject options = QJsonDocument::fromJson(file.readAll()).object();
    QVariantList folder;
    // The zero is added as a char, since a string literal would stop at it. Through unsigned char
    // the byte E9 counts as 233, not -23.
    for (const unsigned char byte : std::string("/home/me/cl\xE9s/") + '\0') {
        folder << int(byte);
    }
    QCOMPARE(options["current_folder"].toArray().toVariantList(), folder);
    QCOMPARE(options["title"].toString(), "Choose a Program File");
    QCOMPARE(options["modal"].toBool(), true);
    // Each filter is a name and a list of patterns, each pattern a pair whose second item is its
    // text; [1][0][1] is thus the first pattern.
    const QJsonArray filters = options["filters"].toArray();
    QCOMPARE(filters.size(), 2);
    QCOMPARE(filters[0].toArray()[0].toString(), "TI-83+ Programs (*.8xp)");
    // The brackets accept either case, so GAME.8XP is offered as well as game.8xp.
    QCOMPARE(filters[0].toArray()[1].toArray()[0].toArray()[1].toString(), "*.[8][xX][pP]");
    QCOMPARE(filters[1].toArray()[1].toArray()[0].toArray()[1].toString(), "*");
}

int main(int argc, char** argv) {
    // The bus comes before the application, which may connect to it, and by reverse destruction is
    // stopped after the test and the application are gone.
    const PrivateBus bus;
    QApplication app(argc, argv);
    PortalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "portal_test.moc"
