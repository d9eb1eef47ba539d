#include "quarvane/read_ahead.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

namespace quarvane {

// What the run's own open, Length, ReadAll and Close would have met, each failure
// kept to be thrown at the step it happened in.
struct ReadAheadHost::Ahead {
    bool done = false;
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
// A read that takes longer than this came from the device, or waited for it.
constexpr auto kDeviceWait = std::chrono::microseconds(30);

// Where a read found a file's bytes.
enum class Source {
    kMemory,      // in memory (where the system cannot tell: read as fast as from memory)
    kDevice,      // on the device, which answered as fast as memory would
    kSlowDevice,  // on the device, waited for as long as a read from it takes
};

// Reads as ReadAll does, from memory when every byte is there; `beforeDevice` runs
// before a read that is known to wait for the device.
template <class BeforeDevice>
std::size_t ReadMemoryFirst(FileHandle& in, std::span<std::uint8_t> into, Source& source,
                            BeforeDevice beforeDevice) {
    const InMemoryRead inMemory = in.ReadAllInMemory(into);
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

// Opens, measures, reads and closes one file as the run would, keeping what failed;
// `source` says where the bytes were (a file that is not read: in memory).
void ReadOne(FolderHandle& folder, const std::string& name, std::size_t largest,
             ReadAheadHost::Ahead& ahead, Source& source) {
    source = Source::kMemory;
    std::unique_ptr<FileHandle> in;
    try {
        in = folder.OpenForReading(name);
    } catch (...) {
        ahead.openFailed = std::current_exception();
        return;
    }
    ahead.stamp = in->Stamp();
    try {
        ahead.length = in->Length();
    } catch (...) {
        ahead.lengthFailed = std::current_exception();
        return;
    }
    if (ahead.length >= 0 && static_cast<std::uint64_t>(ahead.length) <= largest) {
        ahead.size = static_cast<std::size_t>(ahead.length);
        try {
            ahead.bytes.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(ahead.size);
            ahead.bytes.got =
                ReadMemoryFirst(*in, {ahead.bytes.bytes.get(), ahead.size}, source, [] {});
        } catch (...) {
            ahead.readFailed = std::current_exception();
            return;  // the run's handle is destroyed without a Close, and so is this one
        }
    }
    try {
        in->Close();
    } catch (...) {
        ahead.closeFailed = std::current_exception();
    }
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

// The run's own handle on a file of the plan: it reads from memory first, and tells
// the host when the file must come from the device.
class ReadAheadHost::Own final : public FileHandle {
  public:
    Own(std::unique_ptr<FileHandle> inner, ReadAheadHost& host, unsigned plan, std::size_t turn)
        : inner_(std::move(inner)), host_(host), plan_(plan), turn_(turn) {}

    std::int64_t Length() override { return inner_->Length(); }
    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        if (!host_.Probes()) {
            return inner_->ReadAll(into);
        }
        bool told = false;
        const auto tell = [&] {
            told = true;
            host_.MetDevice(plan_, turn_);
        };
        Source source = Source::kMemory;
        const std::size_t got = ReadMemoryFirst(*inner_, into, source, tell);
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
      firstReaders_(limits.readers != 0 || Cores() >= 4 ? std::min(4u, mostReaders_) : 1) {}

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
    folder_.reset();
    files_ = &kNoFiles;
    next_ = issued_ = 0;
    ahead_.clear();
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
        }
        files_ = files.empty() ? &kNoFiles : &files;
        if (!aheadOn_ || files_->size() < 2 || idle_ == 0) {
            return;
        }
    }
    room_.notify_one();  // it wakes the next one when there is room for more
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

void ReadAheadHost::Read() {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!ending_ && !HasRoom()) {
            ++idle_;
            room_.wait(lock);
            --idle_;
        }
        if (ending_) {
            return;
        }
        const unsigned plan = plan_;
        std::shared_ptr<FolderHandle> folder = folder_;
        const std::string name((*files_)[issued_++].name);
        ++reading_;
        auto ahead = std::make_shared<Ahead>();
        ahead_.push_back(ahead);
        // Room for more than this one: another reader is woken, by this one rather than
        // by the run, which has better things to do.
        const bool more = idle_ > 0 && HasRoom();
        lock.unlock();
        if (more) {
            room_.notify_one();
        }
        Source source = Source::kMemory;
        ReadOne(*folder, name, limits_.largest, *ahead, source);
        folder.reset();  // let go of the folder before a plan that waits is told
        lock.lock();
        ahead->done = true;
        // A window of files in a row in memory: the run reads the next ones itself.
        if (source != Source::kMemory) {
            inMemory_ = 0;
        } else if (++inMemory_ >= limits_.inFlight) {
            aheadOn_ = false;
        }
        moreReaders_ = moreReaders_ || source == Source::kSlowDevice;
        if (plan == plan_ && runWaits_) {
            ready_.notify_one();
        }
        if (--reading_ == 0) {
            readDone_.notify_all();
        }
    }
}

std::unique_ptr<FileHandle> ReadAheadHost::Take(const std::shared_ptr<FolderHandle>& folder,
                                                const std::string& name) {
    std::unique_lock lock(mutex_);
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
    ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(passed));
    next_ = turn;
    issued_ = std::max(issued_, turn);
    // Readers that wait for room are woken once half of the files ahead were taken, so
    // that each wakes for several files; the run wakes one, and each reader the next.
    const auto wakeForRoom = [&](bool anyway) {
        const bool wake =
            idle_ > 0 && (issued_ - next_ == limits_.inFlight / 2 || anyway) && HasRoom();
        lock.unlock();
        if (wake) {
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
        return std::make_unique<Own>(folder->OpenForReading(name), *this, plan, turn);
    }
    std::shared_ptr<Ahead> ahead = ahead_.front();
    if (!ahead->done) {
        runWaits_ = true;
        ready_.wait(lock, [&] { return ahead->done; });
        runWaits_ = false;
    }
    ahead_.pop_front();
    ++next_;
    wakeForRoom(passed > 0);
    if (!StillCurrent(*ahead, *folder, name)) {
        return folder->OpenForReading(name);  // read again, as the run reads it now
    }
    if (ahead->openFailed) {
        std::rethrow_exception(ahead->openFailed);
    }
    return std::make_unique<AheadHandle>(std::move(ahead), folder, name);
}

}  // namespace quarvane
