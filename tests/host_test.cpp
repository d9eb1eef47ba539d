// DoFile on the system host: what opening refuses, and that repairs happen in place;
// and a walk that holds its folders, so that no swap of a folder or a link sends a
// write outside the tree that was named.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include "case_name.h"
#include "faulty_host.h"
#include "program_image.h"
#include "quarvane/do_file.h"
#include "quarvane/folder_run.h"
#include "quarvane/program_file.h"
#include "quarvane/read_ahead.h"
#include "quarvane/stamp_rule.h"
#include "recording_front_end.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Gives each test a temporary folder and a recording front end of its own, so files and recorded
// messages cannot leak from one test into the next.
class HostTest : public ::testing::Test {
  protected:
    // Verbosity lives both in the flags and in the front end, so it is copied across before the
    // call. Messages pile up in ui from one call to the next; a test that calls this more than
    // once must clear ui in between.
    Outcome Run(const fs::path& path, RunFlags flags = {}) {
        ui.verbose = flags.verbose;
        return DoFile(path.string(), ui, flags, SystemHost());
    }

    test::TempFolder folder;
    test::RecordingFrontEnd ui;
};

TEST_F(HostTest, RepairsInPlaceKeepingTheFileItself) {
    const fs::path file = folder.Write("GAME.8XP", test::FaultyProgram());
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    EXPECT_EQ(Run(file), Outcome::kCorrected);

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The same inode number shows that the repair was written into the existing file. Writing a
    // new file and renaming it over the old one would give the right bytes but fail here, and
    // would cut the file off from its other hard links.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(test::ReadFile(file), test::RepairedProgram());
}

TEST_F(HostTest, ReadOnlySoundFileGivesNoError) {
    const fs::path file = folder.Write("OK.8xp", test::ProgramImage{}.Build());
    // Without write permission, an open for writing would be refused to an ordinary user, so a
    // sound result with no error shows that a sound file is only read.
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(Run(file), Outcome::kSound);
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(HostTest, ReadOnlyFaultyFileFailsAtTheWrite) {
    // Permission bits do not stop root, so the write would succeed and the expected failure would
    // never come.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write to read-only files";
    }
    const fs::path file = folder.Write("RO.8xp", test::FaultyProgram());
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(Run(file), Outcome::kFailed);
    // An error is one string: the reason, a line break, then the path. The reason here is the
    // system's own text for a refused permission.
    EXPECT_EQ(ui.errors,
              (std::vector<std::string>{"An error occurred: Permission denied\n" + file.string()}));
    EXPECT_EQ(test::ReadFile(file), test::FaultyProgram());
}

TEST_F(HostTest, MissingFileIsNotCreated) {
    const fs::path file = folder.path() / "GONE.8xp";
    // Verbose is on to show the order of events: the scanning line is logged before the open is
    // tried, so it appears even for a file that is not there.
    EXPECT_EQ(Run(file, {.verbose = true}), Outcome::kFailed);
    EXPECT_EQ(ui.lines, (std::vector<std::string>{"Scanning file " + file.string()}));
    EXPECT_EQ(ui.errors, (std::vector<std::string>{
                             "An error occurred: No such file or directory\n" + file.string()}));
    // Catches an open that would create the file, which would leave an empty one behind after the
    // failure.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(HostTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const fs::path pipe = folder.path() / "PIPE.8xp";
    // No process has the other end of this pipe open, so a plain blocking open for reading would
    // wait for ever. If that happened the test would hang rather than fail an expectation.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path sub = folder.path() / "SUB.8xp";
    fs::create_directory(sub);
    const fs::path socketPath = folder.path() / "SOCK.8xp";
    // Binding the socket is what makes its entry in the folder. Nothing listens on it; it is there
    // only to be opened as if it were a file.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to fit in sun_path with its closing zero. A longer one would be cut here and
    // the socket bound under a different name from the one the case below opens.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // The first three reasons are the program's own wording, with a separate one for folders. The
    // socket's is the system's text for ENXIO, because there the open itself fails and no handle
    // is left whose type could be checked.
    const std::pair<fs::path, const char*> cases[] = {
        {pipe, "An error occurred: Not a regular file."},
        {"/dev/null", "An error occurred: Not a regular file."},
        {sub, "An error occurred: Is a folder, not a program file."},
        {socketPath, "An error occurred: No such device or address"},
    };
    for (const auto& [path, error] : cases) {
        // Clears the messages of the case before, since the comparison below expects exactly one
        // error.
        ui = {};
        EXPECT_EQ(Run(path), Outcome::kFailed) << path;
        EXPECT_EQ(ui.errors, (std::vector<std::string>{std::string(error) + "\n" + path.string()}))
            << path;
    }
    ::close(sock);
    // The refused pipe must still be a pipe, not removed or replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(HostTest, ReadsThroughALinkButNeverWritesThroughIt) {
    // A second temporary folder puts the link's target outside the folder that holds the link.
    const test::TempFolder outside;
    const fs::path target = outside.Write("profile", test::FaultyProgram());
    const fs::path link = folder.path() / "LINK.8xp";
    fs::create_symlink(target, link);

    EXPECT_EQ(Run(link), Outcome::kLink);

    // Both faults are reported under the link's name, which shows the target was read and checked
    // in full. Only then is the repair given up, with a line in the log rather than an error.
    EXPECT_EQ(ui.lines, (std::vector<std::string>{
                            "File " + link.string() + " has an invalid checksum!",
                            "File " + link.string() + " has an invalid ion header!",
                            "File " + link.string() + " is a link and was left as it is."}));
    // Two ways of going wrong are ruled out: replacing the link with a repaired regular file, and
    // writing through it into the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFile(target), test::FaultyProgram());
}

