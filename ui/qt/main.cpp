#include <QApplication>

#include "quarvane/app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return quarvane::RunWindow(app);
}
