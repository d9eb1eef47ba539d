// DoFile against files in memory: what it logs, asks and writes for each kind of file,
// and what a failure of each file operation leaves behind.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "case_name.h"
#include "faulty_host.h"
#include "file_kinds.h"
#include "memory_host.h"
#include "program_image.h"
#include "quarvane/do_file.h"
#include "recording_front_end.h"

namespace quarvane {
namespace {

using test::PrintTo;

using test::Bytes;
using test::Fault;
using test::ProgramImage;
using Lines = std::vector<std::string>;

// Drives DoFile over files held in a MemoryHost and checks the outcome, the log, the questions,
// the errors and the bytes left behind. Small builders make a file for each fault; the fixture
// puts one at kPath, runs DoFile through a FaultyHost wrapped round the MemoryHost, and checks
// that no handle stays open. Faults and hooks must be set on the FaultyHost before the run, since
// they act during it. Tables hold the cases that differ only in their data, and the later tests
// build fresh hosts for each case.
const std::string kPath = "C:\\Calc\\GAME.8XP";

// 79 bytes with the checksum 0x0349. Three of the bytes are the program, which starts at byte 74,
// and the last two are the checksum.
Bytes SoundFile() {
    return ProgramImage{}.Build();
}

// The program is the same as in SoundFile, so the right sum is still 0x0349, but the stored one is
// 0x0313. Only the low byte is wrong, so repairing this file changes a single byte.
Bytes WrongChecksumFile() {
    ProgramImage image;
    image.wrongChecksum = true;
    return image.Build();
}

// The header fault is the second program byte, 0x06 at offset 75; the repair makes it 0x6D. The
// stored checksum is right for the bytes as they stand, so the header is the only finding.
Bytes BadHeaderFile() {
    ProgramImage image;
    image.program = {0xBB, 0x06, 0xAF, 0x30, 0xC9};
    return image.Build();
}

// The stored sum is 0x039D, the right one 0x03C7 and, once the header byte is repaired, 0x042E.
// Both checksum bytes change along with byte 75, so a full repair touches three bytes in two
// separate places, which the write and fault tests below count on.
Bytes BothFaultsFile() {
    ProgramImage image;
    image.program = {0xBB, 0x06, 0xAF, 0x30, 0xC9};
    image.wrongChecksum = true;
    return image.Build();
}

class DoFileTest : public ::testing::Test {
  protected:
    // Puts the file at kPath over whatever an earlier call left there, and calls DoFile once. The
    // front end gets the same verbose setting as the flags, so the two cannot disagree. The
    // recorded lines and the host's counters are not cleared here: a test that calls Run more than
    // once must reset those it checks.
    Outcome Run(const Bytes& file, RunFlags flags) {
        files.files[kPath] = file;
        ui.verbose = flags.verbose;
        const Outcome outcome = DoFile(kPath, ui, flags, host);
        EXPECT_EQ(files.openHandles, 0) << "every way out closes the file";
        EXPECT_LE(files.mostOpen, 1) << "one file open at a time";
        return outcome;
    }
    // A live reference, not a snapshot: a later Run changes what it shows, so tests keep their own
    // copy of the earlier bytes.
    const Bytes& OnDisk() { return files.files[kPath]; }

