#include "quarvane/app.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "quarvane/catalog.h"

#include "quarvane/main_window.h"
#ifdef QUARVANE_PORTAL
#include "quarvane/portal_file_chooser.h"
#endif
#include "quarvane/qt_settings_store.h"
#include "quarvane/stop_signals.h"
#include "quarvane/version.h"

namespace quarvane {

bool UseQtTranslations(QApplication& app) {
    static QTranslator qt;
    QApplication::removeTranslator(&qt);
    const std::string language = i18n::Language();
    if (language.empty() || !qt.load(QString::fromUtf8("qtbase_" + language),
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return app.installTranslator(&qt);
}

namespace {

QtMessageHandler earlierHandler = nullptr;

void WithoutPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const std::string line =
            Tr("quarvane: no display: set DISPLAY or WAYLAND_DISPLAY, or use quarvane-cli\n");
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(2);
    }
    if (context.category != nullptr && std::string_view(context.category).starts_with("qt.qpa")) {
        return;  // the platform's own account of it, which the line above replaces
    }
    if (earlierHandler != nullptr) {
        earlierHandler(type, context, text);
    }
}

}  // namespace

PlatformStartGuard::PlatformStartGuard() : earlier_(qInstallMessageHandler(WithoutPlatform)) {
    earlierHandler = earlier_;
}

PlatformStartGuard::~PlatformStartGuard() {
    qInstallMessageHandler(earlier_);
}

int RunWindow(QApplication& app, int argc, char** argv) {
    i18n::UseUserLanguage();
    UseQtTranslations(app);
    QApplication::setOrganizationName(QString::fromUtf8(kAppName));
    QApplication::setApplicationName(QString::fromUtf8(kAppName));
    QApplication::setApplicationVersion(QString::fromUtf8(kVersionText));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quarvane/quarvane.png")));

    QtSettingsStore store;
    frm window(store, QApplication::applicationDirPath(), SystemHost());
    // quarvane [PATH]: the desktop passes the folder or file it was opened on, taken
    // as the system gives it (Qt's own arguments() would lose bytes that are not UTF-8).
    if (argc > 1 && argv[1][0] != '\0') {
        window.OpenPath(std::string(argv[1]));
    }
    // A stop signal is a close, of the file dialog too: a run stops before its next
    // file, and the settings are saved.
    std::unique_ptr<QSocketNotifier> stop;
    if (StopSignalDescriptor() >= 0) {
        stop = std::make_unique<QSocketNotifier>(StopSignalDescriptor(), QSocketNotifier::Read);
        QObject::connect(stop.get(), &QSocketNotifier::activated, &window, [&stop] {
            stop->setEnabled(false);
            QApplication::closeAllWindows();
        });
    }
    window.show();
#ifdef QUARVANE_PORTAL
    PortalFileChooser::Probe();
#endif
    return app.exec();
}

}  // namespace quarvane
