// The folder run over real temporary folders: which names a directory text matches,
// the lines around them, and how a failing file or folder is reported.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>

#include "case_name.h"
#include "faulty_host.h"
#include "file_kinds.h"
#include "program_image.h"
#include "quarvane/folder_run.h"
#include "quarvane/letter_case.h"
#include "quarvane/listing.h"
#include "quarvane/outcome_table.h"
#include "recording_front_end.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;
using test::Bytes;
using Lines = std::vector<std::string>;

Bytes Faulty() {
    test::ProgramImage image;
    image.wrongChecksum = true;
    return image.Build();
}

class WorkingFolder {
  public:
    explicit WorkingFolder(const fs::path& to) : was_(fs::current_path()) { fs::current_path(to); }
    ~WorkingFolder() { fs::current_path(was_); }

  private:
    fs::path was_;
};

// root/Calc holds a mix of names; root itself holds two names that begin with "Calc".
class FolderRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        calc = root.path() / "Calc";
        fs::create_directory(calc);
        const Bytes sound = test::ProgramImage{}.Build();
        for (const char* name : {"GAME.8XP", "game2.8xp", "abc.8xp", "ABD.8Xp", "other.txt",
                                 ".hidden.8xp", "x.8xp.bak", "Mon jeu é.8xp"}) {
            test::WriteFile(calc / name, sound);
        }
        fs::create_directory(calc / "folder.8xp");
        fs::create_symlink(calc / "GAME.8XP", calc / "link.8xp");
        fs::create_symlink(calc / "nowhere", calc / "dangling.8xp");
        ::mkfifo((calc / "fifo.8xp").c_str(), 0600);
        test::WriteFile(root.path() / "Calcfile.8xp", sound);
        test::WriteFile(root.path() / "calc2.8XP", sound);
    }

    RunSummary Run(const std::string& text, RunFlags flags = {.verbose = true}) {
        ui.verbose = flags.verbose;
        return FolderRun(text, flags, ui, SystemHost());
    }

    test::TempFolder root;
    fs::path calc;
    test::RecordingFrontEnd ui;
};

TEST_F(FolderRunTest, FolderWithSeparatorListsItsProgramFilesSorted) {
    const std::string t = calc.string() + "/";
    const RunSummary summary = Run(t);

    EXPECT_EQ(ui.lines.front(), "Processing files: " + t + "*.8xp");
    EXPECT_EQ(ui.lines.back(), "Finished.");
    EXPECT_EQ(ui.ScannedPaths(), (Lines{t + "ABD.8Xp", t + "GAME.8XP", t + "Mon jeu é.8xp",
                                        t + "abc.8xp", t + "game2.8xp", t + "link.8xp"}));
    EXPECT_EQ(summary.count(), 6);
    EXPECT_EQ(StatusOf(summary.counts), kExitSound);
    EXPECT_TRUE(ui.errors.empty());
}

// A folder of every kind of file, each with what would be a program's faults: the run
// repairs the programs, names the others and leaves them as they are, and does not
// pass as sound; checking it writes nothing and finds the same.
TEST(FolderRunKindsTest, OnlyProgramsAreRepairedAndTheRestIsNotSound) {
    const test::TempFolder folder;
    for (const test::FileKind& kind : test::FileKinds()) {
        folder.Write(std::string(kind.name) + ".8xp", test::FileOf(kind, true));
    }
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "repair" : "check");
        test::RecordingFrontEnd ui;
        const RunSummary summary = FolderRun(folder.text(), {.write = write}, ui, SystemHost());

        std::map<std::string, Outcome> outcomes;
        for (const FileReport& file : ui.files) {
            outcomes[file.path] = file.outcome;
        }
        for (const test::FileKind& kind : test::FileKinds()) {
            const std::string path = folder.text() + kind.name + ".8xp";
            const Outcome outcome = !kind.program ? Outcome::kNotAProgram
                                    : write       ? Outcome::kCorrected
                                                  : Outcome::kCheckedOnly;
            EXPECT_EQ(outcomes[path], outcome) << kind.name;
            const Bytes now = folder.Read(std::string(kind.name) + ".8xp");
            EXPECT_EQ(now == test::FileOf(kind, true), !write || !kind.program) << kind.name;
            const bool named =
                std::find(ui.lines.begin(), ui.lines.end(),
                          "File " + path + " is not a TI83+ program.") != ui.lines.end();
            EXPECT_EQ(named, !kind.program) << kind.name;
        }
        EXPECT_EQ(summary.count(), static_cast<std::int32_t>(test::FileKinds().size()));
        EXPECT_EQ(summary.counts.Of(Outcome::kNotAProgram), 6);
        EXPECT_EQ(StatusOf(summary.counts), kExitFaulty);
    }
}

// Files the run cannot check do not pass as sound: too short, too large, or no program,
// though nothing in them is faulty.
TEST(FolderRunKindsTest, AFileNotCheckedIsNotSound) {
    const test::Bytes notChecked[] = {test::FileOfLength(72),
                                      test::FileOfLength(65593),
                                      test::FileOf(test::FileKinds()[3], false),
                                      {}};
    for (const Bytes& file : notChecked) {
        const test::TempFolder folder;
        folder.Write("SOUND.8xp", test::ProgramImage{}.Build());
        folder.Write("ODD.8xp", file);
        test::RecordingFrontEnd ui;
        const RunSummary summary = FolderRun(folder.text(), {}, ui, SystemHost());
        EXPECT_EQ(summary.count(), 2) << file.size();
        EXPECT_EQ(StatusOf(summary.counts), kExitFaulty) << file.size();
    }
}

