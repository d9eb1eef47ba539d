// Times folder runs side by side with the I/O floor and prints the ratios, as tables
// in Markdown.
//
//   folder_bench [--files N,N,...] [--repeat R] [--folder PATH] [--cold | --and-cold]
//                [--cli PATH] [--no-window] [--ahead-off] [--cores N,N,...]
//                [--load N,N,...] [--tree N,N,...] [--check] [--sizes real|small] [--list]
//                [--lease-off] [--all-faulty]
//   folder_bench --depth N,N,... [--repeat R] [--folder PATH] [--cli PATH]
//
// For each folder size it makes N program files of mixed sizes up to 32,769 bytes, a
// third of them faulty, and times, R times each (the median counts):
//   floor    a minimal loop: list the folder, open each file, learn its length, read
//            it whole once, and write back the faulty ones (which it knows in advance)
//   floor4   the same loop over the files on 4 threads at once
//   floor16  the same loop over the files on 16 threads at once
//   cli      quarvane-cli DIR, quiet, --verbose and --json
//   window   quarvane-window-run DIR: the real window, offscreen, verbose
// Faulty files are made faulty again before every run (but with --check), outside the
// timing, and each repeat starts with the folder's writes on disk, so that no run is
// timed with the writeback of another's; the runs of one repeat take turns in an order shuffled
// anew for each repeat, so that a change in the machine's load falls on all of them alike.
//
// --no-window times the console program alone.
//
// --check runs the console program with --check and the floors without their writes, so
// that nothing is written. --sizes real makes the files' sizes spread as real programs'
// do, most of them 100 bytes to 8 KB: evenly over the logarithm of the size, from 100
// bytes to 32,769; --sizes small makes every file the smallest program, 81 bytes.
// --all-faulty makes every file faulty, so that the run writes each one.
//
// Beside the times, each row gives the ratios of the console's time and CPU (user and
// system) to the one-reader floor's, each the median of the repeats' own ratios (and the
// four-reader floor's time and CPU to the one-reader floor's: what reading on four
// threads costs the system itself), and the most threads the quiet console run was seen with and
// the verbose run's peak (from its /proc/PID/status, read every millisecond).
//
// --cli times another build of the console program (an older one, to compare); what
// that build lacks (--json) is left out of the table rather than failing it.
//
// --ahead-off times the console program a second time with reading ahead switched off
// (QUARVANE_READ_AHEAD=off), quiet and verbose, and prints its times and the ratios of
// time and CPU (user and system) to them: each the median of the repeats' own ratios,
// so that a load that comes and goes between repeats falls out of it.
//
// --list times, beside the rest, `quarvane-cli --check DIR`, `--list DIR` and `--json
// --check DIR`, none of which writes, and prints the paired ratios of --list and of
// --json --check to --check and the peak memory of --check and --list (as GNU time
// measures it, where it is installed: the other columns of memory count the bench's
// own, which a child starts out with). The files hold
// programs of names of their own, but one in a hundred that shares its neighbour's, so
// that the name table holds a name a file and names some clashes.
//
// --lease-off does the same with the lease on the file being repaired switched off
// (QUARVANE_LEASE=off) instead of reading ahead: with --all-faulty, the ratios are the
// lease's cost on a run that writes every file.
//
// --cold empties the page cache before each run, as a first run over a folder just
// copied from a card or a stick meets it: as root, sync and drop_caches; otherwise each
// file of the folder is synced and dropped with posix_fadvise(POSIX_FADV_DONTNEED),
// which leaves the folder's own entries cached. Cold, the window is not timed.
// --and-cold times each folder warm and then cold.
//
// --cores times everything on the first N processors the bench may use, for each N
// (as taskset would), 0 meaning all of them; --load under a background load of N busy
// processes for each processor, for each N (0: none).
//
// --tree times, warm, a tree of N folders of one program file each, for each N:
// `quarvane-cli -r --check DIR` (and with reading ahead off, with --ahead-off) beside
// `find DIR -name '*.8xp' -exec cat {} +`, which reads the same files.
//
// --depth times deep trees instead: for each depth a tree of N nested folders with one
// program at the bottom, walked by `quarvane-cli -r --check DIR` beside `find DIR -name
// '*.8xp'`, under a limit of 1,024 open files; the walk's time grows with the depth, as
// find's does.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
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

