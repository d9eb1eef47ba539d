// Reading ahead changes nothing the user sees: the same log, questions, errors and
// bytes as a run that reads each file in its turn, faults included; a file changed
// after it was read ahead is read again; a run stopped early leaves nothing behind.

#include "quarvane/read_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "faulty_host.h"
#include "memory_host.h"
#include "quarvane/folder_run.h"
#include "quarvane/program_file.h"
#include "recording_front_end.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

namespace fs = std::filesystem;
using test::Fault;

ReadAheadHost::Limits Limits(unsigned readers = 0, std::size_t inFlight = 32,
                             std::size_t spreadFrom = 1000) {
    return {.largest = static_cast<std::size_t>(layout::kMaxFileLength),
            .readers = readers,
            .inFlight = inFlight,
            .spreadFrom = spreadFrom};
}

// "/calc/" followed by a letter, a number and ".8xp".
std::string Numbered(char letter, std::size_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "/calc/%c%zu.8xp", letter, number);
    return name;
}

// A file a few after the first one a confirming run asks about.
const std::string kMapped = "/calc/E105-mapped.8xp";

// A folder of files of every kind: sound, faulty, too short, too large, one per fault.
void MakeMixedFolder(test::MemoryHost& files, const std::vector<Fault>& faults) {
    files.folders.insert("/calc");
    files.files["/calc/A-sound.8xp"] = test::RepairedProgram();
    files.files["/calc/B-short.8xp"] = test::Bytes(20, 1);
    files.files["/calc/C-large.8xp"] = test::FileOfLength(layout::kMaxFileLength + 1);
    files.files["/calc/D-largest.8xp"] = test::FileOfLength(layout::kMaxFileLength);
    for (std::size_t i = 0; i < 40; ++i) {
        files.files[Numbered('E', 100 + i)] =
            i % 2 == 0 ? test::FaultyProgram() : test::RepairedProgram();
    }
    for (std::size_t i = 0; i < faults.size(); ++i) {
        files.files[Numbered('F', 10 + i)] = test::FaultyProgram();
    }
    // Sound until a confirming run's first question, which it is made faulty during
    // through a shared mapping.
    files.files[kMapped] = test::RepairedProgram();
    files.mapped.insert(kMapped);
}

// Passes every event on to a recording front end; a test changes one step.
class Forwarding : public FrontEnd {
  public:
    explicit Forwarding(test::RecordingFrontEnd& inner) : inner_(inner) {}
    void Begin(const RunBegin& run) override { inner_.Begin(run); }
    void File(Step step, const FileReport& file) override { inner_.File(step, file); }
    Answer Ask(const FileReport& file) override { return inner_.Ask(file); }
    void Error(const ErrorEvent& error) override { inner_.Error(error); }
    void End(const RunEnd& run) override { inner_.End(run); }
    bool BeforeFile() override { return true; }

  private:
    test::RecordingFrontEnd& inner_;
};

// Another program changes a file while the first question is open: `change` runs
// before it is answered.
class ChangedDuringQuestion final : public Forwarding {
  public:
    ChangedDuringQuestion(test::RecordingFrontEnd& inner, std::function<void()> change)
        : Forwarding(inner), change_(std::move(change)) {}
    Answer Ask(const FileReport& file) override {
        if (change_) {
            std::exchange(change_, nullptr)();
        }
        return Forwarding::Ask(file);
    }

  private:
    std::function<void()> change_;
};

struct Record {
    std::vector<std::string> events;
    std::map<std::string, test::Bytes> files;
};

using Placing = std::function<test::Residence(const std::string&)>;