// A window may show each file's lines as one paragraph: the formatter says where
// the run's opening lines, each file's and the closing ones begin.
TEST_F(FolderRunTest, EachFilesLinesAreAParagraph) {
    const test::TempFolder two;
    two.Write("A.8xp", Faulty());
    two.Write("B.8xp", test::ProgramImage{}.Build());
    for (const bool verbose : {true, false}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        ui.verbose = verbose;
        FolderRun(two.text(), {.verbose = verbose}, ui, SystemHost());
        Lines firsts;
        for (std::size_t i = 0; i < ui.paragraphs.size(); ++i) {
            const std::size_t end =
                i + 1 < ui.paragraphs.size() ? ui.paragraphs[i + 1] : ui.lines.size();
            firsts.push_back(ui.lines[ui.paragraphs[i]] + " (" +
                             std::to_string(end - ui.paragraphs[i]) + ")");
        }
        const std::string a = two.text() + "A.8xp";
        const std::string opening = "Processing files: " + two.text() + "*.8xp (1)";
        const Lines expected =
            verbose
                ? Lines{opening, "Scanning file " + a + " (7)",
                        "Scanning file " + two.text() + "B.8xp (5)", "Finished. (1)"}
                : Lines{opening, "File " + a + " has an invalid checksum! (2)", "Finished. (1)"};
        EXPECT_EQ(firsts, expected);
        two.Write("A.8xp", Faulty());
    }
}

struct PatternCase {
    const char* name;
    const char* text;  // relative to the test's root; "" stays empty
    bool fromRoot;     // run with the root as the working folder
    const char* pattern;
    Lines scanned;
};

class FolderRunPatternTest : public FolderRunTest,
                             public ::testing::WithParamInterface<PatternCase> {};

