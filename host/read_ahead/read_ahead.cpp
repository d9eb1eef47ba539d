#include "quarvane/read_ahead.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

namespace quarvane {

// What the run's own open, Length, ReadAll and Close would have met, each failure
// kept to be thrown at the step it happened in.
struct ReadAheadHost::Ahead {
    enum State { kReading, kDone, kDropped, kReturned };
    // Read yet, or out of the window (the run took it, passed it by, or its plan ended):
    // its bytes count in the window from the first to the second. A reader that finds
    // no room for a file it took returns it: the run reads it itself.
    std::atomic<State> state = kReading;
    bool Done() const { return state.load() == kDone; }
    std::exception_ptr openFailed, lengthFailed, readFailed, closeFailed;
    std::optional<FileStamp> stamp;  // as the open found it
    std::int64_t length = 0;
    std::size_t size = 0;  // the length read for
    // What ReadWhole gave, until the run takes them; none when the length was past the
    // limits or the read failed.
    ReadBytes bytes;
};

namespace {

// The processors this process may run on (under taskset or a container's limits,
// fewer than the machine has).
unsigned Cores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

#if defined(__linux__) || defined(__APPLE__)
// The threads running or waiting to run on the whole machine now, but this one; none
// where the system does not tell (Linux tells it in /proc/loadavg, after the averages).
unsigned RunnableNow() {
#ifdef __linux__
    FILE* file = std::fopen("/proc/loadavg", "r");
    if (file == nullptr) {
        return 0;
    }
    unsigned runnable = 0;
    const bool read = std::fscanf(file, "%*f %*f %*f %u/", &runnable) == 1;
    std::fclose(file);
    return read && runnable > 0 ? runnable - 1 : 0;
#else
    return 0;
#endif
}
#endif

// Whether four of those processors are free of other work: the machine's load over the
// last minute leaves them, and so does what runs now (a load that has just begun moves
// the minute's average only slowly). A system that does not tell its load spreads
// nothing (on Windows, whose files give no stamp, every copy would be read again at its
// turn).
bool FourToSpare() {
#if defined(__linux__) || defined(__APPLE__)
    double load = 0;
    return ::getloadavg(&load, 1) == 1 && load + 4 <= Cores() && RunnableNow() + 4 <= Cores();
#else
    return false;
#endif
}
// A read that takes longer than this came from the device, or waited for it.
constexpr auto kDeviceWait = std::chrono::microseconds(30);
// How long the run waits for a file of a plan in memory before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(20);

// Where a read found a file's bytes.
enum class Source {
    kMemory,      // in memory (where the system cannot tell: read as fast as from memory)
    kDevice,      // on the device, which answered as fast as memory would
    kSlowDevice,  // on the device, waited for as long as a read from it takes
};

// Reads as ReadAll does, from memory when every byte is there (unless it may not ask,
// or the system cannot tell, which sets `untold`: then a read as fast as memory counts
// as one from memory); `beforeDevice` runs before a read that is known to wait for the
// device.
template <class BeforeDevice>
std::size_t ReadMemoryFirst(FileHandle& in, std::span<std::uint8_t> into, Source& source,
                            BeforeDevice beforeDevice, bool ask, bool& untold) {
    const InMemoryRead inMemory = ask ? in.ReadAllInMemory(into) : InMemoryRead{};
    untold = ask && inMemory.found == InMemoryRead::kCannotTell;
    if (inMemory.found == InMemoryRead::kRead) {
        source = Source::kMemory;
        return inMemory.got;
    }
    const bool onDevice = inMemory.found == InMemoryRead::kNotInMemory;
    if (onDevice) {
        beforeDevice();
    }
    const auto start = std::chrono::steady_clock::now();
    const std::size_t got = in.ReadAll(into);
    source = std::chrono::steady_clock::now() - start > kDeviceWait ? Source::kSlowDevice
             : onDevice                                             ? Source::kDevice
                                                                    : Source::kMemory;
    return got;
}

// Replays a file read ahead: its length, its bytes and its failures, at the steps the
// run takes. A read of another size than the one made ahead goes to the host below.
class AheadHandle final : public FileHandle {
  public:
    AheadHandle(std::shared_ptr<ReadAheadHost::Ahead> ahead, std::shared_ptr<FolderHandle> folder,
                std::string name)
        : ahead_(std::move(ahead)), folder_(std::move(folder)), name_(std::move(name)) {}

