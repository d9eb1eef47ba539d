// The console's command line on every system: GNU syntax as glibc's and mingw-w64's
// getopt_long give it, with the program's own words, and "/?" on Windows.

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "columns.h"
#include "quarvane/catalog.h"
#include "quarvane/console_options.h"
#include "quarvane/messages.h"
#include "quarvane/option_table.h"

namespace quarvane {
namespace {

// Takes the arguments without the program's name and puts it in front, where argv[0] is expected.
ParsedCommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quarvane-cli");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(ConsoleOptionsTest, GnuSyntaxOnEverySystem) {
    // Follows the message of each usage error, so the texts below are compared whole.
    const std::string tryHelp = "Try 'quarvane-cli --help' for more information.\n";
    EXPECT_EQ(Parse({"--check=no", "x"}).err,
              "quarvane-cli: option '--check' doesn't allow an argument\n" + tryHelp);
    EXPECT_EQ(Parse({"--frobnicate"}).err,
              "quarvane-cli: unrecognized option '--frobnicate'\n" + tryHelp);
    EXPECT_EQ(Parse({}).err, "quarvane-cli: missing PATH operand\n" + tryHelp);
    // An option may follow the paths, as GNU getopt allows.
    EXPECT_EQ(Parse({"x", "--check"}).exitCode, 0);

    // "-v" is a flag, "--che" can only be short for --check, "/calc2" is a path, "--" ends the
    // options, and so "-odd" is a path as well.
    const ParsedCommandLine parsed = Parse({"-v", "--che", "/calc2", "--", "-odd"});
    // Stops the test before the options are used when the line was refused.
    ASSERT_TRUE(parsed.options);
    EXPECT_TRUE(parsed.options->verbose);
    EXPECT_TRUE(parsed.options->check);
    EXPECT_EQ(parsed.options->paths, (std::vector<std::string>{"/calc2", "-odd"}))
        << "a text that begins with / is a path";
}

// What each refused command line says, in GNU's words, and the option it names.
TEST(ConsoleOptionsTest, RefusedCommandLines) {
    const std::pair<std::vector<const char*>, std::string> cases[] = {
        {{"--verbose", "-xv", "x"}, "invalid option -- 'x'"},
        {{"-vx", "x"}, "invalid option -- 'x'"},
        {{"--verbose=1", "x"}, "option '--verbose' doesn't allow an argument"},
        {{"--dry=1", "x"}, "option '--dry-run' doesn't allow an argument"},
        {{"--files0-from"}, "option '--files0-from' requires an argument"},
        {{"--files0-from=list", "x"},
         "extra operand 'x'\nfile operands cannot be combined with --files0-from"},
        {{"--files0-from=-", "--confirm"},
         "--confirm reads its answers from standard input, which --files0-from=- reads the "
         "names from"},
        {{"-r", "--files0-from=list"}, "--recursive and --files0-from cannot be combined"},
        {{"--files0-from=list", "--recursive"}, "--recursive and --files0-from cannot be combined"},
        {{"--c", "x"}, "option '--c' is ambiguous"},
    };
    for (const auto& [args, message] : cases) {
        const ParsedCommandLine parsed = Parse(args);
        EXPECT_FALSE(parsed.options) << message;
        EXPECT_EQ(parsed.exitCode, 2);
        EXPECT_EQ(parsed.err, "quarvane-cli: " + message +
                                  "\nTry 'quarvane-cli --help' for more information.\n");
    }
}

// -n and --dry-run are --check, as rsync and make name it; the list of names takes
// its value either way.
TEST(ConsoleOptionsTest, AliasesAndTheListOfNames) {
    // "--dr" is an abbreviation of an alias, which has to lead to the same flag.
    for (const char* check : {"-n", "--check", "--dry-run", "--dr"}) {
        const ParsedCommandLine parsed = Parse({check, "x"});
        ASSERT_TRUE(parsed.options) << check;
        EXPECT_TRUE(parsed.options->check) << check;
    }
    for (const auto& args : {std::vector<const char*>{"--files0-from=names"},
                             std::vector<const char*>{"--files0-from", "names"}}) {
        const ParsedCommandLine parsed = Parse(args);
        ASSERT_TRUE(parsed.options);
        EXPECT_EQ(parsed.options->files0From, "names");
        // In the second form "names" is an argument of its own; it must be taken as the option's
        // value and not stay behind as a path.
        EXPECT_TRUE(parsed.options->paths.empty());
    }
}

// The help shows every option of the table with its sentence, aliases beside the
// option they name, in 80 columns.
TEST(ConsoleOptionsTest, TheHelpComesFromTheTable) {
    const std::string help = HelpText();
    for (const OptionSpec& o : kOptionTable) {
        EXPECT_NE(help.find("--" + std::string(o.name)), std::string::npos) << o.name;
        EXPECT_TRUE(o.help.empty() || (o.help.back() == '.' && std::isupper(o.help[0])))
            << "a whole sentence, for a translator: " << o.help;
    }
    EXPECT_NE(help.find("\n  -n, --check, --dry-run  Examine and log, but write nothing.\n"),
              std::string::npos)
        << help;
}

// GNU's order: the usage first, then what the program does, the options, and at the
// end where a fault is reported; in 80 columns in every language.
TEST(ConsoleOptionsTest, TheHelpOpensWithTheUsageAndEndsWithWhereToReport) {
    for (const char* language : {"", "fr", "de"}) {
        i18n::UseLanguage(language);
        const std::string help = HelpText();
        EXPECT_TRUE(
            help.starts_with(Tr("Usage: quarvane-cli [OPTION]... [--] PATH...\n"
                                "  or:  quarvane-cli [OPTION]... --files0-from=FILE\n")))
            << language << help;
        EXPECT_TRUE(help.ends_with("\n\n" + msg::ReportingText())) << language << help;
        test::ExpectColumnsAtMost(help, 80, language);
    }
    i18n::UseEnglish();
}

// The examples are lines of the system's own shell: cmd expands no pattern and knows
// no "~", so the Windows help suggests neither.
TEST(ConsoleOptionsTest, TheExamplesAreTheSystemsOwn) {
    const std::string help = HelpText();
#ifdef _WIN32
    for (const char* line : {"\n  quarvane-cli D:\\calc ", "\n  quarvane-cli -c D:\\calc\\*.8xp ",
                             "\n  quarvane-cli --check -r \"%USERPROFILE%\\Documents\\calc\"\n"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line << help;
    }
    EXPECT_EQ(help.find('~'), std::string::npos) << help;
#else
    EXPECT_NE(help.find("\n  quarvane-cli -c ~/calc/*.8xp "), std::string::npos) << help;
#endif
}

TEST(ConsoleOptionsTest, SlashQuestionMarkAloneAsksForTheHelpOnWindows) {
    const ParsedCommandLine parsed = Parse({"/?"});
#ifdef _WIN32
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, 0);
    EXPECT_EQ(parsed.out, HelpText());
#else
    ASSERT_TRUE(parsed.options) << "elsewhere /? is a path";
    EXPECT_EQ(parsed.options->paths, (std::vector<std::string>{"/?"}));
#endif
}

}  // namespace
}  // namespace quarvane
