// DoFile on the system host: what opening refuses, and that repairs happen in place.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "program_image.h"
#include "quarvane/do_file.h"
#include "recording_front_end.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

class HostTest : public ::testing::Test {
  protected:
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
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(test::ReadFile(file), test::RepairedProgram());
}

TEST_F(HostTest, ReadOnlySoundFileGivesNoError) {
    const fs::path file = folder.Write("OK.8xp", test::ProgramImage{}.Build());
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(Run(file), Outcome::kSound);
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(HostTest, ReadOnlyFaultyFileFailsAtTheWrite) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write to read-only files";
    }
    const fs::path file = folder.Write("RO.8xp", test::FaultyProgram());
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(Run(file), Outcome::kFailed);
    EXPECT_EQ(ui.errors,
              (std::vector<std::string>{"An error occurred: Permission denied\n" + file.string()}));
    EXPECT_EQ(test::ReadFile(file), test::FaultyProgram());
}

TEST_F(HostTest, MissingFileIsNotCreated) {
    const fs::path file = folder.path() / "GONE.8xp";
    EXPECT_EQ(Run(file, {.verbose = true}), Outcome::kFailed);
    EXPECT_EQ(ui.lines, (std::vector<std::string>{"Scanning file " + file.string()}));
    EXPECT_EQ(ui.errors, (std::vector<std::string>{
                             "An error occurred: No such file or directory\n" + file.string()}));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(HostTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const fs::path pipe = folder.path() / "PIPE.8xp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path sub = folder.path() / "SUB.8xp";
    fs::create_directory(sub);
    const fs::path socketPath = folder.path() / "SOCK.8xp";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const std::pair<fs::path, const char*> cases[] = {
        {pipe, "An error occurred: Not a regular file."},
        {"/dev/null", "An error occurred: Not a regular file."},
        {sub, "An error occurred: Is a folder, not a program file."},
        {socketPath, "An error occurred: No such device or address"},
    };
    for (const auto& [path, error] : cases) {
        ui = {};
        EXPECT_EQ(Run(path), Outcome::kFailed) << path;
        EXPECT_EQ(ui.errors, (std::vector<std::string>{std::string(error) + "\n" + path.string()}))
            << path;
    }
    ::close(sock);
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(HostTest, ReadsThroughALinkButNeverWritesThroughIt) {
    const test::TempFolder outside;
    const fs::path target = outside.Write("profile", test::FaultyProgram());
    const fs::path link = folder.path() / "LINK.8xp";
    fs::create_symlink(target, link);

    EXPECT_EQ(Run(link), Outcome::kLink);

    EXPECT_EQ(ui.lines, (std::vector<std::string>{
                            "File " + link.string() + " has an invalid checksum!",
                            "File " + link.string() + " has an invalid ion header!",
                            "File " + link.string() + " is a link and was left as it is."}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFile(target), test::FaultyProgram());
}

TEST_F(HostTest, OpeningToWriteRefusesALink) {
    const fs::path target = folder.Write("real.bin", test::FaultyProgram());
    const fs::path link = folder.path() / "LINK.8xp";
    fs::create_symlink(target, link);
    EXPECT_TRUE(SystemHost().IsLink(link.string()));
    EXPECT_FALSE(SystemHost().IsLink(target.string()));
    EXPECT_THROW(SystemHost().OpenForWriting(link.string()), FileError);
    EXPECT_NO_THROW(SystemHost().OpenForReading(link.string()));
}

}  // namespace
}  // namespace quarvane
