// Times folder runs side by side with the I/O floor and prints the ratios.
//
//   folder_bench [--files N,N,...] [--repeat R] [--folder PATH] [--cold] [--cli PATH] [--no-window]
//                [--ahead-off]
//   folder_bench --depth N,N,... [--repeat R] [--folder PATH] [--cli PATH]
//
// For each folder size it makes N program files of mixed sizes up to 32,769 bytes, a
// third of them faulty, and times, R times each (the median counts):
//   floor    a minimal loop: list the folder, open each file, learn its length, read
//            it whole once, and write back the faulty ones (which it knows in advance)
//   cli      quarvane-cli DIR, quiet, --verbose and --json
//   window   quarvane-window-run DIR: the real window, offscreen, verbose
// Faulty files are made faulty again before every run, outside the timing; the four
// runs take turns within each repeat.
//
// --no-window times the console program alone.
//
// --cli times another build of the console program (an older one, to compare); what
// that build lacks (--json) is left out of the table rather than failing it.
//
// --ahead-off times the console program a second time with reading ahead switched off
// (QUARVANE_READ_AHEAD=off), quiet and verbose, and prints its times and the ratios of
// time and CPU (user and system) to them.
//
// --cold empties the page cache before each run, as a first run over a folder just
// copied from a card or a stick meets it: as root, sync and drop_caches; otherwise each
// file of the folder is synced and dropped with posix_fadvise(POSIX_FADV_DONTNEED),
// which leaves the folder's own entries cached. Cold, the window is not timed.
//
// --depth times deep trees instead: for each depth a tree of N nested folders with one
// program at the bottom, walked by `quarvane-cli -r --check DIR` beside `find DIR -name
// '*.8xp'`, under a limit of 1,024 open files; the walk's time grows with the depth, as
// find's does.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "program_image.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using quarvane::test::Bytes;
using Clock = std::chrono::steady_clock;

// The bench keeps no file contents: each file is made again from its number when
// needed, so that the programs it starts inherit no large memory of its own.
struct Folder {
    fs::path path;
    std::vector<std::string> names;
    std::vector<std::size_t> sizes;
    std::vector<std::size_t> faultyIndex;  // every third file
};

Bytes Image(std::size_t index, std::size_t size) {
    quarvane::test::ProgramImage image;
    if (index % 3 == 0) {
        image.program = {0xBB, 0x06, 0xAF, 0x30};
        image.wrongChecksum = (index % 2 == 0);
    }
    const std::size_t minimal = image.Build().size();
    image.program.resize(image.program.size() + (size > minimal ? size - minimal : 0),
                         static_cast<std::uint8_t>(index));
    return image.Build();
}

Folder MakeFolder(const fs::path& root, int count) {
    Folder folder;
    folder.path = root / ("files-" + std::to_string(count));
    fs::create_directories(folder.path);
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> size(80, 32769);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "PRG%06zu.8xp", i);
        folder.names.emplace_back(name);
        folder.sizes.push_back(size(random));
        quarvane::test::WriteFile(folder.path / name, Image(i, folder.sizes.back()));
        if (i % 3 == 0) {
            folder.faultyIndex.push_back(i);
        }
    }
    return folder;
}

void MakeFaultyAgain(const Folder& folder) {
    for (const std::size_t i : folder.faultyIndex) {
        quarvane::test::WriteFile(folder.path / folder.names[i], Image(i, folder.sizes[i]));
    }
}

// How the page cache is emptied before a cold run.
enum class Cooling { kNone, kDropCaches, kAdvise };

Cooling ChooseCooling(bool cold) {
    if (!cold) {
        return Cooling::kNone;
    }
    if (::geteuid() == 0) {
        if (FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w")) {
            std::fclose(drop);
            return Cooling::kDropCaches;
        }
    }
    return Cooling::kAdvise;
}

