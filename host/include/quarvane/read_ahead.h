#pragma once

// A host laid over another that reads files before they are asked for, when they are
// not in memory. Told the files a folder run will open next, in order (the plan of a
// folder it opened), it lets the run read each file itself as long as the file's bytes
// are in memory already: a read that may not wait for the device says so (once many
// files in a row were in memory, one read in a few asks, as asking costs a little more
// than a plain read; a file system that cannot tell, as tmpfs, is asked once). Once the
// run meets a file that must come from the device, a few reader threads open, measure,
// read and close the plan's files after it, each in the folder the run holds, so that a
// cold disk has many requests at once; the run still takes each file in its turn, and
// sees exactly what it would have seen reading it then: the same bytes, and each
// failure at the same step. A big folder's files in memory are read on several threads
// too, where the machine has the cores for them: the run's own reads would otherwise
// take most of its time. Every other operation, writing included, goes straight to the
// host below.
//
// A file read ahead may change before its turn (another program writes it, or the run
// itself repaired a hard-linked twin of it): at its turn its stamp is asked again in
// the folder, and a copy whose stamp is no longer the file's, or that could not be
// vouched for by one, is dropped and the file read anew. What no stamp shows (a store
// through a shared mapping into a page that is already dirty moves neither time) is
// bounded by the questions: once the user answers one, every copy held or being read
// is dropped, and those files are read again, so that a file edited by any means
// while a question is open is judged by its new bytes.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quarvane/forwarding_host.h"

namespace quarvane {

class ReadAheadHost final : public ForwardingHost {
  public:
    struct Limits {
        std::size_t largest = 0;  // files longer than this are measured, not read
        // The most reader threads, four of them once the run meets the device; 0: as many
        // as suit the machine, as ReadersFor says.
        unsigned readers = 0;
        std::size_t inFlight = 64;  // files read or being read ahead of the run
        // The most bytes the files read or being read ahead of the run hold.
        std::size_t bytes = 1024 * 1024;
        // A plan of this many files or more is read by the readers from the start, in
        // memory or not, on a machine with four cores free of other work (or with
        // `readers` given).
        std::size_t spreadFrom = 4096;
        // Reads nothing ahead: every operation goes to the host below, as the
        // environment's QUARVANE_READ_AHEAD=off does too (for measurements and tests).
        bool off = false;
    };

    ReadAheadHost(Host& inner, Limits limits);
    // Ends the plan and joins the readers: nothing is left open or running.
    ~ReadAheadHost() override;
    ReadAheadHost(const ReadAheadHost&) = delete;
    ReadAheadHost& operator=(const ReadAheadHost&) = delete;

    // The most readers a process that may run on `cores` cores gets: a device serves
    // many requests at once, and a reader waiting on it costs no processor time. None
    // runs until the run meets a file that must come from the device; then four start
    // (one on fewer than four cores, where they would take the run's own processor
    // time), and one more each time a reader's read had to wait for the device as long
    // as a read from it takes. A folder whose files are in memory costs no thread, but
    // one of `spreadFrom` files or more where four processors are free: four readers
    // start with its plan, a few files at a time each, and the run takes their copies
    // (the stamp asked at each), no more of them at once than `bytes` holds.
    static unsigned ReadersFor(unsigned cores);

    // The folders it opens, and the folders opened from them, read their plans ahead.
    OpenedFolder OpenFolder(const std::string& path) override;
    // Drops every copy held or being read; the readers read those files again.
    void Answered() override;

    struct Ahead;  // one file as a reader found it
    class Folder;  // a folder of the host below, with its plan read ahead
    class Own;     // a file of the plan that the run reads itself
    class Blocks;  // the memory the readers read into