TEST_P(FolderRunPatternTest, TextActsAsAPathPrefix) {
    const PatternCase& c = GetParam();
    const std::string base = root.path().string() + "/";
    const auto absolute = [&](const std::string& s) { return c.fromRoot ? s : base + s; };
    std::optional<WorkingFolder> here;
    if (c.fromRoot) {
        here.emplace(root.path());
    }
    Run(absolute(c.text));

    EXPECT_EQ(ui.lines.front(), "Processing files: " + absolute(c.pattern));
    Lines expected;
    for (const std::string& s : c.scanned) {
        expected.push_back(absolute(s));
    }
    EXPECT_EQ(ui.ScannedPaths(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FolderRunPatternTest,
    ::testing::Values(
        PatternCase{
            "name_prefix", "Calc/ab", false, "Calc/ab*.8xp", {"Calc/ABD.8Xp", "Calc/abc.8xp"}},
        PatternCase{"prefix_ignores_case",
                    "Calc/GAME",
                    false,
                    "Calc/GAME*.8xp",
                    {"Calc/GAME.8XP", "Calc/game2.8xp"}},
        PatternCase{
            "no_trailing_separator", "Calc", false, "Calc*.8xp", {"Calcfile.8xp", "calc2.8XP"}},
        PatternCase{
            "empty_text_is_working_folder", "", true, "*.8xp", {"Calcfile.8xp", "calc2.8XP"}},
        PatternCase{"bare_name_in_working_folder", "calc2", true, "calc2*.8xp", {"calc2.8XP"}}),
    test::CaseName());

TEST_F(FolderRunTest, NoMatchEndsWithFinishedThenNoFilesFound) {
    // A folder part that names a file is said so (the system's "Not a directory").
    const std::tuple<std::string, bool, Lines> cases[] = {
        {calc.string() + "/zzz", false, {}},
        {root.path().string() + "/missing/", true, {}},
        {root.path().string() + "/missing/ab", true, {}},
        {(calc / "GAME.8XP").string() + "/",
         false,
         {"An error occurred: Not a directory\n" + (calc / "GAME.8XP").string() + "/"}},
    };
    for (const auto& [t, missing, errors] : cases) {
        ui = {};
        const RunSummary summary = Run(t);
        EXPECT_EQ(ui.lines, (Lines{"Processing files: " + t + "*.8xp", "Finished.",
                                   "No Files Found matching " + t + "*.8xp"}))
            << t;
        EXPECT_EQ(ui.errors, errors) << t;
        EXPECT_EQ(summary.count(), 0);
        EXPECT_EQ(summary.folderMissing, missing) << t;
        EXPECT_EQ(summary.listingFailed, !errors.empty()) << t;
    }
}

TEST_F(FolderRunTest, UnreadableFolderShowsTheErrorThenTheClosingLines) {
    fs::create_symlink(root.path() / "loop", root.path() / "loop");
    const std::string t = (root.path() / "loop").string() + "/";

    const RunSummary summary = Run(t);

    EXPECT_EQ(ui.events, (Lines{"clear", "log: Processing files: " + t + "*.8xp",
                                "error: An error occurred: Too many levels of symbolic links\n" + t,
                                "log: Finished.", "log: No Files Found matching " + t + "*.8xp"}));
    EXPECT_TRUE(summary.listingFailed);
}

TEST_F(FolderRunTest, FolderWithoutReadPermissionShowsTheError) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    fs::permissions(calc, fs::perms::none);
    Run(calc.string() + "/");
    fs::permissions(calc, fs::perms::owner_all);
    EXPECT_EQ(ui.errors, (Lines{"An error occurred: Permission denied\n" + calc.string() + "/"}));
}

TEST_F(FolderRunTest, EachRunEmptiesTheLogFirst) {
    ui.Disp("left over from an earlier run");
    Run(calc.string() + "/zzz");
    EXPECT_EQ(ui.events.front(), "log: left over from an earlier run");
    EXPECT_EQ(ui.events[1], "clear");
    EXPECT_EQ(ui.lines.size(), 3u);
}

TEST_F(FolderRunTest, AFailingFileDoesNotEndTheRun) {
    const test::TempFolder three;
    for (const char* name : {"A.8xp", "B.8xp", "C.8xp"}) {
        three.Write(name, Faulty());
    }
    test::FaultyHost host(SystemHost());
    host.Inject(three.text() + "B.8xp", test::Fault::kOpenRead);

    const RunSummary summary = FolderRun(three.text(), {}, ui, host);

    EXPECT_EQ(summary.count(), 3);
    EXPECT_EQ(summary.repaired(), 2);
    EXPECT_EQ(summary.failed(), 1);
    EXPECT_EQ(ui.errors, (Lines{"An error occurred: Open failed\n" + three.text() + "B.8xp"}));
    EXPECT_EQ(ui.lines.back(), "Finished.");
    EXPECT_NE(three.Read("A.8xp"), Faulty());
    EXPECT_EQ(three.Read("B.8xp"), Faulty());
    EXPECT_NE(three.Read("C.8xp"), Faulty());
}

// A folder that goes away during its run (a pulled stick, a share that dropped) gives
// one error, and the run ends there with "Finished.", however many files were left;
// before it went, its files were checked as ever. The error names the folder, or the
// file that failed first when that file had gone from the folder before the folder
// went (as a removal empties a folder first).
TEST_F(FolderRunTest, AFolderGoneDuringItsRunIsOneError) {
    const struct {
        const char* name;
        test::Op op;
        const char* after;     // the hook's file, or none for the folder's listing
        const char* fileGone;  // a file removed alone before, at its own opening
        const char* named;     // the error's file, or none for the folder
        int repaired;
        int taken;
    } cases[] = {
        {"after its listing", test::Op::kListed, nullptr, nullptr, nullptr, 0, 1},
        {"after its first file", test::Op::kOpenRead, "B.8xp", nullptr, nullptr, 1, 2},
        {"after a file that went first", test::Op::kOpenRead, "C.8xp", "B.8xp", "B.8xp", 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui = {};
        const test::TempFolder top;
        const test::TempFolder folder;
        for (const char* name : {"A.8xp", "B.8xp", "C.8xp", "D.8xp"}) {
            folder.Write(name, Faulty());
        }
        test::FaultyHost host(SystemHost());
        const std::string at = folder.text() + (c.after != nullptr ? c.after : "");
        // Moved away first, so that the files are gone from the folder the run holds.
        host.Before(at, c.op, [&] {
            fs::rename(folder.path(), top.path() / "moved");
            fs::remove_all(top.path() / "moved");
        });
        if (c.fileGone != nullptr) {
            host.Before(folder.text() + c.fileGone, test::Op::kOpenRead,
                        [&] { fs::remove(folder.path() / c.fileGone); });
        }

        const RunSummary summary = FolderRun(folder.text(), {}, ui, host);

        EXPECT_EQ(ui.errors, (Lines{"An error occurred: No such file or directory\n" +
                                    folder.text() + (c.named != nullptr ? c.named : "")}));
        EXPECT_EQ(summary.repaired(), c.repaired);
        EXPECT_EQ(summary.count(), c.taken);
        EXPECT_EQ(StatusOf(summary.counts), kExitTrouble);
        EXPECT_EQ(ui.lines.back(), "Finished.");
    }
}

TEST_F(FolderRunTest, FlagsDecideQuestionsAndVerboseLines) {
    const std::tuple<bool, bool> cases[] = {
        {false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& [confirm, verbose] : cases) {
        const test::TempFolder one;
        one.Write("ONE.8xp", Faulty());
        ui = {};
        ui.answers = {Answer::kNo};

        const RunSummary summary = Run(one.text(), {.verbose = verbose, .confirm = confirm});

        EXPECT_EQ(ui.questions.size(), confirm ? 1u : 0u) << confirm << verbose;
        EXPECT_EQ(ui.ScannedPaths().size(), verbose ? 1u : 0u) << confirm << verbose;
        EXPECT_EQ(summary.leftFaulty(), confirm ? 1 : 0);
        EXPECT_EQ(summary.repaired(), confirm ? 0 : 1);
    }
}

TEST_F(FolderRunTest, CheckOnlyWritesNothing) {
    const test::TempFolder one;
    one.Write("ONE.8xp", Faulty());
    const RunSummary summary = Run(one.text(), {.write = false});
    EXPECT_EQ(summary.leftFaulty(), 1);
    EXPECT_EQ(one.Read("ONE.8xp"), Faulty());
    EXPECT_EQ(std::count(ui.lines.begin(), ui.lines.end(), "File has been corrected."), 0);
}

TEST(MakeSearchTest, SplitsAtTheLastSeparator) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"/calc/", "/calc/*.8xp", "/calc/", ""}, {"/calc/ab", "/calc/ab*.8xp", "/calc/", "ab"},
        {"/calc", "/calc*.8xp", "/", "calc"},    {"", "*.8xp", "", ""},
        {"calc", "calc*.8xp", "", "calc"},       {"a/b/c/d", "a/b/c/d*.8xp", "a/b/c/", "d"},
    };
    for (const auto& [text, pattern, prefix, namePrefix] : cases) {
        const ProgramSearch search = MakeSearch(text);
        EXPECT_EQ(search.pattern, pattern) << text;
        EXPECT_EQ(search.prefix, prefix) << text;
        EXPECT_EQ(search.namePrefix, namePrefix) << text;
    }
}

