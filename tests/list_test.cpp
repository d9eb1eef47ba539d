// quarvane-cli --list: what each program file holds, one line for each variable, and
// the names that two or more files hold; and the same facts in --json's "calc".

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "case_name.h"
#include "file_kinds.h"
#include "program_image.h"
#include "quarvane/console_app.h"
#include "quarvane/json_printer.h"
#include "quarvane/name_table.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Bytes;
using test::ProgramImage;
using test::TwoVariables;

struct Result {
    int status = 0;
    std::string out, err;
};

Result Console(std::vector<std::string> args) {
    args.insert(args.begin(), "quarvane-cli");
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::istringstream in;
    std::ostringstream out, err;
    const int status =
        RunConsole(static_cast<int>(argv.size()), argv.data(), in, out, err, SystemHost(), false);
    return {status, out.str(), err.str()};
}

// The comment field's 42 bytes as given, NULs after them.
Bytes WithComment(Bytes file, std::string_view comment) {
    std::fill(file.begin() + 11, file.begin() + 53, 0);
    std::copy(comment.begin(), comment.end(), file.begin() + 11);
    test::SetRightChecksum(file);
    return file;
}

ProgramImage Image(std::uint16_t header, std::uint8_t type, std::string name,
                   std::uint8_t version = 0, std::uint8_t flag = 0) {
    ProgramImage image;
    image.varHeaderLength = header;
    image.type = type;
    image.name = std::move(name);
    image.version = version;
    image.flag = flag;
    return image;
}

struct ListCase {
    const char* name;
    std::function<Bytes()> file;
    std::vector<std::string> fields;  // of each line, after the path, but the length
    int status;
};

class ListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTest, EachVariableIsOneLineOfTabbedFields) {
    const ListCase& c = GetParam();
    const test::TempFolder folder;
    const Bytes file = c.file();
    folder.Write("F.8xp", file);
    const std::string path = folder.text() + "F.8xp";

    const Result run = Console({"--list", path});

    std::string expected;
    for (std::string fields : c.fields) {
        fields.replace(fields.find("LENGTH"), 6, std::to_string(file.size()));
        expected += path + "\t" + fields + "\n";
    }
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(folder.Read("F.8xp"), file) << "--list writes nothing";
}

const std::string kComment = "\tMade by the Quarvane tests";

INSTANTIATE_TEST_SUITE_P(
    Kinds, ListTest,
    ::testing::Values(
        ListCase{"long_header",
                 [] { return Image(13, 5, "GAME", 0, 0).Build(); },
                 {"GAME\tprogram\tnot archived\t0\tLENGTH\tsound" + kComment},
                 0},
        ListCase{"short_header",
                 [] { return Image(11, 6, "GAME").Build(); },
                 {"GAME\tprotected program\tunknown\tunknown\tLENGTH\tsound" + kComment},
                 0},
        ListCase{"archived_version_6",
                 [] { return Image(13, 6, "ZT3", 6, 0x80).Build(); },
                 {"ZT3\tprotected program\tarchived\t6\tLENGTH\tsound" + kComment},
                 0},
        ListCase{"theta_and_odd_bytes_and_padding",
                 [] {
                     return Image(13, 5,
                                  "A\x5B"
                                  "b-   ")
                         .Build();
                 },
                 {"A\xCE\xB8\\x62\\x2D\tprogram\tnot archived\t0\tLENGTH\tsound" + kComment},
                 0},
        ListCase{"comment_with_control_bytes",
                 [] { return WithComment(Image(13, 5, "GAME").Build(), "Tab\there\x01\x7F\xE9"); },
                 {"GAME\tprogram\tnot archived\t0\tLENGTH\tsound\tTab\\x09here\\x01\\x7F\\xE9"},
                 0},
        ListCase{"two_variables",
                 [] { return TwoVariables(Image(13, 5, "FIRST"), Image(11, 0x15, "DATA")); },
                 {"FIRST\tprogram\tnot archived\t0\tLENGTH\tsound" + kComment,
                  "DATA\tother (type 21)\tunknown\tunknown\tLENGTH\tsound" + kComment},
                 0},
        ListCase{"faulty",
                 [] {
                     ProgramImage image = Image(13, 6, "GAME");
                     image.program = {0xBB, 0x06, 0xC9};
                     image.wrongChecksum = true;
                     return image.Build();
                 },
                 {"GAME\tprotected program\tnot archived\t0\tLENGTH\t"
                  "invalid checksum and invalid ion header" +
                  kComment},
                 1},
        ListCase{"damaged",
                 [] {
                     Bytes file = Image(13, 6, "GAME").Build();
                     file.push_back(0);
                     return file;
                 },
                 {"GAME\tprotected program\tnot archived\t0\tLENGTH\t"
                  "damaged: its length does not match its header" +
                  kComment},
                 1},
        ListCase{"not_a_program",
                 [] { return Image(13, 0x15, "SAVE").Build(); },
                 {"-\t-\t-\t-\tLENGTH\tnot a program\t-"},
                 1},
        ListCase{"too_short",
                 [] { return Bytes(10, 0); },
                 {"-\t-\t-\t-\tLENGTH\ttoo short to be a program (10 bytes)\t-"},
                 1}),
    test::CaseName());