    std::int64_t Length() override {
        if (ahead_->lengthFailed) {
            std::rethrow_exception(ahead_->lengthFailed);
        }
        return ahead_->length;
    }

    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        if (ahead_->readFailed) {
            std::rethrow_exception(ahead_->readFailed);
        }
        if (!Holds(into.size())) {
            auto in = folder_->OpenForReading(name_);
            const std::size_t got = in->ReadAll(into);
            in->Close();
            return got;
        }
        std::copy_n(ahead_->bytes.bytes.get(), ahead_->bytes.got, into.begin());
        return ahead_->bytes.got;
    }

    // The bytes read ahead are handed over, not copied.
    ReadBytes ReadWhole(std::size_t size) override {
        if (ahead_->readFailed) {
            std::rethrow_exception(ahead_->readFailed);
        }
        return Holds(size) ? std::move(ahead_->bytes) : FileHandle::ReadWhole(size);
    }

    std::size_t WriteAt(std::size_t, std::span<const std::uint8_t>) override {
        throw FileError("Bad file descriptor");  // a handle for reading writes nothing
    }

    void Close() override {
        if (ahead_->closeFailed) {
            std::rethrow_exception(ahead_->closeFailed);
        }
    }

  private:
    // Whether the bytes read ahead are those of a read of `size` bytes.
    bool Holds(std::size_t size) const { return ahead_->bytes.bytes && size == ahead_->size; }

    std::shared_ptr<ReadAheadHost::Ahead> ahead_;
    std::shared_ptr<FolderHandle> folder_;
    std::string name_;
};

}  // namespace

// The blocks of memory the readers read into, kept for the next reads once the last
// file read into one is done with (by whichever thread), rather than given back: the
// C library would hand the memory back to the system, and each block made anew would
// cost a page fault every 4 KiB (some 15,000 over 100,000 warm files of real sizes).
// It keeps as many as the window ahead and the readers hold at once.
class ReadAheadHost::Blocks : public std::enable_shared_from_this<Blocks> {
  public:
    static constexpr std::size_t kSize = 64 * 1024;

    explicit Blocks(std::size_t kept) : kept_(kept) { free_.reserve(kept); }
    ~Blocks() {
        for (std::uint8_t* block : free_) {
            delete[] block;
        }
    }
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;

    std::shared_ptr<std::uint8_t[]> Take() {
        std::uint8_t* block = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                block = free_.back();
                free_.pop_back();
            }
        }
        if (block == nullptr) {
            block = new std::uint8_t[kSize];
        }
        return {block, [blocks = shared_from_this()](std::uint8_t* done) { blocks->Give(done); }};
    }

  private:
    void Give(std::uint8_t* block) {
        {
            const std::lock_guard lock(mutex_);
            if (free_.size() < kept_) {
                free_.push_back(block);  // reserved: it never allocates
                return;
            }
        }
        delete[] block;
    }

    std::mutex mutex_;
    std::vector<std::uint8_t*> free_;
    const std::size_t kept_;
};

namespace {

// A reader's buffers, cut from the host's blocks: one block for many small files, or
// one for a file of more than half a block; a file longer than a block has a buffer of
// its own.
class Buffers {
  public:
    explicit Buffers(ReadAheadHost::Blocks& blocks) : blocks_(blocks) {}

    std::shared_ptr<std::uint8_t[]> Take(std::size_t size) {
        constexpr std::size_t kBlock = ReadAheadHost::Blocks::kSize;
        if (size > kBlock) {
            return BytesForReading(size);
        }
        if (size > kBlock / 2) {
            return blocks_.Take();
        }
        if (!block_ || used_ + size > kBlock) {
            block_ = blocks_.Take();
            used_ = 0;
        }
        std::shared_ptr<std::uint8_t[]> part(block_, block_.get() + used_);
        used_ += (size + 15) / 16 * 16;
        return part;
    }
    void Release() { block_.reset(); }

