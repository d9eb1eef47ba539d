#include <iostream>
#include <string>
#include <vector>

#include "quarvane/console_app.h"
#include "quarvane/host.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "quarvane/win32_text.h"

// The arguments as UTF-8, whatever the console's code page; the log goes out as UTF-8.
int main() {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        args.push_back(quarvane::Utf8(wide[i]));
    }
    ::LocalFree(wide);
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    ::SetConsoleOutputCP(CP_UTF8);
    std::ios::sync_with_stdio(false);
    return quarvane::RunConsole(static_cast<int>(argv.size()), argv.data(), std::cin, std::cout,
                                std::cerr, quarvane::SystemHost(),
                                quarvane::StandardOutputIsTerminal());
}
#else
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return quarvane::RunConsole(argc, argv, std::cin, std::cout, std::cerr, quarvane::SystemHost(),
                                quarvane::StandardOutputIsTerminal());
}
#endif
