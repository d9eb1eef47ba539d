#include <windows.h>

#include <string>
#include <vector>

#include "main_window.h"
#include "quarvane/catalog.h"
#include "quarvane/file_system.h"
#include "quarvane/paths.h"
#include "quarvane/process.h"
#include "quarvane/registry_settings_store.h"
#include "quarvane/win32_text.h"
#include "quarvane/window_command_line.h"

namespace {

// The folder that holds the running program.
std::string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(length);
    return quarvane::FolderPart(quarvane::Utf8(path)).value_or(std::string());
}

// The help or the version, for a window program that has no console of its own:
// into standard output when it leads to a file or a pipe, else to the console of the
// program that started it, else in a box.
void ShowWithoutWindow(const std::string& text) {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_CHAR &&
        ::GetFileType(out) != FILE_TYPE_UNKNOWN) {
        ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    std::wstring wide;
    for (const wchar_t c : quarvane::Wide(text)) {
        wide += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    }
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        const bool shown = console != INVALID_HANDLE_VALUE &&
                           ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()),
                                           &written, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            ::CloseHandle(console);
        }
        ::FreeConsole();
        if (shown) {
            return;
        }
    }
    ::MessageBoxW(nullptr, wide.c_str(), L"Quarvane", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    quarvane::i18n::UseUserLanguage();  // the user's interface language
    const std::vector<std::string> args = quarvane::ProgramArguments(0, nullptr);
    if (const auto text = quarvane::AnswerWithoutWindow(args)) {
        ShowWithoutWindow(*text);
        return 0;
    }
    quarvane::RegistrySettingsStore store;
    quarvane::win32::frm window(instance, store, ProgramFolder(), quarvane::SystemHost());
    // quarvane.exe [PATH]: a folder dropped on the program in Explorer.
    if (args.size() > 1 && !args[1].empty()) {
        window.OpenPath(args[1]);
    }
    return window.Run(show);
}