  private:
    // The plan of a folder of the host below; the readers hold it until they are done,
    // and the plan before it ends when they are: no file or folder of it stays open.
    void Plan(const std::shared_ptr<FolderHandle>& folder, const FolderEntries& files);
    // The run's open of a file of `folder`: the one read ahead when it is planned.
    std::unique_ptr<FileHandle> Take(const std::shared_ptr<FolderHandle>& folder,
                                     const std::string& name);
    void Read();  // a reader thread's loop
    // The run's own read of the plan's file at `turn`: through Own where the read asks
    // whether the bytes are in memory (Probes), else the handle below itself.
    std::unique_ptr<FileHandle> OwnRead(std::unique_ptr<FileHandle> inner, unsigned plan,
                                        std::size_t turn);
    // Whether a reader may take the plan's next file: reading ahead is on, the file is
    // not the only one of its plan, and the files ahead of the run leave room for it.
    bool HasRoom() const {
        return aheadOn_ && files_->size() > 1 && issued_ < files_->size() &&
               issued_ - next_ < Window() && heldBytes_ + reserved_ < limits_.bytes;
    }
    // The most files ahead of the run: more for a plan spread over the readers, so that
    // each reader that waits for room is woken for many files.
    std::size_t Window() const {
        return spread_ ? kSpreadWindow * limits_.inFlight : limits_.inFlight;
    }
    // Whether the files ahead of the run hold half of the room or less.
    bool HalfEmpty() const {
        return issued_ - next_ <= Window() / 2 && heldBytes_ <= limits_.bytes / 2;
    }
    // The run no longer waits for `ahead`: its bytes leave the window.
    void Drop(Ahead& ahead);
    // Keeps room for a read of `size` bytes, when the window has it.
    bool Reserve(std::size_t size);
    // Wakes the run if it waits for a file.
    void Tell();
    // The run's own read of the plan's file at `turn` must come from the device: the
    // readers read the files after it.
    void MetDevice(unsigned plan, std::size_t turn);
    // Whether the run's own read of a file asks first whether its bytes are in memory:
    // always, until the run has found a window's worth of files in a row there; from
    // then on one read in kProbeEvery asks, and the others read as a plain read does,
    // which costs less, so that the device is met again within a few files.
    bool Probes() { return ownInMemory_ < limits_.inFlight || ++unasked_ % kProbeEvery == 0; }
    // Whether a reader's next reads ask (see readersMissed_): always, until a window's
    // worth of reads in a row came from the device (a spread plan, one in kProbeEvery
    // from the start); then one in kProbeEvery, and once every reader runs (a read that
    // asked and waited adds none), fewer as the device goes on holding the files, down
    // to one in kProbeEvery * kMostRarely.
    bool ReadersAsk() {
        const std::size_t windows = readersMissed_ / limits_.inFlight;
        if (windows == 0 && !spread_) {
            return true;
        }
        const std::size_t rarely =
            readers_.size() < mostReaders_ ? 1 : std::min(windows, kMostRarely);
        return ++readersUnasked_ % (kProbeEvery * std::max(rarely, std::size_t{1})) == 0;
    }
    // The plan's file system cannot tell what is in memory: no read asks there again.
    void Untold(unsigned plan);
    void EndPlan(std::unique_lock<std::mutex>& lock);
    // Puts the copies the run took back in the window, under the lock: the window's next
    // file is again the first of them.
    void PutBackTaken();
    // The run's open of a file whose copy it took already, if it did.
    std::unique_ptr<FileHandle> TakeTaken(const std::shared_ptr<FolderHandle>& folder,
                                          const std::string& name);
    std::unique_ptr<FileHandle> Copy(std::shared_ptr<Ahead> ahead,
                                     const std::shared_ptr<FolderHandle>& folder,
                                     const std::string& name);
    void AddReader();

    static constexpr std::size_t kProbeEvery = 8;
    static constexpr std::size_t kMostRarely = 8;
    // The files a reader takes at once from a plan spread over the readers: each taking
    // costs the lock the run takes at every file.
    static constexpr std::size_t kBatch = 8;
    static constexpr std::size_t kSpreadWindow = 2;

    const Limits limits_;
    const bool off_;
    unsigned mostReaders_;
    unsigned firstReaders_;             // four, or one on fewer than four cores
    const bool spreads_;                // big plans in memory are read ahead too
    std::vector<std::thread> readers_;  // started and joined by the run's thread

    std::mutex mutex_;
    std::condition_variable ready_;     // a file was read
    std::condition_variable room_;      // the plan changed, or the run took a file
    std::condition_variable readDone_;  // no reader is reading
    bool ending_ = false;
    unsigned idle_ = 0;      // readers waiting for room
    bool roomTold_ = false;  // one of them was woken and has not taken files yet
    unsigned reading_ = 0;   // readers between taking files and their end, its plan's or not
    std::atomic<bool> runWaits_ = false;  // the run waits for its file
    // Room kept for the reads under way, each file's length.
    std::atomic<std::size_t> reserved_ = 0;
    // The readers read ahead: the run met the device, and the readers have not since
    // found a window's worth of files in memory in a row (`inMemory_`).
    bool aheadOn_ = false;
    std::size_t inMemory_ = 0;
    bool moreReaders_ = false;  // a reader's read waited for the device
    bool spread_ = false;       // the plan is read ahead in memory too
    // The readers' reads in a row that asked whether the file is in memory and found it
    // was not (or, not asking, waited as long as the device takes): once they are a
    // window's worth, the readers ask at one read in kProbeEvery, until one finds the
    // file in memory; and the reads since then that did not ask. A plan spread over the
    // readers, its files likely in memory, asks at one read in kProbeEvery.
    std::size_t readersMissed_ = 0;
    std::size_t readersUnasked_ = 0;
    std::atomic<std::size_t> heldBytes_ = 0;  // what the files read ahead of the run hold
    // The run's own: the files in a row it found in memory itself, and its reads since
    // then that did not ask.
    std::size_t ownInMemory_ = 0;
    std::size_t unasked_ = 0;
    unsigned plan_ = 0;  // counts the plans, so that a reader's late result is dropped
    std::shared_ptr<FolderHandle> folder_;  // the plan's
    // The devices whose file systems cannot tell whether a file is in memory (a system
    // that refuses to read only from memory, as tmpfs does), and whether the plan's can:
    // asking there would cost a call at every read for nothing.
    std::vector<std::uint64_t> untold_;
    std::uint64_t planDevice_ = 0;
    std::atomic<bool> planTells_ = true;
    // The caller's, kept until the next plan; an empty plan is never kept, as it may be
    // a temporary.
    static inline const FolderEntries kNoFiles;
    const FolderEntries* files_ = &kNoFiles;
    std::size_t next_ = 0;                      // the plan's file the run opens next
    std::size_t issued_ = 0;                    // the plan's files handed to readers
    std::deque<std::shared_ptr<Ahead>> ahead_;  // files next_ .. issued_-1
    // Copies read, taken from the window by the run several at once under one lock,
    // in the plan's order from turn takenTurn_ on; the run's own, never a reader's. Their
    // bytes count in the window until the run uses or passes each.
    std::deque<std::shared_ptr<Ahead>> taken_;
    std::size_t takenTurn_ = 0;
    std::shared_ptr<Blocks> blocks_;
};

}  // namespace quarvane
