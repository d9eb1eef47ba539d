// quarvane-cli run as a person or a script would: what it prints where, what it
// asks, and its exit status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include "case_name.h"
#include "child_process.h"
#include "program_image.h"

#include "quarvane/console_app.h"
#include "quarvane/console_front_end.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

using test::PrintTo;

using test::Bytes;
namespace fs = std::filesystem;

// The program under test: the build's, or a copy named by QUARVANE_CLI (the permission
// cases run as an ordinary user from a copy that user can reach).
const char* CliProgram() {
    const char* copy = std::getenv("QUARVANE_CLI");
    // A variable that is set but empty counts as not set.
    return copy != nullptr && *copy != '\0' ? copy : QUARVANE_CLI;
}

// Without `input` the program finds its standard input at its end, which a question takes as
// Cancel.
test::ProcessResult Cli(const std::vector<std::string>& args, const std::string& input = {}) {
    return test::RunProcess(CliProgram(), args, input);
}

// A program with one fault: the log names its header and says nothing of its checksum, so the
// tests can expect a single line for it.
Bytes Faulty() {
    test::ProgramImage image;
    image.program = {0xBB, 0x06, 0xC9};
    return image.Build();
}

Bytes Repaired() {
    Bytes file = Faulty();
    // One byte differs after the repair. The checksum has to be set after it, since the sum covers
    // that byte.
    file[75] = 0x6D;
    test::SetRightChecksum(file);
    return file;
}

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One sound and one faulty file. GoogleTest makes a new fixture for each test, so a repair
        // in one test does not reach the next.
        folder.Write("GOOD.8xp", test::ProgramImage{}.Build());
        folder.Write("BAD.8xp", Faulty());
    }
    // The folder's text ends with its separator, so the name can follow directly.
    std::string Path(const std::string& name) const { return folder.text() + name; }

    test::TempFolder folder;
};

TEST_F(ConsoleTest, PrintsTheLogOnStandardOutputAndRepairs) {
    const auto run = Cli({folder.text()});
    EXPECT_EQ(run.exitCode, 0);
    // GOOD.8xp has no line here: without --verbose a sound file is not mentioned.
    EXPECT_EQ(run.out, "Processing files: " + folder.text() + "*.8xp\n" + "File " +
                           Path("BAD.8xp") + " has an invalid ion header!\n" +
                           "File has been corrected.\nFinished.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder.Read("BAD.8xp"), Repaired());
}

TEST_F(ConsoleTest, AFolderWithoutItsSeparatorMeansThatFolder) {
    std::string text = folder.text();
    // Takes off the separator; the log below must show it put back before the "*.8xp".
    text.pop_back();
    const auto run = Cli({"--verbose", text});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.starts_with("Processing files: " + folder.text() + "*.8xp\n")) << run.out;
    // A verbose log also names the sound file, with its length.
    EXPECT_NE(run.out.find("Scanning file " + Path("GOOD.8xp") + "\nFile length:  79 bytes\n"),
              std::string::npos)
        << run.out;
}

TEST_F(ConsoleTest, CheckWritesNothingAndExitsOne) {
    const auto run = Cli({"--check", folder.text()});
    // The fault was found and left, so the status is 1, where the repairing run above gives 0.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Processing files: " + folder.text() + "*.8xp\n" + "File " +
                           Path("BAD.8xp") + " has an invalid ion header!\nFinished.\n");
    // The whole file is compared, so a single changed byte would show.
    EXPECT_EQ(folder.Read("BAD.8xp"), Faulty());
}

