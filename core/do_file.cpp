#include "quarvane/do_file.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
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

// Reads the whole file, or gives nothing when its length lies outside the limits
// (after logging why, in verbose mode).
std::optional<Program> ReadProgram(const std::string& File, const RunFlags& flags, FrontEnd& ui,
                                   Host& host) {
    auto in = host.OpenForReading(File);
    const std::int64_t length = in->Length();
    if (flags.verbose) {
        ui.Disp(msg::FileLength(length));
    }
    const LengthVerdict verdict = CheckLength(length);
    if (verdict != LengthVerdict::kExamined) {
        in->Close();
        if (flags.verbose) {
            ui.Disp(verdict == LengthVerdict::kTooShort ? msg::TooShort(File)
                                                        : msg::TooLarge(File));
        }
        return std::nullopt;
    }
    Program prog{std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(length)),
                 static_cast<std::size_t>(length)};
    if (in->ReadAll(prog.span()) != prog.size) {
        throw FileError(std::string(msg::kNotReadWhole));
    }
    in->Close();
    return prog;
}

// Whether the file, read again on the handle that will write it, still holds exactly
// the bytes first read.
bool Unchanged(FileHandle& out, std::span<const std::uint8_t> asRead) {
    if (out.Length() != static_cast<std::int64_t>(asRead.size())) {
        return false;
    }
    const auto now = std::make_unique_for_overwrite<std::uint8_t[]>(asRead.size());
    return out.ReadAll({now.get(), asRead.size()}) == asRead.size() &&
           std::equal(asRead.begin(), asRead.end(), now.get());
}

// Writes the repaired bytes over the file, unless another program changed it since it
// was read. A write that fails or stops short puts the bytes as they were read back
// before the failure is reported.
void WriteProgram(const std::string& File, std::span<std::uint8_t> prog, const Inspection& found,
                  Host& host) {
    std::vector<std::uint8_t> asRead(prog.begin(), prog.end());
    UndoRepair(asRead, found);
    auto out = host.OpenForWriting(File);
    if (!Unchanged(*out, asRead)) {
        throw FileError(std::string(msg::kChanged));
    }
    try {
        const std::size_t stored = out->WriteAll(prog);
        if (stored != prog.size()) {
            throw FileError(msg::OnlyWritten(stored, prog.size()));
        }
    } catch (const FileError&) {
        try {
            out->WriteAll(asRead);
        } catch (const FileError&) {
            // The first failure is the one to report.
        }
        throw;
    }
    out->Close();
}

}  // namespace

FileOutcome DoFile(const std::string& File, FrontEnd& ui, const RunFlags& flags, Host& host) {
    try {
        if (flags.verbose) {
            ui.Disp(msg::ScanningFile(File));
        }
        std::optional<Program> prog = ReadProgram(File, flags, ui, host);
        if (!prog) {
            return FileOutcome::kSkipped;
        }
        if (!DataLengthMatches(prog->span())) {
            ui.Disp(msg::Damaged(File));
            return FileOutcome::kLeftFaulty;
        }
        const Inspection found = InspectAndRepair(prog->span());
        if (flags.verbose) {
            ui.Disp(msg::OriginalChecksum(found.stored));
            ui.Disp(msg::OriginalCalculatedChecksum(found.calculated));
        }
        if (found.badChecksum) {
            ui.Disp(msg::InvalidChecksum(File));
        }
        if (found.badShellHeader) {
            ui.Disp(msg::InvalidIonHeader(File));
        }
        if (flags.verbose) {
            ui.Disp(msg::NewChecksum(found.repaired));
        }

        if (!found.Changed()) {
            return FileOutcome::kSound;
        }
        if (host.IsLink(File)) {
            ui.Disp(msg::LeftLink(File));
            return FileOutcome::kLeftFaulty;
        }
        if (!flags.write) {
            return FileOutcome::kLeftFaulty;
        }
        if (flags.confirm && ui.Ask(msg::Proceed(File)) != Answer::kYes) {
            return FileOutcome::kLeftFaulty;
        }
        WriteProgram(File, prog->span(), found, host);
        ui.Disp(msg::kCorrected);
        return FileOutcome::kRepaired;
    } catch (const std::exception& e) {
        ui.ShowError(msg::ErrorOccurred(e.what()));
        return FileOutcome::kFailed;
    }
}

}  // namespace quarvane