// Runs the folder with every fault on a file of its own, read ahead or not, its files'
// bytes in memory or on the device as `where` places them.
Record RunMixed(const std::vector<Fault>& faults, bool ahead, const RunFlags& flags,
                std::size_t inFlight, bool spread, const Placing& where) {
    test::MemoryHost files;
    MakeMixedFolder(files, faults);
    test::FaultyHost faulty(files);
    faulty.Place(where);
    for (std::size_t i = 0; i < faults.size(); ++i) {
        faulty.Inject(Numbered('F', 10 + i), faults[i]);
    }
    test::RecordingFrontEnd ui;
    ui.verbose = flags.verbose;
    ui.answers = {Answer::kYes, Answer::kNo, Answer::kYes, Answer::kCancel, Answer::kYes};
    ChangedDuringQuestion asking(ui, [&files] { files.Replace(kMapped, test::FaultyProgram()); });
    if (ahead) {
        // Spread: every plan is read by four readers from its start, in memory or not.
        ReadAheadHost host(faulty, spread ? Limits(4, inFlight, 2) : Limits(0, inFlight));
        FolderRun("/calc/", flags, asking, host);
    } else {
        FolderRun("/calc/", flags, asking, faulty);
    }
    EXPECT_EQ(files.openHandles, 0);
    return {ui.events, files.files};
}

TEST(ReadAheadTest, ChangesNoLineAndNoByte) {
    const std::vector<Fault> faults = {
        Fault::kOpenRead,   Fault::kLengthRead,  Fault::kRead,        Fault::kShortRead,
        Fault::kCloseRead,  Fault::kOpenWrite,   Fault::kLengthWrite, Fault::kWrite,
        Fault::kShortWrite, Fault::kWriteSecond, Fault::kCloseWrite,  Fault::kWriteAndRestore};
    struct Case {
        const char* name;
        RunFlags flags;
        std::size_t inFlight;
        bool spread = false;
    };
    const Case cases[] = {
        {"quiet", {}, 32},
        {"verbose", {.verbose = true}, 32},
        {"confirm", {.verbose = true, .confirm = true}, 32},
        {"check", {.write = false}, 32},
        {"one_in_flight", {.verbose = true}, 1},
        {"spread", {.verbose = true}, 32, true},
        {"spread_confirm", {.verbose = true, .confirm = true}, 4, true},
        {"spread_check", {.write = false}, 32, true},
    };
    using test::Residence;
    const auto has = [](const std::string& path, const char* part) {
        return path.find(part) != std::string::npos;
    };
    // Mixed: the device first (the readers start), then a window's worth of files in
    // memory (the run reads on by itself), then the device again; some files cannot
    // tell, and one leaves memory as it is read.
    const std::pair<const char*, Placing> placings[] = {
        {"in_memory", nullptr},
        {"on_device", [](const std::string&) { return Residence::kOnDevice; }},
        {"mixed",
         [&](const std::string& path) {
             return has(path, "A-") || has(path, "E10") || has(path, "F2") ? Residence::kOnDevice
                    : has(path, "E12")                                     ? Residence::kUntold
                    : has(path, "E133")                                    ? Residence::kEvicted
                                                                           : Residence::kAsBelow;
         }},
        {"evicted", [](const std::string&) { return Residence::kEvicted; }},
        {"untold", [](const std::string&) { return Residence::kUntold; }},
    };
    for (const auto& [placing, where] : placings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(placing) + " " + c.name);
            const Record plain = RunMixed(faults, false, c.flags, c.inFlight, c.spread, where);
            const Record ahead = RunMixed(faults, true, c.flags, c.inFlight, c.spread, where);
            EXPECT_EQ(ahead.events, plain.events);
            EXPECT_TRUE(ahead.files == plain.files);
            EXPECT_GT(plain.events.size(), 50u);
        }
    }
}

// A is on the device: the run reads it itself, and one reader reads B and C ahead, in
// order; once it opens C, B has been read ahead, which Wait waits for.
class BReadAhead {
  public:
    explicit BReadAhead(test::FaultyHost& faulty) {
        faulty.Place([](const std::string&) { return test::Residence::kOnDevice; });
        faulty.Before("/calc/C.8xp", test::Op::kOpenRead, [this] {
            if (!once_.test_and_set()) {
                cOpened_.set_value();
            }
        });
    }
    void Wait() { bRead_.wait(); }

