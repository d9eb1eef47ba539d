#include <QApplication>

#include "quarvane/app.h"
#include "quarvane/process.h"

int main(int argc, char** argv) {
    quarvane::IgnoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    return quarvane::RunWindow(app, argc, argv);
}
