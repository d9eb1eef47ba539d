#include "quarvane/do_file.h"

#include <exception>
#include <vector>

#include "quarvane/messages.h"
#include "quarvane/program_file.h"

namespace quarvane {

namespace {

// Leaves new elements uninitialised instead of zeroing them.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// Writes a verbose line, building its text only when the verbose flag is set.
class Verbose {
  public:
    Verbose(FrontEnd& ui, bool on) : ui_(ui), on_(on) {}
    template <class MakeText>
    void operator()(MakeText makeText) const {
        if (on_) {
            ui_.Disp(makeText());
        }
    }

  private:
    FrontEnd& ui_;
    bool on_;
};

// A buffer of exactly one file's bytes, not cleared first: the read fills it.
using Buffer = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

// Reads the whole file, or returns an empty buffer when its length lies outside the
// limits (after logging why).
Buffer ReadProgram(const std::string& path, FileSystem& files, const Verbose& verbose) {
    auto in = files.OpenForReading(path);
    const std::int64_t length = in->Length();
    verbose([&] { return msg::FileLength(length); });
    switch (CheckLength(length)) {
        case LengthVerdict::kTooShort:
            in->Close();
            verbose([&] { return msg::TooShort(path); });
            return {};
        case LengthVerdict::kTooLarge:
            in->Close();
            verbose([&] { return msg::TooLarge(path); });
            return {};
        case LengthVerdict::kExamined:
            break;
    }
    Buffer prog(static_cast<std::size_t>(length));
    if (in->ReadAll(prog) != prog.size()) {
        throw FileError("The file could not be read whole.");
    }
    in->Close();
    return prog;
}

// Writes the repaired buffer over the file. When the write stops short, the bytes as
// they were read are put back before the failure is reported.
void WriteProgram(const std::string& path, FileSystem& files, std::span<std::uint8_t> prog,
                  const Inspection& found) {
    auto out = files.OpenForWriting(path);
    if (out->Length() != static_cast<std::int64_t>(prog.size())) {
        throw FileError("The file changed its length while it was being checked.");
    }
    std::size_t stored = 0;
    std::string failure;
    try {
        stored = out->WriteAll(prog);
    } catch (const FileError& e) {
        failure = e.what();
    }
    if (failure.empty() && stored != prog.size()) {
        failure = "Only " + std::to_string(stored) + " of " + std::to_string(prog.size()) +
                  " bytes could be written.";
    }
    if (!failure.empty()) {
        UndoRepair(prog, found);
        try {
            out->WriteAll(prog);
        } catch (const FileError&) {
            // The original failure is the one to report.
        }
        throw FileError(failure);
    }
    out->Close();
}

}  // namespace

FileOutcome DoFile(const std::string& File, FrontEnd& ui, const RunFlags& flags,
                   FileSystem& files) {
    const Verbose verbose(ui, flags.verbose);
    try {
        verbose([&] { return msg::ScanningFile(File); });
        Buffer prog = ReadProgram(File, files, verbose);
        if (prog.empty()) {
            return FileOutcome::kSkipped;
        }
        const Inspection found = InspectAndRepair(prog);

        verbose([&] { return msg::OriginalChecksum(found.stored); });
        verbose([&] { return msg::OriginalCalculatedChecksum(found.calculated); });
        if (found.badChecksum) {
            ui.Disp(msg::InvalidChecksum(File));
        }
        if (found.badShellHeader) {
            ui.Disp(msg::InvalidIonHeader(File));
        }
        verbose([&] { return msg::NewChecksum(found.repaired); });

        if (!found.Changed()) {
            return FileOutcome::kSound;
        }
        if (!flags.write) {
            return FileOutcome::kLeftFaulty;
        }
        if (flags.confirm && ui.Ask(msg::Proceed(File)) != Answer::kYes) {
            return FileOutcome::kLeftFaulty;
        }
        WriteProgram(File, files, prog, found);
        ui.Disp(msg::kCorrected);
        return FileOutcome::kRepaired;
    } catch (const std::exception& e) {
        ui.ShowError(msg::ErrorOccurred(e.what()));
        return FileOutcome::kFailed;
    }
}

}  // namespace quarvane