    test::MemoryHost files;
    // Built from files, so it must stay declared after it; members are initialised in the order of
    // their declaration.
    test::FaultyHost host{files};
    test::RecordingFrontEnd ui;
};

struct LogCase {
    const char* name;
    // A plain function pointer, so the file is built when the test runs. A lambda without captures
    // converts to it, which lets a row build its own variant.
    Bytes (*make)();
    bool verbose;
    Outcome outcome;
    // The whole log in order; an empty list means that nothing may be logged.
    Lines lines;
};

class DoFileLogTest : public DoFileTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(DoFileLogTest, LogsExactlyTheseLines) {
    const LogCase& c = GetParam();
    const Bytes before = c.make();
    EXPECT_EQ(Run(before, {.verbose = c.verbose, .confirm = false}), c.outcome);
    EXPECT_EQ(ui.lines, c.lines);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(ui.errors.empty());
    // Rows that expect kCorrected check only the log here; the bytes of a repair are checked in
    // the tests further down.
    if (c.outcome != Outcome::kCorrected) {
        EXPECT_EQ(OnDisk(), before);
        EXPECT_EQ(files.writeOpens, 0) << "a file that needs no repair is never opened to write";
    }
}

// The verbose lines of one examined file; the checksums in the table below were
// worked out by hand from the images, so each row spells out what the user sees.
Lines Verbose(std::int64_t length, const char* stored, const char* calc, const char* repaired,
              const Lines& middle) {
    // The new sum comes after the findings in middle and takes in the header repair, so it can
    // differ from the calculated one. Callers add kCorrected themselves, since the log of a sound
    // file ends with the new sum.
    Lines lines = {"Scanning file " + kPath, "File length:  " + std::to_string(length) + " bytes",
                   std::string("Original Checksum: ") + stored,
                   std::string("Original Calculated Checksum: ") + calc};
    lines.insert(lines.end(), middle.begin(), middle.end());
    lines.push_back(std::string("New Checksum: ") + repaired);
    return lines;
}

// These texts are built from kPath, which must stay above them: namespace-scope objects of one
// translation unit are initialised in the order of their definition.
const std::string kBadSum = "File " + kPath + " has an invalid checksum!";
const std::string kBadHeader = "File " + kPath + " has an invalid ion header!";
const std::string kCorrected = "File has been corrected.";
const std::string kDamaged = "File " + kPath + " is damaged: its length does not match its header!";

INSTANTIATE_TEST_SUITE_P(
    Kinds, DoFileLogTest,
    ::testing::Values(
        LogCase{"sound_quiet", SoundFile, false, Outcome::kSound, {}},
        LogCase{"sound_verbose", SoundFile, true, Outcome::kSound,
                Verbose(79, "0349", "0349", "0349", {})},
        LogCase{
            "checksum_quiet", WrongChecksumFile, false, Outcome::kCorrected, {kBadSum, kCorrected}},
        LogCase{"checksum_verbose", WrongChecksumFile, true, Outcome::kCorrected,
                [] {
                    // With no header fault, the calculated and the new sums are the same; only the
                    // stored one is off.
                    Lines l = Verbose(79, "0313", "0349", "0349", {kBadSum});
                    l.push_back(kCorrected);
                    return l;
                }()},
        LogCase{
            "header_quiet", BadHeaderFile, false, Outcome::kCorrected, {kBadHeader, kCorrected}},
        LogCase{"both_verbose", BothFaultsFile, true, Outcome::kCorrected,
                [] {
                    // The new sum is the calculated one plus 0x6D - 0x06 = 0x67, so 03C7 becomes
                    // 042E.
                    Lines l = Verbose(81, "039D", "03C7", "042E", {kBadSum, kBadHeader});
                    l.push_back(kCorrected);
                    return l;
                }()},
        LogCase{"damaged_grown_quiet",
                [] {
                    // Both faults are in these bytes, yet only the damage is reported: 82 bytes do
                    // not fit a header written for 81, and this is settled before the faults are
                    // looked for.
                    Bytes f = BothFaultsFile();
                    f.insert(f.begin() + 70, 0x0D);  // a text-mode transfer's CR
                    return f;
                },
                false,
                Outcome::kDamaged,
                {kDamaged}},
        LogCase{"damaged_truncated_verbose",
                [] {
                    // The byte taken off is half of the stored checksum. The log stops after the
                    // length, with no checksum lines.
                    Bytes f = WrongChecksumFile();
                    f.pop_back();
                    return f;
                },
                true,
                Outcome::kDamaged,
                {"Scanning file " + kPath, "File length:  78 bytes", kDamaged}},
        LogCase{"damaged_word_says_more_verbose",
                [] {
                    Bytes f = SoundFile();
                    // The file keeps its 79 bytes while its length word now counts one more, so
                    // the mismatch lies in the header and not in the size of the file.
                    f[53] += 1;
                    return f;
                },
                true,
                Outcome::kDamaged,
                {"Scanning file " + kPath, "File length:  79 bytes", kDamaged}},
        LogCase{
            "short_72_quiet", [] { return test::FileOfLength(72); }, false, Outcome::kTooShort, {}},
        LogCase{"short_72_verbose",
                [] { return test::FileOfLength(72); },
                true,
                Outcome::kTooShort,
                {"Scanning file " + kPath, "File length:  72 bytes",
                 "File " + kPath + " is too short to contain a TI83+ program."}},
        LogCase{"empty_verbose",
                [] { return Bytes{}; },
                true,
                Outcome::kTooShort,
                {"Scanning file " + kPath, "File length:  0 bytes",
                 "File " + kPath + " is too short to contain a TI83+ program."}},
        LogCase{"large_65593_quiet",
                [] { return test::FileOfLength(65593); },
                false,
                Outcome::kTooLarge,
                {}},
        LogCase{"large_65593_verbose",
                [] { return test::FileOfLength(65593); },
                true,
                Outcome::kTooLarge,
                {"Scanning file " + kPath, "File length:  65593 bytes",
                 "File " + kPath + " is too large to contain a TI83+ program."}}),
    test::CaseName());

// Only programs are checked: every other kind of file, sound or carrying what would be
// the faults of a program, is named as no program and left exactly as it is.
TEST_F(DoFileTest, OnlyProgramsAreCheckedAndRepaired) {
    const std::string notAProgram = "File " + kPath + " is not a TI83+ program.";
    for (const test::FileKind& kind : test::FileKinds()) {
        for (const bool faulty : {false, true}) {
            for (const bool verbose : {false, true}) {
                SCOPED_TRACE(std::string(kind.name) + (faulty ? " faulty" : "") +
                             (verbose ? " verbose" : ""));
                // The front end and the open counter live through all the combinations. Without a
                // reset, a repaired program would leave its lines and its write open to the next
                // case.
                ui = {};
                ui.verbose = verbose;
                const Bytes before = test::FileOf(kind, faulty);
                const Outcome expected = !kind.program ? Outcome::kNotAProgram
                                         : faulty      ? Outcome::kCorrected
                                                       : Outcome::kSound;
                files.files[kPath] = before;
                files.writeOpens = 0;

                EXPECT_EQ(DoFile(kPath, ui, {.verbose = verbose}, host), expected);

                if (!kind.program) {
                    const Lines shown =
                        verbose ? Lines{"Scanning file " + kPath,
                                        "File length:  " + std::to_string(before.size()) + " bytes",
                                        notAProgram}
                                : Lines{notAProgram};
                    EXPECT_EQ(ui.lines, shown);
                    EXPECT_EQ(OnDisk(), before);
                    EXPECT_EQ(files.writeOpens, 0);
                } else if (faulty && !verbose) {
                    // For verbose runs over programs only the outcome is checked here; the table
                    // above checks such logs in full.
                    EXPECT_EQ(ui.lines, (Lines{kBadSum, kBadHeader, kCorrected}));
                }
            }
        }
    }
}

// The signature and the type come first: a file of another kind whose length word is
// wrong too is no program, not a damaged one.
TEST_F(DoFileTest, AnotherKindWithAWrongLengthWordIsNoProgram) {
    Bytes appVar = test::FileOf(test::FileKinds()[3], true);
    // The kind is picked by its index, so its name is asserted too; reordering the kinds would
    // otherwise test another one unnoticed.
    ASSERT_STREQ(test::FileKinds()[3].name, "appvar");
    // Now the length is wrong on top of the faults, which in a program would give kDamaged.
    appVar.push_back(0);
    EXPECT_EQ(Run(appVar, {}), Outcome::kNotAProgram);
    EXPECT_EQ(ui.lines, (Lines{"File " + kPath + " is not a TI83+ program."}));
    EXPECT_EQ(OnDisk(), appVar);
}

// 73 and 65592 are the shortest and longest lengths accepted; 72 and 65593 end as kTooShort and
// kTooLarge in the table above. 32769 and 32770 lie on either side of the limit for the header
// check, which must not affect the checksum repair.
TEST_F(DoFileTest, LengthLimitsAreInclusive) {
    for (const std::size_t length : {73u, 74u, 1000u, 32769u, 32770u, 65592u}) {
        ui = {};
        Bytes file = test::FileOfLength(length);
        // The last byte belongs to the stored checksum. Flipping one bit makes the sum wrong
        // whatever it was.
        file[file.size() - 1] ^= 0x01;
        EXPECT_EQ(Run(file, {}), Outcome::kCorrected) << length;
        EXPECT_EQ(ui.lines, (Lines{kBadSum, kCorrected})) << length;
    }
}

// A TI-84 Plus CE program beyond the TI-83 Plus's 32,769 bytes has its checksum
// repaired; a 0xBB 0x06 where a TI-83 Plus shell header would stand is left alone.
TEST_F(DoFileTest, LargeProgramGetsItsChecksumAlone) {
    for (const std::size_t length : {32769u, 32770u, 40000u}) {
        ui = {};
        test::ProgramImage image;
        image.program = {0xBB, 0x06, 0xAF};
        image.wrongChecksum = true;
        // The unpadded image is 79 bytes, of which 3 are the program. For a length of 32769 the
        // program therefore grows to 3 + 32769 - 79 = 32693 bytes, and the 76 bytes around it make
        // up the rest.
        image.program.resize(image.program.size() + length - image.Build().size(), 0x3F);
        const Bytes before = image.Build();
        ASSERT_EQ(before.size(), length);
        const bool ti83 = length <= 32769;

        EXPECT_EQ(Run(before, {}), Outcome::kCorrected) << length;

        const Lines expected =
            ti83 ? Lines{kBadSum, kBadHeader, kCorrected} : Lines{kBadSum, kCorrected};
        EXPECT_EQ(ui.lines, expected) << length;
        const Bytes& after = OnDisk();
        // Byte 75 is the second program byte: 0x6D where the header was repaired, still 0x06 where
        // the file is too long for that check.
        EXPECT_EQ(after[75], ti83 ? 0x6D : 0x06) << length;
        EXPECT_TRUE(std::equal(after.begin() + 76, after.end() - 2, before.begin() + 76)) << length;
        // The name after refers to the stored file itself, so this run starts from the repaired
        // bytes and shows that a second pass finds nothing to do.
        EXPECT_EQ(Run(after, {}), Outcome::kSound) << length;
    }
}

TEST_F(DoFileTest, ChecksumRepairChangesOnlyTheChecksumBytes) {
    const Bytes before = WrongChecksumFile();
    Run(before, {});
    const Bytes& after = OnDisk();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin(), after.end() - 2, before.begin()));
    EXPECT_EQ(test::StoredChecksum(after), 0x0349);
}