  private:
    std::promise<void> cOpened_;
    std::atomic_flag once_;
    std::future<void> bRead_ = cOpened_.get_future();
};

// The run repairs A while B was read ahead: B is changed by another program (with a
// fine clock, or one too coarse to move B's stamp), or is a hard-linked twin of A. B's
// verdict comes from its bytes at its turn, as without reading ahead.
TEST(ReadAheadTest, AFileChangedAfterItWasReadAheadIsReadAgain) {
    enum class Change { kOtherProgram, kCoarseClock, kTwin };
    const std::pair<const char*, Change> cases[] = {{"other_program", Change::kOtherProgram},
                                                    {"coarse_clock", Change::kCoarseClock},
                                                    {"twin", Change::kTwin}};
    const auto run = [](Change change, bool ahead) {
        test::MemoryHost files;
        files.folders.insert("/calc");
        files.files["/calc/A.8xp"] = test::FaultyProgram();
        files.files["/calc/C.8xp"] = test::RepairedProgram();
        if (change == Change::kTwin) {
            files.twins["/calc/B.8xp"] = "/calc/A.8xp";
        } else {
            files.files["/calc/B.8xp"] = test::FaultyProgram();
        }
        if (change == Change::kCoarseClock) {
            files.coarse.insert("/calc/B.8xp");
        }
        // A is written only once B was read ahead.
        test::FaultyHost faulty(files);
        BReadAhead bRead(faulty);
        faulty.Before("/calc/A.8xp", test::Op::kOpenWrite, [&] {
            if (ahead) {
                bRead.Wait();
            }
            if (change != Change::kTwin) {
                files.Replace("/calc/B.8xp", test::RepairedProgram());
            }
        });
        test::RecordingFrontEnd ui;
        ui.verbose = true;
        ReadAheadHost host(faulty, {.largest = static_cast<std::size_t>(layout::kMaxFileLength),
                                    .readers = 1,
                                    .off = !ahead});
        FolderRun("/calc/", {.verbose = true}, ui, host);
        EXPECT_EQ(files.openHandles, 0);
        return Record{ui.events, files.files};
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        const Record plain = run(change, false);
        const Record ahead = run(change, true);
        EXPECT_EQ(ahead.events, plain.events);
        EXPECT_TRUE(ahead.files == plain.files);
        EXPECT_EQ(plain.files.at("/calc/A.8xp"), test::RepairedProgram());
    }
}

// A store through a shared mapping into a page already dirty moves no stamp: B, read
// ahead before the question about A, is changed so while that question is open, and
// is judged by its new bytes, as without reading ahead: the copy from before the
// answer is dropped.
TEST(ReadAheadTest, AFileChangedWhileAQuestionIsOpenIsReadAgain) {
    const auto run = [](bool ahead) {
        test::MemoryHost files;
        files.folders.insert("/calc");
        files.files["/calc/A.8xp"] = test::FaultyProgram();
        files.files["/calc/B.8xp"] = test::RepairedProgram();
        files.files["/calc/C.8xp"] = test::RepairedProgram();
        files.mapped.insert("/calc/B.8xp");
        // The question about A is answered only once B was read ahead.
        test::FaultyHost faulty(files);
        BReadAhead bRead(faulty);
        test::RecordingFrontEnd ui;
        ui.verbose = true;
        ChangedDuringQuestion asking(ui, [&] {
            if (ahead) {
                bRead.Wait();
            }
            files.Replace("/calc/B.8xp", test::FaultyProgram());
        });
        ReadAheadHost host(faulty, {.largest = static_cast<std::size_t>(layout::kMaxFileLength),
                                    .readers = 1,
                                    .off = !ahead});
        FolderRun("/calc/", {.verbose = true, .confirm = true}, asking, host);
        EXPECT_EQ(files.openHandles, 0);
        return Record{ui.events, files.files};
    };
    const Record plain = run(false);
    const Record ahead = run(true);
    EXPECT_EQ(ahead.events, plain.events);
    EXPECT_TRUE(ahead.files == plain.files);
    EXPECT_EQ(plain.files.at("/calc/B.8xp"), test::RepairedProgram()) << "asked about, repaired";
}

