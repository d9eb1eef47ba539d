// A repair as one unit: a program stopped between a repair's two writes leaves a file
// the next run repairs in full; a stop signal lets the repair in progress finish and
// ends the program before the next file, as the signal asked.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "faulty_host.h"
#include "program_image.h"
#include "quarvane/do_file.h"
#include "recording_front_end.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

// The state a stop between the two writes leaves: the header byte repaired, the
// checksum as it was.
Bytes Torn() {
    Bytes torn = test::FaultyProgram();
    const Bytes repaired = test::RepairedProgram();
    for (std::size_t i = 0; i + 2 < torn.size(); ++i) {
        torn[i] = repaired[i];
    }
    return torn;
}

std::string Name(int i) {
    std::string name = "P";
    name += std::to_string(i);
    name += ".8xp";
    return name;
}

// Each file of the folder is as it was or repaired whole; returns how many were repaired.
int RepairedOrUntouched(const test::TempFolder& folder, int files) {
    int repaired = 0;
    for (int i = 0; i < files; ++i) {
        const Bytes now = folder.Read(Name(i));
        EXPECT_TRUE(now == test::FaultyProgram() || now == test::RepairedProgram())
            << "P" << i << ".8xp is torn";
        repaired += now == test::RepairedProgram() ? 1 : 0;
    }
    return repaired;
}

void WriteFaultyFiles(const test::TempFolder& folder, int files) {
    for (int i = 0; i < files; ++i) {
        folder.Write(Name(i), test::FaultyProgram());
    }
}

// Whether a child has ended (it stays to be waited for).
bool Ended(int pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

TEST(StopTest, AStopBetweenTheTwoWritesLeavesAFileTheNextRunRepairsInFull) {
    const test::TempFolder folder;
    const std::string path = folder.Write("P.8xp", test::FaultyProgram()).string();
    ASSERT_EQ(Torn().size(), test::FaultyProgram().size());
    ASSERT_NE(Torn(), test::FaultyProgram()) << "the header is written first";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::FaultyHost host(SystemHost());
        int writes = 0;
        host.Before(path, test::Op::kWrite, [&writes] {
            if (++writes == 2) {
                ::raise(SIGKILL);
            }
        });
        test::RecordingFrontEnd ui;
        DoFile(path, ui, {}, host);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(test::ReadFile(path), Torn());

    test::RecordingFrontEnd ui;
    EXPECT_EQ(DoFile(path, ui, {}, SystemHost()), Outcome::kCorrected);
    EXPECT_EQ(ui.lines, (std::vector<std::string>{"File " + path + " has an invalid checksum!",
                                                  "File has been corrected."}));
    EXPECT_EQ(test::ReadFile(path), test::RepairedProgram());
}

// The log goes to a pipe: the program can get no further ahead of the test than the
// pipe holds, so the signal comes while most files are still to go.
TEST(StopTest, ATerminateDuringALargeRunLeavesNoTornFileAndEndsTheProgramByIt) {
    const test::TempFolder folder;
    constexpr int kFiles = 3000;
    WriteFaultyFiles(folder, kFiles);
    test::RunningProcess cli(QUARVANE_CLI, {folder.text()});
    ASSERT_TRUE(cli.ReadOutUntil("File has been corrected.\n"));

    ASSERT_EQ(::kill(cli.pid(), SIGTERM), 0);
    const int status = cli.Wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << "a shell shows 143";
    const int repaired = RepairedOrUntouched(folder, kFiles);
    EXPECT_GE(repaired, 1);
    EXPECT_LT(repaired, kFiles) << "stopped before its next file";
    const auto count = [&](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = cli.out.find(line); at != std::string::npos;
             at = cli.out.find(line, at + 1)) {
            ++n;
        }
        return static_cast<int>(n);
    };
    EXPECT_EQ(count("File has been corrected.\n"), repaired) << "every repair is logged";
    EXPECT_TRUE(cli.out.ends_with("Stopped: " + std::to_string(kFiles - repaired) +
                                  " files were not checked.\n"))
        << "the log ends whole, and says the run was stopped";
}

