// The console's command line on every system: GNU syntax as glibc's and mingw-w64's
// getopt_long give it, with the program's own words, and "/?" on Windows.

#include <gtest/gtest.h>

#include "quarvane/console_options.h"

namespace quarvane {
namespace {

ParsedCommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quarvane-cli");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(ConsoleOptionsTest, GnuSyntaxOnEverySystem) {
    const std::string tryHelp = "Try 'quarvane-cli --help' for more information.\n";
    EXPECT_EQ(Parse({"--check=no", "x"}).err,
              "quarvane-cli: option '--check' doesn't allow an argument\n" + tryHelp);
    EXPECT_EQ(Parse({"--frobnicate"}).err,
              "quarvane-cli: unrecognized option '--frobnicate'\n" + tryHelp);
    EXPECT_EQ(Parse({}).err, "quarvane-cli: missing PATH operand\n" + tryHelp);
    EXPECT_EQ(Parse({"x", "--check"}).exitCode, 0);

    const ParsedCommandLine parsed = Parse({"-v", "--che", "/calc2", "--", "-odd"});
    ASSERT_TRUE(parsed.options);
    EXPECT_TRUE(parsed.options->verbose);
    EXPECT_TRUE(parsed.options->check);
    EXPECT_EQ(parsed.options->paths, (std::vector<std::string>{"/calc2", "-odd"}))
        << "a text that begins with / is a path";
}

TEST(ConsoleOptionsTest, SlashQuestionMarkAloneAsksForTheHelpOnWindows) {
    const ParsedCommandLine parsed = Parse({"/?"});
#ifdef _WIN32
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, 0);
    EXPECT_TRUE(parsed.out.starts_with("Quarvane repairs")) << parsed.out;
#else
    ASSERT_TRUE(parsed.options) << "elsewhere /? is a path";
    EXPECT_EQ(parsed.options->paths, (std::vector<std::string>{"/?"}));
#endif
}

}  // namespace
}  // namespace quarvane
