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

// A path is shown in the extended-length form where Windows would rewrite one of its
// names, so that it names the same file when typed back; on POSIX always as it is.
TEST(PathsTest, PathsWindowsWouldRewriteAreShownExactly) {
    const std::pair<const char*, const char*> cases[] = {
#ifdef _WIN32
        {"D:\\sub\\in.8xp", "D:\\sub\\in.8xp"},
        {"D:\\sub.\\in_dot.8xp", "\\\\?\\D:\\sub.\\in_dot.8xp"},
        {"D:\\sub \\in.8xp", "\\\\?\\D:\\sub \\in.8xp"},
        {"D:\\a.8xp.", "\\\\?\\D:\\a.8xp."},
        {"D:\\x/CON.8xp", "\\\\?\\D:\\x\\CON.8xp"},
        {"D:\\x\\nul", "\\\\?\\D:\\x\\nul"},
        {"D:\\x\\com1 .8xp", "\\\\?\\D:\\x\\com1 .8xp"},
        {"D:\\x\\COM10.8xp", "D:\\x\\COM10.8xp"},
        {"D:\\x\\CONSOLE.8xp", "D:\\x\\CONSOLE.8xp"},
        {"D:\\x\\..\\y\\.\\z.8xp", "D:\\x\\..\\y\\.\\z.8xp"},
        {"\\\\server\\share\\sub.\\x.8xp", "\\\\?\\UNC\\server\\share\\sub.\\x.8xp"},
        {"\\\\?\\D:\\sub.\\x.8xp", "\\\\?\\D:\\sub.\\x.8xp"},
        {"sub.\\x.8xp", "sub.\\x.8xp"},  // not whole: as it is
#else
        {"/calc/sub./in_dot.8xp", "/calc/sub./in_dot.8xp"},
        {"/calc/CON.8xp", "/calc/CON.8xp"},
#endif
    };
    for (const auto& [path, shown] : cases) {
        EXPECT_EQ(AsTypedBack(path), shown) << path;
    }
}

}  // namespace
}  // namespace quarvane