TEST_F(HostTest, OpeningToWriteRefusesALink) {
    // The target is an ordinary writable file in the same folder, so the refusal below can come
    // only from the name being a link.
    const fs::path target = folder.Write("real.bin", test::FaultyProgram());
    const fs::path link = folder.path() / "LINK.8xp";
    fs::create_symlink(target, link);
    // The question is about the name itself and not about what it leads to: the link answers yes,
    // its target no.
    EXPECT_TRUE(SystemHost().IsLink(link.string()));
    EXPECT_FALSE(SystemHost().IsLink(target.string()));
    EXPECT_THROW(SystemHost().OpenForWriting(link.string()), FileError);
    EXPECT_NO_THROW(SystemHost().OpenForReading(link.string()));
}

// A stamp names the file a name leads to and moves when it changes; a hard link has
// its twin's. A handle vouches for a file changed well before its open (this test's
// own program) with the stamp its folder gives.
TEST_F(HostTest, StampsFollowTheFileAndItsChanges) {
    const fs::path file = folder.Write("A.8xp", test::FaultyProgram());
    fs::create_hard_link(file, folder.path() / "B.8xp");
    const std::unique_ptr<FolderHandle> held = SystemHost().OpenFolder(folder.text()).folder;
    ASSERT_TRUE(held);
    const std::optional<FileStamp> a = held->StampOf("A.8xp");
    // Two empty optionals compare equal, so without this check the comparison with the twin's
    // stamp could pass with no stamp at all.
    ASSERT_TRUE(a);
    EXPECT_EQ(a->length, static_cast<std::int64_t>(test::FaultyProgram().size()));
    EXPECT_EQ(held->StampOf("B.8xp"), a);
    EXPECT_FALSE(held->StampOf("missing.8xp"));
    // The change goes in through one name and is looked for through the other. The new length of
    // 10 bytes is enough to make the stamp differ, even if the clock has not moved on since the
    // first write.
    test::WriteFile(file, Bytes(10, 0));
    EXPECT_NE(held->StampOf("B.8xp"), a);

    // On Linux this link leads to the running executable, a file that was finished before the test
    // began.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    const std::unique_ptr<FolderHandle> programs =
        SystemHost().OpenFolder(program.parent_path().string()).folder;
    ASSERT_TRUE(programs);
    const std::unique_ptr<FileHandle> in = programs->OpenForReading(program.filename());
    // Guards the next comparison in the same way: an empty stamp on both sides would count as
    // equal.
    ASSERT_TRUE(in->Stamp());
    EXPECT_EQ(in->Stamp(), programs->StampOf(program.filename()));
    in->Close();
}