// A program name of capitals and digits from a number: "P" and the number in base 36.
std::string NameOf(std::size_t number) {
    std::string name = "P";
    do {
        name += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[number % 36];
        number /= 36;
    } while (number != 0 && name.size() < 8);
    return name;
}

// Every third file is faulty, or every one (--all-faulty).
std::size_t faultyEvery = 3;
// What the "off" runs switch off: reading ahead, or the lease (--lease-off).
const char* offSwitch = "QUARVANE_READ_AHEAD";
bool smallSizes = false;  // --sizes small

Bytes Image(std::size_t index, std::size_t size) {
    quarvane::test::ProgramImage image;
    image.name = NameOf(index % 100 == 1 ? index - 1 : index);
    if (index % faultyEvery == 0) {
        image.program = {0xBB, 0x06, 0xAF, 0x30};
        image.wrongChecksum = (index % 2 == 0);
    }
    const std::size_t minimal = image.Build().size();
    image.program.resize(image.program.size() + (size > minimal ? size - minimal : 0),
                         static_cast<std::uint8_t>(index));
    return image.Build();
}

Folder MakeFolder(const fs::path& root, int count, bool realSizes) {
    Folder folder;
    folder.path = root / ("files-" + std::to_string(count));
    fs::create_directories(folder.path);
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> size(80, 32769);
    std::uniform_real_distribution<double> magnitude(std::log(100.0), std::log(32769.0));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "PRG%06zu.8xp", i);
        folder.names.emplace_back(name);
        folder.sizes.push_back(smallSizes  ? 0
                               : realSizes ? static_cast<std::size_t>(std::exp(magnitude(random)))
                                           : size(random));
        quarvane::test::WriteFile(folder.path / name, Image(i, folder.sizes.back()));
        if (i % faultyEvery == 0) {
            folder.faultyIndex.push_back(i);
        }
    }
    return folder;
}

// Written over in place, as the run writes: a file cut short and written anew would be
// sent to the disk at once on ext4, and the run after would share the disk with it.
void MakeFaultyAgain(const Folder& folder) {
    for (const std::size_t i : folder.faultyIndex) {
        const Bytes faulty = Image(i, folder.sizes[i]);
        const int file = ::open((folder.path / folder.names[i]).c_str(), O_WRONLY);
        if (::pwrite(file, faulty.data(), faulty.size(), 0) !=
            static_cast<ssize_t>(faulty.size())) {
            std::perror("pwrite");
        }
        ::close(file);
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

// Writes what waits in memory for the folder's disk: a repeat that starts so meets no
// writeback of the one before (the system writes in the background only a good while
// later, or beyond a tenth of the memory).
void Settle(const Folder& folder) {
    const int dir = ::open(folder.path.c_str(), O_DIRECTORY | O_RDONLY);
    ::syncfs(dir);
    ::close(dir);
}

// Reads every file once, so that a warm run after a cold one finds them all in memory.
void Warm(const Folder& folder) {
    for (std::size_t i = 0; i < folder.names.size(); ++i) {
        quarvane::test::ReadFile(folder.path / folder.names[i]);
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
    double cpu = 0;   // user and system seconds
    bool ok = true;   // the program ended with status 0
    int threads = 0;  // the most seen at once
};

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// The bench's own CPU time, which its floors run in.
double OwnCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The floor on `threads` threads, each taking the next file of the listing in turn;
// it writes back the faulty files unless `readOnly`.
Sample Floor(const Folder& folder, int threads, bool readOnly) {
    const double cpu = OwnCpu();
    const auto start = Clock::now();
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.path.c_str());
    while (dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::vector<bool> isFaulty(folder.names.size());
    for (const std::size_t i : folder.faultyIndex) {
        isFaulty[i] = true;
    }
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        std::vector<std::uint8_t> buffer(32769);
        for (std::size_t i = next++; i < folder.names.size(); i = next++) {
            const std::string file = (folder.path / folder.names[i]).string();
            const int in = ::open(file.c_str(), O_RDONLY);
            struct stat info {};
            ::fstat(in, &info);
            const ssize_t got = ::read(in, buffer.data(), static_cast<std::size_t>(info.st_size));
            ::close(in);
            if (!readOnly && isFaulty[i] && got > 0) {
                buffer[static_cast<std::size_t>(got) - 1] ^= 1;
                const int out = ::open(file.c_str(), O_WRONLY);
                if (::pwrite(out, buffer.data(), static_cast<std::size_t>(got), 0) != got) {
                    std::perror("pwrite");
                }
                ::close(out);
            }
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(), 0, OwnCpu() - cpu};
}

// What /proc/PID/status tells of a process now: its name, its resident high-water
// mark and its threads (nothing once it is gone).
struct Status {
    std::string name;
    long peakKb = 0;
    int threads = 0;
};

Status StatusOf(pid_t process) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(process));
    Status found;
    FILE* status = std::fopen(path, "r");
    if (status == nullptr) {
        return found;
    }
    char line[256];
    char name[64] = {};
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "Name: %63s", name) == 1) {
            found.name = name;
        }
        std::sscanf(line, "VmHWM: %ld", &found.peakKb);
        if (std::sscanf(line, "Threads: %d", &found.threads) == 1) {
            break;
        }
    }
    std::fclose(status);
    return found;
}

