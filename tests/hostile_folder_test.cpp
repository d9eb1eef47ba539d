// Folders as they come: failures at every file operation on real files, entries that
// are not program files, files that change under the run, odd names and huge folders.
// Nothing may hang or crash, each failure is reported, and no other file is touched.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>

#include "case_name.h"
#include "faulty_host.h"
#include "file_size_limit.h"
#include "program_image.h"
#include "quarvane/folder_run.h"
#include "recording_front_end.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;
using test::Bytes;
using test::Fault;
using Lines = std::vector<std::string>;

// One row of the table: a fault put on B.8xp and how that file must then end. Most rows leave the
// outcome at its default, as a fault normally means the repair did not happen.
struct FaultCase {
    const char* name;
    Fault fault;
    Outcome outcome = Outcome::kFailed;  // B's
};

// The fixture holds nothing; each case makes its own folder, host and front end, so no fault
// carries over to the next one.
class FaultOnDiskTest : public ::testing::TestWithParam<FaultCase> {};

// The fault hits the middle one of three equal files. A shows that work done before it stands, and
// C that the run goes on after it.
TEST_P(FaultOnDiskTest, FileIsAsItWasOrFullyRepairedAndTheRunGoesOn) {
    const test::TempFolder folder;
    for (const char* name : {"A.8xp", "B.8xp", "C.8xp"}) {
        folder.Write(name, test::FaultyProgram());
    }
    test::FaultyHost host(SystemHost());
    host.Inject(folder.text() + "B.8xp", GetParam().fault);
    test::RecordingFrontEnd ui;
    ui.verbose = true;

    const RunSummary summary = FolderRun(folder.text(), {.verbose = true}, ui, host);

    const bool corrected = GetParam().outcome == Outcome::kCorrected;
    EXPECT_EQ(summary.count(), 3);
    // Index 1 is B, as files are taken in name order.
    EXPECT_EQ(ui.Outcomes()[1], GetParam().outcome);
    EXPECT_EQ(summary.failed(), corrected ? 0 : 1);
    // A failure on closing after the write gives no error here, as the repaired bytes are already
    // stored.
    EXPECT_EQ(ui.errors.size(), corrected ? 0u : 1u);
    EXPECT_EQ(folder.Read("A.8xp"), test::RepairedProgram());
    EXPECT_EQ(folder.Read("C.8xp"), test::RepairedProgram());
    // Only a file told as not put back may be neither.
    const Bytes b = folder.Read("B.8xp");
    // Two truths are compared, so the check cuts both ways: a file told as not restored must
    // really be neither version, and with any other outcome it must be exactly one of the two.
    EXPECT_EQ(b == test::FaultyProgram() || b == test::RepairedProgram(),
              GetParam().outcome != Outcome::kNotRestored)
        << "half-written or truncated";
    // A and C always give two such lines; B adds the third only when it counts as corrected.
    EXPECT_EQ(std::count(ui.lines.begin(), ui.lines.end(), "File has been corrected."),
              corrected ? 3 : 2);
    EXPECT_EQ(ui.lines.back(), "Finished.");
}

// Two rows name their own outcome: a failed close comes after the data is written, so the file
// counts as corrected, and a failed write whose undoing fails too leaves it not restored.
INSTANTIATE_TEST_SUITE_P(
    EveryOperation, FaultOnDiskTest,
    ::testing::Values(
        FaultCase{"open_read", Fault::kOpenRead}, FaultCase{"length_read", Fault::kLengthRead},
        FaultCase{"read", Fault::kRead}, FaultCase{"short_read", Fault::kShortRead},
        FaultCase{"close_read", Fault::kCloseRead}, FaultCase{"open_write", Fault::kOpenWrite},
        FaultCase{"length_write", Fault::kLengthWrite}, FaultCase{"write", Fault::kWrite},
        FaultCase{"short_write", Fault::kShortWrite},
        FaultCase{"second_write", Fault::kWriteSecond},
        FaultCase{"write_refused", Fault::kWriteRefused}, FaultCase{"flush", Fault::kFlush},
        FaultCase{"close_write", Fault::kCloseWrite, Outcome::kCorrected},
        FaultCase{"write_and_restore", Fault::kWriteAndRestore, Outcome::kNotRestored}),
    test::CaseName());