// A file open for reading is measured by the read of its bytes into a room one byte
// longer than the largest file checked: a file that fits is read whole at once, and no
// stamp is given after that read; one that fills the room is measured as it is now
// (grown since its open, or since its length was asked); what is no regular file is
// refused as such. The run judges each as its length says.
TEST_F(HostTest, TheReadThatTakesAFilesBytesMeasuresIt) {
    constexpr auto kLongest = static_cast<std::size_t>(layout::kMaxFileLength);
    const auto grow = [](std::size_t to) {
        return [to](const fs::path& file, FileHandle&) { fs::resize_file(file, to); };
    };
    const auto askLengthThenGrow = [](std::size_t to) {
        return [to](const fs::path& file, FileHandle& in) {
            EXPECT_EQ(in.Length(), 100) << "its length as its open found it";
            fs::resize_file(file, to);
        };
    };
    struct Case {
        const char* name;
        std::optional<Bytes> bytes;  // none: `kind` makes it
        std::function<void(const fs::path&)> kind;
        std::function<void(const fs::path&, FileHandle&)> afterOpen;
        std::int64_t length;  // as measured; -1: refused with `error`
        bool read;
        const char* error;
        Outcome outcome;
    };
    const Case cases[] = {
        {"empty", Bytes{}, {}, {}, 0, true, nullptr, Outcome::kTooShort},
        {"shortest",
         test::FileOfLength(layout::kMinLength),
         {},
         {},
         layout::kMinLength,
         true,
         nullptr,
         Outcome::kSound},
        {"one_byte_short",
         test::FileOfLength(layout::kMinLength - 1),
         {},
         {},
         layout::kMinLength - 1,
         true,
         nullptr,
         Outcome::kTooShort},
        {"sound",
         test::ProgramImage{}.Build(),
         {},
         {},
         static_cast<std::int64_t>(test::ProgramImage{}.Build().size()),
         true,
         nullptr,
         Outcome::kSound},
        {"longest",
         test::FileOfLength(kLongest),
         {},
         {},
         layout::kMaxFileLength,
         true,
         nullptr,
         Outcome::kSound},
        {"one_byte_more",
         test::FileOfLength(kLongest + 1),
         {},
         {},
         layout::kMaxFileLength + 1,
         false,
         nullptr,
         Outcome::kTooLarge},
        {"far_too_large",
         Bytes(3 * kLongest, 0x2A),
         {},
         {},
         3 * layout::kMaxFileLength,
         false,
         nullptr,
         Outcome::kTooLarge},
        {"grown_after_its_open",
         Bytes(100, 0x2A),
         {},
         grow(kLongest + 7),
         layout::kMaxFileLength + 7,
         false,
         nullptr,
         Outcome::kTooLarge},
        {"grown_after_its_length_was_asked",
         Bytes(100, 0x2A),
         {},
         askLengthThenGrow(kLongest + 7),
         layout::kMaxFileLength + 7,
         false,
         nullptr,
         Outcome::kTooLarge},
        {"folder",
         std::nullopt,
         [](const fs::path& f) { fs::create_directory(f); },
         {},
         -1,
         false,
         "Is a folder, not a program file.",
         Outcome::kFailed},
        {"pipe",
         std::nullopt,
         [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         {},
         -1,
         false,
         "Not a regular file.",
         Outcome::kFailed},
        {"empty_device",
         std::nullopt,
         [](const fs::path& f) { fs::create_symlink("/dev/null", f); },
         {},
         -1,
         false,
         "Not a regular file.",
         Outcome::kFailed},
        {"endless_device",
         std::nullopt,
         [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         {},
         -1,
         false,
         "Not a regular file.",
         Outcome::kFailed},
    };
    std::vector<std::uint8_t> room(kLongest + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder here;
        const fs::path file = here.path() / "FILE.8xp";
        if (c.bytes) {
            test::WriteFile(file, *c.bytes);
        } else {
            c.kind(file);
        }
        const std::unique_ptr<FolderHandle> held = SystemHost().OpenFolder(here.text()).folder;
        ASSERT_TRUE(held);
        const std::unique_ptr<FileHandle> in = held->OpenForReading("FILE.8xp");
        if (c.afterOpen) {
            c.afterOpen(file, *in);
        }
        if (c.error != nullptr) {
            try {
                in->MeasureReading(room);
                ADD_FAILURE() << "measured";
            } catch (const FileError& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        } else {
            const Measured measured = in->MeasureReading(room);
            EXPECT_EQ(measured.length, c.length);
            EXPECT_EQ(measured.read, c.read);
            if (measured.read) {
                EXPECT_EQ(Bytes(room.begin(), room.begin() + measured.length), *c.bytes);
            }
            EXPECT_EQ(in->Length(), c.length);
            if (!c.afterOpen) {
                EXPECT_FALSE(in->Stamp()) << "a stamp after the read would not vouch for it";
            }
            in->Close();
        }
        ui = {};
        EXPECT_EQ(Run(file), c.outcome);
        if (c.error != nullptr) {
            EXPECT_EQ(ui.errors,
                      (std::vector<std::string>{"An error occurred: " + std::string(c.error) +
                                                "\n" + file.string()}));
        }
    }
}

// A folder of many entries is listed whole, each entry once, in arrays made at its
// size rather than grown by doubling (which would leave room for 8,192 entries, and
// twice the long names' bytes).
// Whether a folder is on ext4, where leases are kept; why not, when it is not.
std::string NotOnExt4(const fs::path& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) {
        return std::strerror(errno);
    }
    constexpr decltype(info.f_type) kExt4 = 0xEF53;
    return info.f_type == kExt4
               ? std::string()
               : "not on ext4 (file system magic " + std::to_string(info.f_type) + ")";
}

// A folder on ext4: the temporary folder when it is on ext4, else, for root, an ext4
// image made in it and mounted; `why` says why there is none.
class Ext4Folder {
  public:
    explicit Ext4Folder(const test::TempFolder& temp) : path_(temp.path()) {
        why = NotOnExt4(path_);
        if (why.empty()) {
            return;
        }
        const fs::path image = temp.path() / "ext4.img";
        const fs::path mount = temp.path() / "ext4";
        fs::create_directory(mount);
        const std::string made = "truncate -s 16M '" + image.string() + "' && mkfs.ext4 -q -F '" +
                                 image.string() + "' && mount -o loop '" + image.string() + "' '" +
                                 mount.string() + "' 2>/dev/null";
        if (::geteuid() != 0 || std::system(made.c_str()) != 0) {
            why = "the temporary folder is " + why + ", and no ext4 image could be mounted";
            return;
        }
        mounted_ = mount;
        path_ = mount;
        why = NotOnExt4(path_);
    }
    ~Ext4Folder() {
        if (!mounted_.empty()) {
            EXPECT_EQ(std::system(("umount '" + mounted_.string() + "'").c_str()), 0);
        }
    }
    Ext4Folder(const Ext4Folder&) = delete;
    Ext4Folder& operator=(const Ext4Folder&) = delete;

    fs::path Write(const std::string& name, const Bytes& bytes) const {
        test::WriteFile(path_ / name, bytes);
        return path_ / name;
    }

    std::string why;

  private:
    fs::path path_;
    fs::path mounted_;
};

// On ext4, as the file's owner, a file open for writing is held against other openers
// in the ordinary case (so that a refusal caused by a descriptor of the program's own
// would show here); another descriptor open on the file makes the system refuse; an
// open by anyone during the hold, even one that does not wait, is noted.
TEST_F(HostTest, AFileOpenForWritingIsHeldAgainstOtherOpeners) {
    const Ext4Folder ext4(folder);
    if (!ext4.why.empty()) {
        GTEST_SKIP() << ext4.why;
    }
    const fs::path file = ext4.Write("GAME.8XP", test::FaultyProgram());
    {
        const auto out = SystemHost().OpenForWriting(file.string());
        ASSERT_TRUE(out->Hold());
        EXPECT_TRUE(out->HeldAlone());
        const int other = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(other, -1);
        EXPECT_EQ(errno, EWOULDBLOCK);
        EXPECT_FALSE(out->HeldAlone());
        out->Release();
        out->Close();
    }
    const int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto out = SystemHost().OpenForWriting(file.string());
    EXPECT_FALSE(out->Hold()) << "another descriptor is open";
    EXPECT_TRUE(out->HeldAlone());
    out->Close();
    ::close(reader);
}

// Another program opens the file while the repair is being written: one that does
// not wait is refused, and one that waits sees the file only once the repair has been
// put back; the file is reported changed, and holds what it held.
TEST_F(HostTest, AnotherProgramOpeningDuringTheRepairMakesItBePutBack) {
    const Ext4Folder ext4(folder);
    if (!ext4.why.empty()) {
        GTEST_SKIP() << ext4.why;
    }
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "waits" : "does_not_wait");
        const fs::path file = ext4.Write("GAME.8XP", test::FaultyProgram());
        int seen[2];
        ASSERT_EQ(::pipe(seen), 0);
        pid_t child = -1;
        test::FaultyHost host(SystemHost());
        host.Before(file.string(), test::Op::kWrite, [&] {
            if (child != -1) {
                return;  // the second write, or putting the bytes back
            }
            child = ::fork();
            if (child == 0) {  // reads the file whole into the pipe, or says it may not
                // Another program's: none of the descriptors the run holds.
                for (int fd = 3; fd < 1024; ++fd) {
                    if (fd != seen[1]) {
                        ::close(fd);
                    }
                }
                const int in = ::open(file.c_str(), O_RDONLY | (waits ? 0 : O_NONBLOCK));
                if (in < 0) {
                    ::_exit(errno == EWOULDBLOCK ? 3 : 4);
                }
                char bytes[4096];
                const ssize_t got = ::read(in, bytes, sizeof bytes);
                ::_exit(got > 0 && ::write(seen[1], bytes, static_cast<std::size_t>(got)) == got
                            ? 0
                            : 5);
            }
            if (!waits) {
                int status = 0;
                ::waitpid(child, &status, 0);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
                return;
            }
            // Until the child waits in its open, the lease shows no break.
            for (std::string locks; locks.find("BREAKING") == std::string::npos;) {
                std::ifstream in("/proc/locks");
                locks.assign(std::istreambuf_iterator<char>(in), {});
                std::this_thread::yield();
            }
        });

        EXPECT_EQ(DoFile(file.string(), ui, {}, host), Outcome::kChanged);
        EXPECT_EQ(test::ReadFile(file), test::FaultyProgram());
        ASSERT_NE(child, -1);
        if (waits) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            ::close(seen[1]);
            Bytes read(4096);
            const ssize_t got = ::read(seen[0], read.data(), read.size());
            read.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
            EXPECT_EQ(read, test::FaultyProgram()) << "it saw the bytes put back";
        } else {
            ::close(seen[1]);
        }
        ::close(seen[0]);
        ASSERT_FALSE(ui.failures.empty());
        EXPECT_EQ(ui.failures.back().description, "The file changed while it was being checked.");
    }
}

