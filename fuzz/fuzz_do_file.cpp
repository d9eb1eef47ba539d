// Feeds any bytes to the check and repair as the whole content of one program file
// and checks the result against a model written out here on its own: the log lines,
// the question, and the bytes written. Then runs the same file once more with one
// file operation failing, chosen by the input, and checks that the file is left as
// it was or fully repaired. The faulty run, and every other input's first run, read
// the file ahead, as the programs do.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "faulty_host.h"
#include "memory_host.h"
#include "quarvane/do_file.h"
#include "quarvane/program_file.h"
#include "quarvane/read_ahead.h"
#include "recording_front_end.h"

namespace {

using quarvane::test::Bytes;
using quarvane::test::Fault;

const std::string kPath = "/calc/FUZZ.8xp";
const std::string kSignature("**TI83F*\x1A\x0A", 10);

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Checks the file through a reading-ahead host laid over `host`, as a run does.
quarvane::Outcome DoFileAhead(quarvane::FrontEnd& ui, const quarvane::RunFlags& flags,
                              quarvane::Host& host) {
    quarvane::ReadAheadHost ahead(
        host,
        {.largest = static_cast<std::size_t>(quarvane::layout::kMaxFileLength), .readers = 1});
    const std::size_t name = kPath.rfind('/') + 1;
    quarvane::FolderEntries plan;
    plan.Add({.name = std::string_view(kPath).substr(name)});
    const auto folder = ahead.OpenFolder(kPath.substr(0, name)).folder;
    folder->WillRead(plan);
    return quarvane::DoFile(kPath, *folder, plan[0], ui, flags);
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

struct Expected {
    Bytes file;
    std::vector<std::string> lines;
    bool changed = false;
    bool notProgram = false;  // no TI-83 Plus signature, or a type other than a program's
    bool damaged = false;     // its data-section length does not account for the file
};

// What the check must make of a file, worked out from the file layout directly.
Expected Model(const Bytes& in) {
    Expected out;
    out.file = in;
    const std::size_t length = in.size();
    out.lines = {"Scanning file " + kPath, "File length:  " + std::to_string(length) + " bytes"};
    if (length < 73) {
        out.lines.push_back("File " + kPath + " is too short to contain a TI83+ program.");
        return out;
    }
    // The data-length word (bytes 53-54) describes at most 55 + 65,535 + 2 bytes.
    if (length > 65592) {
        out.lines.push_back("File " + kPath + " is too large to contain a TI83+ program.");
        return out;
    }
    // A program begins "**TI83F*", 0x1A, 0x0A, and its variable's type (byte 59) is 5 or 6.
    const bool signed83Plus = std::equal(kSignature.begin(), kSignature.end(), in.begin());
    if (!signed83Plus || (in[59] != 5 && in[59] != 6)) {
        out.lines.push_back("File " + kPath + " is not a TI83+ program.");
        out.notProgram = true;
        return out;
    }
    // Bytes 53-54 hold the length of the data section, from byte 55 to the checksum.
    const unsigned dataLength = in[53] | (unsigned{in[54]} << 8);
    if (dataLength != length - 57) {
        out.lines.push_back("File " + kPath + " is damaged: its length does not match its header!");
        out.damaged = true;
        return out;
    }
    const unsigned word = in[55] | (unsigned{in[56]} << 8);
    std::size_t h = 72;
    if (word == 13 || (word != 11 && in[68] == 0 && (in[69] == 0 || in[69] == 8))) {
        h = 74;
    }
    unsigned sum = 0;
    for (std::size_t i = 55; i + 2 < length; ++i) {
        sum += in[i];
    }
    sum &= 0xFFFF;
    const unsigned stored = in[length - 2] | (unsigned{in[length - 1]} << 8);
    const bool badSum = sum != stored;
    // A file longer than any TI-83 Plus program (a TI-84 Plus CE one) has no shell header.
    const bool badHeader =
        length <= 32769 && h + 1 + 3 <= length && in[h] == 0xBB && in[h + 1] == 0x06;
    const unsigned repaired = badHeader ? (sum + 0x67) & 0xFFFF : sum;

    out.lines.push_back("Original Checksum: " + Hex4(stored));
    out.lines.push_back("Original Calculated Checksum: " + Hex4(sum));
    if (badSum) {
        out.lines.push_back("File " + kPath + " has an invalid checksum!");
    }
    if (badHeader) {
        out.lines.push_back("File " + kPath + " has an invalid ion header!");
        out.file[h + 1] = 0x6D;
    }
    out.lines.push_back("New Checksum: " + Hex4(repaired));
    out.changed = badSum || badHeader;
    if (out.changed) {
        out.lines.push_back("File has been corrected.");
        out.file[length - 2] = static_cast<std::uint8_t>(repaired & 0xFF);
        out.file[length - 1] = static_cast<std::uint8_t>(repaired >> 8);
    }
    return out;
}

void CheckRepair(const Bytes& in, bool readAhead) {
    const Expected expected = Model(in);
    quarvane::test::MemoryHost files;
    files.folders.insert("/calc");
    files.files[kPath] = in;
    quarvane::test::RecordingFrontEnd ui;
    ui.verbose = true;

    const quarvane::RunFlags flags{.verbose = true, .confirm = true};
    const auto outcome =
        readAhead ? DoFileAhead(ui, flags, files) : quarvane::DoFile(kPath, ui, flags, files);

    const Bytes& out = files.files[kPath];
    Require(out.size() == in.size(), "the length is kept");
    Require(ui.lines == expected.lines, "the log lines are those the file calls for");
    Require(ui.questions.size() == (expected.changed ? 1u : 0u), "one question per repair");
    Require(ui.errors.empty(), "no error box");
    Require(out == expected.file, "the bytes written are the model's");
    Require(files.openHandles == 0 && files.mostOpen <= 1, "one file open, and closed");
    if (expected.notProgram) {
        Require(out == in && files.writeOpens == 0 && outcome == quarvane::Outcome::kNotAProgram,
                "a file that is no program is never written");
        return;
    }
    if (expected.damaged) {
        Require(out == in && files.writeOpens == 0 && outcome == quarvane::Outcome::kDamaged,
                "a file whose bytes 53-54 are not L - 57 is never written");
        return;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        differing += in[i] != out[i];
    }
    Require(differing <= 3, "at most three bytes change");
    if (quarvane::CheckLength(static_cast<std::int64_t>(in.size())) !=
        quarvane::LengthVerdict::kExamined) {
        Require(out == in && (outcome == quarvane::Outcome::kTooShort ||
                              outcome == quarvane::Outcome::kTooLarge),
                "untouched when skipped");
        return;
    }
    quarvane::test::RecordingFrontEnd again;
    Require(quarvane::DoFile(kPath, again, {}, files) == quarvane::Outcome::kSound,
            "a repaired file is sound");
}

// The same file reached through a link: checked and logged, never written.
void CheckLink(const Bytes& in) {
    const Expected expected = Model(in);
    quarvane::test::MemoryHost files;
    const std::string target = "/elsewhere/profile";
    files.files[target] = in;
    files.links[kPath] = target;
    quarvane::test::RecordingFrontEnd ui;
    ui.verbose = true;

    quarvane::DoFile(kPath, ui, {.verbose = true}, files);

    Require(files.files[target] == in && files.writeOpens == 0, "a link is never written");
    std::vector<std::string> lines = expected.lines;
    if (expected.changed) {
        lines.back() = "File " + kPath + " is a link and was left as it is.";
    }
    Require(ui.lines == lines, "a link logs its findings, then that it was left");
}

void CheckFault(const Bytes& in, Fault fault) {
    const Expected expected = Model(in);
    quarvane::test::MemoryHost files;
    files.folders.insert("/calc");
    files.files[kPath] = in;
    quarvane::test::FaultyHost host(files);
    host.Inject(kPath, fault);
    quarvane::test::RecordingFrontEnd ui;

    const auto outcome = DoFileAhead(ui, {}, host);

    const Bytes& out = files.files[kPath];
    // The outcome says what the file holds: a failure leaves it as it was, a file
    // corrected holds the repair, and only one that is neither is told as torn.
    const bool torn = outcome == quarvane::Outcome::kNotRestored;
    Require(torn == (out != in && out != expected.file), "torn exactly when neither");
    Require(outcome != quarvane::Outcome::kCorrected || out == expected.file,
            "corrected holds the repair");
    // A flush that failed leaves the repair as written.
    Require(outcome != quarvane::Outcome::kFailed || out == in ||
                (fault == Fault::kFlush && out == expected.file),
            "failed leaves it as it was");
    Require(!torn || (!ui.lines.empty() &&
                      ui.lines.back().starts_with("File " + kPath + " could not be put back: ")),
            "a file not put back says so");
    Require(files.openHandles == 0, "closed after a failure");
    const bool failed =
        outcome == quarvane::Outcome::kFailed || outcome == quarvane::Outcome::kChanged || torn;
    Require(failed == (ui.errors.size() == 1), "a failure shows one error box");
    if (failed) {
        Require(std::find(ui.lines.begin(), ui.lines.end(), "File has been corrected.") ==
                    ui.lines.end(),
                "no success after a failure");
    }
}

}  // namespace

// The variables and the comment of any file long enough to hold one are read within
// its bytes, and each variable's start lies after the one before.
void CheckVariables(const Bytes& in) {
    if (in.size() < 73) {
        return;
    }
    Require(quarvane::CommentOf(in).size() <= 42, "the comment stays in its field");
    quarvane::Variables variables(in);
    std::size_t count = 0;
    while (const auto variable = variables.Next()) {
        Require(variable->NameBytes().size() <= 8, "a name is at most eight bytes");
        quarvane::ShownName(variable->NameBytes());
        Require(++count <= in.size() / 15 + 1, "each variable takes at least 15 bytes");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes in(data, data + size);
    CheckVariables(in);
    CheckRepair(in, size % 2 == 0);
    CheckLink(in);
    // Most inputs carry no signature and a data length that does not fit; the same input
    // made a program (the signature, and type 5 or 6 as one of its bits says) with the
    // length made right reaches the whole check, and is run again with one file
    // operation failing.
    Bytes whole = in;
    if (size >= 73 && size <= 65592) {
        std::copy(kSignature.begin(), kSignature.end(), whole.begin());
        whole[59] = (data[size / 3] & 1) != 0 ? 5 : 6;
        whole[53] = static_cast<std::uint8_t>((size - 57) & 0xFF);
        whole[54] = static_cast<std::uint8_t>((size - 57) >> 8);
        CheckRepair(whole, false);
    }
    constexpr int kFaults = static_cast<int>(Fault::kWriteAndRestore);  // file faults only
    CheckFault(whole, static_cast<Fault>(1 + (size == 0 ? 0 : data[size / 2]) % kFaults));
    return 0;
}