// Runs a program to its end. `watch` reads its status every millisecond, for the most
// threads it had and its peak: the peak the system gives a child that was forked
// counts the bench's own pages before the exec.
Sample Spawn(const std::vector<std::string>& args, bool offscreen, bool aheadOff = false,
             bool watch = false) {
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
            ::setenv(offSwitch, "off", 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::atomic<bool> ended = false;
    std::atomic<int> most = 0;
    std::atomic<long> peak = 0;
    std::thread counter;
    if (watch) {
        // Only once it is the program: the forked bench carries another name.
        const std::string name = fs::path(args[0]).filename().string().substr(0, 15);
        counter = std::thread([&, name] {
            while (!ended) {
                const Status now = StatusOf(child);
                if (now.name == name) {
                    most = std::max(most.load(), now.threads);
                    peak = std::max(peak.load(), now.peakKb);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ended = true;
    if (counter.joinable()) {
        counter.join();
    }
    return {seconds, watch ? peak.load() : usage.ru_maxrss,
            Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
            WIFEXITED(status) && WEXITSTATUS(status) == 0, most};
}

// The same, started by GNU time where it is installed, whose own peak memory is then
// the program's: a child of the bench starts out with the bench's memory, and wait4
// counts that as the child's peak whatever the program it runs needs.
Sample SpawnMeasured(const std::vector<std::string>& args) {
    const char* time = "/usr/bin/time";
    if (::access(time, X_OK) != 0) {
        return Spawn(args, false);
    }
    const fs::path peak =
        fs::temp_directory_path() / ("folder_bench_peak_" + std::to_string(::getpid()));
    std::vector<std::string> timed = {time, "-f", "%M", "-o", peak.string()};
    timed.insert(timed.end(), args.begin(), args.end());
    Sample sample = Spawn(timed, false);
    if (FILE* file = std::fopen(peak.c_str(), "r")) {
        // GNU time reports a status other than 0 on a line of its own first.
        char line[128];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            if (line[0] >= '0' && line[0] <= '9') {
                sample.peakKb = std::atol(line);
            }
        }
        std::fclose(file);
    }
    fs::remove(peak);
    return sample;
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

// The median of the ratios of `a` to `b` repeat by repeat, of a figure of each sample.
double PairedRatio(const std::vector<Sample>& a, const std::vector<Sample>& b,
                   double Sample::*figure) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        ratios.push_back(a[i].*figure / b[i].*figure);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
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

// The processors the bench may run on, as it started.
std::vector<int> Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                processors.push_back(cpu);
            }
        }
    }
    return processors;
}

// Runs the bench, and the programs it starts, on the first `count` of `processors`
// (all of them for 0).
void UseProcessors(const std::vector<int>& processors, int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const std::size_t used = count <= 0
                                 ? processors.size()
                                 : std::min(processors.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < used; ++i) {
        CPU_SET(processors[i], &set);
    }
    ::sched_setaffinity(0, sizeof set, &set);
}

// Busy processes that spin until they are killed, or the bench ends however it ends,
// started before the bench narrows its processors, so that the system spreads them
// over all of them.
class Load {
  public:
    explicit Load(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile unsigned spin = 0;
                for (;;) {
                    spin = spin + 1;
                }
            }
            children_.push_back(child);
        }
    }
    ~Load() {
        for (const pid_t child : children_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

  private:
    std::vector<pid_t> children_;
};

// A table in Markdown: its header once, then one row at a time, as it is measured.
class Table {
  public:
    void Add(const std::string& column, std::string value) {
        columns_.push_back(column);
        values_.push_back(std::move(value));
    }
    void Add(const std::string& column, double value, const char* format) {
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        Add(column, text);
    }
    void Row(const char* note = "") {
        if (!headed_) {
            headed_ = true;
            std::string rule = "|";
            for (const std::string& column : columns_) {
                std::printf("| %s ", column.c_str());
                rule += "---:|";
            }
            std::printf("|\n%s\n", rule.c_str());
        }
        for (const std::string& value : values_) {
            std::printf("| %s ", value.c_str());
        }
        std::printf("|%s\n", note);
        std::fflush(stdout);
        columns_.clear();
        values_.clear();
    }

  private:
    bool headed_ = false;
    std::vector<std::string> columns_, values_;
};

// A tree of `count` folders of one sound program each.
fs::path MakeTree(const fs::path& root, int count) {
    const fs::path top = root / ("tree-" + std::to_string(count));
    const Bytes sound = Image(1, 900);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "d%06d", i);
        fs::create_directories(top / name);
        quarvane::test::WriteFile(top / name / "PRG.8xp", sound);
    }
    return top;
}