TEST(MatchesProgramNameTest, PrefixAndExtensionIgnoreCase) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"GAME.8XP", "", true},
        {"game.8xp", "GA", true},
        {".8xp", "", true},
        {"ab.8xp", "ab", true},
        {"a.8xp", "ab", false},
        {"game.8xq", "", false},
        {"game.8xp ", "", false},
        {"x.8xp", "x.8xp", false},
        {"8xp", "", false},
        // every letter, not only ASCII, as the system's file names compare
        {"Éclair.8xp", "é", true},
        {"ÉCLAIR.8XP", "écl", true},
        {"Ωmega.8xp", "ω", true},
        {"straße.8xp", "STRAẞ", true},
        {"\u212A.8xp", "k", true},
        {"k.8xp", "\u212A", true},
        {"\u212A.8xp", "k.", false},
        {"é.8xp", "e", false},
        // bytes that are not UTF-8 match only themselves
        {"\xC3.8xp", "\xC3", true},
        {"\xC3.8xp", "\xE3", false},
        {"a\xFF.8xp", "A", true},
        // an ill-formed sequence compares byte for byte, never by its lead byte alone
        {"\xE2\x82X.8xp", "\xE2\x83", false},
        {"\xE2\x82X.8xp", "\xE2\x82", true},
        {"\xE2\x82X.8xp", "\xE2\x82x", true},
        {"\xE2\x82X.8xp", "\xE2\x82\xAC", false},
        {"\xE2\x82\xAC.8xp", "\xE2\x82X", false},
        {"\xE2\x82\xAC.8xp", "\xE2\x82", false},  // a prefix ending inside a character
        {"\xE2\x82\xAC.8xp", "\xE2\x82\xAC", true},
    };
    for (const auto& [name, prefix, matches] : cases) {
        EXPECT_EQ(MatchesProgramName(name, prefix), matches) << name << " / " << prefix;
    }
}

// A pattern's "*" any run, "?" one character (not one byte), the rest ignoring case.
TEST(MatchesWildcardTest, StarsAndQuestionMarks) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"a.8xp", "*.8xp", true},
        {"A.8XP", "*.8xp", true},
        {"x.8xpz", "*.8xp", false},
        {".8xp", "*.8xp", true},
        {"ab.8xp", "a?.8xp", true},
        {"a.8xp", "a?.8xp", false},
        {"abc.8xp", "a?.8xp", false},
        {"é1.8xp", "?1.8xp", true},  // one character of two bytes
        {"ÉB.8xp", "é?.8XP", true},
        {"a.8xp.8xp", "*.8xp", true},
        {"abc", "a**c", true},
        {"abc", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"ab", "a*b*", true},
        {"ab", "a*c", false},
        {"\xE2\x82", "??", true},  // a cut character: its bytes one by one
    };
    for (const auto& [name, pattern, matches] : cases) {
        EXPECT_EQ(MatchesWildcard(name, pattern), matches) << name << " / " << pattern;
    }
    EXPECT_TRUE(HoldsWildcard("/calc/*.8xp"));
    EXPECT_TRUE(HoldsWildcard("a?.8xp"));
    EXPECT_FALSE(HoldsWildcard("/ca*lc/a.8xp")) << "only the last part";
}

// Backward as forward: the end of a text compares by the same units as its start.
TEST(MatchesProgramNameTest, EndsCompareAsPrefixesDo) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"a\xE2\x82", "\xE3\x82", false},
        {"a\xE2\x82", "\xE2\x82", true},
        {"a\xE2\x82", "\x82", true},
        {"\xE2\x82\xAC", "\x82\xAC", false},
        {"x\xE2\x82\xAC", "\xE2\x82\xAC", true},
        {"\xC3\xA9\xA9", "\xA9", true},
        {"\xC3\xA9\xA9", "\xC3\x89\xA9", true},
        {"\xC3\xA9\xA9", "\xA9\xA9", false},
        {"GAME.8XP", ".8xp", true},
        {"\xE2\x82.8XP", "\x82.8xp", true},
    };
    for (const auto& [text, part, matches] : cases) {
        EXPECT_EQ(EndsWithIgnoringCase(text, part), matches) << text << " / " << part;
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// A tree run lists each folder once, runs a parent before its children in sorted
// order, leaves out hidden folders and folders without program files, and adds up.
TEST(TreeRunTest, ListsEachFolderOnceParentsFirst) {
    const test::TempFolder root;
    const Bytes sound = test::ProgramImage{}.Build();
    for (const char* name :
         {"TOP.8xp", "b/B.8xp", "a/A.8xp", "a/deeper/D.8xp", "empty/x.txt", ".hidden/H.8xp"}) {
        fs::create_directories((root.path() / name).parent_path());
        test::WriteFile(root.path() / name, sound);
    }
    test::FaultyHost host(SystemHost());
    std::map<std::string, int> listed;
    for (const char* folder : {"", "a/", "a/deeper/", "b/", "empty/", ".hidden/"}) {
        const std::string text = root.text() + folder;
        host.Before(text, test::Op::kList, [&listed, text] { ++listed[text]; });
    }
    test::RecordingFrontEnd ui;

    const RunSummary summary = TreeRun(root.text(), {}, ui, host);

    std::vector<std::string> patterns;
    for (const RunBegin& begin : ui.begins) {
        patterns.push_back(begin.pattern);
    }
    EXPECT_EQ(patterns, (Lines{root.text() + "*.8xp", root.text() + "a/*.8xp",
                               root.text() + "a/deeper/*.8xp", root.text() + "b/*.8xp"}));
    for (const char* folder : {"", "a/", "a/deeper/", "b/", "empty/"}) {
        EXPECT_EQ(listed[root.text() + folder], 1) << folder;
    }
    EXPECT_EQ(listed[root.text() + ".hidden/"], 0);
    EXPECT_EQ(summary.counts.files, 4);
    EXPECT_EQ(summary.counts.Of(Outcome::kSound), 4);
    EXPECT_EQ(ui.ends.size(), 4u);
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// A folder below the top that cannot be listed is reported, as the top one would be,
// and makes the run not sound; the walk goes on with the rest.
TEST(TreeRunTest, AFolderBelowThatCannotBeListedIsReported) {
    const test::TempFolder root;
    const Bytes sound = test::ProgramImage{}.Build();
    for (const char* name : {"a/A.8xp", "b/B.8xp"}) {
        fs::create_directories((root.path() / name).parent_path());
        test::WriteFile(root.path() / name, sound);
    }
    test::FaultyHost host(SystemHost());
    host.Inject(root.text() + "a/", test::Fault::kList);
    test::RecordingFrontEnd ui;

    const RunSummary summary = TreeRun(root.text(), {}, ui, host);

    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0].path, root.text() + "a/");
    EXPECT_EQ(ui.failures[0].description, "List failed");
    EXPECT_TRUE(summary.listingFailed);
    EXPECT_EQ(summary.counts.files, 1) << "b/ is still checked";
}

