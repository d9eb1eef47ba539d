// The folder-text rules, on both systems: POSIX texts as they always were, and on
// Windows the drive-relative forms ("C:" is drive C's current folder).

#include <gtest/gtest.h>

#include "quarvane/paths.h"

namespace quarvane {
namespace {

TEST(PathsTest, FolderPartAndTrailingSeparator) {
    struct Case {
        const char* text;
        std::optional<std::string> folder;
        std::string withSeparator;
    };
    const Case cases[] = {
#ifdef _WIN32
        {"C:\\calc\\ab", "C:\\calc\\", "C:\\calc\\ab\\"},
        {"C:/calc/ab", "C:/calc/", "C:/calc/ab\\"},
        {"C:", "C:", "C:"},  // the drive's current folder, not its root
        {"C:ab", "C:", "C:ab\\"},
        {"\\calc", "\\", "\\calc\\"},
        {"ab", std::nullopt, "ab\\"},
        {"", std::nullopt, ""},
#else
        {"/calc/ab", "/calc/", "/calc/ab/"},
        {"/calc/", "/calc/", "/calc/"},
        {"C:", std::nullopt, "C:/"},  // only a name
        {"C:ab", std::nullopt, "C:ab/"},
        {"ab", std::nullopt, "ab/"},
        {"", std::nullopt, ""},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderPart(c.text), c.folder) << c.text;
        EXPECT_EQ(WithTrailingSeparator(c.text), c.withSeparator) << c.text;
    }
}

}  // namespace
}  // namespace quarvane