// The environment of the programs the test starts, as a user's shell sets it, back to
// the test's own at the end.
class Environment {
  public:
    void Set(const char* name, const std::string& value) {
        // Has to come first, as it reads the value that setenv is about to replace.
        Keep(name);
        ::setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name) {
        Keep(name);
        ::unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : kept_) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }

  private:
    void Keep(const char* name) {
        // The value is copied into a string, since a later setenv may change the memory getenv
        // points to. A variable that was not set is kept as nothing, which differs from an empty
        // one.
        const char* value = std::getenv(name);
        kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// Under a French locale the log, the question, its answers and the errors are French
// (the system's description too); --json is the same as under the C locale, the
// system's descriptions in English.
TEST_F(ConsoleTest, SpeaksTheLanguageOfTheLocaleButNotInJson) {
    const test::TempFolder locales;
    // Builds the French locale in a folder of the test's own, and LOCPATH points the program to it
    // below, so the system need not have it installed.
    const auto made = test::RunProcess(
        "/usr/bin/localedef", {"-i", "fr_FR", "-f", "UTF-8", locales.text() + "fr_FR.UTF-8"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // A link that names itself: opening it fails with an error whose description comes from the
    // system and so follows the locale.
    fs::create_symlink("LOOP", folder.path() / "LOOP");
    const std::vector<std::string> paths = {folder.text(), Path("LOOP/")};
    Environment env;
    // gettext puts LANGUAGE before the other variables, so a value left from the user's shell
    // would decide the language.
    env.Unset("LANGUAGE");
    env.Set("LC_ALL", "C.UTF-8");
    std::vector<std::string> json = {"--json", "--check"};
    json.insert(json.end(), paths.begin(), paths.end());
    // The run under the C locale is the one the French run is measured against; both use --check,
    // so the file is the same for each.
    const auto english = Cli(json);
    // LC_ALL outranks LANG and would keep the program in the C locale.
    env.Unset("LC_ALL");
    env.Set("LOCPATH", locales.text());
    env.Set("LANG", "fr_FR.UTF-8");

    const auto inJson = Cli(json);
    // The whole output must agree, the order of its lines included.
    EXPECT_EQ(inJson.out, english.out);
    EXPECT_NE(inJson.out.find("\"message\":\"Too many levels of symbolic links\""),
              std::string::npos)
        << inJson.out;

    std::vector<std::string> asking = {"--confirm"};
    asking.insert(asking.end(), paths.begin(), paths.end());
    // One answer is enough: only BAD.8xp is faulty, and the path that loops has no file to ask
    // about.
    const auto french = Cli(asking, "o\n");
    // The French texts have a no-break space (U+00A0) before ":" and "!", so an ordinary space
    // would not match. The second path has its own opening line and its own "Terminé."
    EXPECT_EQ(french.out,
              "Traitement des fichiers\u00a0: " + folder.text() + "*.8xp\n" + "Le fichier " +
                  Path("BAD.8xp") + " a un en-tête Ion invalide\u00a0!\n" +
                  "Le fichier a été corrigé.\nTerminé.\n" +
                  "Traitement des fichiers\u00a0: " + Path("LOOP/") + "*.8xp\n" +
                  "Terminé.\nAucun fichier trouvé correspondant à " + Path("LOOP/") + "*.8xp\n");
    // The question ends without a line break and a piped answer is not echoed, so the error of the
    // second path follows on the same line.
    EXPECT_EQ(french.err, "Le fichier " + Path("BAD.8xp") + " va être modifié. Continuer\u00a0? " +
                              "[o/n/a] quarvane-cli: " + Path("LOOP/") +
                              ": Trop de niveaux de liens symboliques\n");
    EXPECT_EQ(folder.Read("BAD.8xp"), Repaired()) << "answered \"o\", oui";
}

struct AnswerCase {
    const char* name;
    const char* input;
    int exitCode;
    int repaired;       // of BAD.8xp and CAT.8xp, in that order
    const char* asked;  // the files asked about, in turn
    const char* lastLine;
};

// Built on ConsoleTest, so each answer meets a fresh BAD.8xp.
class ConsoleAnswerTest : public ConsoleTest, public ::testing::WithParamInterface<AnswerCase> {};

// Yes repairs, No declines that file alone, and Cancel (or the end of the input) ends
// the run: no further question, no further file.
TEST_P(ConsoleAnswerTest, ConfirmAsksOnStandardError) {
    const AnswerCase& c = GetParam();
    folder.Write("CAT.8xp", Faulty());
    const auto run = Cli({"--confirm", folder.text()}, c.input);

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(folder.Read("BAD.8xp"), c.repaired >= 1 ? Repaired() : Faulty());
    EXPECT_EQ(folder.Read("CAT.8xp"), c.repaired >= 2 ? Repaired() : Faulty());
    std::string prompts;
    std::istringstream asked(c.asked);
    for (std::string name; asked >> name;) {
        prompts += "About to make changes to " + Path(name + ".8xp") + ".  Proceed? [y/n/c] ";
    }
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), prompts) << run.err;
    std::size_t corrected = 0;
    for (std::size_t at = 0;
         (at = run.out.find("File has been corrected.", at)) != std::string::npos; ++at) {
        ++corrected;
    }
    EXPECT_EQ(corrected, static_cast<std::size_t>(c.repaired));
    EXPECT_TRUE(run.out.ends_with(std::string(c.lastLine) + "\n")) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConsoleAnswerTest,
    ::testing::Values(
        AnswerCase{"yes", "y\ny\n", 0, 2, "BAD CAT", "Finished."},
        AnswerCase{"yes_word", "YES\nyes\n", 0, 2, "BAD CAT", "Finished."},
        AnswerCase{"blanks_around", " y \n\ty\t\n", 0, 2, "BAD CAT", "Finished."},
        AnswerCase{"no", "n\nn\n", 1, 0, "BAD CAT", "Finished."},
        AnswerCase{"cancel", "c\n", 1, 0, "BAD", "Stopped: 2 files were not checked."},
        AnswerCase{"cancel_word", "Cancel\n", 1, 0, "BAD", "Stopped: 2 files were not checked."},
        AnswerCase{"yes_then_cancel", "y\nc\n", 1, 1, "BAD CAT",
                   "Stopped: 1 file was not checked."},
        AnswerCase{"end_of_input", "", 1, 0, "BAD", "Stopped: 2 files were not checked."},
        AnswerCase{"asks_again", "maybe\ny\ny\n", 0, 2, "BAD BAD CAT", "Finished."}),
    test::CaseName());

// Cancel ends the invocation: the PATHs after it are never listed, which the last line
// and the summary say, and the status is that of the declined file.
TEST_F(ConsoleTest, CancelLeavesTheOtherPathsUnlisted) {
    const test::TempFolder other;
    other.Write("OTHER.8xp", Faulty());
    const auto log = Cli({"--confirm", folder.text(), other.text()}, "c\n");
    EXPECT_EQ(log.exitCode, 1);
    EXPECT_TRUE(log.out.ends_with(
        "Stopped: 1 file was not checked, nor the folders and names not yet listed.\n"))
        << log.out;
    EXPECT_EQ(log.out.find(other.text()), std::string::npos) << "never listed";

    const auto json = Cli({"--json", "--confirm", folder.text(), other.text()}, "c\n");
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.out.find("\"stopped\":\"cancel\",\"not_reached\":1}\n{\"type\":\"summary\""),
              std::string::npos)
        << "the folder's end: " << json.out;
    EXPECT_TRUE(json.out.ends_with("\"stopped\":\"cancel\",\"not_reached\":1,\"unlisted\":true}\n"))
        << json.out;
    EXPECT_EQ(other.Read("OTHER.8xp"), Faulty());
}

TEST_F(ConsoleTest, AnErrorIsOneLineOnStandardErrorAndExitsTwo) {
    // A link to itself cannot be resolved, so the folder text below fails with the system's "Too
    // many levels of symbolic links".
    std::filesystem::create_symlink(folder.path() / "loop", folder.path() / "loop");
    const std::string text = folder.text() + "loop/";
    const auto run = Cli({text});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "quarvane-cli: " + text + ": Too many levels of symbolic links\n");
    // The log still has its opening and closing lines; the error itself goes only to standard
    // error.
    EXPECT_EQ(run.out, "Processing files: " + text + "*.8xp\nFinished.\nNo Files Found matching " +
                           text + "*.8xp\n");
}

TEST_F(ConsoleTest, AFileThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
    // Permissions do not hold root back, so the file would open and the case would test nothing.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens every file";
    }
    // CAT.8xp sorts after BAD.8xp, so its repair shows that the run went on after the error.
    folder.Write("CAT.8xp", Faulty());
    std::filesystem::permissions(folder.path() / "BAD.8xp", std::filesystem::perms::none);
    const auto run = Cli({folder.text()});
    // The error decides the status although the other file was repaired.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "quarvane-cli: " + Path("BAD.8xp") + ": Permission denied\n");
    EXPECT_EQ(folder.Read("CAT.8xp"), Repaired());
    EXPECT_TRUE(run.out.ends_with("Finished.\n"));
}

// A file of /calc whose checksum is wrong, as the check reports it once examined.
FileReport WrongChecksum() {
    FileReport file;
    file.path = "/calc/A.8xp";
    file.length = 100;
    file.stored = 0x1234;
    // Both sums are alike because only the checksum is wrong: with a sound header the repair
    // changes no byte that the sum covers. In the JSON below, 0x1234 shows as 4660 and 0x1235 as
    // 4661.
    file.calculated = file.repaired = 0x1235;
    file.badChecksum = true;
    return file;
}

TEST(ConsoleFrontEndTest, ErrorAndQuestionGoToStandardErrorAfterTheLog) {
    std::istringstream in("n\n");
    std::ostringstream out;
    std::ostringstream err;
    ConsoleFrontEnd console(in, out, err, false);
    console.Begin({"/calc/*.8xp"});
    console.Error({"/calc/A.8xp", "Broken"});
    // Uses up the only line of the input, so the next question meets the end.
    EXPECT_EQ(console.Ask(WrongChecksum()), Answer::kNo);
    EXPECT_EQ(console.Ask(WrongChecksum()), Answer::kCancel) << "end of input counts as Cancel";
    EXPECT_EQ(out.str(), "Processing files: /calc/*.8xp\n");
    // The log holds its opening line alone: neither the error nor a question goes there.
    EXPECT_EQ(err.str(),
              "quarvane-cli: /calc/A.8xp: Broken\nAbout to make changes to /calc/A.8xp.  Proceed? "
              "[y/n/c] "
              "About to make changes to /calc/A.8xp.  Proceed? [y/n/c] \n");
}