void Cool(const Folder& folder, Cooling how) {
    if (how == Cooling::kNone) {
        return;
    }
    ::sync();
    if (how == Cooling::kDropCaches) {
        FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w");
        std::fputs("3\n", drop);
        std::fclose(drop);
        return;
    }
    for (const std::string& name : folder.names) {
        const int fd = ::open((folder.path / name).c_str(), O_RDONLY);
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

bool AllRepaired(const Folder& folder) {
    for (const std::size_t i : folder.faultyIndex) {
        if (quarvane::test::ReadFile(folder.path / folder.names[i]) == Image(i, folder.sizes[i])) {
            return false;
        }
    }
    return true;
}

struct Sample {
    double seconds = 0;
    long peakKb = 0;
    double cpu = 0;  // user and system seconds
    bool ok = true;  // the program ended with status 0
};

Sample Floor(const Folder& folder) {
    const auto start = Clock::now();
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.path.c_str());
    while (dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::vector<std::uint8_t> buffer(32769);
    std::vector<bool> isFaulty(folder.names.size());
    for (const std::size_t i : folder.faultyIndex) {
        isFaulty[i] = true;
    }
    for (std::size_t i = 0; i < folder.names.size(); ++i) {
        const std::string file = (folder.path / folder.names[i]).string();
        const int in = ::open(file.c_str(), O_RDONLY);
        struct stat info {};
        ::fstat(in, &info);
        const ssize_t got = ::read(in, buffer.data(), static_cast<std::size_t>(info.st_size));
        ::close(in);
        if (isFaulty[i] && got > 0) {
            buffer[static_cast<std::size_t>(got) - 1] ^= 1;
            const int out = ::open(file.c_str(), O_WRONLY);
            if (::pwrite(out, buffer.data(), static_cast<std::size_t>(got), 0) != got) {
                std::perror("pwrite");
            }
            ::close(out);
        }
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(), 0};
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

Sample Spawn(const std::vector<std::string>& args, bool offscreen, bool aheadOff = false) {
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int sink = ::open("/dev/null", O_WRONLY);
        ::dup2(sink, 1);
        ::dup2(sink, 2);
        if (offscreen) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        if (aheadOff) {
            ::setenv("QUARVANE_READ_AHEAD", "off", 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss,
            Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Whether the console program takes an option: it checks an empty folder with it.
bool Takes(const std::string& console, const char* option, const fs::path& root) {
    const fs::path empty = root / "empty";
    fs::create_directories(empty);
    const bool ok = Spawn({console, option, empty.string() + "/"}, false).ok;
    fs::remove(empty);
    return ok;
}

Sample Median(std::vector<Sample> samples) {
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
    return samples[samples.size() / 2];
}

// A tree `depth` folders deep, made and removed through descriptors: its paths are far
// longer than any one call takes.
class DeepTree {
  public:
    DeepTree(const fs::path& top, int depth) : top_(top), depth_(depth) {
        fs::create_directories(top);
        int folder = ::open(top.c_str(), O_DIRECTORY | O_RDONLY);
        for (int i = 0; i < depth && folder >= 0; ++i) {
            ::mkdirat(folder, "d", 0700);
            const int child = ::openat(folder, "d", O_DIRECTORY | O_RDONLY);
            ::close(folder);
            folder = child;
        }
        const Bytes faulty = Image(0, 900);
        const int file = ::openat(folder, "DEEP.8xp", O_CREAT | O_WRONLY, 0600);
        if (::write(file, faulty.data(), faulty.size()) != static_cast<ssize_t>(faulty.size())) {
            std::perror("write");
        }
        ::close(file);
        ::close(folder);
    }
    ~DeepTree() {
        int folder = ::open(top_.c_str(), O_DIRECTORY | O_RDONLY);
        for (int i = 0; i < depth_ && folder >= 0; ++i) {
            const int child = ::openat(folder, "d", O_DIRECTORY | O_RDONLY);
            ::close(folder);
            folder = child;
        }
        ::unlinkat(folder, "DEEP.8xp", 0);
        for (int i = 0; i < depth_ && folder >= 0; ++i) {
            const int parent = ::openat(folder, "..", O_DIRECTORY | O_RDONLY);
            ::close(folder);
            folder = parent;
            ::unlinkat(folder, "d", AT_REMOVEDIR);
        }
        ::close(folder);
        fs::remove(top_);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

  private:
    fs::path top_;
    int depth_;
};

void TimeDepths(const std::vector<int>& depths, int repeat, const fs::path& root,
                const std::string& console) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);  // the programs started inherit it
    std::printf("%8s %9s %9s %9s\n", "depth", "find s", "cli -r s", "cli/find");
    for (const int depth : depths) {
        const fs::path top = root / ("deep-" + std::to_string(depth));
        const DeepTree tree(top, depth);
        const std::string dir = top.string() + "/";
        std::vector<Sample> finds, clis;
        for (int r = 0; r < repeat; ++r) {
            finds.push_back(Spawn({"/usr/bin/find", dir, "-name", "*.8xp"}, false));
            clis.push_back(Spawn({console, "-r", "--check", dir}, false));
        }
        const Sample find = Median(finds);
        const Sample cli = Median(clis);
        std::printf("%8d %9.3f %9.3f %9.2f\n", depth, find.seconds, cli.seconds,
                    cli.seconds / find.seconds);
        std::fflush(stdout);
    }
}

std::vector<int> ParseCounts(const char* text) {
    std::vector<int> counts;
    for (const char* p = text; *p != '\0';) {
        counts.push_back(std::atoi(p));
        p = std::strchr(p, ',');
        if (p == nullptr) {
            break;
        }
        ++p;
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts = {1000, 10000, 100000};
    std::vector<int> depths;
    int repeat = 5;
    fs::path root;
    bool cold = false;
    bool withWindow = true;
    bool aheadOff = false;
    std::string console = QUARVANE_CLI;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold") == 0) {
            cold = true;
            continue;
        }
        if (std::strcmp(argv[i], "--no-window") == 0) {
            withWindow = false;
            continue;
        }
        if (std::strcmp(argv[i], "--ahead-off") == 0) {
            aheadOff = true;
            continue;
        }
        if (i + 1 == argc) {
            break;
        }
        if (std::strcmp(argv[i], "--files") == 0) {
            counts = ParseCounts(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--depth") == 0) {
            depths = ParseCounts(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--repeat") == 0) {
            repeat = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--cli") == 0) {
            console = argv[i + 1];
        } else if (std::strcmp(argv[i], "--folder") == 0) {
            root = argv[i + 1];
        }
        ++i;
    }
    const Cooling cooling = ChooseCooling(cold);
    if (cooling != Cooling::kNone) {
        std::printf("cold: %s before each run\n",
                    cooling == Cooling::kDropCaches ? "sync and drop_caches"
                                                    : "fdatasync and POSIX_FADV_DONTNEED per file");
    }
    quarvane::test::TempFolder scratch;
    if (root.empty()) {
        root = scratch.path();
    }
    if (!depths.empty()) {
        TimeDepths(depths, repeat, root, console);
        return 0;
    }
    const bool takesJson = Takes(console, "--json", root);
    if (!takesJson) {
        std::printf("%s takes no --json: its column is left out\n", console.c_str());
    }

    std::printf("%8s %9s %9s %9s %9s %9s %10s %12s %12s %13s %9s %10s\n", "files", "floor s",
                "cli s", "cli -v s", "json s", "window s", "cli/floor", "cli-v/floor", "json/floor",
                "window/cli-v", "cli-v MB", "window MB");
    for (const int count : counts) {
        const Folder folder = MakeFolder(root, count);
        const std::string dir = folder.path.string() + "/";
        // The four runs take turns, so that a change in the machine's load falls on all.
        std::vector<Sample> floors, clis, verboses, jsons, windows, offs, offVerboses;
        bool repaired = true;
        for (int r = 0; r < repeat; ++r) {
            const auto prepare = [&] {
                MakeFaultyAgain(folder);
                Cool(folder, cooling);
            };
            prepare();
            floors.push_back(Floor(folder));
            prepare();
            clis.push_back(Spawn({console, dir}, false));
            repaired = repaired && AllRepaired(folder);
            prepare();
            verboses.push_back(Spawn({console, "--verbose", dir}, false));
            if (takesJson) {
                prepare();
                jsons.push_back(Spawn({console, "--json", dir}, false));
                repaired = repaired && AllRepaired(folder);
            } else {
                jsons.push_back({});
            }
            if (aheadOff) {
                prepare();
                offs.push_back(Spawn({console, dir}, false, true));
                repaired = repaired && AllRepaired(folder);
                prepare();
                offVerboses.push_back(Spawn({console, "--verbose", dir}, false, true));
            }
            if (cooling == Cooling::kNone && withWindow) {
                MakeFaultyAgain(folder);
                windows.push_back(Spawn({QUARVANE_WINDOW_RUN, dir}, true));
                repaired = repaired && AllRepaired(folder);
            } else {
                windows.push_back({});
            }
        }
        const Sample floor = Median(floors);
        const Sample cli = Median(clis);
        const Sample verbose = Median(verboses);
        const Sample json = Median(jsons);
        const Sample window = Median(windows);
        std::printf(
            "%8d %9.3f %9.3f %9.3f %9.3f %9.3f %10.2f %12.2f %12.2f %13.2f %9.1f %10.1f%s\n", count,
            floor.seconds, cli.seconds, verbose.seconds, json.seconds, window.seconds,
            cli.seconds / floor.seconds, verbose.seconds / floor.seconds,
            json.seconds / floor.seconds, window.seconds / verbose.seconds,
            static_cast<double>(verbose.peakKb) / 1024.0,
            static_cast<double>(window.peakKb) / 1024.0,
            repaired ? "" : "  (files were not repaired!)");
        if (aheadOff) {
            const Sample off = Median(offs);
            const Sample offVerbose = Median(offVerboses);
            std::printf(
                "%8s read ahead off: cli %.3f s, cli -v %.3f s; on/off: cli %.2f (CPU "
                "%.2f), cli -v %.2f (CPU %.2f)\n",
                "", off.seconds, offVerbose.seconds, cli.seconds / off.seconds, cli.cpu / off.cpu,
                verbose.seconds / offVerbose.seconds, verbose.cpu / offVerbose.cpu);
        }
        std::fflush(stdout);
        fs::remove_all(folder.path);
    }
    return 0;
}
