#include "quarvane/do_file.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quarvane/messages.h"
#include "quarvane/program_file.h"

namespace quarvane {

namespace {

// One file's bytes, exactly as many as it holds: in a buffer of their own, or in the
// thread's room for reading.
struct Program {
    std::shared_ptr<std::uint8_t[]> own;  // none when they are in the room
    std::span<std::uint8_t> bytes;

    std::span<std::uint8_t> span() const { return bytes; }
};

// Where a file is read to be measured: one byte more than the largest file checked, so
// that the read that fills it tells a file too large. The bytes of the file being
// checked stay in it until the next file's read: no front end keeps them.
std::span<std::uint8_t> ReadingRoom() {
    constexpr auto kSize = static_cast<std::size_t>(layout::kMaxFileLength) + 1;
    thread_local const std::unique_ptr<std::uint8_t[]> room(new std::uint8_t[kSize]);
    return {room.get(), kSize};
}

// Reads the whole file, or gives nothing when its length lies outside the limits.
std::optional<Program> ReadProgram(FileReport& file, FrontEnd& ui, FileOpener& opener,
                                   const std::string& name) {
    auto in = opener.OpenForReading(name);
    const std::span<std::uint8_t> room = ReadingRoom();
    const Measured measured = in->MeasureReading(room);
    file.length = measured.length;
    ui.File(Step::kMeasured, file);
    const LengthVerdict verdict = CheckLength(measured.length);
    if (verdict != LengthVerdict::kExamined) {
        in->Close();
        file.outcome =
            verdict == LengthVerdict::kTooShort ? Outcome::kTooShort : Outcome::kTooLarge;
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(measured.length);
    Program prog;
    if (measured.read) {
        prog.bytes = room.first(size);
    } else {
        ReadBytes read = in->ReadWhole(size);
        if (read.got != size) {
            throw FileError(msg::NotReadWhole());
        }
        prog.own = std::move(read.bytes);
        prog.bytes = {prog.own.get(), size};
    }
    in->Close();
    return prog;
}

// A run of neighbouring bytes that the repair changed, and what they held as read:
// the shell header's second byte, and those of the two checksum bytes that differ.
struct Run {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::array<std::uint8_t, 3> asRead{};

    std::span<const std::uint8_t> before() const { return {asRead.data(), size}; }
};

std::vector<Run> ChangedRuns(std::size_t length, const Inspection& found) {
    std::vector<Run> runs;
    const auto add = [&runs](std::size_t at, std::uint8_t was) {
        if (runs.empty() || runs.back().offset + runs.back().size != at) {
            runs.push_back({at, 0});
        }
        runs.back().asRead[runs.back().size++] = was;
    };
    if (found.badShellHeader) {
        add(static_cast<std::size_t>(found.headerOffset) + 1, layout::kShellBadTag);
    }
    const std::size_t sum = length - static_cast<std::size_t>(layout::kChecksumSize);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto stored = static_cast<std::uint8_t>(found.stored >> (8 * k));
        if (stored != static_cast<std::uint8_t>(found.repaired >> (8 * k))) {
            add(sum + k, stored);
        }
    }
    return runs;
}

// Whether two runs of bytes are the same: the classic algorithm, which emscripten's C++
// library has where it lacks the ranges ones.
bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The file's bytes as the handle reads them now, or nothing when it holds fewer than
// `size`.
std::optional<Program> ReadAgain(FileHandle& out, std::size_t size) {
    if (out.Length() != static_cast<std::int64_t>(size)) {
        return std::nullopt;
    }
    Program now;
    now.own = BytesForReading(size);
    now.bytes = {now.own.get(), size};
    if (out.ReadAll(now.span()) != size) {
        return std::nullopt;
    }
    return now;
}

// Whether `now` holds the bytes first read: the repaired ones but for the runs, which
// hold what they did.
bool HoldsAsRead(std::span<const std::uint8_t> now, std::span<const std::uint8_t> repaired,
                 const std::vector<Run>& runs) {
    std::size_t at = 0;
    for (const Run& run : runs) {
        if (!Same(now.subspan(at, run.offset - at), repaired.subspan(at, run.offset - at)) ||
            !Same(now.subspan(run.offset, run.size), run.before())) {
            return false;
        }
        at = run.offset + run.size;
    }
    return Same(now.subspan(at), repaired.subspan(at));
}

// How the write of a repair came out: corrected (with why its close failed, if it
// did), or what failed.
struct Written {
    Outcome outcome = Outcome::kCorrected;
    std::optional<FileError> error;  // but for kCorrected
    std::string warning;             // see FileReport::warning
};

// After a failed write: the runs it tried that no longer hold their bytes as read are
// put back (every one it tried when the file cannot be read), and the file, read again,
// tells how it came out: as it was read, the failure stands; repaired after all, it is
// corrected; neither, it may be torn, and the first reason it is not put back is told.
Written AfterFailedWrite(FileHandle& out, std::span<const std::uint8_t> prog,
                         const std::vector<Run>& runs, std::size_t tried, const FileError& failed) {
    std::string notBack;  // the first reason
    const auto note = [&notBack](std::string reason) {
        if (notBack.empty()) {
            notBack = std::move(reason);
        }
    };
    const auto readAgain = [&]() -> std::optional<Program> {
        try {
            return ReadAgain(out, prog.size());
        } catch (const FileError& e) {
            note(e.what());
            return std::nullopt;
        }
    };
    std::optional<Program> now = readAgain();
    bool putBack = false;
    for (std::size_t i = 0; i < tried; ++i) {
        const Run& run = runs[i];
        if (now && Same(now->span().subspan(run.offset, run.size), run.before())) {
            continue;
        }
        putBack = true;
        try {
            const std::size_t stored = out.WriteAt(run.offset, run.before());
            if (stored != run.size) {
                note(msg::OnlyWritten(stored, run.size));
            }
        } catch (const FileError& again) {
            note(again.what());
        }
    }
    if (putBack) {
        now = readAgain();
    }
    if (now && HoldsAsRead(now->span(), prog, runs)) {
        return {Outcome::kFailed, failed, {}};
    }
    if (now && Same(now->span(), prog)) {
        return {};
    }
    return {Outcome::kNotRestored, failed, notBack.empty() ? msg::Changed() : notBack};
}

// Writes the bytes the repair changed, each run at its offset, unless another program
// changed the file since it was read: only those bytes, so that a change another
// program makes elsewhere meanwhile is never undone. A run counts as reached once its
// write is tried, as some of its bytes may be stored even when the write fails; a
// failed write is settled as AfterFailedWrite says. The repair is flushed to the
// device before it is reported: a flush that fails leaves the bytes as written (the
// device may hold either) and fails the file. A repair that changes no byte opens
// nothing. From the second reading to the end of the writes the file is held
// against other openers where the system lets it be: one that opens it meanwhile, to
// read or to write, waits, and the repair is put back as a failed write's is and the
// file reported changed, as that program may have meant to change it.
Written WriteProgram(FileOpener& opener, const std::string& name,
                     std::span<const std::uint8_t> prog, const Inspection& found) {
    const std::vector<Run> runs = ChangedRuns(prog.size(), found);
    if (runs.empty()) {
        return {};
    }
    auto out = opener.OpenForWriting(name);
    const bool held = out->Hold();
    const std::optional<Program> now = ReadAgain(*out, prog.size());
    if (!now || !HoldsAsRead(now->span(), prog, runs)) {
        return {Outcome::kChanged, FileError(msg::Changed()), {}};
    }
    std::size_t tried = 0;
    try {
        for (const Run& run : runs) {
            ++tried;
            const std::size_t stored = out->WriteAt(run.offset, prog.subspan(run.offset, run.size));
            if (stored != run.size) {
                throw FileError(msg::OnlyWritten(stored, run.size));
            }
        }
        if (held && !out->HeldAlone()) {
            throw ChangedError(msg::Changed());
        }
    } catch (const FileError& failed) {
        Written settled = AfterFailedWrite(*out, prog, runs, tried, failed);
        if (settled.outcome == Outcome::kFailed && dynamic_cast<const ChangedError*>(&failed)) {
            settled.outcome = Outcome::kChanged;
        }
        if (settled.outcome != Outcome::kCorrected) {
            return settled;
        }
    }
    out->Release();
    try {
        out->Flush();
    } catch (const FileError& e) {
        return {Outcome::kFailed, e, {}};
    }
    try {
        out->Close();
    } catch (const FileError& e) {
        return {Outcome::kCorrected, std::nullopt, e.what()};
    }
    return {};
}

// The file shown as `File`, opened as `name` by `opener`; `isLink` is asked only when
// the file needs a repair.
template <class IsLink>
Outcome Check(std::string File, FileOpener& opener, const std::string& name, IsLink isLink,
              FrontEnd& ui, const RunFlags& flags) {
    FileReport file;
    file.path = std::move(File);
    const auto done = [&](Outcome outcome) {
        file.outcome = outcome;
        ui.File(Step::kDone, file);
        return outcome;
    };
    const auto failed = [&](Outcome outcome, const FileError& error) {
        file.error = error.what();
        file.errorCode = error.code();
        ui.Error({file.path, file.error, file.errorCode});
        return done(outcome);
    };

    // The bytes outlive a failure, so that a file that failed at its write still tells
    // what it holds.
    std::optional<Program> prog;
    try {
        ui.File(Step::kStarted, file);
        prog = ReadProgram(file, ui, opener, name);
        if (!prog) {
            return done(file.outcome);
        }
        file.bytes = prog->span();
        // What is no program, or no whole one, is told and left exactly as it is.
        const std::optional<Outcome> unfit =
            !IsProgram(prog->span())           ? std::optional(Outcome::kNotAProgram)
            : !DataLengthMatches(prog->span()) ? std::optional(Outcome::kDamaged)
                                               : std::nullopt;
        if (unfit) {
            file.outcome = *unfit;
            ui.File(Step::kExamined, file);
            return done(*unfit);
        }
        const Inspection found = InspectAndRepair(prog->span());
        file.stored = found.stored;
        file.calculated = found.calculated;
        file.repaired = found.repaired;
        file.badChecksum = found.badChecksum;
        file.badHeader = found.badShellHeader;
        ui.File(Step::kExamined, file);

        if (!found.Changed()) {
            return done(Outcome::kSound);
        }
        if (isLink()) {
            return done(Outcome::kLink);
        }
        if (!flags.write) {
            return done(Outcome::kCheckedOnly);
        }
        // Nothing is asked once the findings could not be told.
        if (flags.confirm && !ui.MayWrite()) {
            return done(Outcome::kCheckedOnly);
        }
        if (flags.confirm) {
            file.answer = ui.Ask(file);
            opener.Answered();
            if (*file.answer != Answer::kYes) {
                return done(Outcome::kDeclined);
            }
        }
        // Nothing is opened for writing once the findings could not be told.
        if (!ui.MayWrite()) {
            return done(Outcome::kCheckedOnly);
        }
        Written written = WriteProgram(opener, name, prog->span(), found);
        file.warning = std::move(written.warning);
        if (written.outcome != Outcome::kCorrected) {
            return failed(written.outcome, *written.error);
        }
        ui.File(Step::kWritten, file);
        return done(Outcome::kCorrected);
    } catch (const ChangedError& e) {
        return failed(Outcome::kChanged, e);
    } catch (const FileError& e) {
        return failed(Outcome::kFailed, e);
    } catch (const std::exception& e) {
        return failed(Outcome::kFailed, FileError(e.what()));
    }
}

}  // namespace

Outcome DoFile(const std::string& File, FrontEnd& ui, const RunFlags& flags, Host& host) {
    return Check(
        File, host, File, [&] { return host.IsLink(File); }, ui, flags);
}

Outcome DoFile(std::string File, FileOpener& folder, const FolderEntry& entry, FrontEnd& ui,
               const RunFlags& flags) {
    // The name as an opener takes it, in a text the thread keeps from file to file.
    thread_local std::string name;
    name.assign(entry.name);
    return Check(
        std::move(File), folder, name, [&] { return entry.link; }, ui, flags);
}

}  // namespace quarvane