TEST_F(ConsoleTest, AFolderThatDoesNotExistIsReportedOnStandardError) {
    // The texts fail in different places: the folder itself, the folder before a name prefix, and
    // a prefix that fits nothing in a folder that exists. Each is an error with status 2.
    const std::tuple<std::string, int, bool> cases[] = {
        {folder.text() + "missing/", 2, true},
        {folder.text() + "missing/ab", 2, true},
        {folder.text() + "zzz", 2, true},  // a prefix that finds nothing names nothing
    };
    for (const auto& [text, exitCode, reported] : cases) {
        const auto run = Cli({text});
        EXPECT_EQ(run.exitCode, exitCode) << text;
        // The text appears as it was typed, with "*.8xp" behind it, even where no such folder
        // exists.
        EXPECT_EQ(run.out, "Processing files: " + text +
                               "*.8xp\nFinished.\nNo Files Found matching " + text + "*.8xp\n");
        EXPECT_EQ(run.err,
                  reported ? "quarvane-cli: " + text + ": No such file or directory\n" : "");
    }
}

TEST_F(ConsoleTest, DamagedFilesAndLinksAreLeftFaultyWithExitOne) {
    const test::TempFolder outside;
    const std::string name[] = {"CUT.8xp", "LINK.8xp"};
    Bytes cut = Faulty();
    // One byte short, so the length no longer agrees with the one in the header; such a file is
    // reported and not repaired, even though its ion header is wrong too.
    cut.pop_back();
    folder.Write(name[0], cut);
    // Leaves CUT.8xp and LINK.8xp as the only faulty files, so the log below is complete.
    fs::remove(folder.path() / "BAD.8xp");
    // The link leads out of the folder: a repair through it would change a file that the user did
    // not name.
    fs::create_symlink(outside.Write("profile", Faulty()), folder.path() / name[1]);

    const auto run = Cli({folder.text()});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Processing files: " + folder.text() + "*.8xp\nFile " + Path(name[0]) +
                           " is damaged: its length does not match its header!\nFile " +
                           Path(name[1]) + " has an invalid ion header!\nFile " + Path(name[1]) +
                           " is a link and was left as it is.\nFinished.\n");
    EXPECT_EQ(folder.Read(name[0]), cut);
    // Reads the link's target, which is where a write through the link would have landed.
    EXPECT_EQ(outside.Read("profile"), Faulty());
}

// A file the console could not check gives status 1, as a faulty one does, in every
// mode: the lengths, which a quiet log does not show, are named once on standard error,
// a file of another kind by its log line.
TEST_F(ConsoleTest, AFileNotCheckedGivesStatusOne) {
    fs::remove(folder.path() / "BAD.8xp");
    Bytes appVar = test::ProgramImage{}.Build();
    appVar[59] = 0x15;
    struct Case {
        const char* name;
        Bytes file;
        std::string err;  // after the path
        std::string quietLog;
        std::string verboseLine;
    };
    const std::string notAProgram = " is not a TI83+ program.";
    const Case cases[] = {
        {"too_short", Bytes(60, 0), ": too short to be a program (60 bytes)\n", "",
         " is too short to contain a TI83+ program."},
        {"empty",
         {},
         ": too short to be a program (0 bytes)\n",
         "",
         " is too short to contain a TI83+ program."},
        {"too_large", test::FileOfLength(70014),
         ": too large to check (70014 bytes, at most 65592)\n", "",
         " is too large to contain a TI83+ program."},
        {"appvar", appVar, "", notAProgram, notAProgram},
    };
    for (const Case& c : cases) {
        const std::string path = Path("ODD.8xp");
        folder.Write("ODD.8xp", c.file);
        const std::string err = c.err.empty() ? "" : "quarvane-cli: " + path + c.err;
        for (const char* mode : {"", "--check"}) {
            for (const bool verbose : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " " + mode + (verbose ? " -v" : ""));
                std::vector<std::string> args;
                if (*mode != '\0') {
                    args.push_back(mode);
                }
                if (verbose) {
                    args.push_back("-v");
                }
                args.push_back(folder.text());

                const auto run = Cli(args);

                EXPECT_EQ(run.exitCode, 1);
                EXPECT_EQ(run.err, err);
                const std::string quiet =
                    c.quietLog.empty() ? "" : "File " + path + c.quietLog + "\n";
                if (!verbose) {
                    EXPECT_EQ(run.out, "Processing files: " + folder.text() + "*.8xp\n" + quiet +
                                           "Finished.\n");
                } else {
                    EXPECT_NE(run.out.find("File " + path + c.verboseLine + "\n"),
                              std::string::npos);
                }
                EXPECT_EQ(folder.Read("ODD.8xp"), c.file);
                // The same file named alone, and with --json, where the file object says it.
                EXPECT_EQ(Cli({path}).exitCode, 1);
                const auto json = Cli({"--json", path});
                EXPECT_EQ(json.exitCode, 1);
                EXPECT_EQ(json.err, "");
            }
        }
    }
    fs::remove(folder.path() / "ODD.8xp");
    EXPECT_EQ(Cli({folder.text()}).exitCode, 0) << "a folder of sound programs passes";
}

TEST_F(ConsoleTest, ALogThatCannotBeWrittenStopsTheRunBeforeAnyWrite) {
    folder.Write("BAD2.8xp", Faulty());
    const std::tuple<const char*, const char*> cases[] = {
        {"full", "exec >/dev/full; "},
        {"closed", "exec >&-; "},
    };
    for (const auto& [name, redirect] : cases) {
        for (const char* option : {"--verbose", "--confirm"}) {
            SCOPED_TRACE(std::string(name) + " " + option);
            folder.Write("BAD.8xp", Faulty());
            folder.Write("BAD2.8xp", Faulty());
            const auto run =
                test::RunProcess("/bin/sh",
                                 {"-c", std::string(redirect) + "exec \"$0\" \"$1\" \"$2\"",
                                  CliProgram(), option, folder.text()},
                                 "y\ny\n");
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.err.starts_with("quarvane-cli: cannot write the log: ")) << run.err;
            EXPECT_EQ(run.err.find("Proceed?"), std::string::npos) << "no question after it";
            EXPECT_EQ(folder.Read("BAD.8xp"), Faulty()) << "no file is written unlogged";
            EXPECT_EQ(folder.Read("BAD2.8xp"), Faulty())
                << "nothing is touched after the log fails";
        }
    }
}

