// quarvane-window-run DIRECTORY: one verbose run through the real window, for the
// benchmark. Shows the window (offscreen unless a display is asked for), types the
// folder into the directory box, ticks "Verbose", presses "Fix Programs" and exits
// when the run has ended and its lines are shown. The window is not closed, so the
// time is the run's: a close saves the settings, and that save waits until the disk
// holds them, behind the run's own writes. Settings are kept in a throw-away file.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "quarvane/main_window.h"
#include "quarvane/qt_settings_store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    quarvane::QtSettingsStore store(scratch.filePath("Quarvane.conf"));
    quarvane::frm window(store, QApplication::applicationDirPath(), quarvane::SystemHost());
    window.show();
    window.findChild<QLineEdit*>("txtDir")->setText(QString::fromLocal8Bit(argv[1]));
    window.findChild<quarvane::OptionBox*>("chkVerbose")->setValue(1);
    window.findChild<quarvane::OptionBox*>("chkConfirm")->setValue(0);
    QObject::connect(&window, &quarvane::frm::runFinished, &app, [] { QApplication::exit(0); });
    window.findChild<QPushButton*>("cmdFix")->click();
    return app.exec();
}