// Files in memory are read by the run itself; readers read ahead only once the run met
// the device (also after a long run of files in memory, when the run asks less often),
// stop once they find a window's worth of files in a row in memory, and never take a
// folder's only file.
TEST(ReadAheadTest, ReadersReadOnlyWhatTheDeviceHolds) {
    using test::Residence;
    constexpr std::size_t kNone = 1000;
    struct Case {
        const char* name;
        std::size_t folders;  // each below /calc, with `files` files
        std::size_t files;
        std::size_t deviceFrom, deviceTo;  // the files of each folder on the device
        std::size_t waitAt;                // the run's open of this file waits for a reader's first
        std::size_t fewest, most;          // the files the readers open
    };
    const Case cases[] = {
        {"in_memory", 1, 200, 0, 0, kNone, 0, 0},
        {"on_device", 1, 200, 0, 200, 1, 1, 199},
        {"device_then_memory", 1, 200, 0, 1, 1, 1, 80},
        {"memory_then_device", 1, 200, 100, 200, 150, 1, 99},
        {"folders_of_one_file", 20, 1, 0, 1, kNone, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryHost files;
        files.folders.insert("/calc");
        test::FaultyHost faulty(files);
        std::map<std::string, std::size_t> place;
        const std::thread::id run = std::this_thread::get_id();
        std::atomic<std::size_t> aheadOpens = 0;
        for (std::size_t f = 0; f < c.folders; ++f) {
            const std::string folder = "/calc/D" + std::to_string(f);
            files.folders.insert(folder);
            for (std::size_t i = 0; i < c.files; ++i) {
                const std::string path = Numbered('P', 1000 + i).replace(0, 5, folder);
                files.files[path] = test::RepairedProgram();
                place[path] = i;
                // So that a reader surely opens one before the run is through.
                const bool waits = i == c.waitAt;
                faulty.Before(path, test::Op::kOpenRead, [&, waits] {
                    if (std::this_thread::get_id() != run) {
                        ++aheadOpens;
                        aheadOpens.notify_all();
                    } else if (waits) {
                        aheadOpens.wait(0);
                    }
                });
            }
        }
        faulty.Place([&](const std::string& path) {
            const std::size_t i = place.at(path);
            return i >= c.deviceFrom && i < c.deviceTo ? Residence::kOnDevice : Residence::kAsBelow;
        });
        test::RecordingFrontEnd ui;
        RunSummary summary;
        {
            ReadAheadHost host(faulty, Limits(4));
            summary = TreeRun("/calc/", {}, ui, host);
        }
        EXPECT_EQ(summary.count(), static_cast<std::int32_t>(c.folders * c.files));
        EXPECT_GE(aheadOpens, c.fewest);
        EXPECT_LE(aheadOpens, c.most);
    }
}

// A big folder in memory is read by the readers from its start, never holding more of
// it ahead of the run than its bytes allow: a megabyte is 15 of the largest files, and
// a file without room is let go by its reader and read by the run itself.
TEST(ReadAheadTest, ABigFolderInMemoryIsSpreadOverTheReadersWithinItsBytes) {
    constexpr std::size_t kFiles = 200;
    test::MemoryHost files;
    files.folders.insert("/calc");
    test::FaultyHost faulty(files);
    std::atomic<std::size_t> turn = 0, aheadOpens = 0;
    std::mutex opening;
    // The readers' opens in their order, each with the run's turn then; the files the
    // run opened itself (those let go by a reader among them).
    std::vector<std::pair<std::size_t, std::size_t>> aheadAt;
    std::set<std::size_t> byTheRun;
    const std::thread::id run = std::this_thread::get_id();
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string path = Numbered('P', 1000 + i);
        files.files[path] = test::FileOfLength(layout::kMaxFileLength);
        faulty.Before(path, test::Op::kOpenRead, [&, i] {
            const std::lock_guard lock(opening);
            if (std::this_thread::get_id() == run) {
                byTheRun.insert(i);
                return;
            }
            aheadAt.emplace_back(i, turn.load());
            ++aheadOpens;
            aheadOpens.notify_all();
        });
    }
    // The run waits at its eleventh file until the readers are ten files ahead.
    class Turns final : public Forwarding {
      public:
        Turns(test::RecordingFrontEnd& inner, std::atomic<std::size_t>& turn,
              std::atomic<std::size_t>& aheadOpens)
            : Forwarding(inner), turn_(turn), aheadOpens_(aheadOpens) {}
        void File(Step step, const FileReport& file) override {
            if (step == Step::kStarted && turn_ == 10) {
                for (std::size_t seen = aheadOpens_; seen < 10; seen = aheadOpens_) {
                    aheadOpens_.wait(seen);
                }
            } else if (step == Step::kDone) {
                ++turn_;
            }
            Forwarding::File(step, file);
        }

      private:
        std::atomic<std::size_t>& turn_;
        std::atomic<std::size_t>& aheadOpens_;
    };
    test::RecordingFrontEnd ui;
    Turns front(ui, turn, aheadOpens);
    RunSummary summary;
    {
        ReadAheadHost host(faulty, Limits(4, 64, 100));
        summary = FolderRun("/calc/", {.write = false}, front, host);
    }
    // The files a reader kept, from its open until the run was past them.
    std::set<std::size_t> aheadOfTheRun;
    std::size_t mostAhead = 0;
    for (const auto& [file, at] : aheadAt) {
        if (!byTheRun.contains(file)) {
            aheadOfTheRun.insert(file);
            aheadOfTheRun.erase(aheadOfTheRun.begin(), aheadOfTheRun.lower_bound(at));
            mostAhead = std::max(mostAhead, aheadOfTheRun.size());
        }
    }
    EXPECT_EQ(summary.count(), static_cast<std::int32_t>(kFiles));
    EXPECT_GE(aheadOpens, 10u);
    // Beside them, the run's own file and the one each of the four readers is opening.
    EXPECT_LE(mostAhead, 1024u * 1024 / layout::kMaxFileLength + 5);
    EXPECT_LE(faulty.asked, kFiles / 4) << "a spread plan asks now and then";
    EXPECT_EQ(files.openHandles, 0);
}