// A folder's listing is read in one pass whatever its size: thousands of entries, some
// with names too long for a record, all come back whole.
TEST_F(HostTest, AFolderOfManyEntriesIsListedWhole) {
    constexpr int kFiles = 5000;
    constexpr int kLong = 50;  // of them with names too long for a record
    std::size_t longBytes = 0;
    for (int i = 0; i < kFiles; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, i < kLong ? "P%05d with a longer name.8xp" : "P%05d.8xp",
                      i);
        longBytes += i < kLong ? std::strlen(name) : 0;
        ::close(::open((folder.path() / name).c_str(), O_CREAT | O_WRONLY, 0600));
    }
    fs::create_directory(folder.path() / "sub");

    const FolderListing listing = SystemHost().ListFolder(folder.text());

    EXPECT_EQ(listing.error, "");
    std::set<std::string> names;
    for (const FolderEntry& entry : listing.entries) {
        names.emplace(entry.name);
    }
    EXPECT_EQ(listing.entries.size(), kFiles + 1u);
    EXPECT_EQ(names.size(), kFiles + 1u);
    EXPECT_TRUE(names.contains("P04999.8xp"));
    EXPECT_EQ(listing.folderIds.size(), 1u);
    std::size_t listedLongBytes = 0;
    for (const std::string& name : names) {
        listedLongBytes += name.size() > FolderEntries::kShortName ? name.size() : 0;
    }
    EXPECT_EQ(listedLongBytes, longBytes);
    EXPECT_TRUE(names.contains("P00049 with a longer name.8xp"));
}