// Each write of the log as a device without a buffer of its own takes it.
struct WriteLog : std::streambuf {
    std::vector<std::string> writes;
    // No put area is ever set, so text sent to the stream arrives here in the pieces it was sent
    // in, and each piece becomes one element. Returning the full size reports success.
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        writes.emplace_back(text, static_cast<std::size_t>(size));
        return size;
    }
    // Single characters come this way, as there is no buffer to hold them, and count as a write of
    // their own.
    int_type overflow(int_type c) override {
        writes.emplace_back(1, traits_type::to_char_type(c));
        return c;
    }
};

// A file that is not written has its lines in one write; one that is written has its
// findings out before the write (MayWrite) and its record after it. On a terminal each
// file goes out once it is done; elsewhere whole files wait for the next send.
TEST(ConsoleFrontEndTest, AFileNotWrittenIsOneWriteAndAWrittenOneIsOutBeforeTheWrite) {
    struct Case {
        const char* name;
        bool terminal;
        Printer printer;
        std::vector<std::string> beforeWrite, afterWrite, atEnd;  // every write by then
    };
    const std::string begin = "Processing files: /calc/*.8xp\n";
    const auto checked = [](const char* name) {
        return "File /calc/" + std::string(name) + " has an invalid checksum!\nFile /calc/" + name +
               " has an invalid ion header!\n";
    };
    const std::string found = "File /calc/C.8xp has an invalid checksum!\n";
    const std::string record = "File has been corrected.\n";
    const std::string jsonBegin = R"({"type":"begin","version":1,"pattern":"/calc/*.8xp"})"
                                  "\n";
    const auto object = [](const char* name, const char* header, const char* outcome) {
        return R"({"type":"file","path":"/calc/)" + std::string(name) +
               R"(","length":100,"stored":4660,"calculated":4661,"repaired":4661,"bad_header":)" +
               header + R"(,"bad_checksum":true,"outcome":")" + outcome + R"(","calc":null})" +
               "\n";
    };
    const std::string jsonA = object("A.8xp", "true", "checked_only");
    const std::string jsonC = object("C.8xp", "false", "corrected");
    const std::string jsonD = object("D.8xp", "true", "checked_only");
    const Case cases[] = {
        {"log",
         false,
         Printer::kLog,
         {begin + checked("A.8xp") + found},
         {begin + checked("A.8xp") + found, record},
         {begin + checked("A.8xp") + found, record, checked("D.8xp")}},
        {"log on a terminal",
         true,
         Printer::kLog,
         {begin, checked("A.8xp"), found},
         {begin, checked("A.8xp"), found, record},
         {begin, checked("A.8xp"), found, record, checked("D.8xp")}},
        {"json",
         false,
         Printer::kJson,
         {jsonBegin + jsonA},
         {jsonBegin + jsonA},
         {jsonBegin + jsonA, jsonC, jsonD}},
        {"json on a terminal",
         true,
         Printer::kJson,
         {jsonBegin, jsonA},
         {jsonBegin, jsonA},
         {jsonBegin, jsonA, jsonC, jsonD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLog log;
        std::ostream out(&log);
        std::istringstream in;
        std::ostringstream err;
        ConsoleFrontEnd console(in, out, err, c.terminal, false, c.printer);
        const auto notWritten = [&](const char* name) {
            FileReport file = WrongChecksum();
            file.path = "/calc/" + std::string(name);
            file.badHeader = true;
            console.File(Step::kStarted, file);
            console.File(Step::kExamined, file);
            file.outcome = Outcome::kCheckedOnly;
            console.File(Step::kDone, file);
        };
        console.Begin({"/calc/*.8xp"});
        notWritten("A.8xp");
        FileReport written = WrongChecksum();
        written.path = "/calc/C.8xp";
        console.File(Step::kStarted, written);
        console.File(Step::kExamined, written);
        EXPECT_TRUE(console.MayWrite());
        EXPECT_EQ(log.writes, c.beforeWrite);
        console.File(Step::kWritten, written);
        EXPECT_EQ(log.writes, c.afterWrite);
        written.outcome = Outcome::kCorrected;
        console.File(Step::kDone, written);
        notWritten("D.8xp");
        EXPECT_TRUE(console.Flush());
        EXPECT_EQ(log.writes, c.atEnd);
        EXPECT_TRUE(console.BeforeFile());
    }
}

// Off a terminal the log goes out in blocks as it grows, each of whole files.
TEST(ConsoleFrontEndTest, ManyFilesGoOutInBlocksOfWholeFiles) {
    WriteLog log;
    std::ostream out(&log);
    std::istringstream in;
    std::ostringstream err;
    ConsoleFrontEnd console(in, out, err, false);
    std::string all;
    // Each file adds two lines, about 92 bytes, so 500 files make about 46,000 bytes of log.
    for (int i = 0; i < 500; ++i) {
        FileReport file = WrongChecksum();
        file.path = "/calc/P" + std::to_string(i) + ".8xp";
        file.badHeader = true;
        console.File(Step::kExamined, file);
        file.outcome = Outcome::kCheckedOnly;
        console.File(Step::kDone, file);
        all += "File " + file.path + " has an invalid checksum!\nFile " + file.path +
               " has an invalid ion header!\n";
    }
    // Checked before Flush, so these blocks went out by themselves as the log grew.
    EXPECT_GT(log.writes.size(), 2u) << "sent before the end";
    ASSERT_TRUE(console.Flush());
    std::string sent;
    for (const std::string& write : log.writes) {
        // The header line is the second of a file's two, so a block that ends with it has split no
        // file.
        EXPECT_TRUE(write.ends_with(" has an invalid ion header!\n")) << write;
        sent += write;
    }
    // Put together, the blocks are the whole log, in order and with nothing sent twice.
    EXPECT_EQ(sent, all);
}

// The user's own reproduction: while quarvane-cli asks, another program replaces the
// file with one of the same length; answering yes must not write the stale copy.
TEST_F(ConsoleTest, AFileReplacedWhileTheQuestionIsOpenIsNotOverwritten) {
    Bytes other = Faulty();
    // Changes a byte without changing the length, so a comparison of lengths could not tell the
    // two files apart.
    other[60] = 0x7F;
    const std::string replacement = folder.text() + "new.bin";
    // The name lacks the extension, so the run does not take this file for a program.
    test::WriteFile(replacement, other);
    // The pipe lets the script decide when the answer comes. Opening it waits for the other side,
    // so the program starts reading once descriptor 3 is open, and it meets no end of input while
    // 3 stays open. The loop waits for the question, at most 3000 times 0.01 s, about 30 s, and
    // then gives up with 99. The mv puts the new file in place under the old name before "y" is
    // sent.
    const std::string script = R"(
        mkfifo "$1/answers"
        "$0" --confirm "$1" <"$1/answers" >"$1/out.txt" 2>"$1/err.txt" &
        exec 3>"$1/answers"
        tries=0
        while ! grep -q "Proceed?" "$1/err.txt" 2>/dev/null; do
            tries=$((tries + 1)); [ $tries -le 3000 ] || exit 99
            sleep 0.01
        done
        cp "$2" "$1/.t" && mv "$1/.t" "$1/BAD.8xp"
        echo y >&3
        exec 3>&-
        wait $!
        status=$?
        cat "$1/out.txt"; cat "$1/err.txt" >&2
        exit $status
    )";
    // The folder goes in without a trailing separator, since the script adds "/" itself; the
    // message below therefore has a single one.
    const auto run = test::RunProcess(
        "/bin/sh", {"-c", script, CliProgram(), folder.path().string(), replacement});
    // A file left alone because it changed gives 1, as a faulty file that stays does, although a
    // message is printed.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(folder.Read("BAD.8xp"), other) << "the other program's version is kept";
    EXPECT_EQ(run.out.find("File has been corrected."), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("quarvane-cli: " + folder.path().string() +
                           "/BAD.8xp: The file changed while it was being checked."),
              std::string::npos)
        << run.err;
}

TEST_F(ConsoleTest, DoubleDashAllowsATextThatLooksLikeAnOption) {
    const test::TempFolder other;
    other.Write("-odd.8xp", Faulty());
    // Runs inside the folder, as the text has no folder part: "-odd" is then a name prefix that
    // finds "-odd.8xp", and the log shows that name without a folder.
    const auto run = test::RunProcess(CliProgram(), {"--check", "--", "-odd"}, "", other.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "Processing files: -odd*.8xp\nFile -odd.8xp has an invalid ion header!\n"
              "Finished.\n");
}

// Several paths, files, missing paths and --recursive, over a tree made afresh for each:
//   A.8xp  x.txt  sub/B.8xp  sub/deeper/C.8xp  sub/empty/  .hidden/D.8xp  loop -> .
TEST(ConsolePathsTest, EachPathInTurnWithTheWorstExitStatus) {
    struct Case {
        const char* name;
        // The real folder is known only once the tree is made, in the loop below.
        std::vector<std::string> args;  // "@" stands for the tree's folder text
        std::vector<std::string> runs;  // per run: "folder:TEXT:NAMES" or "file:PATH"
        int exitCode;
        const char* err;  // "@" stands for the tree's folder text
    };
    // A path that names a file is taken whatever its extension, while a folder gives only its
    // programs, so x.txt appears only where it is named itself. With -r each folder is a run of
    // its own, the outer one first; sub/empty has no program and gets no lines. Of several
    // statuses the highest stays: 1 for the faulty file and 2 for the missing path give 2.
    const Case cases[] = {
        {"two_folders", {"@", "@sub"}, {"folder:@:A.8xp", "folder:@sub/:B.8xp"}, 0, ""},
        {"a_file_whatever_its_name", {"@x.txt"}, {"file:@x.txt"}, 0, ""},
        {"files_as_a_shell_glob_gives_them",
         {"@A.8xp", "@sub/B.8xp"},
         {"file:@A.8xp", "file:@sub/B.8xp"},
         0,
         ""},
        {"a_missing_path_among_others",
         {"@missing/", "@A.8xp"},
         {"missing:@missing/", "file:@A.8xp"},
         2,
         "quarvane-cli: @missing/: No such file or directory\n"},
        {"recursive",
         {"-r", "@"},
         {"folder:@:A.8xp", "folder:@sub/:B.8xp", "folder:@sub/deeper/:C.8xp"},
         0,
         ""},
        {"check_gives_the_worst_status",
         {"--check", "@sub/deeper/"},
         {"check:@sub/deeper/:C.8xp"},
         1,
         ""},
        {"a_path_that_names_nothing_outweighs_a_faulty_file",
         {"--check", "@sub/deeper/", "@missing/"},
         {"check:@sub/deeper/:C.8xp", "missing:@missing/"},
         2,
         "quarvane-cli: @missing/: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, since most of the runs repair the files.
        const test::TempFolder tree;
        const fs::path root = tree.path();
        for (const char* folder : {"sub", "sub/deeper", "sub/empty", ".hidden"}) {
            fs::create_directory(root / folder);
        }
        for (const char* name :
             {"A.8xp", "x.txt", "sub/B.8xp", "sub/deeper/C.8xp", ".hidden/D.8xp"}) {
            tree.Write(name, Faulty());
        }
        // A walk that followed this link would come back to the start and list the files again.
        fs::create_directory_symlink(root, root / "loop");
        // Puts in the folder's text for each "@". The search starts over after each replacement,
        // so the folder's own path must hold no "@".
        const auto at = [&](std::string text) {
            for (std::size_t i = text.find('@'); i != std::string::npos; i = text.find('@')) {
                text.replace(i, 1, tree.text());
            }
            return text;
        };
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(at(arg));
        }
        std::string expected;
        for (const std::string& run : c.runs) {
            // "folder:@sub/:B.8xp" splits into the kind "folder", the text up to the next colon
            // and the name "B.8xp". "file:@x.txt" has no second colon, so all of the rest is the
            // text and the name is empty. The folder's path must hold no colon.
            const std::string kind = run.substr(0, run.find(':'));
            std::string rest = at(run.substr(kind.size() + 1));
            const std::string text = rest.substr(0, rest.find(':'));
            const std::string name = rest.size() > text.size() ? rest.substr(text.size() + 1) : "";
            const std::string header = "has an invalid ion header!\n";
            if (kind == "file") {
                expected += "Processing files: " + text + "\nFile " + text + " " + header +
                            "File has been corrected.\nFinished.\n";
            } else if (kind == "missing") {
                expected += "Processing files: " + text +
                            "*.8xp\nFinished.\nNo Files Found matching " + text + "*.8xp\n";
            } else {
                // With --check the findings are the same, but no correction follows them.
                expected += "Processing files: " + text + "*.8xp\nFile " + text + name + " " +
                            header + (kind == "check" ? "" : "File has been corrected.\n") +
                            "Finished.\n";
            }
        }

        const auto run = Cli(args);

        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, at(c.err));
        // D.8xp is faulty too, so it would have been repaired had the recursive walk gone into the
        // hidden folder.
        EXPECT_EQ(tree.Read(".hidden/D.8xp"), Faulty()) << "hidden folders are left out";
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    // Only the start is compared; an empty text lets any output pass.
    const char* outStart;
    const char* errHas = nullptr;  // nothing on standard error when null
};

class ConsoleUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ConsoleUsageTest, ExitStatusAndOutput) {
    const UsageCase& c = GetParam();
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with(c.outStart)) << run.out;
    // A usage error has to say something, even where a case names no text for it.
    if (c.exitCode == 2) {
        EXPECT_FALSE(run.err.empty());
    }
    if (c.errHas == nullptr) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
    }
    // Holds the help and the version text to the width of a terminal line, counted in bytes.
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ConsoleUsageTest,
    ::testing::Values(UsageCase{"version",
                                {"--version"},
                                0,
                                "quarvane-cli (Quarvane) 1.01\nCopyright (C) 2026 The Quarvane "
                                "developers.\nLicense MIT"},
                      UsageCase{"help", {"--help"}, 0, "Usage: quarvane-cli [OPTION]..."},
                      UsageCase{"no_path", {}, 2, "", "quarvane-cli: missing PATH operand"},
                      UsageCase{"unknown_option", {"--frobnicate", "/tmp/"}, 2, "", "--frobnicate"},
                      UsageCase{"bad_option_alone", {"--frobnicate"}, 2, "", "--frobnicate"}),
    test::CaseName());

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// Under a file-size limit smaller than the file (ulimit -f 16: 16 KiB), the checksum
// at the end of a 32,769-byte file cannot be written: the write fails with "File too
// large" instead of ending the program half way, and the header byte that was already
// written is put back.
TEST(ConsoleLimitTest, AWritePastTheFileSizeLimitIsReportedAndUndone) {
    const test::TempFolder folder;
    test::ProgramImage image;
    image.program = {0xBB, 0x06, 0xC9};
    // Makes both ends of the file need a change: the header near the start, which the limit
    // allows, and the checksum at the very end, which it does not.
    image.wrongChecksum = true;
    // Adds as many zeros as the built file lacks of 32769 bytes, the largest length that is still
    // checked. The size is worked out before the program grows, and the assertion below confirms
    // the sum.
    image.program.resize(image.program.size() + 32769 - image.Build().size(), 0);
    const Bytes big = image.Build();
    ASSERT_EQ(big.size(), 32769u);
    // Written by the test itself, which has no limit.
    folder.Write("BIG.8xp", big);

    // The limit is set in the shell and passes to the program through exec. With "&&" the program
    // does not start if the limit cannot be set.
    const auto run = test::RunProcess(
        "/bin/sh", {"-c", "ulimit -f 16 && exec \"$0\" \"$1\"", CliProgram(), folder.text()});

    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("File has been corrected."), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("Finished.\n")) << run.out;
    // Equal to the last byte, so the header change made before the failure is gone again.
    EXPECT_EQ(folder.Read("BIG.8xp"), big);
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// What the console says of each PATH that names nothing and of each option it
// refuses: standard output, standard error and the status exactly, and what became
// of the faulty file (a usage error touches nothing).
TEST_F(ConsoleTest, PathsThatNameNothingAndRefusedOptions) {
    // A pipe with a program's extension. It stays for all the cases, so the runs over the whole
    // folder must pass it by without a line, and opening it to read would wait for a writer that
    // never comes.
    ASSERT_EQ(::mkfifo(Path("p.8xp").c_str(), 0600), 0);
    const std::string F = folder.text();
    const std::string noSuch = ": No such file or directory\n";
    const std::string tryHelp = "Try 'quarvane-cli --help' for more information.\n";
    // The log of a path that finds nothing; the reason stands on standard error.
    const auto none = [](const std::string& text) {
        return "Processing files: " + text + "*.8xp\nFinished.\nNo Files Found matching " + text +
               "*.8xp\n";
    };
    // The log up to the finding. A case adds the correction, or with --check only the closing
    // line.
    const std::string badRun =
        "Processing files: " + F + "*.8xp\nFile " + F + "BAD.8xp has an invalid ion header!\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out, err;
        int exitCode;
        bool repaired;
    };
    // An empty operand has no log at all, yet a folder after it is still repaired, with status 2
    // for the whole. Where a file stands in the place of a folder, the error names that part,
    // "GOOD.8xp/", and not the whole text. In "-r=1" the "=" is read as the next short option. The
    // last two cases are accepted command lines and end with 1 for the faulty file.
    const Case cases[] = {
        {"empty_operand", {""}, "", "quarvane-cli: ''" + noSuch, 2, false},
        {"empty_operand_then_a_folder",
         {"", F},
         badRun + "File has been corrected.\nFinished.\n",
         "quarvane-cli: ''" + noSuch,
         2,
         true},
        {"missing_file",
         {F + "missing.8xp"},
         none(F + "missing.8xp"),
         "quarvane-cli: " + F + "missing.8xp" + noSuch,
         2,
         false},
        {"fifo",
         {F + "p.8xp"},
         none(F + "p.8xp"),
         "quarvane-cli: " + F + "p.8xp" + noSuch,
         2,
         false},
        {"folder_part_is_a_file",
         {F + "GOOD.8xp/x"},
         none(F + "GOOD.8xp/x"),
         "quarvane-cli: " + F + "GOOD.8xp/: Not a directory\n",
         2,
         false},
        {"flag_with_a_value",
         {"--check=no", F},
         "",
         "quarvane-cli: option '--check' doesn't allow an argument\n" + tryHelp,
         2,
         false},
        {"verbose_with_a_value",
         {"--verbose=0", F},
         "",
         "quarvane-cli: option '--verbose' doesn't allow an argument\n" + tryHelp,
         2,
         false},
        {"short_flag_with_a_value",
         {"-r=1", F},
         "",
         "quarvane-cli: invalid option -- '='\n" + tryHelp,
         2,
         false},
        {"three_dashes",
         {"---x"},
         "",
         "quarvane-cli: unrecognized option '---x'\n" + tryHelp,
         2,
         false},
        {"unknown_short",
         {"-x", F},
         "",
         "quarvane-cli: invalid option -- 'x'\n" + tryHelp,
         2,
         false},
        {"ambiguous",
         {"--c", F},
         "",
         "quarvane-cli: option '--c' is ambiguous\n" + tryHelp,
         2,
         false},
        {"no_path", {"-v"}, "", "quarvane-cli: missing PATH operand\n" + tryHelp, 2, false},
        {"option_after_the_path", {F, "--check"}, badRun + "Finished.\n", "", 1, false},
        {"abbreviated", {"--che", F}, badRun + "Finished.\n", "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, as an earlier one may have repaired it.
        folder.Write("BAD.8xp", Faulty());
        const auto run = Cli(c.args);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(folder.Read("BAD.8xp"), c.repaired ? Repaired() : Faulty());
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// A reader that has gone before the run starts (`quarvane-cli DIR | head` once head
// has quit): the program ends by SIGPIPE, as any command does, at the first line it
// sends out, which comes before the first write: no file is touched. Where SIGPIPE is
// ignored (and on Windows, which has none) it ends quietly with status 2.
TEST_F(ConsoleTest, AClosedPipeEndsTheProgramBeforeAnyFileIsWritten) {
    for (const auto action : {SIG_DFL, SIG_IGN}) {
        SCOPED_TRACE(action == SIG_DFL ? "default" : "ignored");
        int pipe[2];
        int err[2];
        // The reading end is closed before the fork, so no process holds it and the child's first
        // write to the pipe fails.
        ASSERT_EQ(::pipe(pipe), 0);
        ASSERT_EQ(::pipe(err), 0);
        ::close(pipe[0]);
        // Both texts are made before the fork, so the child allocates nothing and only makes
        // system calls until exec.
        const std::string program = CliProgram();
        const std::string text = folder.text();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set in the child alone. An ignored signal stays ignored across exec, which is how a
            // program inherits it from the one that starts it.
            std::signal(SIGPIPE, action);
            ::dup2(pipe[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execl(program.c_str(), program.c_str(), text.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe[1]);
        ::close(err[1]);
        // The parent has closed its own writing end by now, so the read returns 0 once the child
        // has ended without a word. Were that end still open, the read would wait for ever.
        char said[256];
        const ssize_t saidLength = ::read(err[0], said, sizeof said);
        ::close(err[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // By default the signal itself ends the program, so there is no exit status. If exec had
        // failed, the child would end with 127 and match neither case.
        if (action == SIG_DFL) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        }
        EXPECT_EQ(saidLength, 0) << "nothing on standard error";
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// On a terminal a name can neither drive the terminal nor forge a log line, nor make
// one read other than it is: control characters, the format characters of
// bidirectional text and bytes that are not UTF-8 show as "?"; letters of every
// script stay, right-to-left ones and the joiners they need too.
TEST(TerminalTextTest, ControlCharactersAndInvalidBytesShowAsQuestionMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"GAME.8xp", "GAME.8xp"},
        {"Größe é 日本.8xp", "Größe é 日本.8xp"},
        {"x\x1b]0;owned\a\x1b[2Jy.8xp", "x?]0;owned??[2Jy.8xp"},
        {"a\nFile has been corrected.\n", "a?File has been corrected.?"},
        {"del\x7f c1\xc2\x9b", "del? c1?"},
        {"bad\xff\xfe utf8 \xc3", "bad?? utf8 ?"},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80", "overlong ?? surrogate ???"},
        {"GAME\u202Epx8.exe", "GAME?px8.exe"},  // right-to-left override
        {"\u202A\u202B\u202C\u202D\u202E.8xp", "?????.8xp"},
        {"\u2066\u2067\u2068\u2069 isolates", "???? isolates"},
        {"marks \u200E\u200F\u061C", "marks ???"},
        {"one\u2028line\u2029", "one?line?"},
        {"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627.8xp",
         "\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627.8xp"},
        {"\u0645\u200C\u06CC zwnj\u200D", "\u0645\u200C\u06CC zwnj\u200D"},
    };
    for (const auto& [raw, shown] : cases) {
        EXPECT_EQ(ShownOnTerminal(raw), shown) << raw;
    }
}

// --json on a terminal: DEL and the C1 controls, which JSON may carry raw, are
// escaped, so that the line means the same object and cannot drive the terminal.
TEST(TerminalTextTest, JsonOnATerminalEscapesEveryControl) {
    const std::string path =
        "/calc/x\xc2\x9b"
        "2J\x7f\x1b\xc2\xa0y\u202Epx8\u2066.8xp";
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal);
        std::istringstream in;
        std::ostringstream out, err;
        ConsoleFrontEnd console(in, out, err, terminal, false, Printer::kJson, terminal);
        console.Error({path, "Broken"});
        const std::string line = out.str().substr(0, out.str().find('\n'));
        EXPECT_EQ(line.find("\xc2\x9b") == std::string::npos, terminal) << line;
        EXPECT_EQ(line.find('\x7f') == std::string::npos, terminal) << line;
        for (const char* bidi : {"\u202E", "\u2066"}) {
            EXPECT_EQ(line.find(bidi) == std::string::npos, terminal) << line;
        }
        if (terminal) {
            EXPECT_NE(line.find("y\\u202epx8\\u2066.8xp"), std::string::npos) << line;
        }
        EXPECT_NE(line.find("\xc2\xa0"), std::string::npos) << "a letter that is no control stays";
        EXPECT_EQ(nlohmann::json::parse(line).at("path"), path);
        EXPECT_EQ(err.str().find('\x1b') == std::string::npos, terminal);
    }
}

// A usage error on a terminal names what was typed, its controls shown as "?", on
// lines of its own.
TEST(TerminalTextTest, AUsageErrorOnATerminalShowsNoControl) {
    // Split for the same reason as the path above: the "2" must not join the hex escape.
    const char* const argv[] = {"quarvane-cli",
                                "--\xc2\x9b"
                                "2J"};
    std::istringstream in;
    std::ostringstream out, err;
    // The first 2 is the number of arguments, the last the expected exit status.
    EXPECT_EQ(RunConsole(2, argv, in, out, err, SystemHost(), true, true), 2);
    EXPECT_EQ(err.str(),
              "quarvane-cli: unrecognized option '--?2J'\n"
              "Try 'quarvane-cli --help' for more information.\n");
}

TEST(TerminalTextTest, TheConsoleEscapesOnATerminalAndNowhereElse) {
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal);
        // The answer ends the question at once, so no line break is added after it.
        std::istringstream in("n\n");
        std::ostringstream out, err;
        ConsoleFrontEnd console(in, out, err, terminal, false, Printer::kLog, terminal);
        FileReport file;
        file.path = "/calc/x\x1b[2J\ny.8xp";
        file.badChecksum = true;
        file.stored = file.calculated = file.repaired = 0;
        console.File(Step::kExamined, file);
        console.Ask(file);
        // Off a terminal the name is passed on unchanged, line break and all, so a script gets the
        // real bytes.
        const std::string name = terminal ? "/calc/x?[2J?y.8xp" : file.path;
        EXPECT_EQ(out.str(), "File " + name + " has an invalid checksum!\n");
        EXPECT_EQ(err.str(), "About to make changes to " + name + ".  Proceed? [y/n/c] ");
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// --files0-from: the names of a list (a file, or standard input as "-"), NUL after
// each, as one run of named files: one "Processing files: LIST" and one "Finished.";
// an empty name, a folder and a missing file are errors of their own (status 2), and
// the run goes on.
TEST_F(ConsoleTest, AListOfNamesIsOneRun) {
    fs::create_directory(folder.path() / "sub");
    const std::string F = folder.text();
    const std::string names = F + "GOOD.8xp" + '\0' + F + "sub" + '\0' + '\0' + F + "missing.8xp" +
                              '\0' + F + "BAD.8xp";  // the last NUL may go
    const std::string list = F + "names";
    test::WriteFile(list, Bytes(names.begin(), names.end()));
    const std::string errors = "quarvane-cli: " + F +
                               "sub: Is a folder, not a program file.\n"
                               "quarvane-cli: '': invalid zero-length file name\n"
                               "quarvane-cli: " +
                               F + "missing.8xp: No such file or directory\n";
    const auto log = [&](const std::string& shown) {
        return "Processing files: " + shown + "\nFile " + F +
               "BAD.8xp has an invalid ion header!\nFile has been corrected.\nFinished.\n";
    };
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"file", "--files0-from=" + list, list},
        {"standard_input", "--files0-from=-", "-"},
    };
    for (const auto& [name, option, shown] : cases) {
        SCOPED_TRACE(name);
        folder.Write("BAD.8xp", Faulty());
        const auto run = Cli({option}, names);
        EXPECT_EQ(run.out, log(shown));
        EXPECT_EQ(run.err, errors);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(folder.Read("BAD.8xp"), Repaired());
    }

    folder.Write("BAD.8xp", Faulty());
    const auto run = Cli({"--json", "-n", "--files0-from=-"}, names);
    std::string types;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        types += line.substr(0, line.find(',')) + "\n";
    }
    EXPECT_EQ(types,
              "{\"type\":\"begin\"\n{\"type\":\"file\"\n{\"type\":\"error\"\n{\"type\":\"error\"\n"
              "{\"type\":\"error\"\n{\"type\":\"file\"\n{\"type\":\"file\"\n{\"type\":\"end\"\n"
              // GOOD and BAD both hold a program named PROG.
              "{\"type\":\"clash\"\n{\"type\":\"summary\"\n");
    EXPECT_TRUE(run.out.starts_with(R"({"type":"begin","version":1,"pattern":"-"})")) << run.out;
    EXPECT_EQ(run.exitCode, 2);
}

// Names are checked as they come: from a pipe that gives the second name only once
// the first file's repair is on standard output, the run repairs the first file while
// the pipe is still open, then the second.
TEST_F(ConsoleTest, AListFromAPipeIsCheckedAsItsNamesArrive) {
    folder.Write("BAD2.8xp", Faulty());
    const std::string pipe = Path("names");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    test::RunningProcess cli(CliProgram(), {"--files0-from=" + pipe});
    const int names = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(names, 0) << std::strerror(errno);
    const std::string first = Path("BAD.8xp") + '\0';
    ASSERT_EQ(::write(names, first.data(), first.size()), static_cast<ssize_t>(first.size()));

    EXPECT_TRUE(cli.ReadOutUntil("File has been corrected.\n")) << cli.out;
    EXPECT_EQ(folder.Read("BAD.8xp"), Repaired());
    EXPECT_EQ(folder.Read("BAD2.8xp"), Faulty());

    const std::string second = Path("BAD2.8xp");
    ASSERT_EQ(::write(names, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    ::close(names);
    const int status = cli.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(cli.out, "Processing files: " + pipe + "\nFile " + Path("BAD.8xp") +
                           " has an invalid ion header!\nFile has been corrected.\nFile " +
                           Path("BAD2.8xp") +
                           " has an invalid ion header!\nFile has been corrected.\nFinished.\n");
    EXPECT_EQ(folder.Read("BAD2.8xp"), Repaired());
}

// A name longer than the longest path the system takes is refused, its beginning
// shown, without being held whole (a name of 64 MiB does not make the program hold
// it); the run goes on at the next NUL. A name of the longest length is taken.
TEST_F(ConsoleTest, ANameLongerThanTheSystemTakesIsRefusedAndTheListGoesOn) {
    // The file's own path, made longer by separators in front.
    const auto padded = [&](std::size_t length) {
        return std::string(length - Path("BAD.8xp").size(), '/') + Path("BAD.8xp");
    };
    struct Case {
        const char* name;
        std::string listed;
        bool refused;
    };
    const Case cases[] = {
        {"longest", padded(PATH_MAX - 1), false},
        {"one more", padded(PATH_MAX), true},
        {"64 MiB", padded(64 << 20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error =
            "quarvane-cli: " + c.listed.substr(0, PATH_MAX - 1) + "...: File name too long\n";
        const std::string names = c.listed + '\0' + Path("BAD.8xp") + '\0';
        const auto run = Cli({"--files0-from=-", "--check"}, names);
        EXPECT_EQ(run.err, c.refused ? error : "");
        const std::string found = " has an invalid ion header!\n";
        EXPECT_NE(run.out.find("File " + Path("BAD.8xp") + found), std::string::npos);
        EXPECT_EQ(run.out.find("File " + c.listed + found) == std::string::npos, c.refused);
        EXPECT_EQ(run.exitCode, c.refused ? 2 : 1);
    }
}

TEST_F(ConsoleTest, AListThatCannotBeReadIsTrouble) {
    // A list that does not exist, and a folder given as the list.
    for (const std::string& list : {folder.text() + "none", folder.text()}) {
        const auto run = Cli({"--files0-from=" + list});
        EXPECT_EQ(run.exitCode, 2);
        // Not even the opening line is printed, as no run begins without its names.
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("quarvane-cli: " + list + ": ")) << run.err;
    }
    // An empty list can be read and is no error: the run has nothing to do and ends with 0, unlike
    // a command line without any path.
    const auto empty = Cli({"--files0-from=-"});
    EXPECT_EQ(empty.out, "Processing files: -\nFinished.\n");
    EXPECT_EQ(empty.exitCode, 0);
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// A list whose only name is refused is trouble on its own: each such list exits 2,
// whatever else the run found (nothing).
TEST_F(ConsoleTest, AListOfOneRefusedNameExitsTwo) {
    fs::create_directory(folder.path() / "sub");
    const struct {
        const char* name;
        std::string names;
        std::string error;
    } cases[] = {
        {"folder", Path("sub"), Path("sub") + ": Is a folder, not a program file."},
        {"empty_name", std::string(1, '\0'), "'': invalid zero-length file name"},
        {"missing", Path("missing.8xp"), Path("missing.8xp") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = Cli({"--files0-from=-"}, c.names);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "quarvane-cli: " + c.error + "\n");
        EXPECT_EQ(run.out, "Processing files: -\nFinished.\n");
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// A close that the system fails after the repair was written whole (and flushed) is
// one more warning, and the file is corrected: on the real host, not the fault model.
TEST_F(ConsoleTest, AFailedCloseOfTheSystemIsAWarningAfterTheRepair) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUARVANE_SANITIZED 1
#endif
#endif
#ifdef QUARVANE_SANITIZED
    GTEST_SKIP() << "a sanitizer's runtime must come first: nothing is preloaded before it";
#endif
    if (::access(CLOSE_FAILS, R_OK) != 0) {
        GTEST_SKIP() << "the preloaded library is out of reach";
    }
    const auto run = test::RunProcess(
        "/bin/sh", {"-c", "LD_PRELOAD=\"$0\" QUARVANE_CLOSE_FAILS=/BAD.8xp exec \"$1\" \"$2\"",
                    CLOSE_FAILS, CliProgram(), folder.text()});
    EXPECT_EQ(run.err, "quarvane-cli: " + Path("BAD.8xp") +
                           ": repaired, but closing it failed: Input/output error\n");
    EXPECT_EQ(run.out, "Processing files: " + folder.text() + "*.8xp\nFile " + Path("BAD.8xp") +
                           " has an invalid ion header!\nFile has been corrected.\nFinished.\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(folder.Read("BAD.8xp"), Repaired());
}

}  // namespace
}  // namespace quarvane
