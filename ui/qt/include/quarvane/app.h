#pragma once

#include <QApplication>

namespace quarvane {

// Names the application, shows the main window with the user's settings and runs
// until it is closed. `argv` gives the path it was started on, as its bytes.
// The window speaks the user's language (catalog.h) and Qt's own texts (its boxes'
// buttons, the file dialog) follow it.
int RunWindow(QApplication& app, int argc, char** argv);

// Loads Qt's own translations for the language of the catalog in use, as Qt installed
// them (qtbase_LANGUAGE.qm); false when there are none, and then Qt stays English.
bool UseQtTranslations(QApplication& app);

// While it stands (around the making of the application object), a window system that
// cannot be reached (no display, none that answers, no platform plugin) ends the
// program with one line on standard error, what is missing and what to do, and status
// 2, instead of Qt's abort; Qt's own lines about it are left out.
class PlatformStartGuard {
  public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

  private:
    QtMessageHandler earlier_;
};

}  // namespace quarvane