// On the device, the readers stop asking whether a file is in memory once a window's
// worth of them in a row were not: then one read in eight asks, and fewer as the device
// goes on holding every file. The run, which asks at each of its own reads, waits at
// every tenth file until a reader is past it.
TEST(ReadAheadTest, ReadersAskLessOnceTheDeviceHoldsEveryFile) {
    constexpr std::size_t kFiles = 2000;
    test::MemoryHost files;
    files.folders.insert("/calc");
    test::FaultyHost faulty(files);
    const std::thread::id run = std::this_thread::get_id();
    std::atomic<std::size_t> aheadOpens = 0, furthest = 0;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string path = Numbered('P', 1000 + i);
        files.files[path] = test::RepairedProgram();
        faulty.Before(path, test::Op::kOpenRead, [&, i] {
            if (std::this_thread::get_id() != run) {
                ++aheadOpens;
                for (std::size_t was = furthest; was < i + 1;) {
                    furthest.compare_exchange_weak(was, i + 1);
                }
                furthest.notify_all();
            } else if (i % 10 == 0) {
                for (std::size_t seen = furthest; seen <= i; seen = furthest) {
                    furthest.wait(seen);
                }
            }
        });
    }
    faulty.Place([](const std::string&) { return test::Residence::kOnDevice; });
    test::RecordingFrontEnd ui;
    {
        ReadAheadHost host(faulty, Limits(4, 32));
        FolderRun("/calc/", {.write = false}, ui, host);
    }
    // Each file is read once, by a reader or by the run.
    const std::size_t readByTheRun = files.files.size() - aheadOpens;
    const std::size_t askedByReaders = faulty.asked - readByTheRun;
    EXPECT_GE(aheadOpens, kFiles / 2);
    EXPECT_LE(askedByReaders, 32 + aheadOpens / 16 + 8) << "of " << aheadOpens;
    EXPECT_EQ(files.openHandles, 0);
}