// The same for real, as an ordinary user (root reads every folder): the run says which
// folder and is not sound.
TEST(TreeRunTest, AnUnreadableFolderBelowIsReportedByTheConsoleRun) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    const test::TempFolder root;
    fs::create_directories(root.path() / "locked");
    test::WriteFile(root.path() / "locked" / "L.8xp", test::FaultyProgram());
    fs::permissions(root.path() / "locked", fs::perms::none);
    test::RecordingFrontEnd ui;
    const RunSummary summary = TreeRun(root.text(), {}, ui, SystemHost());
    fs::permissions(root.path() / "locked", fs::perms::owner_all);
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0].path, root.text() + "locked/");
    EXPECT_EQ(ui.failures[0].description, "Permission denied");
    EXPECT_TRUE(summary.listingFailed);
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// A tree deeper than the longest path the system takes (PATH_MAX), made and removed
// through descriptors: DEPTH folders of one name, DEEP.8xp at the bottom.
class DeepTree {
  public:
    DeepTree(const fs::path& top, int depth, std::string name = kName)
        : top_(top), depth_(depth), name_(std::move(name)) {
        int parent = ::open(top.c_str(), O_DIRECTORY | O_RDONLY);
        for (int i = 0; i < depth && parent >= 0; ++i) {
            ::mkdirat(parent, name_.c_str(), 0700);
            const int child = ::openat(parent, name_.c_str(), O_DIRECTORY | O_RDONLY);
            ::close(parent);
            parent = child;
        }
        if (parent >= 0) {
            const int file = ::openat(parent, "DEEP.8xp", O_CREAT | O_WRONLY, 0600);
            const Bytes faulty = test::FaultyProgram();
            EXPECT_EQ(::write(file, faulty.data(), faulty.size()),
                      static_cast<ssize_t>(faulty.size()));
            ::close(file);
            ::close(parent);
        }
    }
    // Down holding one descriptor at a time, then back up by "..": a descriptor a
    // level would run out under an ordinary user's limit of 1,024.
    ~DeepTree() {
        int folder = ::open(top_.c_str(), O_DIRECTORY | O_RDONLY);
        int levels = 0;
        for (; levels < depth_ && folder >= 0; ++levels) {
            const int child = ::openat(folder, name_.c_str(), O_DIRECTORY | O_RDONLY);
            if (child < 0) {
                break;
            }
            ::close(folder);
            folder = child;
        }
        if (levels == depth_) {
            EXPECT_EQ(::unlinkat(folder, "DEEP.8xp", 0), 0) << std::strerror(errno);
        }
        for (; levels > 0 && folder >= 0; --levels) {
            const int parent = ::openat(folder, "..", O_DIRECTORY | O_RDONLY);
            ::close(folder);
            folder = parent;
            EXPECT_EQ(::unlinkat(folder, name_.c_str(), AT_REMOVEDIR), 0) << std::strerror(errno);
        }
        EXPECT_GE(folder, 0) << std::strerror(errno);
        ::close(folder);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    static inline const std::string kName = std::string(200, 'd');

  private:
    fs::path top_;
    int depth_;
    std::string name_;
};

// Every length around PATH_MAX, with and without the trailing separator (so both of
// them meet PATH_MAX exactly): each folder is a folder and is listed.
TEST(TreeRunTest, PathsAroundTheLongestPathAreFollowed) {
    const test::TempFolder root;
    const int depth = PATH_MAX / 2 + 8;
    const DeepTree tree(root.path(), depth, "d");
    Host& host = SystemHost();
    std::string folder = root.text();
    for (int i = 0; i < depth; ++i) {
        folder += "d/";
        if (folder.size() + 6 < PATH_MAX || folder.size() > PATH_MAX + 6) {
            continue;
        }
        for (const std::string& path : {folder, folder.substr(0, folder.size() - 1)}) {
            SCOPED_TRACE(path.size());
            EXPECT_TRUE(host.IsFolder(path));
            const FolderListing listing = host.ListFolder(path);
            EXPECT_FALSE(listing.missing);
            EXPECT_EQ(listing.error, "");
            ASSERT_EQ(listing.entries.size(), 1u);
            EXPECT_EQ(listing.entries[0].name, "d");
        }
    }
}

// Past PATH_MAX the walk goes on, a part of the path at a time: the file at the
// bottom is checked, repaired and found sound, and so is the file named alone.
TEST(TreeRunTest, ATreeDeeperThanTheLongestPathIsWalked) {
    const test::TempFolder root;
    const DeepTree tree(root.path(), 50);  // 50 × 201 bytes: past 8,192
    std::string bottom = root.text();
    for (int i = 0; i < 50; ++i) {
        bottom += DeepTree::kName + "/";
    }
    const std::string deep = bottom + "DEEP.8xp";
    ASSERT_GT(deep.size(), 2u * PATH_MAX);
    Host& host = SystemHost();
    EXPECT_TRUE(host.IsFolder(bottom));
    EXPECT_TRUE(host.IsFile(deep));
    EXPECT_FALSE(host.IsLink(deep));

    struct Case {
        const char* name;
        RunFlags flags;
        Outcome outcome;
    };
    const Case cases[] = {
        {"check", {.write = false}, Outcome::kCheckedOnly},
        {"repair", {}, Outcome::kCorrected},
        {"again", {}, Outcome::kSound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingFrontEnd ui;
        const RunSummary summary = TreeRun(root.text(), c.flags, ui, host);
        EXPECT_TRUE(ui.failures.empty());
        EXPECT_EQ(ui.Outcomes(), std::vector<Outcome>{c.outcome});
        ASSERT_FALSE(ui.files.empty());
        EXPECT_EQ(ui.files.back().path, deep);
        EXPECT_EQ(StatusOf(summary.counts), RowOf(c.outcome).status);
    }
    test::RecordingFrontEnd alone;
    EXPECT_EQ(FileRun(deep, {}, alone, host).counts.files, 1);
    EXPECT_EQ(alone.Outcomes(), std::vector<Outcome>{Outcome::kSound});
}

// A walk holds few folders open however deep the tree: under a limit of 1,024 open
// files, 20,000 levels are walked, coming back up through each folder's "..", and the
// file at the bottom is repaired.
TEST(TreeRunTest, ATreeDeeperThanTheOpenFilesLimitIsWalked) {
    const test::TempFolder root;
    const DeepTree tree(root.path(), 20000, "d");
    test::WriteFile(root.path() / "z.8xp", test::FaultyProgram());
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    rlimit limit = was;
    limit.rlim_cur = std::min<rlim_t>(1024, was.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    test::RecordingFrontEnd ui;
    const RunSummary summary = TreeRun(root.text(), {}, ui, SystemHost());
    ::setrlimit(RLIMIT_NOFILE, &was);

    EXPECT_TRUE(ui.failures.empty());
    EXPECT_EQ(ui.Outcomes(), (std::vector<Outcome>{Outcome::kCorrected, Outcome::kCorrected}));
    ASSERT_EQ(ui.files.size(), 2u);
    EXPECT_EQ(ui.files[0].path, root.text() + "z.8xp");
    EXPECT_EQ(ui.files[1].path.size(), root.text().size() + 2 * 20000 + 8);
    EXPECT_EQ(StatusOf(summary.counts), kExitSound);
}

// What a walk of a child process under a limit of open files found: the files
// repaired, and each error as "path: description" on a line.
struct LimitedWalk {
    int repaired = -1;
    std::string errors;
};

// Walks `top` in a child process whose limit of open files is `limit`, with all but
// `free` of them taken first when `free` is not 0 (another part of the process holding
// them), so that the walk meets "Too many open files" however many it thinks it may
// hold.
LimitedWalk WalkUnderLimit(const std::string& top, rlim_t limit, int free) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        rlimit set{};
        ::getrlimit(RLIMIT_NOFILE, &set);
        set.rlim_cur = limit;
        if (::setrlimit(RLIMIT_NOFILE, &set) != 0) {
            ::_exit(3);
        }
        std::vector<int> taken;
        while (free != 0) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                break;
            }
            taken.push_back(fd);
        }
        for (int i = 0; i < free && !taken.empty(); ++i) {
            ::close(taken.back());
            taken.pop_back();
        }
        test::RecordingFrontEnd ui;
        const RunSummary summary = TreeRun(top, {}, ui, SystemHost());
        std::string report = std::to_string(summary.repaired());
        report.push_back('\n');
        for (const ErrorEvent& error : ui.failures) {
            report.append(error.path).append(": ").append(error.description).push_back('\n');
        }
        const bool sent =
            ::write(pipe[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(pipe[1]);
    std::string report;
    char chunk[4096];
    for (ssize_t got; (got = ::read(pipe[0], chunk, sizeof chunk)) > 0;) {
        report.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    LimitedWalk walk;
    const std::size_t line = report.find('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || line == std::string::npos) {
        walk.errors = "the child ended with status " + std::to_string(status);
        return walk;
    }
    walk.repaired = std::stoi(report.substr(0, line));
    walk.errors = report.substr(line + 1);
    return walk;
}

// However few files the process may open, the walk holds what the limit leaves room
// for and walks the whole tree, as find does: 80 levels, each with a file and two
// folders beside the one that goes on down, each of those with a file. Where the
// limit says more than there is (the rest held by others), it lets held folders go
// as it meets the limit, and still walks it all.
TEST(TreeRunTest, TheWholeTreeIsWalkedUnderAnyLimitOfOpenFiles) {
    const test::TempFolder root;
    fs::path level = root.path();
    int files = 0;
    for (int depth = 0; depth < 80; ++depth) {
        test::WriteFile(level / "F.8xp", test::FaultyProgram());
        for (const char* side : {"a", "b"}) {
            fs::create_directory(level / side);
            test::WriteFile(level / side / "S.8xp", test::FaultyProgram());
        }
        files += 3;
        level /= std::string(1, 'd').append(std::to_string(depth));
        fs::create_directory(level);
    }
    struct Case {
        rlim_t limit;
        int free;  // descriptors left free when not 0: the rest are taken
    };
    for (const Case& c : {Case{20, 0}, Case{64, 0}, Case{1024, 0}, Case{20, 6}, Case{64, 5}}) {
        SCOPED_TRACE(testing::Message() << c.limit << " open files, " << c.free << " free");
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root.path())) {
            if (entry.is_regular_file()) {
                test::WriteFile(entry.path(), test::FaultyProgram());
            }
        }
        const LimitedWalk walk = WalkUnderLimit(root.text(), c.limit, c.free);
        EXPECT_EQ(walk.errors, "");
        EXPECT_EQ(walk.repaired, files);
    }
}

// Folders mounted in the tree (a file system of their own, a folder bound there) are
// walked as the others, though the listing of the folder they are mounted in numbers
// the folder they cover: down into them, and back up to one let go under a low limit
// of open files. Run in a child process with mounts of its own; skipped where the
// system lets it mount nothing.
TEST(TreeRunTest, FoldersMountedInTheTreeAreWalked) {
    const test::TempFolder root;
    const fs::path top = root.path() / "top";
    fs::path deep = top / "m";
    for (int i = 0; i < 8; ++i) {
        deep /= "d";
    }
    for (const fs::path& folder : {top / "m", top / "b", root.path() / "bound"}) {
        fs::create_directories(folder);
    }
    test::WriteFile(root.path() / "bound" / "B.8xp", test::FaultyProgram());
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("quarvane-test", (top / "m").c_str(), "tmpfs", 0, nullptr) != 0 ||
            ::mount((root.path() / "bound").c_str(), (top / "b").c_str(), nullptr, MS_BIND,
                    nullptr) != 0) {
            ::_exit(10);
        }
        fs::create_directories(deep);
        test::WriteFile(deep / "DEEP.8xp", test::FaultyProgram());
        fs::create_directory(top / "m" / "z");
        test::WriteFile(top / "m" / "z" / "Z.8xp", test::FaultyProgram());
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 20;  // the walk holds 5 folders
        ::setrlimit(RLIMIT_NOFILE, &limit);
        test::RecordingFrontEnd ui;
        const RunSummary summary = TreeRun(top.string() + "/", {}, ui, SystemHost());
        for (const ErrorEvent& error : ui.failures) {
            std::fprintf(stderr, "%s: %s\n", error.path.c_str(), error.description.c_str());
        }
        ::_exit(ui.failures.empty() && summary.repaired() == 3 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) {
        GTEST_SKIP() << "no folder can be mounted here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the walk failed a mounted folder (see above)";
    EXPECT_EQ(test::ReadFile(root.path() / "bound" / "B.8xp"), test::RepairedProgram());
}

// Coming back up to a folder it let go, the walk finds another folder there: a folder
// between moved away. That is reported for the folder it could not come back to, whose
// other folders are not gone into; the rest of the tree is walked.
TEST(TreeRunTest, AFolderThatIsNotTheOneLeftIsNotGoneIntoAgain) {
    const test::TempFolder root;
    std::string deep = "top/";
    for (int i = 0; i < 70; ++i) {
        deep += "d/";
    }
    fs::create_directories(root.path() / deep);
    test::WriteFile(root.path() / deep / "DEEP.8xp", test::FaultyProgram());
    for (const char* file : {"top/d/d/s/S.8xp", "top/z/Z.8xp"}) {
        fs::create_directories((root.path() / file).parent_path());
        test::WriteFile(root.path() / file, test::FaultyProgram());
    }
    test::FaultyHost host(SystemHost());
    host.Before(root.text() + deep + "DEEP.8xp", test::Op::kOpenRead,
                [&] { fs::rename(root.path() / "top/d/d/d", root.path() / "moved"); });
    test::RecordingFrontEnd ui;

    const RunSummary summary = TreeRun(root.text() + "top/", {}, ui, host);

    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0].path, root.text() + "top/d/d/");
    EXPECT_EQ(ui.failures[0].description, "The folder changed while it was being checked.");
    EXPECT_EQ(summary.repaired(), 2);
    EXPECT_EQ(test::ReadFile(root.path() / "moved" / deep.substr(10) / "DEEP.8xp"),
              test::RepairedProgram());
    EXPECT_EQ(test::ReadFile(root.path() / "top/z/Z.8xp"), test::RepairedProgram());
    EXPECT_EQ(test::ReadFile(root.path() / "top/d/d/s/S.8xp"), test::FaultyProgram());
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