std::string CoresText(int cores, const std::vector<int>& processors) {
    return std::to_string(cores <= 0 ? processors.size() : static_cast<std::size_t>(cores));
}

struct Options {
    std::vector<int> counts = {1000, 10000, 100000};
    std::vector<int> depths, trees;
    std::vector<int> cores = {0};
    std::vector<int> loads = {0};
    int repeat = 5;
    fs::path root;
    bool warm = true;
    bool cold = false;
    bool withWindow = true;
    bool aheadOff = false;
    bool check = false;
    bool realSizes = false;
    bool list = false;
    std::string console = QUARVANE_CLI;
};

// One repeat's runs, each timed in an order shuffled for that repeat.
void Shuffled(std::vector<std::function<void()>>& runs, std::mt19937& random) {
    std::shuffle(runs.begin(), runs.end(), random);
    for (const auto& run : runs) {
        run();
    }
}

void TimeFolder(const Folder& folder, Cooling cooling, const Options& options, bool takesJson,
                const std::string& load, const std::string& cores, Table& table,
                std::mt19937& random) {
    const std::string dir = folder.path.string() + "/";
    const bool window = cooling == Cooling::kNone && options.withWindow;
    std::vector<Sample> floors, floors4, parallel, clis, verboses, jsons, windows, offs,
        offVerboses;
    // The console's options before the folder: --check when nothing is to be written.
    const auto console = [&](std::vector<std::string> args) {
        args.insert(args.begin(), options.console);
        if (options.check) {
            args.insert(args.begin() + 1, "--check");
        }
        args.push_back(dir);
        return args;
    };
    const bool writes = !options.check;
    std::vector<Sample> checks, lists, jsonChecks;
    bool repaired = true;
    if (cooling == Cooling::kNone) {
        Warm(folder);
    }
    for (int r = 0; r < options.repeat; ++r) {
        Settle(folder);
        // Each run finds the faulty files faulty, and a cold one the cache empty.
        const auto timed = [&](std::vector<Sample>& into, auto run, bool repairs) {
            return [&into, run, repairs, &folder, cooling, &repaired, &options] {
                if (!options.check) {
                    MakeFaultyAgain(folder);
                }
                Cool(folder, cooling);
                into.push_back(run());
                repaired = repaired && (!repairs || AllRepaired(folder));
            };
        };
        std::vector<std::function<void()>> runs = {
            timed(
                floors, [&] { return Floor(folder, 1, options.check); }, false),
            timed(
                floors4, [&] { return Floor(folder, 4, options.check); }, false),
            timed(
                parallel, [&] { return Floor(folder, 16, options.check); }, false),
            timed(
                clis, [&] { return Spawn(console({}), false, false, true); }, writes),
            timed(
                verboses, [&] { return Spawn(console({"--verbose"}), false, false, true); }, false),
        };
        if (takesJson) {
            runs.push_back(timed(
                jsons, [&] { return Spawn(console({"--json"}), false); }, writes));
        }
        if (options.list) {
            const auto reading = [&](std::vector<Sample>& into, std::vector<std::string> args) {
                args.insert(args.begin(), options.console);
                args.push_back(dir);
                return timed(
                    into, [args] { return SpawnMeasured(args); }, false);
            };
            runs.push_back(reading(checks, {"--check"}));
            runs.push_back(reading(lists, {"--list"}));
            runs.push_back(reading(jsonChecks, {"--json", "--check"}));
        }
        if (options.aheadOff) {
            runs.push_back(timed(
                offs, [&] { return Spawn(console({}), false, true); }, writes));
            runs.push_back(timed(
                offVerboses, [&] { return Spawn(console({"--verbose"}), false, true); }, false));
        }
        if (window) {
            runs.push_back(timed(
                windows,
                [&] {
                    return Spawn({QUARVANE_WINDOW_RUN, dir}, true);
                },
                true));
        }
        Shuffled(runs, random);
    }
    const Sample floor = Median(floors);
    const Sample cli = Median(clis);
    const Sample verbose = Median(verboses);
    table.Add("load", load);
    table.Add("cores", cores);
    table.Add("cache", cooling == Cooling::kNone ? "warm" : "cold");
    table.Add("files", std::to_string(folder.names.size()));
    table.Add("floor s", floor.seconds, "%.3f");
    table.Add("floor4 s", Median(floors4).seconds, "%.3f");
    table.Add("floor16 s", Median(parallel).seconds, "%.3f");
    table.Add("cli s", cli.seconds, "%.3f");
    table.Add("cli -v s", verbose.seconds, "%.3f");
    if (takesJson) {
        table.Add("json s", Median(jsons).seconds, "%.3f");
    }
    if (options.aheadOff) {
        const Sample off = Median(offs);
        const Sample offVerbose = Median(offVerboses);
        table.Add("off s", off.seconds, "%.3f");
        table.Add("off -v s", offVerbose.seconds, "%.3f");
        table.Add("cli on/off", PairedRatio(clis, offs, &Sample::seconds), "%.2f");
        table.Add("CPU on/off", PairedRatio(clis, offs, &Sample::cpu), "%.2f");
        table.Add("-v on/off", PairedRatio(verboses, offVerboses, &Sample::seconds), "%.2f");
        table.Add("-v CPU on/off", PairedRatio(verboses, offVerboses, &Sample::cpu), "%.2f");
    }
    table.Add("cli/floor", PairedRatio(clis, floors, &Sample::seconds), "%.2f");
    table.Add("CPU cli/floor", PairedRatio(clis, floors, &Sample::cpu), "%.2f");
    // What four threads cost the kernel over one, for the same reads.
    table.Add("floor4/floor", PairedRatio(floors4, floors, &Sample::seconds), "%.2f");
    table.Add("CPU floor4/floor", PairedRatio(floors4, floors, &Sample::cpu), "%.2f");
    table.Add("-v/floor", PairedRatio(verboses, floors, &Sample::seconds), "%.2f");
    table.Add("CPU -v/floor", PairedRatio(verboses, floors, &Sample::cpu), "%.2f");
    if (takesJson) {
        table.Add("json/cli", PairedRatio(jsons, clis, &Sample::seconds), "%.2f");
    }
    table.Add("-v/cli", PairedRatio(verboses, clis, &Sample::seconds), "%.2f");
    if (options.list) {
        table.Add("check s", Median(checks).seconds, "%.3f");
        table.Add("list s", Median(lists).seconds, "%.3f");
        table.Add("json -n s", Median(jsonChecks).seconds, "%.3f");
        table.Add("list/check", PairedRatio(lists, checks, &Sample::seconds), "%.2f");
        table.Add("json -n/check", PairedRatio(jsonChecks, checks, &Sample::seconds), "%.2f");
        const auto peak = [](const std::vector<Sample>& samples) {
            long most = 0;
            for (const Sample& s : samples) {
                most = std::max(most, s.peakKb);
            }
            return static_cast<double>(most) / 1024.0;
        };
        table.Add("check MB", peak(checks), "%.1f");
        table.Add("list MB", peak(lists), "%.1f");
    }
    table.Add("cli/floor16", cli.seconds / Median(parallel).seconds, "%.2f");
    table.Add("threads", std::to_string(Median(clis).threads));
    if (window) {
        const Sample shown = Median(windows);
        table.Add("window s", shown.seconds, "%.3f");
        table.Add("window/cli -v", shown.seconds / verbose.seconds, "%.2f");
        table.Add("window MB", static_cast<double>(shown.peakKb) / 1024.0, "%.1f");
    }
    table.Add("cli -v MB", static_cast<double>(verbose.peakKb) / 1024.0, "%.1f");
    table.Row(repaired ? "" : " files were not repaired!");
}

