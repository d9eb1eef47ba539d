// The window's own command line: --help and --version answered without a window,
// anything else left to the window.

#include <gtest/gtest.h>

#include <sstream>

#include "columns.h"
#include "quarvane/catalog.h"
#include "quarvane/messages.h"
#include "quarvane/version.h"
#include "quarvane/window_command_line.h"

namespace quarvane {
namespace {

TEST(WindowCommandLineTest, HelpAndVersionAloneAreAnsweredWithoutAWindow) {
    const std::string help = *AnswerWithoutWindow({"quarvane", "--help"});
    EXPECT_TRUE(
        help.starts_with("Usage: quarvane [PATH]\n  or:  quarvane --help | --version\n"
                         "Quarvane repairs TI-83 Plus program files"))
        << help;
    EXPECT_TRUE(help.ends_with("\n\n" + msg::ReportingText())) << help;
    EXPECT_EQ(AnswerWithoutWindow({"quarvane", "-h"}), help);
    // The language is state shared by the whole program, so each text is made right after the
    // switch. The width is checked for every language because a translation can run longer than
    // the English.
    for (const char* language : {"", "fr", "de"}) {
        i18n::UseLanguage(language);
        test::ExpectColumnsAtMost(*AnswerWithoutWindow({"quarvane", "--help"}), 80, language);
    }
    // The checks below expect the English text, and later tests must not inherit the last language
    // of the loop.
    i18n::UseEnglish();
    const std::string version = *AnswerWithoutWindow({"quarvane", "--version"});
    EXPECT_TRUE(version.starts_with("quarvane (Quarvane) " + std::string(kVersionText) + "\n"))
        << version;
    // The first lines name different programs, so the comparison starts at the first line break.
    EXPECT_EQ(version.substr(version.find('\n')),
              msg::VersionText("quarvane-cli").substr(msg::VersionText("quarvane-cli").find('\n')))
        << "both programs show the same copyright and licence";

    // An option is answered only when it stands alone: "--help" after a path goes to the window,
    // and so does the shortened "--he".
    const std::vector<std::vector<std::string>> windows = {
        {"quarvane"}, {"quarvane", "/calc"}, {"quarvane", "/calc", "--help"}, {"quarvane", "--he"}};
    for (const auto& args : windows) {
        EXPECT_FALSE(AnswerWithoutWindow(args)) << args.size();
    }
}

}  // namespace
}  // namespace quarvane
