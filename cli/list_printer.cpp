#include "quarvane/list_printer.h"

#include "quarvane/catalog.h"
#include "quarvane/messages.h"
#include "quarvane/program_file.h"

namespace quarvane::list {

namespace {

// A field as one field: its control bytes as \xHH.
std::string Field(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            constexpr char kDigits[] = "0123456789ABCDEF";
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

Printer::Printer()
    : program_(Tr("program")),
      protected_(Tr("protected program")),
      // TRANSLATORS: --list's field for what an 11-byte variable header does not say.
      unknown_(Tr("unknown")),
      archived_(Tr("archived")),
      notArchived_(Tr("not archived")),
      sound_(Tr("sound")),
      notAProgram_(Tr("not a program")),
      damaged_(Tr("damaged: its length does not match its header")),
      badBoth_(Tr("invalid checksum and invalid ion header")),
      badHeader_(Tr("invalid ion header")),
      badChecksum_(Tr("invalid checksum")) {}

std::string Printer::Verdict(const FileReport& file) const {
    switch (file.outcome) {
        case Outcome::kSound:
            return sound_;
        case Outcome::kTooShort:
            return msg::TooShortToCheck(file.length.value_or(0));
        case Outcome::kTooLarge:
            return msg::TooLargeToCheck(file.length.value_or(0), layout::kMaxFileLength);
        case Outcome::kNotAProgram:
            return notAProgram_;
        case Outcome::kDamaged:
            return damaged_;
        case Outcome::kFailed:
        case Outcome::kChanged:
        case Outcome::kNotRestored:
            return file.error;
        default:
            break;
    }
    return file.badChecksum && file.badHeader ? badBoth_
           : file.badHeader                   ? badHeader_
                                              : badChecksum_;
}

std::string Printer::FileLines(const FileReport& file) const {
    std::string tail(1, '\t');
    tail.append(file.length ? std::to_string(*file.length) : "-")
        .append(1, '\t')
        .append(Field(Verdict(file)))
        .append(1, '\t');
    const std::string path = Field(file.path);
    if (file.bytes.empty() || !IsProgram(file.bytes)) {
        return std::string(path).append("\t-\t-\t-\t-").append(tail).append("-\n");
    }
    const std::string comment = ShownComment(CommentOf(file.bytes));
    std::string lines;
    Variables variables(file.bytes);
    while (const std::optional<Variable> variable = variables.Next()) {
        lines.append(path).append(1, '\t').append(ShownName(variable->NameBytes())).append(1, '\t');
        if (variable->type == layout::kProgramType) {
            lines.append(program_);
        } else if (variable->type == layout::kProtectedProgramType) {
            lines.append(protected_);
        } else {
            // TRANSLATORS: a variable of a program file that is not a program, and its
            // type byte.
            lines.append(i18n::Format(Tr("other (type {type})"),
                                      {{"type", std::to_string(variable->type)}}));
        }
        lines.append(1, '\t')
            .append(!variable->archived   ? unknown_
                    : *variable->archived ? archived_
                                          : notArchived_)
            .append(1, '\t')
            .append(variable->version ? std::to_string(*variable->version) : unknown_)
            .append(tail)
            .append(comment)
            .append(1, '\n');
    }
    return lines;
}

std::string ClashLine(const NameTable& table, const NameTable::Clash& clash) {
    std::string paths;
    for (const std::uint32_t file : clash.files) {
        paths.append(paths.empty() ? "" : ", ").append(table.PathOf(file));
    }
    Variable named;
    named.name = clash.name;
    // TRANSLATORS: {name} is a program's name on the calculator, {paths} the files that
    // hold a program of that name, parted by commas.
    return i18n::Format(
        TrPlural("{name} is in {count} files: {paths}; on a calculator the last sent replaces "
                 "the others",
                 "{name} is in {count} files: {paths}; on a calculator the last sent replaces "
                 "the others",
                 clash.files.size()),
        {{"name", ShownName(named.NameBytes())},
         {"count", std::to_string(clash.files.size())},
         {"paths", Field(paths)}});
}

}  // namespace quarvane::list