  private:
    ReadAheadHost::Blocks& blocks_;
    std::shared_ptr<std::uint8_t[]> block_;
    std::size_t used_ = 0;
};

// Opens, measures, reads and closes one file as the run would, keeping what failed;
// `source` says where the bytes were (a file that is not read: in memory), asked first
// when `ask` (`untold`: the system could not tell). A file to be read takes room for
// its length first: without it, the file is let go unread and ReadOne answers false.
template <class Room>
bool ReadOne(FolderHandle& folder, const std::string& name, std::size_t largest,
             ReadAheadHost::Ahead& ahead, Source& source, bool ask, bool& untold, Buffers& buffers,
             Room room) {
    source = Source::kMemory;
    untold = false;
    std::unique_ptr<FileHandle> in;
    try {
        in = folder.OpenForReading(name);
    } catch (...) {
        ahead.openFailed = std::current_exception();
        return true;
    }
    ahead.stamp = in->Stamp();
    try {
        ahead.length = in->Length();
    } catch (...) {
        ahead.lengthFailed = std::current_exception();
        return true;
    }
    if (ahead.length >= 0 && static_cast<std::uint64_t>(ahead.length) <= largest) {
        ahead.size = static_cast<std::size_t>(ahead.length);
        if (!room(ahead.size)) {
            return false;  // closed quietly: it was opened for reading only
        }
        try {
            ahead.bytes.bytes = buffers.Take(ahead.size);
            ahead.bytes.got = ReadMemoryFirst(
                *in, {ahead.bytes.bytes.get(), ahead.size}, source, [] {}, ask, untold);
        } catch (...) {
            ahead.readFailed = std::current_exception();
            return true;  // the run's handle is destroyed without a Close, and so is this one
        }
    }
    try {
        in->Close();
    } catch (...) {
        ahead.closeFailed = std::current_exception();
    }
    return true;
}

// Whether a reader's copy of a file is what reading it now would give: nothing failed
// (a failure is met again at the file's turn, or not), and the name leads to the file
// with the stamp the copy was read under.
bool StillCurrent(const ReadAheadHost::Ahead& ahead, FolderHandle& folder,
                  const std::string& name) {
    if (ahead.openFailed || ahead.lengthFailed || ahead.readFailed || ahead.closeFailed ||
        !ahead.stamp) {
        return false;
    }
    return folder.StampOf(name) == ahead.stamp;
}

}  // namespace

// The run's own handle on a file of the plan whose read asks first whether the bytes
// are in memory: it tells the host when the file must come from the device. The read
// that asks is one of the file's length, measured first (a read of more that stops
// short may have met a part not in memory).
class ReadAheadHost::Own final : public FileHandle {
  public:
    Own(std::unique_ptr<FileHandle> inner, ReadAheadHost& host, unsigned plan, std::size_t turn)
        : inner_(std::move(inner)), host_(host), plan_(plan), turn_(turn) {}

    std::int64_t Length() override { return inner_->Length(); }
    // Into the room, which a read that asks must not overrun.
    Measured MeasureReading(std::span<std::uint8_t> room) override {
        const std::int64_t length = Length();
        if (length < 0 || static_cast<std::uint64_t>(length) >= room.size()) {
            return {length};
        }
        const auto size = static_cast<std::size_t>(length);
        try {
            return {length, ReadAll(room.first(size)) == size};
        } catch (const FileError&) {
            return {length};
        }
    }
    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        bool told = false;
        const auto tell = [&] {
            told = true;
            host_.MetDevice(plan_, turn_);
        };
        Source source = Source::kMemory;
        bool untold = false;
        const std::size_t got =
            ReadMemoryFirst(*inner_, into, source, tell, host_.planTells_, untold);
        if (untold) {
            host_.Untold(plan_);
        }
        if (source != Source::kMemory && !told) {
            tell();
        }
        if (source == Source::kMemory) {
            ++host_.ownInMemory_;
        }
        return got;
    }
    std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) override {
        return inner_->WriteAt(offset, from);
    }
    void Flush() override { inner_->Flush(); }
    void Close() override { inner_->Close(); }
    std::optional<FileStamp> Stamp() override { return inner_->Stamp(); }

  private:
    std::unique_ptr<FileHandle> inner_;
    ReadAheadHost& host_;
    const unsigned plan_;
    const std::size_t turn_;
};