// Changing 0x06 to 0x6D raises the sum by 0x67, here from 0x03C7 to 0x042E. The mask keeps the
// comparison within the 16 bits of the stored checksum.
TEST_F(DoFileTest, HeaderRepairAdds67ToTheChecksum) {
    const Bytes before = BadHeaderFile();
    Run(before, {});
    const Bytes& after = OnDisk();
    int differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        differing += before[i] != after[i];
    }
    // Byte 75 and the low checksum byte are bound to change, as 0x67 is less than 256 and not
    // zero; the high byte changes only on a carry. Here 0xC7 + 0x67 does carry, which makes three.
    EXPECT_GE(differing, 2);
    EXPECT_LE(differing, 3);
    EXPECT_EQ(after[75], 0x6D);
    EXPECT_EQ(test::StoredChecksum(after), (test::StoredChecksum(before) + 0x67) & 0xFFFF);
}

struct AnswerCase {
    const char* name;
    Answer answer;
    Outcome outcome;
};

class DoFileAnswerTest : public DoFileTest, public ::testing::WithParamInterface<AnswerCase> {};

// One question covers both repairs. It comes after the findings are logged and before the file is
// opened for writing. For a single file, kNo and kCancel have the same outcome.
TEST_P(DoFileAnswerTest, AsksOnceBeforeWriting) {
    const AnswerCase& c = GetParam();
    const Bytes before = BothFaultsFile();
    ui.answers = {c.answer};

    EXPECT_EQ(Run(before, {.verbose = false, .confirm = true}), c.outcome);

    EXPECT_EQ(ui.questions, (Lines{"About to make changes to " + kPath + ".  Proceed?"}));
    if (c.answer == Answer::kYes) {
        // The events list holds logs and questions in one sequence, so it can show that the
        // question falls between the findings and the repair.
        EXPECT_EQ(ui.events, (Lines{"log: " + kBadSum, "log: " + kBadHeader,
                                    "ask: " + ui.questions[0], "log: " + kCorrected}));
        EXPECT_NE(OnDisk(), before);
    } else {
        EXPECT_EQ(ui.lines, (Lines{kBadSum, kBadHeader})) << "nothing more is logged";
        EXPECT_EQ(OnDisk(), before);
        EXPECT_EQ(files.writeOpens, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DoFileAnswerTest,
                         ::testing::Values(AnswerCase{"yes", Answer::kYes, Outcome::kCorrected},
                                           AnswerCase{"no", Answer::kNo, Outcome::kDeclined},
                                           AnswerCase{"cancel", Answer::kCancel,
                                                      Outcome::kDeclined}),
                         test::CaseName());

TEST_F(DoFileTest, SoundFileAsksNothingEvenWithConfirm) {
    EXPECT_EQ(Run(SoundFile(), {.verbose = false, .confirm = true}), Outcome::kSound);
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(DoFileTest, WithoutWriteNothingIsAskedOrWritten) {
    const Bytes before = BothFaultsFile();
    // Confirm is set as well, to show that write = false wins: no question may appear about
    // changes that will not be made.
    EXPECT_EQ(Run(before, {.verbose = false, .confirm = true, .write = false}),
              Outcome::kCheckedOnly);
    EXPECT_EQ(ui.lines, (Lines{kBadSum, kBadHeader}));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(OnDisk(), before);
    EXPECT_EQ(files.writeOpens, 0);
}

TEST_F(DoFileTest, ReadsOnceChecksAgainOnTheWritingHandleAndWritesOnlyTheChangedBytes) {
    Run(BothFaultsFile(), {});
    // One read is for the check and one is on the handle opened for writing, so the repair is
    // written only to bytes that are still the ones checked.
    EXPECT_EQ(files.reads, 2);
    EXPECT_EQ(files.writes, 2) << "the header byte, then the two checksum bytes";
    EXPECT_EQ(files.bytesWritten, 3);
    // The host counts across both runs, so the reads are cleared before the sound file.
    files.reads = 0;
    Run(SoundFile(), {});
    EXPECT_EQ(files.reads, 1) << "a sound file is read once";
}

TEST_F(DoFileTest, FileChangedBeforeTheWriteIsLeftAsTheOtherProgramMadeIt) {
    // The first two changes keep the length at 81, so comparing lengths alone would miss them; the
    // last two change the length.
    const std::pair<const char*, std::function<void(Bytes&)>> changes[] = {
        {"one_byte_in_place", [](Bytes& f) { f[60] ^= 0x01; }},
        {"another_program_of_the_same_length",
         [](Bytes& f) {
             // WrongChecksumFile has 79 bytes; the resize appends two zeros to reach the 81 of the
             // file that was checked.
             Bytes other = WrongChecksumFile();
             other.resize(f.size());
             f = other;
         }},
        {"grown", [](Bytes& f) { f.push_back(0); }},
        {"shrunk", [](Bytes& f) { f.pop_back(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        ui = {};
        Bytes made;
        // The hook runs just before the open for writing, so after the first reading and its
        // findings. It saves the other program's version, which must then be found untouched.
        host.Before(kPath, test::Op::kOpenWrite, [&] {
            change(files.files[kPath]);
            made = files.files[kPath];
        });

        EXPECT_EQ(Run(BothFaultsFile(), {.verbose = false, .confirm = true}), Outcome::kChanged);

        EXPECT_EQ(OnDisk(), made);
        EXPECT_EQ(
            ui.errors,
            (Lines{"An error occurred: The file changed while it was being checked.\n" + kPath}));
        // The findings were logged before the change was noticed and stay, but kCorrected must not
        // follow them.
        EXPECT_EQ(ui.lines, (Lines{kBadSum, kBadHeader}));
    }
}

// The file is read through the link, so its faults are found, but nothing is opened for writing.
// Being a link takes precedence over the write flag: both of its values give the same outcome and
// the same closing line, and no question is asked although confirm is set.
TEST_F(DoFileTest, LinkIsCheckedButNeverWritten) {
    const std::string target = "C:\\Elsewhere\\profile";
    for (const bool write : {true, false}) {
        ui = {};
        files.files[target] = BothFaultsFile();
        // In this test kPath gets no file of its own; it exists only as a link to the target.
        files.links[kPath] = target;

        EXPECT_EQ(DoFile(kPath, ui, {.verbose = false, .confirm = true, .write = write}, host),
                  Outcome::kLink);

        EXPECT_EQ(ui.lines, (Lines{kBadSum, kBadHeader,
                                   "File " + kPath + " is a link and was left as it is."}));
        EXPECT_TRUE(ui.questions.empty());
        EXPECT_EQ(files.files[target], BothFaultsFile());
        EXPECT_EQ(files.writeOpens, 0);
    }
    ui = {};
    files.files[target] = SoundFile();
    EXPECT_EQ(DoFile(kPath, ui, {}, host), Outcome::kSound) << "a sound link is just sound";
    EXPECT_TRUE(ui.lines.empty());
}

struct FaultCase {
    const char* name;
    Fault fault;
    // The bare text of the failure; the test adds the prefix and the path around it.
    const char* description;
    bool endsRepaired;  // the whole buffer reached the file before the failure
};

// A close that fails after the repair was written whole: the file is corrected, and
// the failure is one more line; a write that fails and cannot be undone says so.
TEST(DoFileAfterWriteTest, AFailureAfterTheWritesIsToldWithTheOutcome) {
    struct Case {
        const char* name;
        Fault fault;
        Outcome outcome;
        Lines errors;
        Lines lastLines;
    };
    const Case cases[] = {
        {"close_write",
         Fault::kCloseWrite,
         Outcome::kCorrected,
         {},
         {"File has been corrected.", kPath + ": repaired, but closing it failed: Close failed"}},
        {"write_and_restore",
         Fault::kWriteAndRestore,
         Outcome::kNotRestored,
         {"An error occurred: Write failed\n" + kPath},
         {"File " + kPath + " has an invalid ion header!",
          "File " + kPath + " could not be put back: Write failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh hosts, so an injected fault and the recorded lines cannot reach the
        // next one.
        test::MemoryHost files;
        test::FaultyHost host(files);
        test::RecordingFrontEnd ui;
        host.Inject(kPath, c.fault);
        files.files[kPath] = BothFaultsFile();

        EXPECT_EQ(DoFile(kPath, ui, {}, host), c.outcome);

        EXPECT_EQ(ui.errors, c.errors);
        // The comparison below steps back two lines from the end, which is valid only if there are
        // two; hence an assertion that stops the test.
        ASSERT_GE(ui.lines.size(), 2u);
        EXPECT_EQ(Lines(ui.lines.end() - 2, ui.lines.end()), c.lastLines);
        EXPECT_EQ(files.openHandles, 0);
    }
}

class DoFileFaultTest : public DoFileTest, public ::testing::WithParamInterface<FaultCase> {};

// The file needs two separate writes, so a fault can strike before the first, during it or between
// the two. Verbose is on to show that the log starts before the file is opened: even when the
// first open fails, the scanning line is there.
TEST_P(DoFileFaultTest, ShowsTheErrorAndLeavesNoHalfWrittenFile) {
    const FaultCase& c = GetParam();
    const Bytes before = BothFaultsFile();
    host.Inject(kPath, c.fault);

    EXPECT_EQ(Run(before, {.verbose = true, .confirm = false}), Outcome::kFailed);

    EXPECT_EQ(ui.errors,
              (Lines{std::string("An error occurred: ") + c.description + "\n" + kPath}));
    EXPECT_EQ(ui.events.back(), "error: " + ui.errors[0]) << "the box follows the lines logged";
    EXPECT_EQ(ui.lines.front(), "Scanning file " + kPath);
    EXPECT_EQ(std::count(ui.lines.begin(), ui.lines.end(), kCorrected), 0);
    if (c.endsRepaired) {
        Bytes repaired = before;
        repaired[75] = 0x6D;
        test::SetRightChecksum(repaired);
        EXPECT_EQ(OnDisk(), repaired);
    } else {
        EXPECT_EQ(OnDisk(), before);
    }
}

// The short_write text speaks of 1 byte because the first run is the header byte alone. In
// second_write that byte is already on disk when the checksum write fails, so the row passes only
// if byte 75 is put back to 0x06.
INSTANTIATE_TEST_SUITE_P(
    Operations, DoFileFaultTest,
    ::testing::Values(
        FaultCase{"open_read", Fault::kOpenRead, "Open failed", false},
        FaultCase{"length", Fault::kLengthRead, "Length failed", false},
        FaultCase{"read", Fault::kRead, "Read failed", false},
        FaultCase{"short_read", Fault::kShortRead, "The file could not be read whole.", false},
        FaultCase{"close_read", Fault::kCloseRead, "Close failed", false},
        FaultCase{"open_write", Fault::kOpenWrite, "Open failed", false},
        FaultCase{"length_write", Fault::kLengthWrite, "Length failed", false},
        FaultCase{"write", Fault::kWrite, "Write failed", false},
        FaultCase{"short_write", Fault::kShortWrite, "Only 0 of 1 byte could be written.", false},
        FaultCase{"second_write", Fault::kWriteSecond, "Write failed", false},
        FaultCase{"write_refused", Fault::kWriteRefused, "Write failed", false}),
    test::CaseName());

TEST_F(DoFileTest, MissingFileFailsAndIsNotCreated) {
    const Outcome outcome = DoFile("C:\\Calc\\GONE.8XP", ui, {}, host);
    EXPECT_EQ(outcome, Outcome::kFailed);
    EXPECT_EQ(ui.errors,
              (Lines{"An error occurred: No such file or directory\nC:\\Calc\\GONE.8XP"}));
    // Looking with count adds nothing, whereas indexing the map would create the very entry whose
    // absence is checked.
    EXPECT_EQ(files.files.count("C:\\Calc\\GONE.8XP"), 0u);
}

TEST_F(DoFileTest, FileThatChangedLengthBeforeTheWriteIsLeftAlone) {
    // The file has 80 bytes at the open for writing where 79 were read. The appended byte must
    // survive, and the checksum repair must not be written.
    host.Before(kPath, test::Op::kOpenWrite, [&] { files.files[kPath].push_back(0); });
    const Bytes before = WrongChecksumFile();

    EXPECT_EQ(Run(before, {}), Outcome::kChanged);

    Bytes grown = before;
    grown.push_back(0);
    EXPECT_EQ(OnDisk(), grown);
    EXPECT_EQ(ui.errors.size(), 1u);
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// The report each kind of file ends with: the outcome and the findings, as typed
// values, whatever the log says of them.
TEST(DoFileReportTest, EveryOutcomeIsReportedWithItsFindings) {
    struct Case {
        const char* name;
        Bytes file;
        RunFlags flags;
        // Runs once the file is in place, so a row can move it behind a link or attach a fault or
        // a change to its path.
        std::function<void(test::MemoryHost&, test::FaultyHost&)> setUp;
        std::optional<Answer> answer;  // the one question's answer, when it is asked
        Outcome outcome;
        bool badChecksum, badHeader;
        // Last and with a default, so rows that expect no warning can leave it out.
        const char* warning = "";
    };
    Bytes damaged = BothFaultsFile();
    // The missing byte makes the length wrong, so both findings stay false although both faults
    // are in the bytes.
    damaged.pop_back();
    Bytes appVar = BothFaultsFile();
    // Byte 59 holds the type; with another value there, the faults of BothFaultsFile no longer
    // count and are not reported.
    appVar[59] = 0x15;
    const auto none = [](test::MemoryHost&, test::FaultyHost&) {};
    // The zero-filled rows of 72 and 65593 bytes carry no signature either, so they also show that
    // the length limits are applied before the file is asked to be a program.
    const Case cases[] = {
        {"sound", SoundFile(), {}, none, {}, Outcome::kSound, false, false},
        {"too_short", Bytes(72, 0), {}, none, {}, Outcome::kTooShort, false, false},
        {"too_large", Bytes(65593, 0), {}, none, {}, Outcome::kTooLarge, false, false},
        {"corrected", BothFaultsFile(), {}, none, {}, Outcome::kCorrected, true, true},
        {"asked_yes",
         BadHeaderFile(),
         {.confirm = true},
         none,
         Answer::kYes,
         Outcome::kCorrected,
         false,
         true},
        {"asked_no",
         WrongChecksumFile(),
         {.confirm = true},
         none,
         Answer::kNo,
         Outcome::kDeclined,
         true,
         false},
        {"asked_cancel",
         WrongChecksumFile(),
         {.confirm = true},
         none,
         Answer::kCancel,
         Outcome::kDeclined,
         true,
         false},
        {"checked_only",
         BothFaultsFile(),
         {.write = false},
         none,
         {},
         Outcome::kCheckedOnly,
         true,
         true},
        {"damaged", damaged, {}, none, {}, Outcome::kDamaged, false, false},
        {"not_a_program", appVar, {}, none, {}, Outcome::kNotAProgram, false, false},
        {"link",
         WrongChecksumFile(),
         {},
         [](test::MemoryHost& files, test::FaultyHost&) {
             // The file moves to the target and its old entry is erased, which leaves kPath as a
             // link and nothing else.
             files.files["C:\\Elsewhere\\A.8xp"] = files.files[kPath];
             files.files.erase(kPath);
             files.links[kPath] = "C:\\Elsewhere\\A.8xp";
         },
         {},
         Outcome::kLink,
         true,
         false},
        {"changed",
         WrongChecksumFile(),
         {},
         [](test::MemoryHost& files, test::FaultyHost& host) {
             // The length stays the same, so only a comparison of the bytes on the second reading
             // can notice this change.
             host.Before(kPath, test::Op::kOpenWrite, [&files] { files.files[kPath][60] ^= 1; });
         },
         {},
         Outcome::kChanged,
         true,
         false},
        {"failed",
         WrongChecksumFile(),
         {},
         [](test::MemoryHost&, test::FaultyHost& host) { host.Inject(kPath, Fault::kWrite); },
         {},
         Outcome::kFailed,
         true,
         false},
        {"not_restored",
         BothFaultsFile(),
         {},
         [](test::MemoryHost&, test::FaultyHost& host) {
             // The header byte and the checksum are separate runs, so a failure that cannot be
             // undone may leave one without the other: neither the old file nor the repaired one.
             host.Inject(kPath, Fault::kWriteAndRestore);
         },
         {},
         Outcome::kNotRestored,
         true,
         true,
         "Write failed"},
        {"corrected_though_the_write_failed",
         WrongChecksumFile(),
         {},
         [](test::MemoryHost&, test::FaultyHost& host) {
             // The same fault on a file in which a single byte differs, 0x13 against 0x49 in the
             // checksum. Between the old and the repaired file there is no state in the middle,
             // and the row expects kCorrected with no error and no warning.
             host.Inject(kPath, Fault::kWriteAndRestore);
         },
         {},
         Outcome::kCorrected,
         true,
         false},
        {"closed_with_an_error",
         WrongChecksumFile(),
         {},
         [](test::MemoryHost&, test::FaultyHost& host) { host.Inject(kPath, Fault::kCloseWrite); },
         {},
         Outcome::kCorrected,
         true,
         false,
         "Close failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryHost files;
        test::FaultyHost host(files);
        test::RecordingFrontEnd ui;
        files.files[kPath] = c.file;
        c.setUp(files, host);
        // Only rows that expect a question queue an answer; in the others the report's answer must
        // stay empty.
        if (c.answer) {
            ui.answers = {*c.answer};
        }

        EXPECT_EQ(DoFile(kPath, ui, c.flags, host), c.outcome);

        ASSERT_EQ(ui.files.size(), 1u);
        const FileReport& report = ui.files.front();
        EXPECT_EQ(report.path, kPath);
        EXPECT_EQ(report.outcome, c.outcome);
        // The length is reported for every outcome in the table, also for files that are too
        // short, too large or damaged.
        EXPECT_EQ(report.length, static_cast<std::int64_t>(c.file.size()));
        EXPECT_EQ(report.badChecksum, c.badChecksum);
        EXPECT_EQ(report.badHeader, c.badHeader);
        EXPECT_EQ(report.answer, c.answer);
        // These four outcomes are settled before the checksums are compared, so the report has no
        // stored sum for them.
        const bool examined = c.outcome != Outcome::kTooShort && c.outcome != Outcome::kTooLarge &&
                              c.outcome != Outcome::kNotAProgram && c.outcome != Outcome::kDamaged;
        EXPECT_EQ(report.stored.has_value(), examined);
        // If the file was not examined, both are empty and compare equal, which fits its two false
        // findings. A bad header alone makes them differ too, since its repair moves the sum by
        // 0x67.
        EXPECT_EQ(report.repaired != report.stored, c.badChecksum || c.badHeader);
        // These three outcomes come with an error in the report and one failure shown by the front
        // end. A close that fails after a whole repair gives only a warning, while kNotRestored
        // has both.
        const bool failed = c.outcome == Outcome::kFailed || c.outcome == Outcome::kChanged ||
                            c.outcome == Outcome::kNotRestored;
        EXPECT_EQ(report.error.empty(), !failed);
        EXPECT_EQ(report.warning, c.warning);
        EXPECT_EQ(ui.failures.size(), failed ? 1u : 0u);
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// A repair writes exactly the bytes it changes, each at its offset; a file that needs
// no repair, or a run that writes nothing, never opens the file for writing.
TEST(DoFileWriteTest, OnlyTheChangedBytesAreWritten) {
    struct Case {
        const char* name;
        Bytes file;
        RunFlags flags;
        int writeOpens;
    };
    const Case cases[] = {
        {"sound", SoundFile(), {}, 0},      {"checked_only", BothFaultsFile(), {.write = false}, 0},
        {"header", BadHeaderFile(), {}, 1}, {"checksum", WrongChecksumFile(), {}, 1},
        {"both", BothFaultsFile(), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryHost files;
        test::RecordingFrontEnd ui;
        files.files[kPath] = c.file;
        DoFile(kPath, ui, c.flags, files);
        EXPECT_EQ(files.writeOpens, c.writeOpens);
        Bytes expected = c.file;
        if (c.writeOpens > 0) {
            // Turning one side into a std::string compares the text; two plain pointers would
            // compare addresses.
            if (c.name == std::string("header") || c.name == std::string("both")) {
                // The header byte is set before the checksum is worked out, because the sum covers
                // it.
                expected[75] = 0x6D;
            }
            test::SetRightChecksum(expected);
        }
        EXPECT_EQ(files.files[kPath], expected);
        int differing = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            differing += expected[i] != c.file[i] ? 1 : 0;
        }
        // The count is 0 for the two files left alone and 1 for the checksum case, where 0313
        // becomes 0349 and only the low byte changes. It is 3 for the other two, where byte 75 and
        // both checksum bytes change.
        EXPECT_EQ(files.bytesWritten, differing) << "exactly the bytes that change";
        EXPECT_LE(differing, 3);
    }
}

// Another program changes a byte the repair does not touch after the check read the
// file again and before the repair's bytes are written: its change stays.
TEST(DoFileWriteTest, AChangeElsewhereDuringTheWriteIsNotUndone) {
    test::MemoryHost files;
    test::FaultyHost host(files);
    test::RecordingFrontEnd ui;
    files.files[kPath] = BothFaultsFile();
    bool changed = false;
    host.Before(kPath, test::Op::kWrite, [&] {
        // The repair writes twice, and flipping byte 60 on both occasions would cancel out. The
        // exchange lets only the first call through.
        if (!std::exchange(changed, true)) {
            files.files[kPath][60] ^= 0x5A;
        }
    });

    EXPECT_EQ(DoFile(kPath, ui, {}, host), Outcome::kCorrected);

    Bytes expected = BothFaultsFile();
    expected[75] = 0x6D;
    test::SetRightChecksum(expected);
    // This comes after SetRightChecksum because the repair's sum was worked out from the bytes as
    // read, without the other program's change.
    expected[60] ^= 0x5A;
    EXPECT_EQ(files.files[kPath], expected);
}

// Each failing write leaves the bytes as they were read: at the first changed byte,
// and after the first run of them was written.
TEST(DoFileWriteTest, AFailedWriteLeavesTheOriginalBytes) {
    // With kWriteSecond, byte 75 already holds 0x6D when the failure comes and must go back to
    // 0x06.
    for (const Fault fault :
         {Fault::kWrite, Fault::kShortWrite, Fault::kWriteSecond, Fault::kWriteRefused}) {
        SCOPED_TRACE(static_cast<int>(fault));
        test::MemoryHost files;
        test::FaultyHost host(files);
        test::RecordingFrontEnd ui;
        files.files[kPath] = BothFaultsFile();
        host.Inject(kPath, fault);
        EXPECT_EQ(DoFile(kPath, ui, {}, host), Outcome::kFailed);
        EXPECT_EQ(files.files[kPath], BothFaultsFile());
        EXPECT_EQ(ui.failures.size(), 1u);
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// The shortest header form with a two-byte program: the shell header's second byte is
// the last before the checksum, so the header byte and the checksum bytes are written
// as one run, and a failed write puts all of them back.
TEST(DoFileWriteTest, AHeaderBesideTheChecksumIsWrittenWithItInOneRun) {
    ProgramImage image;
    // The shorter form moves the program from byte 74 to byte 72, so 0x06 stands at byte 73 and
    // the checksum at bytes 74 and 75, which makes 76 in all.
    image.varHeaderLength = 11;
    image.program = {0xBB, 0x06};
    const Bytes before = image.Build();
    ASSERT_EQ(before.size(), 76u);
    Bytes repaired = before;
    repaired[73] = 0x6D;
    test::SetRightChecksum(repaired);
    // kWriteSecond is not among these faults, because a repair in one run needs only one write.
    for (const Fault fault :
         {Fault::kNone, Fault::kWrite, Fault::kShortWrite, Fault::kWriteRefused}) {
        SCOPED_TRACE(static_cast<int>(fault));
        test::MemoryHost files;
        test::FaultyHost host(files);
        test::RecordingFrontEnd ui;
        files.files[kPath] = before;
        host.Inject(kPath, fault);

        const Outcome outcome = DoFile(kPath, ui, {}, host);

        EXPECT_EQ(outcome, fault == Fault::kNone ? Outcome::kCorrected : Outcome::kFailed);
        EXPECT_EQ(files.files[kPath], fault == Fault::kNone ? repaired : before);
        if (fault == Fault::kNone) {
            // Byte 73 and the checksum are neighbours, so one write carries them. In
            // BothFaultsFile the unchanged bytes 76 to 78 lie between the two and make it two
            // writes.
            EXPECT_EQ(files.writes, 1);
            int differing = 0;
            for (std::size_t i = 0; i < before.size(); ++i) {
                differing += before[i] != repaired[i] ? 1 : 0;
            }
            // The run is two or three bytes long, depending on whether adding 0x67 carries into
            // the high checksum byte.
            EXPECT_EQ(files.bytesWritten, differing);
        }
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// From the second reading to the end of the writes the file is held against other
// openers: one that opens it meanwhile makes the repair be put back and the file
// reported changed; where the system holds nothing (another descriptor is open, the
// file system keeps no leases), the repair goes on as it would.
TEST(DoFileWriteTest, AnOpenerDuringTheWritesMakesTheRepairBePutBack) {
    struct Case {
        const char* name;
        Fault fault;
        Outcome outcome;
        Bytes after;
    };
    // The refused case must end just like the one held alone: the hold is an extra guard, and a
    // repair does not depend on getting it.
    const Case cases[] = {
        {"held_alone", Fault::kNone, Outcome::kCorrected, test::RepairedProgram()},
        {"refused", Fault::kLeaseRefused, Outcome::kCorrected, test::RepairedProgram()},
        {"broken", Fault::kLeaseBroken, Outcome::kChanged, test::FaultyProgram()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryHost files;
        files.files[kPath] = test::FaultyProgram();
        test::FaultyHost host(files);
        host.Inject(kPath, c.fault);
        test::RecordingFrontEnd ui;

        EXPECT_EQ(DoFile(kPath, ui, {}, host), c.outcome);

        EXPECT_EQ(files.files[kPath], c.after);
        // In the broken case this shows that the repair was written and then put back, not given
        // up before the first write.
        EXPECT_GT(files.writes, 0) << "the repair was written";
        const bool broken = c.outcome == Outcome::kChanged;
        ASSERT_EQ(ui.failures.size(), broken ? 1u : 0u);
        if (broken) {
            // The text is the same as when the second reading finds a difference, so both ways of
            // noticing another program look alike to the user.
            EXPECT_EQ(ui.failures[0].description, "The file changed while it was being checked.");
        }
    }
}

// The repair is flushed before it is reported; a flush that fails fails the file, an
// I/O error, and leaves the bytes as written: putting them back would need the same
// device to take more writes, and either state is whole.
TEST(DoFileWriteTest, AFailedFlushFailsTheFileAndLeavesTheRepairAsWritten) {
    test::MemoryHost files;
    test::FaultyHost host(files);
    test::RecordingFrontEnd ui;
    files.files[kPath] = BothFaultsFile();
    host.Inject(kPath, Fault::kFlush);

    EXPECT_EQ(DoFile(kPath, ui, {}, host), Outcome::kFailed);

    Bytes repaired = BothFaultsFile();
    repaired[75] = 0x6D;
    test::SetRightChecksum(repaired);
    EXPECT_EQ(files.files[kPath], repaired);
    EXPECT_EQ(files.writes, 2) << "the two runs, and nothing put back";
    EXPECT_EQ(ui.errors, (Lines{"An error occurred: Flush failed\n" + kPath}));
    // The file holds the repaired bytes, but the log must not call it corrected: after a failed
    // flush nothing shows that they reached the device.
    EXPECT_EQ(std::count(ui.lines.begin(), ui.lines.end(), "File has been corrected."), 0);
    ASSERT_EQ(ui.files.size(), 1u);
    EXPECT_EQ(ui.files[0].errorCode.kind, ErrorKind::kIo);
    EXPECT_EQ(files.openHandles, 0);
}

}  // namespace
}  // namespace quarvane
