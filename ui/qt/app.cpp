#include "quarvane/app.h"

#include <QIcon>

#include "quarvane/main_window.h"
#include "quarvane/qt_settings_store.h"
#include "quarvane/version.h"

namespace quarvane {

namespace {
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

int RunWindow(QApplication& app) {
    QApplication::setOrganizationName(Text(kAppName));
    QApplication::setApplicationName(Text(kAppName));
    QApplication::setApplicationVersion(Text(kVersionText));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quarvane/quarvane.png")));

    QtSettingsStore store;
    frm window(store, QApplication::applicationDirPath(), SystemHost());
    // quarvane [PATH]: the desktop passes the folder or file it was opened on.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1 && !arguments.at(1).isEmpty()) {
        window.OpenPath(arguments.at(1));
    }
    window.show();
    return app.exec();
}

}  // namespace quarvane
