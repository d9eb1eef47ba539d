// log_watch TITLE LINE [--cleared]: for the Windows window's benchmark and end-to-end
// test, waits until the log of the window titled TITLE ends with a line as long as
// LINE and takes no more lines, and prints when it took its last, in milliseconds
// since 1970 (as `date +%s%3N` counts them, Wine's clock being the system's). With
// --cleared it prints "ready" once it has counted the log's lines, waits until the log
// holds fewer (a new run emptied it), prints when that was, then waits as above.
//
// The log is read by its line count and line lengths (EM_GETLINECOUNT, EM_LINEINDEX,
// EM_LINELENGTH), which carry no text between processes: under Wine an EM_GETLINE
// from another process ends the process of an edit box that answers it.

#include <windows.h>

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

LRESULT Lines(HWND log) {
    return ::SendMessageW(log, EM_GETLINECOUNT, 0, 0);
}

// The length of the log's last line that holds text (the log ends each line with a
// line end, so an empty line follows the last).
LRESULT LastLength(HWND log, LRESULT lines) {
    for (LRESULT i = lines - 1; i >= 0 && i >= lines - 2; --i) {
        const LRESULT start = ::SendMessageW(log, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        const LRESULT length =
            start < 0 ? 0 : ::SendMessageW(log, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
        if (length > 0) {
            return length;
        }
    }
    return 0;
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
    const bool cleared = argc == 4 && std::wstring(argv[3]) == L"--cleared";
    if (argc != 3 && !cleared) {
        return 2;
    }
    const auto wanted = static_cast<LRESULT>(std::wstring(argv[2]).size());
    HWND window = nullptr;
    for (int i = 0; i < 3000 && window == nullptr; ++i) {
        window = ::FindWindowW(nullptr, argv[1]);
        ::Sleep(10);
    }
    const HWND log = window != nullptr ? FindLog(window) : nullptr;
    if (log == nullptr) {
        return 1;
    }
    // A look every 10 ms, for five minutes at most, while the window is there.
    int i = 0;
    if (cleared) {
        const LRESULT before = Lines(log);
        std::printf("ready\n");
        std::fflush(stdout);
        while (::IsWindow(log) && Lines(log) >= before) {
            if (++i == 30000) {
                return 1;
            }
            ::Sleep(10);
        }
        std::printf("%lld\n", NowMs());
        std::fflush(stdout);
    }
    // The log has ended when it has taken no line for 100 ms and its last line is as
    // long as LINE.
    LRESULT seen = -1;
    long long changed = NowMs();
    int still = 0;
    for (; i < 30000 && ::IsWindow(log); ++i) {
        const LRESULT lines = Lines(log);
        if (lines != seen) {
            seen = lines;
            changed = NowMs();
            still = 0;
        } else if (++still == 10 && LastLength(log, lines) == wanted) {
            std::printf("%lld\n", changed);
            return 0;
        }
        ::Sleep(10);
    }
    return 1;
}
