// The parts of the documents made from the console's tables: the manual's OPTIONS and
// EXIT STATUS, and the Windows README's usage and options.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "quarvane/console_options.h"
#include "quarvane/manual.h"
#include "quarvane/option_table.h"
#include "quarvane/outcome_table.h"

namespace quarvane {
namespace {

std::string Untroffed(std::string text) {
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

std::string ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each paragraph's tag names the option, its letter and its aliases; together they
// are exactly the table's names, and "--" ends the list.
TEST(ManualTest, TheOptionsAreTheTablesWithTheirParagraphs) {
    const std::string section = ManualOptions();
    std::istringstream lines(section);
    std::set<std::string> listed;
    std::vector<std::string> tags;
    bool tag = false;
    const std::regex name(R"((^|[ "])(--?[a-z0-9][a-z0-9-]*|--$))");
    for (std::string line; std::getline(lines, line);) {
        if (line == ".TP") {
            tag = true;
            continue;
        }
        if (tag) {
            tag = false;
            line = Untroffed(line);
            tags.push_back(line);
            for (auto it = std::sregex_iterator(line.begin(), line.end(), name);
                 it != std::sregex_iterator(); ++it) {
                listed.insert((*it)[2]);
            }
        }
    }
    std::set<std::string> table;
    for (const OptionSpec& o : kOptionTable) {
        table.insert("--" + std::string(o.name));
        if (o.letter != 0) {
            table.insert({'-', o.letter});
        }
        if (!o.manual.empty()) {
            EXPECT_NE(section.find(o.manual), std::string::npos) << o.name;
        }
    }
    table.insert("--");
    EXPECT_EQ(listed, table);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags.back(), ".B --");
    EXPECT_NE(std::find(tags.begin(), tags.end(), R"(.BR -n ", " --check ", " --dry-run)"),
              tags.end())
        << "an alias stands beside the option it names";
    EXPECT_NE(std::find(tags.begin(), tags.end(), R"(.BI "--files0-from=" FILE)"), tags.end())
        << "a value's name in italics";
    EXPECT_EQ(section.find("\n\n"), std::string::npos) << "troff takes an empty line as space";
}

// Each status lists the outcomes the outcome table gives it, and the statuses of a
// stopped run follow.
TEST(ManualTest, TheExitStatusGivesEachOutcomeItsStatus) {
    const std::string section = ManualExitStatus();
    std::istringstream lines(section);
    std::map<std::string, int> listed;
    int status = -1;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() == 4 && line.starts_with(".B ")) {
            status = line[3] - '0';
            continue;
        }
        if (!line.starts_with(".BR ") && !line.starts_with(".B ")) {
            continue;  // the outcomes are listed in bold, the prose is roman
        }
        line = Untroffed(line);
        for (const OutcomeRow& row : kOutcomeTable) {
            const std::regex word("(^|[^a-z_])" + std::string(row.name) + "($|[^a-z_])");
            if (status >= 0 && std::regex_search(line, word)) {
                EXPECT_TRUE(listed.emplace(row.name, status).second) << row.name;
            }
        }
    }
    std::map<std::string, int> table;
    for (const OutcomeRow& row : kOutcomeTable) {
        table.emplace(row.name, row.status);
    }
    EXPECT_EQ(listed, table);
    for (const char* stopped : {"\n.B 128 + N\n", "\n.B 0xC000013A\n"}) {
        EXPECT_NE(section.find(stopped), std::string::npos) << stopped;
    }
}

TEST(ManualTest, ATemplateHasItsPartsFilledIn) {
    struct Case {
        std::string text;
        std::string filled;
    };
    const std::string options = ManualOptions();
    const Case cases[] = {
        {".SH OPTIONS\n@OPTIONS@\n.SH NEXT\n", ".SH OPTIONS\n" + options + ".SH NEXT\n"},
        {"@EXIT_STATUS@", ManualExitStatus()},
        {"Options:\n@HELP_OPTIONS@\nEnd\n", "Options:\n" + HelpUsageAndOptions() + "End\n"},
        // a table's cells may be parted by "@", and a placeholder stands alone on its line
        {"tab(@);\n@pattern@T{\n", "tab(@);\n@pattern@T{\n"},
        {"say @OPTIONS@ here\n", "say @OPTIONS@ here\n"},
        {"no end of line", "no end of line\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilledTemplate(c.text), c.filled) << c.text;
    }
    EXPECT_THROW(FilledTemplate("@OPTION@\n"), std::invalid_argument);
}

// The real templates fill without an unknown part; the README shows the usage and the
// options as --help gives them, word for word.
TEST(ManualTest, TheProjectsTemplatesFill) {
    const std::string manual = ReadFile(QUARVANE_MANUAL_TEMPLATE);
    ASSERT_NE(manual.find("\n@OPTIONS@\n"), std::string::npos);
    ASSERT_NE(manual.find("\n@EXIT_STATUS@\n"), std::string::npos);
    const std::string page = FilledTemplate(manual);
    EXPECT_NE(page.find(".SH OPTIONS\n" + ManualOptions() + ".SH"), std::string::npos);
    EXPECT_NE(page.find(ManualExitStatus() + ".SH"), std::string::npos);

    const std::string readme = FilledTemplate(ReadFile(QUARVANE_WINDOWS_README));
    const std::string help = HelpText();
    const std::string shown = HelpUsageAndOptions();
    EXPECT_TRUE(shown.starts_with("Usage: quarvane-cli")) << shown;
    EXPECT_NE(help.find(shown), std::string::npos);
    EXPECT_NE(readme.find("\n" + shown), std::string::npos) << readme;
}

}  // namespace
}  // namespace quarvane