namespace fs = std::filesystem;

// Cancel ends the run where it is: the files after the one asked about are not
// reached, and the folders a walk has not listed yet stay unlisted; the cut run's end
// says so. Cancel on the last file of a folder still cuts a walk with folders to go.
TEST(CancelTest, CancelEndsTheRunAndItsEndSaysWhatWasLeft) {
    struct Case {
        const char* name;
        bool tree;  // else the top folder alone
        std::deque<Answer> answers;
        std::vector<Outcome> outcomes;
        RunStop stop;
    };
    const Case cases[] = {
        {"folder",
         false,
         {Answer::kCancel},
         {Outcome::kDeclined},
         {{StopCause::kCancel}, 1, false}},
        {"folder_no_then_cancel",
         false,
         {Answer::kNo, Answer::kCancel},
         {Outcome::kDeclined, Outcome::kDeclined},
         {{StopCause::kCancel}, 0, false}},
        {"tree", true, {Answer::kCancel}, {Outcome::kDeclined}, {{StopCause::kCancel}, 1, true}},
        {"tree_at_the_last_file",
         true,
         {Answer::kYes, Answer::kCancel},
         {Outcome::kCorrected, Outcome::kDeclined},
         {{StopCause::kCancel}, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder root;
        root.Write("A.8xp", test::FaultyProgram());
        root.Write("B.8xp", test::FaultyProgram());
        fs::create_directory(root.path() / "sub");
        root.Write("sub/C.8xp", test::FaultyProgram());
        test::RecordingFrontEnd ui;
        ui.answers = c.answers;

        const RunSummary summary =
            c.tree ? TreeRun(root.text(), {.confirm = true}, ui, SystemHost())
                   : FolderRun(root.text(), {.confirm = true}, ui, SystemHost());

        EXPECT_EQ(ui.Outcomes(), c.outcomes);
        EXPECT_EQ(ui.questions.size(), c.outcomes.size()) << "no question after Cancel";
        EXPECT_EQ(root.Read("sub/C.8xp"), test::FaultyProgram());
        const bool cut = c.stop.notReached > 0 || c.stop.unlisted;
        ASSERT_EQ(summary.stopped.has_value(), cut);
        EXPECT_TRUE(summary.cancelled);
        ASSERT_EQ(ui.ends.size(), 1u) << "the walk goes no further";
        EXPECT_EQ(ui.ends.back().stop.has_value(), cut);
        if (cut) {
            for (const RunStop& stop : {*summary.stopped, *ui.ends.back().stop}) {
                EXPECT_EQ(stop.why.cause, c.stop.why.cause);
                EXPECT_EQ(stop.notReached, c.stop.notReached);
                EXPECT_EQ(stop.unlisted, c.stop.unlisted);
            }
        } else {
            EXPECT_EQ(ui.lines.back(), "Finished.");
        }
    }
}

// A named file is read and written through its folder, held once, as a walk's files
// are: a folder swapped between the check and the write for a link to a twin folder
// elsewhere (its file byte for byte the same) is reported, and nothing is written,
// neither in the twin nor in the folder moved away; named alone, and in a list. Swapped
// after the last look at the folder, just before the file is opened for writing, the
// write goes to the file checked, in the folder moved away, never to the twin.
TEST(NamedFileTest, AFolderSwappedBeforeTheWriteIsReportedAndNothingIsWritten) {
    const test::TempFolder root;
    const fs::path calc = root.path() / "calc";
    const fs::path moved = root.path() / "moved";
    const fs::path twin = root.path() / "twin";
    const std::string path = root.text() + "calc/BAD.8xp";
    const auto swap = [&] {
        fs::rename(calc, moved);
        fs::create_directory_symlink(twin, calc);
    };
    struct Case {
        const char* name;
        test::Op before;  // the swap comes just before it
        bool list;
        Outcome outcome;
    };
    const Case cases[] = {
        {"file", test::Op::kOpenRead, false, Outcome::kChanged},
        {"list", test::Op::kOpenRead, true, Outcome::kChanged},
        {"at_the_open", test::Op::kOpenWrite, false, Outcome::kCorrected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(calc);
        fs::remove_all(moved);
        for (const fs::path& folder : {calc, twin}) {
            fs::create_directories(folder);
            test::WriteFile(folder / "BAD.8xp", test::FaultyProgram());
        }
        test::FaultyHost host(SystemHost());
        host.Before(path, c.before, swap);
        test::RecordingFrontEnd ui;
        const RunSummary summary =
            c.list ? ListRun("-", {path}, {}, ui, host) : FileRun(path, {}, ui, host);

        EXPECT_EQ(ui.Outcomes(), std::vector<Outcome>{c.outcome});
        EXPECT_EQ(test::ReadFile(twin / "BAD.8xp"), test::FaultyProgram());
        if (c.outcome == Outcome::kCorrected) {
            EXPECT_EQ(test::ReadFile(moved / "BAD.8xp"), test::RepairedProgram());
            continue;
        }
        ASSERT_EQ(ui.failures.size(), 1u);
        EXPECT_EQ(ui.failures[0].path, path);
        EXPECT_EQ(ui.failures[0].description, "The folder changed while it was being checked.");
        EXPECT_EQ(summary.failed(), 1);
        EXPECT_EQ(test::ReadFile(moved / "BAD.8xp"), test::FaultyProgram());
    }
    // Left alone, a named file is repaired through its folder as before.
    fs::remove(calc);
    fs::rename(moved, calc);
    test::WriteFile(calc / "BAD.8xp", test::FaultyProgram());
    test::RecordingFrontEnd ui;
    EXPECT_EQ(FileRun(path, {}, ui, SystemHost()).repaired(), 1);
    EXPECT_EQ(test::ReadFile(calc / "BAD.8xp"), test::RepairedProgram());
}

}  // namespace
}  // namespace quarvane