// A file system that cannot tell whether a file is in memory (tmpfs refuses the
// question) is asked no more once it said so, in the folder or in another one of it,
// by the run or by the readers of a plan spread over them; each file is still read.
TEST(ReadAheadTest, AFileSystemThatCannotTellIsAskedNoMore) {
    struct Case {
        const char* name;
        std::size_t spreadFrom;
    };
    for (const Case& c : {Case{"run_alone", 1000}, Case{"spread", 2}}) {
        SCOPED_TRACE(c.name);
        test::MemoryHost files;
        files.folders.insert("/calc");
        for (std::size_t f = 0; f < 10; ++f) {
            const std::string folder = "/calc/D" + std::to_string(f);
            files.folders.insert(folder);
            for (std::size_t i = 0; i < 40; ++i) {
                files.files[Numbered('P', 1000 + i).replace(0, 5, folder)] =
                    test::RepairedProgram();
            }
        }
        test::FaultyHost faulty(files);
        faulty.Place([](const std::string&) { return test::Residence::kUntold; });
        test::RecordingFrontEnd ui;
        RunSummary summary;
        {
            ReadAheadHost host(faulty, Limits(4, 32, c.spreadFrom));
            summary = TreeRun("/calc/", {.write = false}, ui, host);
        }
        EXPECT_EQ(summary.count(), 400);
        // At most once by the run and once by each of the four readers reading meanwhile.
        EXPECT_GE(faulty.asked, 1u);
        EXPECT_LE(faulty.asked, 5u);
        EXPECT_EQ(files.openHandles, 0);
    }
}

// The entries of one of the process's /proc folders: its threads, or its descriptors.
std::size_t Entries(const char* folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReadAheadTest, ARunStoppedEarlyLeavesNoThreadAndNoDescriptor) {
    const test::TempFolder folder;
    for (std::size_t i = 0; i < 300; ++i) {
        folder.Write(Numbered('P', 1000 + i).substr(6), test::FaultyProgram());
    }
    class StopAfter final : public Forwarding {
      public:
        StopAfter(test::RecordingFrontEnd& inner, int files) : Forwarding(inner), left_(files) {}
        bool BeforeFile() override { return left_-- > 0; }

      private:
        int left_;
    };
    // The threads of the process before the run, by their ids: a thread that was there
    // before (a runtime's, or one a test before this one left) may end meanwhile, but no
    // thread of the run may be left. A joined thread's entry may outlive the join for a
    // moment, until the system has reaped it: that is awaited, for ten seconds at most.
    const auto await = [](const auto& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const auto threads = [] {
        std::set<std::string> ids;
        for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
            ids.insert(entry.path().filename().string());
        }
        return ids;
    };
    const auto newThreads = [&](const std::set<std::string>& before) {
        std::vector<std::string> added;
        const std::set<std::string> now = threads();
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        return added;
    };
    // A thread first, so that a thread a runtime starts beside the first one
    // (ThreadSanitizer's) is there before the count.
    std::thread([] {}).join();
    const std::set<std::string> before = threads();
    const std::size_t descriptors = Entries("/proc/self/fd");
    test::RecordingFrontEnd ui;
    StopAfter front(ui, 3);
    RunSummary summary;
    {
        test::FaultyHost onDevice(SystemHost());  // so that the readers run
        onDevice.Place([](const std::string&) { return test::Residence::kOnDevice; });
        ReadAheadHost host(onDevice, Limits(8));
        summary = FolderRun(folder.text(), {}, front, host);
        EXPECT_FALSE(newThreads(before).empty()) << "the readers ran";
    }
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.count(), 3);
    await([&] { return newThreads(before).empty(); });
    EXPECT_EQ(newThreads(before), std::vector<std::string>{});
    EXPECT_EQ(Entries("/proc/self/fd"), descriptors);
    EXPECT_EQ(folder.Read("P1002.8xp"), test::RepairedProgram());
    EXPECT_EQ(folder.Read("P1003.8xp"), test::FaultyProgram()) << "nothing after the stop";
}

