#include <QApplication>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "quarvane/app.h"
#include "quarvane/catalog.h"
#include "quarvane/process.h"
#include "quarvane/stop_signals.h"
#include "quarvane/window_command_line.h"

int main(int argc, char** argv) {
    // --help and --version need no display: they are answered before Qt is started,
    // in the user's language.
    quarvane::i18n::UseUserLanguage();
    if (const auto text =
            quarvane::AnswerWithoutWindow(std::vector<std::string>(argv, argv + argc))) {
        std::cout << *text << std::flush;
        return std::cout ? 0 : 2;
    }
    quarvane::IgnoreFileSizeLimitSignal();
    quarvane::HoldStopSignals();
    int status = 0;
    {
        std::optional<quarvane::PlatformStartGuard> guard(std::in_place);
        QApplication app(argc, argv);
        guard.reset();
        status = quarvane::RunWindow(app, argc, argv);
    }
    // Closed by a stop signal: the program ends as the signal asked.
    quarvane::EndIfStopped();
    return status;
}