// A held folder lists all its entries whenever it is listed, not only the first time,
// and knows each folder it holds by the identity the folder's own open finds.
TEST_F(HostTest, AHeldFolderListsItsEntriesEachTime) {
    for (const char* file : {"A.8xp", "b.txt", ".hidden.8xp"}) {
        test::WriteFile(folder.path() / file, test::FaultyProgram());
    }
    fs::create_directory(folder.path() / "sub");
    struct stat sub {};
    ASSERT_EQ(::stat((folder.path() / "sub").c_str(), &sub), 0);
    const OpenedFolder opened = SystemHost().OpenFolder(folder.text());
    ASSERT_TRUE(opened.folder);

    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        const FolderListing listing = opened.folder->List([](const FolderEntry&) { return true; });
        EXPECT_EQ(listing.error, "");
        std::set<std::string> names;
        for (const FolderEntry& entry : listing.entries) {
            names.emplace(entry.name);
        }
        EXPECT_EQ(names, (std::set<std::string>{".hidden.8xp", "A.8xp", "b.txt", "sub"}));
        ASSERT_EQ(listing.folderIds.size(), 1u);
        EXPECT_EQ(listing.folderIds[0], (FileId{static_cast<std::uint64_t>(sub.st_dev),
                                                static_cast<std::uint64_t>(sub.st_ino)}));
    }
}

