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

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    quarvane::i18n::UseUserLanguage();  // the user's interface language
    quarvane::RegistrySettingsStore store;
    quarvane::win32::frm window(instance, store, ProgramFolder(), quarvane::SystemHost());
    // quarvane.exe [PATH]: a folder dropped on the program in Explorer.
    const std::vector<std::string> args = quarvane::ProgramArguments(0, nullptr);
    if (args.size() > 1 && !args[1].empty()) {
        window.OpenPath(args[1]);
    }
    return window.Run(show);
}