void TimeTree(const fs::path& top, int count, const Options& options, const std::string& load,
              const std::string& cores, Table& table, std::mt19937& random) {
    const std::string dir = top.string() + "/";
    std::vector<Sample> finds, clis, offs;
    for (int r = 0; r < options.repeat; ++r) {
        std::vector<std::function<void()>> runs = {
            [&] {
                finds.push_back(Spawn(
                    {"/usr/bin/find", dir, "-name", "*.8xp", "-exec", "cat", "{}", "+"}, false));
            },
            [&] {
                clis.push_back(Spawn({options.console, "-r", "--check", dir}, false));
            },
        };
        if (options.aheadOff) {
            runs.push_back([&] {
                offs.push_back(Spawn({options.console, "-r", "--check", dir}, false, true));
            });
        }
        Shuffled(runs, random);
    }
    const Sample find = Median(finds);
    const Sample cli = Median(clis);
    table.Add("load", load);
    table.Add("cores", cores);
    table.Add("folders", std::to_string(count));
    table.Add("find -exec cat s", find.seconds, "%.3f");
    table.Add("cli -r --check s", cli.seconds, "%.3f");
    table.Add("cli/find", cli.seconds / find.seconds, "%.2f");
    if (options.aheadOff) {
        const Sample off = Median(offs);
        table.Add("off s", off.seconds, "%.3f");
        table.Add("on/off", PairedRatio(clis, offs, &Sample::seconds), "%.2f");
        table.Add("CPU on/off", PairedRatio(clis, offs, &Sample::cpu), "%.2f");
    }
    const bool ok = std::all_of(clis.begin(), clis.end(), [](const Sample& s) { return s.ok; });
    table.Row(ok ? "" : " the check failed!");
}