// With --json the cut folder's end and the summary say why and how much was left.
TEST(StopTest, AStoppedRunSaysSoInItsJson) {
    const test::TempFolder folder;
    constexpr int kFiles = 3000;
    WriteFaultyFiles(folder, kFiles);
    test::RunningProcess cli(QUARVANE_CLI, {"--json", folder.text()});
    ASSERT_TRUE(cli.ReadOutUntil("\"outcome\":\"corrected\""));

    ASSERT_EQ(::kill(cli.pid(), SIGINT), 0);
    const int status = cli.Wait();

    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    const int repaired = RepairedOrUntouched(folder, kFiles);
    std::istringstream lines(cli.out);
    std::vector<nlohmann::json> events;
    std::vector<nlohmann::json> clashes;  // the files checked all hold PROG
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json event = nlohmann::json::parse(line);
        (event.at("type") == "clash" ? clashes : events).push_back(std::move(event));
    }
    ASSERT_GE(events.size(), 2u);
    // A name clashes once two files hold it: the signal may come after the first.
    ASSERT_EQ(clashes.size(), repaired >= 2 ? 1u : 0u);
    if (!clashes.empty()) {
        EXPECT_EQ(clashes[0].at("paths").size(), static_cast<std::size_t>(repaired));
    }
    const nlohmann::json stop = {
        {"stopped", "signal"}, {"signal", "SIGINT"}, {"not_reached", kFiles - repaired}};
    for (const nlohmann::json& event : {events[events.size() - 2], events.back()}) {
        SCOPED_TRACE(event.dump());
        for (const auto& [key, value] : stop.items()) {
            EXPECT_EQ(event.at(key), value);
        }
        EXPECT_FALSE(event.contains("unlisted"));
        EXPECT_EQ(event.at("counts").at("files"), repaired);
    }
    EXPECT_EQ(events.back().at("type"), "summary");
    EXPECT_EQ(events[events.size() - 2].at("type"), "end");
}

TEST(StopTest, AnInterruptAtTheQuestionEndsTheProgramAtOnce) {
    const test::TempFolder folder;
    WriteFaultyFiles(folder, 2);
    test::RunningProcess cli(QUARVANE_CLI, {"--confirm", folder.text()});
    ASSERT_TRUE(cli.ReadErrUntil("Proceed? [y/n/c] "));

    ASSERT_EQ(::kill(cli.pid(), SIGINT), 0);
    while (!Ended(cli.pid())) {  // without an answer, its input still open
        ::usleep(1000);
    }
    const int status = cli.Wait();

    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(RepairedOrUntouched(folder, 2), 0);
}

// Whether a signal sent to the process waits to be taken.
bool Pending(int pid, int signal) {
    std::ifstream status(fs::path("/proc") / std::to_string(pid) / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("ShdPnd:")) {
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
        }
    }
    return false;
}

// Whether the program's main thread waits to write to a full pipe.
bool WaitsOnAPipe(int pid) {
    std::ifstream wchan(fs::path("/proc") / std::to_string(pid) / "wchan");
    std::string where;
    std::getline(wchan, where);
    return where.find("pipe") != std::string::npos;
}

// A log nobody reads keeps the program waiting; a second signal then ends it, as no
// file is open for writing while it waits.
TEST(StopTest, ASecondSignalEndsAProgramThatWaitsOnItsLog) {
    const test::TempFolder folder;
    constexpr int kFiles = 3000;
    WriteFaultyFiles(folder, kFiles);
    test::RunningProcess cli(QUARVANE_CLI, {folder.text()});
    while (!WaitsOnAPipe(cli.pid())) {
        ASSERT_FALSE(Ended(cli.pid())) << "ended before the pipe filled";
        ::usleep(1000);
    }

    ASSERT_EQ(::kill(cli.pid(), SIGTERM), 0);
    while (Pending(cli.pid(), SIGTERM) && !Ended(cli.pid())) {  // taken: the next is its own
        ::usleep(1000);
    }
    ASSERT_EQ(::kill(cli.pid(), SIGTERM), 0);
    while (!Ended(cli.pid())) {  // without its log being read
        ::usleep(1000);
    }
    const int status = cli.Wait();

    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_LT(RepairedOrUntouched(folder, kFiles), kFiles);
}

}  // namespace
}  // namespace quarvane