// A folder of the host below whose plan the host reads ahead; the folders opened from
// it are such folders too. Every other operation goes to the folder below.
class ReadAheadHost::Folder final : public FolderHandle {
  public:
    Folder(ReadAheadHost& host, std::unique_ptr<FolderHandle> inner)
        : host_(host), inner_(std::move(inner)) {}
    // A plan that is still on ends with the folder.
    ~Folder() override { host_.Plan(inner_, {}); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    static OpenedFolder Over(ReadAheadHost& host, OpenedFolder opened) {
        if (opened.folder) {
            opened.folder = std::make_unique<Folder>(host, std::move(opened.folder));
        }
        return opened;
    }

    FileId Id() override { return inner_->Id(); }
    FolderListing List(const EntryFilter& keep) override { return inner_->List(keep); }
    OpenedFolder OpenFolder(const ListedFolder& entry) override {
        return Over(host_, inner_->OpenFolder(entry));
    }
    OpenedFolder OpenParent(const FileId& expected) override {
        return Over(host_, inner_->OpenParent(expected));
    }
    void WillRead(const FolderEntries& files) override { host_.Plan(inner_, files); }
    void Answered() override { host_.Answered(); }
    bool Gone() override { return inner_->Gone(); }
    bool Holds(const std::string& name) override { return inner_->Holds(name); }
    std::unique_ptr<FileHandle> OpenForReading(const std::string& name) override {
        return host_.Take(inner_, name);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& name) override {
        return inner_->OpenForWriting(name);
    }

  private:
    ReadAheadHost& host_;
    const std::shared_ptr<FolderHandle> inner_;
};

OpenedFolder ReadAheadHost::OpenFolder(const std::string& path) {
    if (off_) {
        return inner_.OpenFolder(path);
    }
    return Folder::Over(*this, inner_.OpenFolder(path));
}

// The copies of the files after the run's are let go, and so are those the readers
// are reading (each is dropped as it ends): the files are handed to the readers again
// from the run's next one on.
void ReadAheadHost::Answered() {
    {
        const std::lock_guard lock(mutex_);
        PutBackTaken();
        for (const std::shared_ptr<Ahead>& ahead : ahead_) {
            Drop(*ahead);
        }
        ahead_.clear();
        issued_ = next_;
        if (idle_ == 0 || !HasRoom()) {
            return;
        }
    }
    room_.notify_one();
}

unsigned ReadAheadHost::ReadersFor(unsigned cores) {
    return std::clamp(2 * cores, 4u, 16u);
}

// QUARVANE_READ_AHEAD=off in the environment switches reading ahead off, so that a
// benchmark or a test can set one build beside itself.
static bool SwitchedOff(const ReadAheadHost::Limits& limits) {
    const char* setting = std::getenv("QUARVANE_READ_AHEAD");
    return limits.off || (setting != nullptr && std::string_view(setting) == "off");
}

ReadAheadHost::ReadAheadHost(Host& inner, Limits limits)
    : ForwardingHost(inner),
      limits_(limits),
      off_(SwitchedOff(limits)),
      mostReaders_(limits.readers != 0 ? limits.readers : ReadersFor(Cores())),
      firstReaders_(limits.readers != 0 || Cores() >= 4 ? std::min(4u, mostReaders_) : 1),
      spreads_(limits.readers != 0 ? limits.readers >= 2 : Cores() >= 4),
      blocks_(std::make_shared<Blocks>(limits.bytes / Blocks::kSize + mostReaders_ + 2)) {}

void ReadAheadHost::AddReader() {
    if (readers_.size() < mostReaders_) {
        readers_.emplace_back([this] { Read(); });
    }
}

ReadAheadHost::~ReadAheadHost() {
    {
        std::unique_lock lock(mutex_);
        EndPlan(lock);
        ending_ = true;
    }
    room_.notify_all();
    for (std::thread& reader : readers_) {
        reader.join();
    }
}

// A plan ends once its readers are out of the folder: a file the run passed by may
// still be open in one of them, and the folder with it.
void ReadAheadHost::EndPlan(std::unique_lock<std::mutex>& lock) {
    ++plan_;
    PutBackTaken();
    folder_.reset();
    files_ = &kNoFiles;
    next_ = issued_ = 0;
    for (const std::shared_ptr<Ahead>& ahead : ahead_) {
        Drop(*ahead);
    }
    ahead_.clear();
    // A plan spread over the readers that found its files in memory leaves the next
    // plans to the run, as a plan read ahead so would.
    if (spread_ && inMemory_ >= limits_.inFlight) {
        aheadOn_ = false;
    }
    spread_ = false;
    readDone_.wait(lock, [this] { return reading_ == 0; });
}

// The folder below is told the plan too, before any reader opens one of its files. An
// empty plan of a folder that has none now leaves the current one alone.
void ReadAheadHost::Plan(const std::shared_ptr<FolderHandle>& folder, const FolderEntries& files) {
    {
        const std::lock_guard lock(mutex_);
        if (files.empty() && folder != folder_) {
            return;
        }
    }
    folder->WillRead(files);
    {
        std::unique_lock lock(mutex_);
        EndPlan(lock);
        if (!files.empty()) {
            folder_ = folder;
            planDevice_ = folder->Id().device;
            planTells_ = std::find(untold_.begin(), untold_.end(), planDevice_) == untold_.end();
        }
        files_ = files.empty() ? &kNoFiles : &files;
        if (spreads_ && files_->size() >= limits_.spreadFrom &&
            (limits_.readers != 0 || FourToSpare())) {
            spread_ = aheadOn_ = true;
            while (readers_.size() < firstReaders_) {
                AddReader();
            }
        }
        if (!aheadOn_ || files_->size() < 2 || idle_ == 0) {
            return;
        }
    }
    room_.notify_one();  // it wakes the next one when there is room for more
}

bool ReadAheadHost::Reserve(std::size_t size) {
    const std::size_t before = reserved_.fetch_add(size);
    if (heldBytes_ + before + size <= limits_.bytes) {
        return true;
    }
    reserved_ -= size;
    return false;
}

// The run marks its wait before it looks at its file a last time, under the lock,
// which it lets go only as it waits.
void ReadAheadHost::Tell() {
    if (runWaits_) {
        const std::lock_guard told(mutex_);
        ready_.notify_one();
    }
}

void ReadAheadHost::Drop(Ahead& ahead) {
    if (ahead.state.exchange(Ahead::kDropped) == Ahead::kDone) {
        heldBytes_ -= ahead.bytes.got;
    }
}

// Reading ahead goes on, for the next plans too, until the readers find a window's
// worth of files in memory; readers start once there is a file after this one (a
// plan's last file the run is reading already).
void ReadAheadHost::MetDevice(unsigned plan, std::size_t turn) {
    ownInMemory_ = 0;
    {
        const std::lock_guard lock(mutex_);
        if (plan != plan_) {
            return;
        }
        inMemory_ = 0;
        aheadOn_ = true;
        if (turn + 1 == files_->size()) {
            return;
        }
        while (readers_.size() < firstReaders_) {
            AddReader();
        }
        if (idle_ == 0) {
            return;
        }
    }
    room_.notify_one();
}

// The plan's file system cannot tell whether a file is in memory: nobody asks there
// again, and a read is timed instead.
void ReadAheadHost::Untold(unsigned plan) {
    const std::lock_guard lock(mutex_);
    if (plan == plan_ && planTells_) {
        planTells_ = false;
        untold_.push_back(planDevice_);
    }
}

void ReadAheadHost::Read() {
    Buffers buffers(*blocks_);
    // The files a reader takes at once, made before it takes the lock.
    struct Group {
        std::array<Ahead, kBatch> files;
    };
    auto group = std::make_shared<Group>();
    std::array<Source, kBatch> sources{};
    std::array<bool, kBatch> asked{};  // and the system could tell
    std::string name;                  // each file's in turn, kept at the longest's size
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!ending_ && !HasRoom()) {
            buffers.Release();  // nothing of a plan's end stays held
            ++idle_;
            room_.wait(lock);
            --idle_;
            roomTold_ = false;
        }
        if (ending_) {
            return;
        }
        // The plan's entries stay while a reader reads them: its end waits for it.
        std::shared_ptr<FolderHandle> folder = folder_;
        const FolderEntries& files = *files_;
        const std::size_t first = issued_;
        const unsigned plan = plan_;
        const bool ask = planTells_ && ReadersAsk();
        // A plan in memory a few files at once, one at a time from the device, where
        // each file keeps a reader waiting.
        const std::size_t batch = spread_ ? kBatch : 1;
        std::size_t count = 0;
        for (; count < batch && HasRoom(); ++count) {
            ahead_.push_back(std::shared_ptr<Ahead>(group, &group->files[count]));
            ++issued_;
        }
        ++reading_;
        const std::shared_ptr<Group> taken = std::move(group);
        // Room for more than these: another reader is woken, by this one rather than by
        // the run, which has better things to do.
        const bool more = idle_ > 0 && HasRoom();
        lock.unlock();
        if (more) {
            room_.notify_one();
        }
        // Each file is read once there is room for its length; the rest of the batch is
        // returned as soon as there is none.
        std::size_t read = 0;
        bool asking = ask;
        for (; read < count; ++read) {
            Ahead& ahead = taken->files[read];
            bool reserved = false;
            bool untold = false;
            name.assign(files[first + read].name);
            if (!ReadOne(*folder, name, limits_.largest, ahead, sources[read], asking, untold,
                         buffers, [&](std::size_t size) { return reserved = Reserve(size); })) {
                break;
            }
            asked[read] = asking && !untold;
            if (untold) {
                asking = false;
                Untold(plan);
            }
            heldBytes_ += ahead.bytes.got;
            if (reserved) {
                reserved_ -= ahead.size;
            }
            if (auto reading = Ahead::kReading;
                !ahead.state.compare_exchange_strong(reading, Ahead::kDone)) {
                heldBytes_ -= ahead.bytes.got;  // dropped meanwhile
            }
            Tell();
        }
        if (read < count) {
            for (std::size_t rest = read; rest < count; ++rest) {
                auto reading = Ahead::kReading;
                taken->files[rest].state.compare_exchange_strong(reading, Ahead::kReturned);
            }
            Tell();
        }
        count = read;
        folder.reset();  // let go of the folder before a plan that waits is told
        group = std::make_shared<Group>();
        lock.lock();
        for (std::size_t i = 0; i < count; ++i) {
            // A window of files in a row in memory: the run reads the next ones itself,
            // unless the plan is spread over the readers anyway. A read that did not ask
            // and was fast tells nothing, but in a plan spread as being in memory.
            if (sources[i] != Source::kMemory) {
                ++readersMissed_;
                inMemory_ = 0;
            } else if (asked[i] || spread_) {
                readersMissed_ = asked[i] ? 0 : readersMissed_;
                if (++inMemory_ >= limits_.inFlight && !spread_) {
                    aheadOn_ = false;
                }
            }
            // A plan spread as being in memory adds a reader only for a read that asked:
            // one that did not may have waited for the processor, not the device.
            moreReaders_ =
                moreReaders_ || (sources[i] == Source::kSlowDevice && (asked[i] || !spread_));
        }
        if (--reading_ == 0) {
            readDone_.notify_all();
        }
    }
}