// --list names each name that two or more files hold, once, after every file; a
// program and a protected program of one name clash, a program and an AppVar do not.
TEST(ListClashTest, OneLineForEachNameTwoFilesHold) {
    const test::TempFolder folder;
    folder.Write("A.8xp", Image(13, 5, "HT2").Build());
    folder.Write("B.8xp", Image(13, 6, "HT2     ").Build());
    folder.Write("C.8xp", Image(13, 0x15, "HT2").Build());
    folder.Write("D.8xp", Image(13, 5, "OTHER").Build());
    folder.Write("E.8xp", TwoVariables(Image(13, 5, "SOLO"), Image(13, 6, "OTHER")));
    const std::string F = folder.text();

    const Result run = Console({"--list", F, F + "A.8xp"});

    const std::string lines = run.out.substr(run.out.find("\nHT2 is in") + 1);
    EXPECT_EQ(lines, "HT2 is in 2 files: " + F + "A.8xp, " + F +
                         "B.8xp; on a calculator the last sent replaces the others\n"
                         "OTHER is in 2 files: " +
                         F + "D.8xp, " + F +
                         "E.8xp; on a calculator the last sent replaces the others\n")
        << "a file named twice is one file";
    EXPECT_EQ(run.status, 1) << "C is not a program";

    // The repair run's log does not change.
    EXPECT_EQ(Console({F}).out.find(" is in "), std::string::npos);
}

// Under -r the names of every folder of the tree meet: a clash spans folders.
TEST(ListClashTest, AClashSpansTheFoldersOfATree) {
    const test::TempFolder folder;
    fs::create_directory(folder.path() / "sub");
    folder.Write("A.8xp", Image(13, 5, "HT2").Build());
    folder.Write("sub/B.8xp", Image(11, 6, "HT2").Build());
    const std::string F = folder.text();

    const Result run = Console({"--list", "-r", F});

    EXPECT_EQ(run.out, F + "A.8xp\tHT2\tprogram\tnot archived\t0\t79\tsound" + kComment + "\n" + F +
                           "sub/B.8xp\tHT2\tprotected program\tunknown\tunknown\t77\tsound" +
                           kComment + "\nHT2 is in 2 files: " + F + "A.8xp, " + F +
                           "sub/B.8xp; on a calculator the last sent replaces the others\n");
    EXPECT_EQ(run.status, 0);
}

// The real corpus: 125 of its 130 files hold HT2 or HT2S, padded with blanks or not.
TEST(ListClashTest, TheCorpusHoldsHt2InManyFiles) {
    const fs::path corpus = QUARVANE_CORPUS_DIR;
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    // A copy, checked without writing: the corpus itself is never a run's to repair.
    const test::TempFolder copy;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        fs::copy_file(entry.path(), copy.path() / entry.path().filename());
    }
    const Result run = Console({"--json", "--check", copy.text()});
    std::map<std::string, std::size_t> clashes;
    std::size_t programs = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const json event = json::parse(line);
        if (event.at("type") == "clash") {
            clashes[event.at("name")] = event.at("paths").size();
        } else if (event.at("type") == "file" && !event.at("calc").is_null()) {
            ++programs;
        }
    }
    EXPECT_EQ(programs, 130u);
    EXPECT_EQ(clashes["HT2"] + clashes["HT2S"], 125u);
    EXPECT_EQ(clashes.size(), 3u);  // and the two PROG02 of tivars
}

// The table gives back every path exactly, however long and however much of it the one
// before shares, across the whole paths it keeps now and then; a path added twice is
// one file, and a name held once is no clash.
TEST(NameTableTest, PathsComeBackExactlyInTheirOrder) {
    const Bytes shared = Image(13, 5, "SAME").Build();
    NameTable table;
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        std::string path = "/calc/" + std::string(static_cast<std::size_t>(i % 7) * 40, 'd') +
                           "/F" + std::to_string(i * 37 % 1000) + ".8xp";
        paths.push_back(path);
        table.Add(path, shared);
    }
    table.Add(paths[5], shared);
    table.Add("/calc/ALONE.8xp", Image(13, 5, "ALONE").Build());
    table.Add("/calc/SAVE.8xp", Image(13, 0x15, "SAME").Build());

    std::vector<std::string> got;
    int clashes = 0;
    table.ForEachClash([&](const NameTable::Clash& clash) {
        ++clashes;
        EXPECT_EQ(std::string(clash.name.begin(), clash.name.end()),
                  std::string("SAME\0\0\0\0", 8));
        for (const std::uint32_t file : clash.files) {
            got.push_back(table.PathOf(file));
        }
    });
    EXPECT_EQ(clashes, 1);
    EXPECT_EQ(got, paths);
    for (std::uint32_t file = 300; file-- > 0;) {
        EXPECT_EQ(table.PathOf(file), paths[file]) << "backwards, " << file;
    }
}