// A write the file size limit refuses (as `ulimit -f` sets it) stores nothing: the file
// is as it was, and the run says why the repair failed, never that it is torn.
TEST(HostileFolderTest, AWriteBeyondTheFileSizeLimitLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        bool badHeader;  // the header, below the limit, is written before the checksum
    };
    for (const Case& c : {Case{"checksum", false}, Case{"header_and_checksum", true}}) {
        SCOPED_TRACE(c.name);
        test::ProgramImage image;
        // With 1900 bytes of program the checksum at the file's end lies well past the limit of
        // 1024, while the header near the start lies below it.
        image.program.assign(1900, 0x30);
        image.program[0] = 0xBB;
        // The second byte decides the case: 0x06 makes the header need a repair as well, 0x6D
        // leaves only the checksum wrong.
        image.program[1] = c.badHeader ? 0x06 : 0x6D;
        image.wrongChecksum = true;
        const Bytes before = image.Build();
        const test::TempFolder folder;
        folder.Write("BIG.8xp", before);
        test::RecordingFrontEnd ui;
        // Set only after the test file is written, since that write would itself go past the
        // limit. The optional lets the limit be lifted at a chosen point, before the checks.
        std::optional<test::FileSizeLimit> limit(1024);
        ASSERT_TRUE(limit->set());
        const RunSummary summary = FolderRun(folder.text(), {}, ui, SystemHost());
        limit.reset();
        // In the second case the header write succeeds before the checksum write is refused, so
        // equality here means that the header was put back.
        EXPECT_EQ(folder.Read("BIG.8xp"), before);
        EXPECT_EQ(ui.Outcomes(), std::vector<Outcome>{Outcome::kFailed});
        EXPECT_EQ(ui.errors,
                  Lines{"An error occurred: File too large\n" + folder.text() + "BIG.8xp"});
        EXPECT_EQ(summary.failed(), 1);
    }
}

// Every entry but target.bin has the right extension, so the kind of entry must decide. Only
// GOOD.8xp may be opened.
TEST(HostileFolderTest, EntriesThatAreNotProgramFilesAreLeftOut) {
    const test::TempFolder folder;
    const fs::path p = folder.path();
    folder.Write("GOOD.8xp", test::FaultyProgram());
    // A faulty program under another extension: it would be repaired if names were not looked at,
    // so its bytes are compared at the end.
    folder.Write("target.bin", test::FaultyProgram());
    // Opening a pipe for reading blocks until a writer comes, and none does here, so a run that
    // opened it would hang.
    ASSERT_EQ(::mkfifo((p / "PIPE.8xp").c_str(), 0600), 0);
    fs::create_directory(p / "FOLDER.8xp");
    fs::create_symlink(p / "nowhere", p / "DANGLING.8xp");
    // A link to itself, which cannot be resolved: asking for its target's status gives an error
    // rather than a file type.
    fs::create_symlink(p / "LOOP.8xp", p / "LOOP.8xp");
    fs::create_symlink(p / "FOLDER.8xp", p / "TOFOLDER.8xp");
    fs::create_symlink("/dev/null", p / "DEVICE.8xp");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (p / "SOCKET.8xp").c_str());
    // It is bind() that makes the socket's entry in the folder; the descriptor stays open until
    // the run is over.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    test::RecordingFrontEnd ui;
    ui.verbose = true;

    const RunSummary summary = FolderRun(folder.text(), {.verbose = true}, ui, SystemHost());
    ::close(sock);

    EXPECT_EQ(ui.ScannedPaths(), (Lines{folder.text() + "GOOD.8xp"}));
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(summary.repaired(), 1);
    EXPECT_TRUE(fs::is_fifo(p / "PIPE.8xp"));
    EXPECT_EQ(folder.Read("target.bin"), test::FaultyProgram());
}

// Shrinking cuts the end off and growing adds zero bytes; the comparison at the end of the next
// test counts on both.
void Resize(const fs::path& file, std::uintmax_t size) {
    fs::resize_file(file, size);
}