std::unique_ptr<FileHandle> ReadAheadHost::OwnRead(std::unique_ptr<FileHandle> inner, unsigned plan,
                                                   std::size_t turn) {
    if (!Probes()) {
        return inner;
    }
    return std::make_unique<Own>(std::move(inner), *this, plan, turn);
}

void ReadAheadHost::PutBackTaken() {
    if (taken_.empty()) {
        return;
    }
    next_ = takenTurn_;
    while (!taken_.empty()) {
        ahead_.push_front(std::move(taken_.back()));
        taken_.pop_back();
    }
}

// Only the run changes the plan and its folder, so it reads them without the lock. The
// copies before the one of `name` were passed by; none is, when it is not among them.
std::unique_ptr<FileHandle> ReadAheadHost::TakeTaken(const std::shared_ptr<FolderHandle>& folder,
                                                     const std::string& name) {
    if (folder != folder_) {
        return nullptr;
    }
    std::size_t at = 0;
    while (at < taken_.size() && (*files_)[takenTurn_ + at].name != name) {
        ++at;
    }
    if (at == taken_.size()) {
        return nullptr;
    }
    for (std::size_t i = 0; i < at; ++i) {
        Drop(*taken_.front());
        taken_.pop_front();
    }
    std::shared_ptr<Ahead> ahead = std::move(taken_.front());
    taken_.pop_front();
    Drop(*ahead);
    takenTurn_ += at + 1;
    return Copy(std::move(ahead), folder, name);
}

