#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "quarvane/catalog.h"
#include "quarvane/console_app.h"
#include "quarvane/file_system.h"
#include "quarvane/process.h"
#include "quarvane/stop_signals.h"

#ifdef _WIN32
// The console program's entry point takes its arguments from the host, as UTF-8.
int main() {
    const std::vector<std::string> args = quarvane::ProgramArguments(0, nullptr);
#else
int main(int argc, char** argv) {
    const std::vector<std::string> args = quarvane::ProgramArguments(argc, argv);
#endif
    std::vector<const char*> argv8;
    for (const std::string& arg : args) {
        argv8.push_back(arg.c_str());
    }
    // In the user's language, as the locale asks; --json turns it back to the C locale's.
    quarvane::i18n::UseUserLanguage();
    quarvane::IgnoreFileSizeLimitSignal();
    quarvane::HoldStopSignals();
    quarvane::LimitHeaps();
    std::ios::sync_with_stdio(false);
    // On a Windows console the log and the question go out as UTF-16.
    const std::unique_ptr<std::streambuf> outConsole = quarvane::ConsoleBuffer(false);
    const std::unique_ptr<std::streambuf> errConsole = quarvane::ConsoleBuffer(true);
    std::ostream consoleOut(outConsole.get());
    std::ostream consoleErr(errConsole.get());
    std::ostream& out = outConsole ? consoleOut : std::cout;
    std::ostream& err = errConsole ? consoleErr : std::cerr;
    const int status = quarvane::RunConsole(
        static_cast<int>(argv8.size()), argv8.data(), std::cin, out, err, quarvane::SystemHost(),
        quarvane::StandardOutputIsTerminal(), quarvane::StandardErrorIsTerminal());
    // A run that a stop signal ended has stopped before its next file: the program now
    // ends as the signal asked.
    out.flush();
    err.flush();
    quarvane::EndIfStopped();
    return status;
}