// Opens outside the plan's order: files passed by (one, then several, which a plan
// spread over the readers may have taken at once), one no longer planned, one never
// planned, a read of another size than the one made ahead, each served right, whether
// the run reads the plan itself or the readers read it from its start.
TEST(ReadAheadTest, OpensOutsideThePlanGoToTheHostBelow) {
    struct Case {
        const char* name;
        ReadAheadHost::Limits limits;
        bool spread;
    };
    const Case cases[] = {
        {"run_reads", Limits(2), false},
        {"spread", Limits(4, 32, 2), true},
    };
    for (const auto& [name, limits, spread] : cases) {
        SCOPED_TRACE(name);
        test::MemoryHost files;
        files.folders.insert("/calc");
        FolderEntries plan;
        for (char letter = 'A'; letter <= 'T'; ++letter) {
            const std::string file = std::string(1, letter) + ".8xp";
            files.files["/calc/" + file] = test::FileOfLength(100 + letter);
            plan.Add({.name = file});
        }
        files.files["/calc/X.8xp"] = test::FileOfLength(100 + 'X');
        ReadAheadHost host(files, limits);
        const std::unique_ptr<FolderHandle> folder = host.OpenFolder("/calc/").folder;
        ASSERT_TRUE(folder);
        folder->WillRead(plan);
        if (spread) {
            // Every copy read before the run's first open: the run takes several at once.
            while (files.reads < 20) {
                std::this_thread::yield();
            }
        }
        const auto read = [&](const std::string& path, std::size_t size) {
            auto in = folder->OpenForReading(path.substr(6));
            test::Bytes bytes(size);
            bytes.resize(in->ReadAll(bytes));
            in->Close();
            return bytes;
        };
        const auto whole = [&](const std::string& path) {
            return read(path, files.files.at(path).size());
        };
        const auto start = [&](const std::string& path) {
            return test::Bytes(files.files.at(path).begin(), files.files.at(path).begin() + 10);
        };
        EXPECT_EQ(whole("/calc/B.8xp"), files.files.at("/calc/B.8xp")) << "A passed by";
        EXPECT_EQ(whole("/calc/C.8xp"), files.files.at("/calc/C.8xp"));
        EXPECT_EQ(whole("/calc/G.8xp"), files.files.at("/calc/G.8xp")) << "D to F passed by";
        EXPECT_EQ(whole("/calc/A.8xp"), files.files.at("/calc/A.8xp")) << "no longer planned";
        EXPECT_EQ(whole("/calc/X.8xp"), files.files.at("/calc/X.8xp")) << "never planned";
        EXPECT_EQ(whole("/calc/H.8xp"), files.files.at("/calc/H.8xp")) << "after the others";
        if (spread) {
            EXPECT_EQ(files.reads, 22) << "but for A and X, each file is its copy read ahead";
        }
        EXPECT_EQ(read("/calc/I.8xp", 10), start("/calc/I.8xp"));
        EXPECT_EQ(whole("/calc/Q.8xp"), files.files.at("/calc/Q.8xp")) << "J to P passed by";
        folder->WillRead({});
        EXPECT_EQ(files.openHandles, 0) << "what was passed by is closed by the plan's end";
        EXPECT_EQ(whole("/calc/R.8xp"), files.files.at("/calc/R.8xp")) << "after the plan";
        EXPECT_EQ(files.openHandles, 0);
    }
}

TEST(ReadAheadTest, ReadersAreBoundedByTheCores) {
    const std::pair<unsigned, unsigned> cases[] = {{1, 4}, {2, 4}, {4, 8}, {8, 16}, {64, 16}};
    for (const auto& [cores, readers] : cases) {
        EXPECT_EQ(ReadAheadHost::ReadersFor(cores), readers) << cores;
    }
}

}  // namespace
}  // namespace quarvane
