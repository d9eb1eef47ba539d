#include <windows.h>

#include <string>

#include "main_window.h"
#include "quarvane/paths.h"
#include "quarvane/registry_settings_store.h"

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
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                            nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(),
                          bytes, nullptr, nullptr);
    return quarvane::FolderPart(utf8).value_or(std::string());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    quarvane::RegistrySettingsStore store;
    quarvane::win32::frm window(instance, store, ProgramFolder());
    return window.Run(show);
}
