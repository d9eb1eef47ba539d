// log_watch TITLE LINE: for the Windows window's benchmark, waits until the log of the
// window titled TITLE ends with the line LINE, and prints when, in milliseconds since
// 1970 (as `date +%s%3N` counts them, Wine's clock being the system's). The log is
// the window's multi-line text box, read a line at a time as any program may.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

HWND FindLog(HWND window) {
    HWND found = nullptr;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM result) -> BOOL {
            if ((::GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE) != 0) {
                *reinterpret_cast<HWND*>(result) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The log's last line that holds text (the log ends each line with a line end).
std::wstring LastLine(HWND log) {
    const auto lines = static_cast<int>(::SendMessageW(log, EM_GETLINECOUNT, 0, 0));
    for (int i = lines - 1; i >= 0 && i >= lines - 2; --i) {
        wchar_t buffer[256] = {static_cast<wchar_t>(255)};
        const auto length = static_cast<int>(::SendMessageW(log, EM_GETLINE, static_cast<WPARAM>(i),
                                                            reinterpret_cast<LPARAM>(buffer)));
        std::wstring line(buffer, static_cast<std::size_t>(std::max(length, 0)));
        while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n')) {
            line.pop_back();  // a rich edit control gives the paragraph's end with it
        }
        if (!line.empty()) {
            return line;
        }
    }
    return {};
}

long long NowMs() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return static_cast<long long>((ticks.QuadPart - 116444736000000000ULL) / 10000ULL);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return 2;
    }
    HWND window = nullptr;
    for (int i = 0; i < 3000 && window == nullptr; ++i) {
        window = ::FindWindowW(nullptr, argv[1]);
        ::Sleep(10);
    }
    const HWND log = window != nullptr ? FindLog(window) : nullptr;
    if (log == nullptr) {
        return 1;
    }
    // A look every 10 ms, for two minutes at most, while the window is there.
    for (int i = 0; i < 12000 && ::IsWindow(log); ++i) {
        if (LastLine(log) == argv[2]) {
            std::printf("%lld\n", NowMs());
            return 0;
        }
        ::Sleep(10);
    }
    return 1;
}