std::unique_ptr<FileHandle> ReadAheadHost::Take(const std::shared_ptr<FolderHandle>& folder,
                                                const std::string& name) {
    if (!taken_.empty()) {
        if (auto copy = TakeTaken(folder, name)) {
            return copy;
        }
    }
    std::unique_lock lock(mutex_);
    PutBackTaken();  // the file is not among them
    // The plan's next file, or a later one when the run passed some by.
    std::size_t turn = next_;
    while (folder == folder_ && turn < files_->size() && (*files_)[turn].name != name) {
        ++turn;
    }
    if (folder != folder_ || turn == files_->size()) {
        lock.unlock();
        return folder->OpenForReading(name);
    }
    const std::size_t passed = std::min(turn, issued_) - next_;
    for (std::size_t i = 0; i < passed; ++i) {
        Drop(*ahead_[i]);
    }
    ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(passed));
    next_ = turn;
    issued_ = std::max(issued_, turn);
    // Readers that wait for room are woken once half of the room ahead is free, so that
    // each wakes for several files; the run wakes one, and each reader the next.
    const auto wakeForRoom = [&](bool anyway) {
        // A plan spread over the readers wakes them all at once: one by one, they would
        // take longer to fill the room than the run takes to empty it.
        const bool wake = idle_ > 0 && !roomTold_ && (HalfEmpty() || anyway) && HasRoom();
        roomTold_ = roomTold_ || wake;
        const bool all = spread_;
        lock.unlock();
        if (wake && all) {
            room_.notify_all();
        } else if (wake) {
            room_.notify_one();
        }
    };
    if (moreReaders_) {
        moreReaders_ = false;
        AddReader();
    }
    if (issued_ == turn) {  // no reader has it: the run reads it itself
        const unsigned plan = plan_;
        next_ = issued_ = turn + 1;
        wakeForRoom(true);
        return OwnRead(folder->OpenForReading(name), plan, turn);
    }
    std::shared_ptr<Ahead> ahead = ahead_.front();
    const auto ready = [&] { return ahead->state != Ahead::kReading; };
    if (!ready()) {
        // A file in memory is read within microseconds: the run waits that long without
        // sleeping, which would cost it more than the read.
        if (spread_) {
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kSpin;
            for (unsigned spun = 1; !ready(); ++spun) {
                if (spun % 64 == 0 && std::chrono::steady_clock::now() > until) {
                    break;
                }
            }
            lock.lock();
        }
        runWaits_ = true;
        ready_.wait(lock, ready);
        runWaits_ = false;
    }
    ahead_.pop_front();
    const bool returned = ahead->state == Ahead::kReturned;
    Drop(*ahead);
    ++next_;
    if (returned) {  // no room was left for it: the run reads it itself
        const unsigned plan = plan_;
        wakeForRoom(true);
        return OwnRead(folder->OpenForReading(name), plan, turn);
    }
    // The copies read after it, taken at once: the run takes the lock for them once.
    if (spread_) {
        takenTurn_ = next_;
        while (taken_.size() < kBatch && !ahead_.empty() && ahead_.front()->Done()) {
            taken_.push_back(std::move(ahead_.front()));
            ahead_.pop_front();
            ++next_;
        }
    }
    wakeForRoom(passed > 0);
    return Copy(ahead, folder, name);
}

// The run's handle on a copy read ahead, or on the file read again when the copy is no
// longer what the file holds.
std::unique_ptr<FileHandle> ReadAheadHost::Copy(std::shared_ptr<Ahead> ahead,
                                                const std::shared_ptr<FolderHandle>& folder,
                                                const std::string& name) {
    if (!StillCurrent(*ahead, *folder, name)) {
        return folder->OpenForReading(name);  // read again, as the run reads it now
    }
    if (ahead->openFailed) {
        std::rethrow_exception(ahead->openFailed);
    }
    return std::make_unique<AheadHandle>(std::move(ahead), folder, name);
}

}  // namespace quarvane
