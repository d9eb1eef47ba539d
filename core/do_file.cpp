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

// One file's bytes, exactly as many as it holds; the read fills them.
struct Program {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;

    std::span<std::uint8_t> span() { return {bytes.get(), size}; }
};

// Reads the whole file, or gives nothing when its length lies outside the limits.
std::optional<Program> ReadProgram(FileReport& file, FrontEnd& ui, FileOpener& opener,
                                   const std::string& name) {
    auto in = opener.OpenForReading(name);
    const std::int64_t length = in->Length();
    file.length = length;
    ui.File(Step::kMeasured, file);
    const LengthVerdict verdict = CheckLength(length);
    if (verdict != LengthVerdict::kExamined) {
        in->Close();
        file.outcome =
            verdict == LengthVerdict::kTooShort ? Outcome::kTooShort : Outcome::kTooLarge;
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(length);
    ReadBytes read = in->ReadWhole(size);
    if (read.got != size) {
        throw FileError(msg::NotReadWhole());
    }
    in->Close();
    return Program{std::move(read.bytes), size};
}

// Another program changed the file between the check and the write.
class ChangedMeanwhile : public FileError {
  public:
    ChangedMeanwhile() : FileError(msg::Changed()) {}
};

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

// Whether the file, read again on the handle that will write it, still holds exactly
// the bytes first read: the repaired ones but for the runs, which hold what they did.
bool Unchanged(FileHandle& out, std::span<const std::uint8_t> repaired,
               const std::vector<Run>& runs) {
    if (out.Length() != static_cast<std::int64_t>(repaired.size())) {
        return false;
    }
    const auto now = std::make_unique_for_overwrite<std::uint8_t[]>(repaired.size());
    const std::span<std::uint8_t> bytes(now.get(), repaired.size());
    if (out.ReadAll(bytes) != bytes.size()) {
        return false;
    }
    for (const Run& run : runs) {
        const std::span<std::uint8_t> at = bytes.subspan(run.offset, run.size);
        if (!std::ranges::equal(at, run.before())) {
            return false;
        }
        std::ranges::copy(repaired.subspan(run.offset, run.size), at.begin());
    }
    return std::ranges::equal(bytes, repaired);
}

// A write failed and the bytes it may have reached could not all be put back.
class NotRestored : public FileError {
  public:
    NotRestored(const FileError& failed, std::string why)
        : FileError(failed.what()), why_(std::move(why)) {}
    const std::string& why() const { return why_; }

  private:
    std::string why_;
};

// Writes the bytes the repair changed, each run at its offset, unless another program
// changed the file since it was read: only those bytes, so that a change another
// program makes elsewhere meanwhile is never undone. A write that fails or stops
// short puts the bytes it may have reached back as they were read before the failure
// is reported; when that fails too, so is it. A repair that changes no byte opens
// nothing. Returns why the close failed after the repair was written whole, or
// nothing.
std::string WriteProgram(FileOpener& opener, const std::string& name,
                         std::span<const std::uint8_t> prog, const Inspection& found) {
    const std::vector<Run> runs = ChangedRuns(prog.size(), found);
    if (runs.empty()) {
        return {};
    }
    auto out = opener.OpenForWriting(name);
    if (!Unchanged(*out, prog, runs)) {
        throw ChangedMeanwhile();
    }
    std::size_t reached = 0;  // the runs a write was tried for
    try {
        for (const Run& run : runs) {
            ++reached;
            const std::size_t stored = out->WriteAt(run.offset, prog.subspan(run.offset, run.size));
            if (stored != run.size) {
                throw FileError(msg::OnlyWritten(stored, run.size));
            }
        }
    } catch (const FileError& failed) {
        std::string notBack;  // why putting the bytes back failed; the first such reason
        for (std::size_t i = 0; i < reached; ++i) {
            try {
                const std::size_t stored = out->WriteAt(runs[i].offset, runs[i].before());
                if (stored != runs[i].size && notBack.empty()) {
                    notBack = msg::OnlyWritten(stored, runs[i].size);
                }
            } catch (const FileError& again) {
                if (notBack.empty()) {
                    notBack = again.what();
                }
            }
        }
        if (!notBack.empty()) {
            throw NotRestored(failed, std::move(notBack));
        }
        throw;
    }
    try {
        out->Close();
    } catch (const FileError& e) {
        return e.what();
    }
    return {};
}

// The file shown as `File`, opened as `name` by `opener`; `isLink` is asked only when
// the file needs a repair.
template <class IsLink>
Outcome Check(const std::string& File, FileOpener& opener, const std::string& name, IsLink isLink,
              FrontEnd& ui, const RunFlags& flags) {
    FileReport file;
    file.path = File;
    const auto done = [&](Outcome outcome) {
        file.outcome = outcome;
        ui.File(Step::kDone, file);
        return outcome;
    };
    try {
        ui.File(Step::kStarted, file);
        std::optional<Program> prog = ReadProgram(file, ui, opener, name);
        if (!prog) {
            return done(file.outcome);
        }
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
        if (flags.confirm) {
            file.answer = ui.Ask(file);
            if (*file.answer != Answer::kYes) {
                return done(Outcome::kDeclined);
            }
        }
        // Nothing is opened for writing once the findings could not be told.
        if (!ui.MayWrite()) {
            return done(Outcome::kCheckedOnly);
        }
        file.warning = WriteProgram(opener, name, prog->span(), found);
        ui.File(Step::kWritten, file);
        return done(Outcome::kCorrected);
    } catch (const std::exception& e) {
        file.error = e.what();
        ui.Error({File, file.error});
        if (const auto* torn = dynamic_cast<const NotRestored*>(&e)) {
            file.warning = torn->why();
            return done(Outcome::kNotRestored);
        }
        return done(dynamic_cast<const ChangedMeanwhile*>(&e) != nullptr ? Outcome::kChanged
                                                                         : Outcome::kFailed);
    }
}

}  // namespace

Outcome DoFile(const std::string& File, FrontEnd& ui, const RunFlags& flags, Host& host) {
    return Check(
        File, host, File, [&] { return host.IsLink(File); }, ui, flags);
}

Outcome DoFile(const std::string& File, FolderHandle& folder, const FolderEntry& entry,
               FrontEnd& ui, const RunFlags& flags) {
    return Check(
        File, folder, std::string(entry.name), [&] { return entry.link; }, ui, flags);
}

}  // namespace quarvane
