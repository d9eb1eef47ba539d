#pragma once

// Each line of a help text within a terminal's width, counted in characters (a UTF-8
// character is one column, whatever its bytes), as a user's terminal shows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>

namespace quarvane::test {

inline void ExpectColumnsAtMost(const std::string& text, std::size_t columns,
                                const std::string& language) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto shown =
            static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }));
        EXPECT_LE(shown, columns) << "in \"" << language << "\": " << line;
    }
}

}  // namespace quarvane::test
