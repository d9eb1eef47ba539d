#pragma once

#include <QApplication>

namespace quarvane {

// Names the application, shows the main window with the user's settings and runs
// until it is closed.
int RunWindow(QApplication& app);

}  // namespace quarvane
