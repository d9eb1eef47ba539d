// Opens a file with the program a ProgID names, as Explorer's "Open with" does once
// the user picked that program: ShellExecuteEx with the class given, whatever program
// opens the file's extension by default.
//   open_with.exe PROGID FILE

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fwprintf(stderr, L"usage: open_with PROGID FILE\n");
        return 2;
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_CLASSNAME | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpClass = argv[1];
    info.lpVerb = L"open";
    info.lpFile = argv[2];
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info)) {
        std::fwprintf(stderr, L"open_with: ShellExecuteEx failed: %lu\n", ::GetLastError());
        return 1;
    }
    return 0;
}