// Another user swaps a folder of the tree while a walk goes on: ROOT/top holds a/, b/
// and c/, one faulty program each, and ROOT/outside one more. Whatever is swapped, the
// walk writes only in the folders it listed, and never outside top.
struct SwapCase {
    const char* name;
    const char* at;  // the path below ROOT/ a hook runs before
    test::Op op;
    // Gets the path of ROOT and carries out the other user's change; it runs in the middle of the
    // walk.
    std::function<void(const fs::path& root)> swap;
    // Compared as a whole list, so the order must be the one in which the failures are reported.
    std::vector<std::string> failed;    // the folders reported, below ROOT/
    // Paths are those after the swap, so a file in a folder that was moved appears under its new
    // place. The order does not matter.
    std::vector<std::string> repaired;  // the files repaired, below ROOT/
};

class FolderSwapTest : public ::testing::TestWithParam<SwapCase> {};

// Missing parents are made as well, so a case can rebuild a whole tree from its deepest folders.
void MakeFolder(const fs::path& folder, const char* file, const Bytes& bytes) {
    fs::create_directories(folder);
    test::WriteFile(folder / file, bytes);
}

// A newcomer's program differs from the tree's, so that a write to it shows.
Bytes Newcomer() {
    Bytes bytes = test::FaultyProgram();
    bytes[60] = 0x7F;
    return bytes;
}

TEST_P(FolderSwapTest, TheWalkWritesOnlyInTheFoldersItListed) {
    const SwapCase& c = GetParam();
    // Each swap is tried with files read as the walk reaches them and with readers working ahead,
    // and the results must be the same.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read in turn");
        const test::TempFolder root;
        const fs::path r = root.path();
        for (const char* folder : {"a", "b", "c"}) {
            // The file is named after its folder in upper case: folder a gets A.8xp.
            const std::string name = std::string(1, static_cast<char>(std::toupper(*folder)));
            MakeFolder(r / "top" / folder, (name + ".8xp").c_str(), test::FaultyProgram());
        }
        // This folder lies under the same root as top, so the sweep at the end examines it too.
        MakeFolder(r / "outside", "O.8xp", test::FaultyProgram());
        test::FaultyHost faulty(SystemHost());
        faulty.Before(root.text() + c.at, c.op, [&] { c.swap(r); });
        // Reading ahead is laid over the faulty host, not beneath it, so its operations still pass
        // through the hook. It refers to the faulty host and so is declared after it.
        ReadAheadHost reading(faulty, {.largest = 70000, .readers = 2});
        // The cast gives both arms of the conditional a common type; the two host classes could
        // not otherwise be chosen between by reference.
        Host& host = ahead ? static_cast<Host&>(reading) : faulty;
        test::RecordingFrontEnd ui;

        const RunSummary summary = TreeRun(root.text() + "top/", {}, ui, host);

        std::vector<std::string> failed;
        for (const ErrorEvent& failure : ui.failures) {
            EXPECT_EQ(failure.description, "The folder changed while it was being checked.");
            // Cuts off the temporary root, whose name differs from run to run, leaving a path such
            // as top/b/ to compare with the case.
            failed.push_back(failure.path.substr(root.text().size()));
        }
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(summary.repaired(), static_cast<std::int32_t>(c.repaired.size()));
        // The iterator does not go into linked folders by default, so a link put at top/b does not
        // make the files of outside appear a second time.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(r)) {
            // is_regular_file looks through a link, so links have to be excluded separately.
            if (!entry.is_regular_file() || entry.is_symlink()) {
                continue;
            }
            const std::string file = entry.path().string().substr(root.text().size());
            const bool repaired =
                std::find(c.repaired.begin(), c.repaired.end(), file) != c.repaired.end();
            const Bytes bytes = test::ReadFile(entry.path());
            // A file that should not be repaired may hold either of the two untouched contents,
            // since some cases add newcomers. A repair written to the wrong place matches neither
            // and is caught wherever it landed.
            EXPECT_TRUE(repaired ? bytes == test::RepairedProgram()
                                 : bytes == test::FaultyProgram() || bytes == Newcomer())
                << file << (repaired ? " is not repaired" : " was written");
        }
    }
}

