#pragma once

// UTF-8 inside the program, UTF-16 at the Windows API.

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <string_view>

namespace quarvane {

inline std::wstring Wide(std::string_view text) {
    const int count =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          count);
    return wide;
}

inline std::string Utf8(std::wstring_view text) {
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                            nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                          bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace quarvane
#endif
