#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "quarvane/catalog.h"
#include "quarvane/console_app.h"
#include "quarvane/file_system.h"
#include "quarvane/process.h"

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
    quarvane::LimitHeaps();
    std::ios::sync_with_stdio(false);
    // On a Windows console the log and the question go out as UTF-16.
    const std::unique_ptr<std::streambuf> outConsole = quarvane::ConsoleBuffer(false);
    const std::unique_ptr<std::streambuf> errConsole = quarvane::ConsoleBuffer(true);
    std::ostream consoleOut(outConsole.get());
    std::ostream consoleErr(errConsole.get());
    return quarvane::RunConsole(
        static_cast<int>(argv8.size()), argv8.data(), std::cin, outConsole ? consoleOut : std::cout,
        errConsole ? consoleErr : std::cerr, quarvane::SystemHost(),
        quarvane::StandardOutputIsTerminal(), quarvane::StandardErrorIsTerminal());
}