// Calls `time` under each load and on each number of processors the options ask for,
// with their texts for the table.
template <class Time>
void UnderEachSetting(const Options& options, const std::vector<int>& processors, Time time) {
    for (const int perCore : options.loads) {
        UseProcessors(processors, 0);
        const Load load(static_cast<std::size_t>(std::max(0, perCore)) * processors.size());
        const std::string loadText = perCore <= 0 ? "idle" : std::to_string(perCore) + "/core";
        for (const int cores : options.cores) {
            UseProcessors(processors, cores);
            time(loadText, CoresText(cores, processors));
        }
    }
    UseProcessors(processors, 0);
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--cold") {
            options.warm = false;
            options.cold = true;
        } else if (arg == "--and-cold") {
            options.cold = true;
        } else if (arg == "--no-window") {
            options.withWindow = false;
        } else if (arg == "--ahead-off") {
            options.aheadOff = true;
        } else if (arg == "--lease-off") {
            options.aheadOff = true;
            offSwitch = "QUARVANE_LEASE";
        } else if (arg == "--all-faulty") {
            faultyEvery = 1;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (i + 1 < argc) {
            const char* value = argv[++i];
            if (arg == "--files") {
                options.counts = ParseCounts(value);
            } else if (arg == "--depth") {
                options.depths = ParseCounts(value);
            } else if (arg == "--tree") {
                options.trees = ParseCounts(value);
            } else if (arg == "--cores") {
                options.cores = ParseCounts(value);
            } else if (arg == "--load") {
                options.loads = ParseCounts(value);
            } else if (arg == "--repeat") {
                options.repeat = std::max(1, std::atoi(value));
            } else if (arg == "--cli") {
                options.console = value;
            } else if (arg == "--folder") {
                options.root = value;
            } else if (arg == "--sizes") {
                options.realSizes = std::string_view(value) == "real";
                smallSizes = std::string_view(value) == "small";
            }
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = Parse(argc, argv);
    const Cooling cooling = ChooseCooling(options.cold);
    if (cooling != Cooling::kNone) {
        std::printf("cold: %s before each run\n\n",
                    cooling == Cooling::kDropCaches ? "sync and drop_caches"
                                                    : "fdatasync and POSIX_FADV_DONTNEED per file");
    }
    quarvane::test::TempFolder scratch;
    if (options.root.empty()) {
        options.root = scratch.path();
    }
    if (!options.depths.empty()) {
        TimeDepths(options.depths, options.repeat, options.root, options.console);
        return 0;
    }
    const bool takesJson = Takes(options.console, "--json", options.root);
    if (!takesJson) {
        std::printf("%s takes no --json: its column is left out\n\n", options.console.c_str());
    }
    std::vector<Folder> folders;
    for (const int count : options.counts) {
        folders.push_back(MakeFolder(options.root, count, options.realSizes));
    }
    std::vector<fs::path> trees;
    for (const int count : options.trees) {
        trees.push_back(MakeTree(options.root, count));
    }
    const std::vector<int> processors = Processors();
    std::mt19937 random(2026);
    Table table, treeTable;
    UnderEachSetting(options, processors, [&](const std::string& load, const std::string& cores) {
        for (const Folder& folder : folders) {
            if (options.warm) {
                TimeFolder(folder, Cooling::kNone, options, takesJson, load, cores, table, random);
            }
            if (cooling != Cooling::kNone) {
                TimeFolder(folder, cooling, options, takesJson, load, cores, table, random);
            }
        }
    });
    if (!trees.empty()) {
        std::printf("\n");
        UnderEachSetting(
            options, processors, [&](const std::string& load, const std::string& cores) {
                for (std::size_t t = 0; t < trees.size(); ++t) {
                    TimeTree(trees[t], options.trees[t], options, load, cores, treeTable, random);
                }
            });
    }
    for (const Folder& folder : folders) {
        fs::remove_all(folder.path);
    }
    for (const fs::path& tree : trees) {
        fs::remove_all(tree);
    }
    return 0;
}