// A rename keeps the folder itself and changes only its name, so a handle opened earlier still
// leads to it afterwards.
void MoveAway(const fs::path& root, const char* folder, const char* to) {
    fs::rename(root / folder, root / to);
}

INSTANTIATE_TEST_SUITE_P(EverySwap, FolderSwapTest,
                         ::testing::Values(
                             // Between the parent's listing and the folder's open.
                             SwapCase{"by_a_link",
                                      "top/b/",
                                      test::Op::kOpenFolder,
                                      [](const fs::path& r) {
                                          MoveAway(r, "top/b", "b.away");
                                          // The target is taken relative to top, where the link
                                          // stands, so it leads to ROOT/outside. The link is
                                          // passed over without a report, and the real b, now out
                                          // of the tree, stays faulty.
                                          fs::create_directory_symlink("../outside", r / "top/b");
                                      },
                                      {},
                                      {"top/a/A.8xp", "top/c/C.8xp"}},
                             SwapCase{"by_another_folder",
                                      "top/b/",
                                      test::Op::kOpenFolder,
                                      [](const fs::path& r) {
                                          // The name leads to a real folder again, but not to the
                                          // one its parent listed. That difference is reported for
                                          // top/b/, and the walk still goes on to c.
                                          MoveAway(r, "top/b", "b.away");
                                          MakeFolder(r / "top/b", "B.8xp", Newcomer());
                                      },
                                      {"top/b/"},
                                      {"top/a/A.8xp", "top/c/C.8xp"}},
                             // The walk goes on in the tree it holds, wherever that went.
                             SwapCase{"the_named_tree_moved_and_replaced",
                                      "top/b/",
                                      test::Op::kOpenFolder,
                                      [](const fs::path& r) {
                                          // Folder b is opened from the held parent, not by its
                                          // full path, so it is found under moved. All three
                                          // programs are repaired there and no failure is
                                          // reported.
                                          MoveAway(r, "top", "moved");
                                          for (const char* folder : {"top/a", "top/b", "top/c"}) {
                                              MakeFolder(r / folder, "N.8xp", Newcomer());
                                          }
                                      },
                                      {},
                                      {"moved/a/A.8xp", "moved/b/B.8xp", "moved/c/C.8xp"}},
                             // Between the folder's listing and its files' opens.
                             SwapCase{"after_its_listing",
                                      "top/b/",
                                      test::Op::kListed,
                                      [](const fs::path& r) {
                                          // The same swap as by_another_folder, but later: b is
                                          // already held and listed, so its file is repaired in
                                          // b.away and nothing is reported.
                                          MoveAway(r, "top/b", "b.away");
                                          MakeFolder(r / "top/b", "B.8xp", Newcomer());
                                      },
                                      {},
                                      {"top/a/A.8xp", "b.away/B.8xp", "top/c/C.8xp"}}),
                         test::CaseName());