// Clashes come in the order of the names' bytes, as unsigned bytes with NULs after a
// short name, whatever order the files came in, each with its files in their order: a
// name held as a file's second variable too, among many files and names.
TEST(NameTableTest, ClashesComeInTheOrderOfTheNamesBytes) {
    const std::vector<std::string> names = {"B",  "AB",       "A",   "\x80Z", "Z\x80",
                                            "A0", "A\x5B",    "ZZZ", "\x01",  "ABCDEFGH",
                                            "A ", "ABCDEFGA", "BA",  "AA"};
    NameTable table;
    std::map<std::string, std::vector<std::string>> held;  // by the name's eight bytes
    for (std::size_t i = 0; i < 500; ++i) {
        const std::string& name = names[i * 7 % names.size()];
        const std::string& second = names[i * 3 % names.size()];
        const std::string path = "/calc/F" + std::to_string(1000 + i) + ".8xp";
        const bool two = i % 5 == 0 && second != name;
        table.Add(path, two ? TwoVariables(Image(13, 5, name), Image(13, 6, second))
                            : Image(13, 5, name).Build());
        for (const std::string& one : two ? std::vector{name, second} : std::vector{name}) {
            std::string key = one.substr(0, one.find_last_not_of(' ') + 1);
            key.resize(8, '\0');
            held[key].push_back(path);
        }
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> got, expected;
    table.ForEachClash([&](const NameTable::Clash& clash) {
        std::vector<std::string> paths;
        for (const std::uint32_t file : clash.files) {
            paths.push_back(table.PathOf(file));
        }
        got.emplace_back(std::string(clash.name.begin(), clash.name.end()), paths);
    });
    for (const auto& [key, paths] : held) {  // std::string orders bytes as unsigned
        if (paths.size() >= 2) {
            expected.emplace_back(key, paths);
        }
    }
    EXPECT_EQ(got, expected);
}

TEST(ListOptionTest, ListAndJsonDoNotCombine) {
    const Result run = Console({"--list", "--json", "x"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--list and --json cannot be combined"), std::string::npos) << run.err;
}

// --json's "calc": the name as the calculator shows it and the comment, each with its
// exact bytes where the text is not the bytes; null where the check read no program.
TEST(JsonCalcTest, TheFileObjectTellsWhatItHolds) {
    const struct {
        const char* name;
        Bytes file;
        json calc;
        json more;
    } cases[] = {
        {"plain",
         Image(13, 5, "GAME", 2, 0x80).Build(),
         {{"name", "GAME"},
          {"type", "program"},
          {"archived", true},
          {"version", 2},
          {"comment", "Made by the Quarvane tests"}},
         nullptr},
        {"short_header_theta",
         WithComment(Image(11, 6, "A\x5B").Build(), "a\nb"),
         {{"name", "A\xCE\xB8"},
          {"name_bytes", "QVs="},
          {"type", "protected_program"},
          {"archived", nullptr},
          {"version", nullptr},
          {"comment", "a\\x0Ab"},
          {"comment_bytes", "YQpi"}},
         nullptr},
        {"two_variables",
         WithComment(TwoVariables(Image(13, 5, "ONE"), Image(13, 0x15, "TWO", 1)), ""),
         {{"name", "ONE"},
          {"type", "program"},
          {"archived", false},
          {"version", 0},
          {"comment", ""}},
         json::array({{{"name", "TWO"},
                       {"type", "other"},
                       {"type_byte", 21},
                       {"archived", false},
                       {"version", 1},
                       {"comment", ""}}})},
        {"appvar", Image(13, 0x15, "SAVE").Build(), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileReport file;
        file.path = "/calc/F.8xp";
        file.outcome = Outcome::kSound;
        file.bytes = c.file;
        const json object = json::parse(quarvane::json::FilePrinter()(file));
        EXPECT_EQ(object.at("calc"), c.calc);
        EXPECT_EQ(object.contains("calc_more") ? object.at("calc_more") : json(nullptr), c.more);
    }
}

}  // namespace
}  // namespace quarvane