// Each case lets a hook change B.8xp at a set moment, then checks the message, the neighbours and
// that B holds just what the hook left there.
TEST(HostileFolderTest, FileChangedUnderTheRunIsReportedAndLeftAsItWasMade) {
    struct Case {
        const char* name;
        bool beforeRead;  // else between the read and the write
        // Gets the full path of B.8xp and runs inside the host, right before the chosen open.
        std::function<void(const fs::path&)> change;
        // The first line only; the path is added after a line break when the expected text is
        // built.
        const char* error;  // nullptr: no error box
        const char* line;   // a line the run logs for the file, or nullptr
    };
    const Case cases[] = {
        {"deleted", true, [](const fs::path& f) { fs::remove(f); },
         "An error occurred: No such file or directory", nullptr},
        {"replaced_by_pipe", true,
         [](const fs::path& f) {
             // The name must be free first, as mkfifo() fails on one that exists.
             fs::remove(f);
             ::mkfifo(f.c_str(), 0600);
         },
         "An error occurred: Not a regular file.", nullptr},
        {"shrunk_below_limit", true, [](const fs::path& f) { Resize(f, 10); }, nullptr,
         " is too short to contain a TI83+ program."},
        {"grown_past_limit", true, [](const fs::path& f) { Resize(f, 70000); }, nullptr,
         " is too large to contain a TI83+ program."},
        {"shrunk_before_write", false, [](const fs::path& f) { Resize(f, 78); },
         "An error occurred: The file changed while it was being checked.", nullptr},
        {"grown_before_write", false, [](const fs::path& f) { Resize(f, 200); },
         "An error occurred: The file changed while it was being checked.", nullptr},
        {"byte_changed_in_place_before_write", false,
         [](const fs::path& f) {
             // Opening for both reading and writing keeps the contents; for writing alone it would
             // empty the file. One byte at 60 changes and the length does not, so the size cannot
             // give the change away.
             std::fstream file(f, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(60);
             file.put('\x7F');
         },
         "An error occurred: The file changed while it was being checked.", nullptr},
        {"replaced_before_write", false,
         [](const fs::path& f) {
             // Same length again, but a different file: it is written under another name and
             // renamed over B, so whatever was read before belongs to a file no longer there.
             Bytes other = test::FaultyProgram();
             other[60] = 0x7F;
             test::WriteFile(f.parent_path() / ".t", other);
             fs::rename(f.parent_path() / ".t", f);
         },
         "An error occurred: The file changed while it was being checked.", nullptr},
        {"replaced_by_link_before_write", false,
         [](const fs::path& f) {
             // The link leads to A.8xp, a real program that is already repaired by then. Following
             // it would mean writing to A under B's name.
             fs::remove(f);
             fs::create_symlink(f.parent_path() / "A.8xp", f);
         },
         "An error occurred: Too many levels of symbolic links", nullptr},
        {"deleted_before_write", false, [](const fs::path& f) { fs::remove(f); },
         "An error occurred: No such file or directory", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder;
        for (const char* name : {"A.8xp", "B.8xp", "C.8xp"}) {
            folder.Write(name, test::FaultyProgram());
        }
        const fs::path b = folder.path() / "B.8xp";
        // Another program changes the file just before Quarvane opens it.
        test::FaultyHost host(SystemHost());
        // The hook is tied to one path and one operation. Before the read open, the run sees only
        // the changed file; before the write open, it has already judged the old contents.
        host.Before(b.string(), c.beforeRead ? test::Op::kOpenRead : test::Op::kOpenWrite,
                    [&] { c.change(b); });
        test::RecordingFrontEnd ui;
        ui.verbose = true;

        FolderRun(folder.text(), {.verbose = true}, ui, host);

        // Stays empty when the case expects no error, so an unexpected message fails the
        // comparison too.
        Lines errors;
        if (c.error != nullptr) {
            errors.push_back(std::string(c.error) + '\n' + b.string());
        }
        EXPECT_EQ(ui.errors, errors);
        if (c.line != nullptr) {
            EXPECT_NE(std::find(ui.lines.begin(), ui.lines.end(), "File " + b.string() + c.line),
                      ui.lines.end());
        }
        EXPECT_EQ(folder.Read("A.8xp"), test::RepairedProgram());
        EXPECT_EQ(folder.Read("C.8xp"), test::RepairedProgram());
        // Deleted files, pipes and links have no contents to compare. The link needs its own test,
        // as is_regular_file() follows it to A.8xp and says yes.
        if (fs::is_regular_file(b) && !fs::is_symlink(b)) {
            const Bytes now = test::ReadFile(b);
            Bytes made = test::FaultyProgram();
            // Redoes the resize on the original bytes: at 78 the end is cut, at 200 zeros are
            // added, and for an unchanged length nothing happens.
            made.resize(now.size());
            // The size test keeps the file cut to 10 bytes from being read at 60. Only the value
            // the hooks write is accepted as a change there.
            if (now.size() > 60 && now[60] == 0x7F) {
                made[60] = 0x7F;
            }
            EXPECT_EQ(now, made) << "the file is as the other program left it";
        }
        EXPECT_EQ(ui.lines.back(), "Finished.");
    }
}

// The files of a listed folder are opened relative to it: when another program moves
// the folder away during the run and puts another in its place, the run goes on in the
// folder it listed and never touches the newcomer.
TEST(HostileFolderTest, AFolderMovedDuringTheRunIsTheOneTheRunGoesOnIn) {
    // The listed folder lies one level down, so it can be renamed while the temporary folder
    // itself stays where it is.
    const test::TempFolder root;
    const fs::path listed = root.path() / "Calc";
    const fs::path moved = root.path() / "Moved";
    fs::create_directory(listed);
    for (const char* name : {"A.8xp", "B.8xp", "C.8xp"}) {
        test::WriteFile(listed / name, test::FaultyProgram());
    }
    Bytes newcomer = test::FaultyProgram();
    // Makes the newcomers differ from the original files, so that a mix-up between the two folders
    // shows in the bytes.
    newcomer[60] = 0x7F;
    test::FaultyHost host(SystemHost());
    // At this moment A is done, B has been read but not yet opened for writing, and C has not been
    // opened. Both the rest of a begun repair and a whole later one must land in the moved folder.
    host.Before((listed / "B.8xp").string(), test::Op::kOpenWrite, [&] {
        // The rename has to come first, to free the name for the new folder.
        fs::rename(listed, moved);
        fs::create_directory(listed);
        for (const char* name : {"B.8xp", "C.8xp"}) {
            test::WriteFile(listed / name, newcomer);
        }
    });
    test::RecordingFrontEnd ui;

    const RunSummary summary = FolderRun(listed.string() + "/", {}, ui, host);

    // Three repairs, though B and C no longer lie under the path that was given.
    EXPECT_EQ(summary.repaired(), 3);
    EXPECT_TRUE(ui.errors.empty());
    for (const char* name : {"A.8xp", "B.8xp", "C.8xp"}) {
        EXPECT_EQ(test::ReadFile(moved / name), test::RepairedProgram()) << name;
    }
    EXPECT_EQ(test::ReadFile(listed / "B.8xp"), newcomer);
    EXPECT_EQ(test::ReadFile(listed / "C.8xp"), newcomer);
}

TEST(HostileFolderTest, OddNamesAreCarriedThroughExactly) {
    const test::TempFolder folder;
    // Quotes, a line break, a leading dash, a backslash, shell characters, letters outside ASCII
    // and an extension in capitals: each would suffer from quoting, splitting or conversion on the
    // way.
    const Lines names = {"with space.8xp", "quote\"s.8xp",        "it's.8xp",    "new\nline.8xp",
                         "-dash.8xp",      "back\\slash.8xp",     "Größe ü.8xp", "日本語.8XP",
                         "star*.8xp",      "semi;colon $HOME.8xp"};
    for (const std::string& name : names) {
        folder.Write(name, test::FaultyProgram());
    }
    test::RecordingFrontEnd ui;
    ui.verbose = true;

    const RunSummary summary = FolderRun(folder.text(), {.verbose = true}, ui, SystemHost());

    Lines expected;
    for (const std::string& name : names) {
        expected.push_back(folder.text() + name);
    }
    // The run goes by byte order, not by a language's rules: "-dash.8xp" comes first, "Größe
    // ü.8xp" before "back\slash.8xp", and the Japanese name last, as its first byte is above all
    // ASCII.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ui.ScannedPaths(), expected);
    EXPECT_EQ(summary.repaired(), static_cast<std::int32_t>(names.size()));
    for (const std::string& name : names) {
        EXPECT_EQ(folder.Read(name), test::RepairedProgram()) << name;
    }
    EXPECT_TRUE(ui.errors.empty());
}

// A hundred thousand entries that do not match surround three that do; the summary must count the
// three alone.
TEST(HostileFolderTest, HugeFolderWithFewMatches) {
    const test::TempFolder folder;
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/n%06d.txt", i);
        // Plain open() makes each empty file with little work. The descriptor is closed in the
        // same turn, or the process would soon run out of them.
        const int fd = ::open((folder.path().string() + name).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // One extension is in capitals, so matching must ignore case.
    for (const char* name : {"X1.8xp", "X2.8XP", "X3.8xp"}) {
        folder.Write(name, test::FaultyProgram());
    }
    test::RecordingFrontEnd ui;
    const RunSummary summary = FolderRun(folder.text(), {}, ui, SystemHost());
    EXPECT_EQ(summary.count(), 3);
    EXPECT_EQ(summary.repaired(), 3);
}

}  // namespace
}  // namespace quarvane