// The same for real: another thread swaps a folder and a link to a folder outside the
// tree, back and forth, while walks go on. Whatever either finds at any moment,
// nothing outside is written.
TEST(FolderSwapTest, ALinkSwappedInDuringTheWalkNeverLeadsOutside) {
    const test::TempFolder root;
    const fs::path top = root.path() / "top";
    MakeFolder(top / "m", "M.8xp", test::FaultyProgram());
    MakeFolder(root.path() / "outside", "O.8xp", test::FaultyProgram());
    fs::create_directory_symlink("../outside", top / "l");
    // A trial exchange finds out whether the file system supports it. If it works, m is now the
    // link and l the folder, which is no matter since the tests below treat both names alike.
    if (::renameat2(AT_FDCWD, (top / "m").c_str(), AT_FDCWD, (top / "l").c_str(),
                    RENAME_EXCHANGE) != 0) {
        GTEST_SKIP() << "this file system cannot exchange two names";
    }
    std::atomic<bool> done = false;
    std::atomic<int> swaps = 0;
    std::thread other([&] {
        // Each exchange is a single step, so both names exist at every moment and a walk can meet
        // either kind under either name, but never a gap.
        while (!done) {
            ::renameat2(AT_FDCWD, (top / "m").c_str(), AT_FDCWD, (top / "l").c_str(),
                        RENAME_EXCHANGE);
            ++swaps;
        }
    });
    // Goes on until both goals are met: at least 200 walks, and at least 1,000 exchanges, so that
    // fast walks cannot finish before the other thread has really got going.
    for (int run = 0; run < 200 || swaps < 1000; ++run) {
        // Puts a fault back for each walk to repair. Which name is the folder is unknown at this
        // moment, so both are written, and one write may itself land in outside as M.8xp. That is
        // why O.8xp, which the test never rewrites, is the file checked.
        test::WriteFile(top / "m" / "M.8xp", test::FaultyProgram());
        test::WriteFile(top / "l" / "M.8xp", test::FaultyProgram());
        test::RecordingFrontEnd ui;
        TreeRun(top.string() + "/", {}, ui, SystemHost());
        ASSERT_EQ(test::ReadFile(root.path() / "outside" / "O.8xp"), test::FaultyProgram())
            << "run " << run;
    }
    // The flag must be set before the join, or the other thread would loop for ever and the join
    // never return.
    done = true;
    other.join();
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// A stamp tells a file's bytes only once a change made after it would move it: its
// change time must lie a whole tick of the file clock (two seconds for a file system
// that keeps whole seconds) before the look, exactly at the boundary and no nearer.
TEST(StampRuleTest, AChangeTimeWithinATickOfTheLookMayStillChangeUnstamped) {
    constexpr std::int64_t kSecond = 1'000'000'000;
    constexpr std::int64_t kTick = 4'000'000;  // a coarse clock of 250 Hz
    constexpr std::int64_t kAsked = 100 * kSecond + 500'000'000;
    const struct {
        const char* name;
        std::int64_t changed;
        bool wholeSeconds;
        bool mayChange;
    } cases[] = {
        {"long_before", kAsked - kSecond, false, false},
        {"a_tick_before", kAsked - kTick, false, false},
        {"within_the_tick", kAsked - kTick + 1, false, true},
        {"at_the_look", kAsked, false, true},
        {"after_the_look", kAsked + 1, false, true},
        {"two_seconds_before", kAsked - 2 * kSecond, true, false},
        {"whole_second_before", 98 * kSecond, true, false},
        {"whole_second_within_two", 99 * kSecond, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MayChangeUnstamped(c.changed, c.wholeSeconds, kAsked, kTick), c.mayChange)
            << c.name;
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// A folder is the user's own to keep a portable copy's settings in only when the user
// both owns it and may write in it: /tmp, which everyone may write in, is not.
TEST(HostOwnFolderTest, AFolderIsOwnWhenTheUserOwnsItAndMayWriteInIt) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root owns the home rule instead; tools/as_user_tests.sh runs this";
    }
    const test::TempFolder mine;
    const std::string locked = (mine.path() / "locked").string();
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    const struct {
        std::string folder;
        bool own;
    } cases[] = {
        {mine.path().string(), true},
        {"/tmp", false},  // written by everyone, owned by root
        {"/", false},
        {locked, false},  // owned, but not to be written in
        {mine.path().string() + "/missing", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemHost().IsOwnFolder(c.folder), c.own) << c.folder;
    }
    ::chmod(locked.c_str(), 0700);
}

}  // namespace
}  // namespace quarvane
