#pragma once

#include <QApplication>

namespace quarvane {

// Names the application, shows the main window with the user's settings and runs
// until it is closed. `argv` gives the path it was started on, as its bytes.
int RunWindow(QApplication& app, int argc, char** argv);

}  // namespace quarvane
