#include "quarvane/json_printer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

#include "quarvane/outcome_table.h"
#include "quarvane/program_file.h"
#include "quarvane/stop_signals.h"
#include "quarvane/utf8.h"

namespace quarvane::json {

namespace {

using json = nlohmann::ordered_json;
using namespace std::string_view_literals;

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = (group << 8) | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out.push_back(k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=');
        }
    }
    return out;
}

// A field that carries a name: the name as a string, with U+FFFD for each byte that
// is not part of valid UTF-8, and beside it, when there is such a byte, "KEY_bytes"
// with the exact bytes in Base64.
void Name(json& object, const std::string& key, const std::string& name) {
    if (IsUtf8(name)) {
        object[key] = name;
    } else {
        object[key] = WithReplacements(name);
        object[key + "_bytes"] = Base64(name);
    }
}

// Any other text (a description): such bytes replaced.
json Text(const std::string& text) {
    return IsUtf8(text) ? json(text) : json(WithReplacements(text));
}

// A failure's kind and the system's code, beside its description.
void AddCode(json& out, const ErrorCode& code) {
    out["error_kind"] = NameOf(code.kind);
    out["errno"] = code.name.empty() ? json(nullptr) : json(code.name);
}

template <class T>
json OrNull(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

json Counts(const RunCounts& counts) {
    json out{{"files", counts.files}};
    for (const OutcomeRow& row : kOutcomeTable) {
        out[std::string(row.name)] = counts.Of(row.outcome);
    }
    return out;
}

// One object as one line: every text in it is valid UTF-8 by now.
std::string Line(const json& object) {
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

json Typed(std::string_view type) {
    return json{{"type", type}};
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What a JSON string written as text needs of a text: whether it is printable ASCII,
// which a JSON string carries byte for byte but for the quote and the backslash, as
// nearly every path is (other texts go through the JSON library, or are shown by the
// calculator's rules first), and whether it holds such a mark.
struct Scan {
    bool plain = true;
    bool marks = false;
};

// Eight bytes at a time, each test setting the high bit of a byte where it holds: the
// high bit itself (0x80 and up), a byte below 0x20 (its subtraction borrows where the
// byte's high bit is clear), and a byte equal to 0x7F, a quote or a backslash (a zero
// byte once the word is XORed with it). A borrow may set a bit beyond the first byte
// that holds, never one where none does, so each answer is exact. The last eight bytes
// are read as a word too, again where they overlap the words before; a text shorter
// than eight is read one byte at a time.
Scan ScanOf(std::string_view text) {
    if (text.size() < 8) {
        Scan scan;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            scan.plain = scan.plain && byte >= 0x20 && byte < 0x7F;
            scan.marks = scan.marks || byte == '"' || byte == '\\';
        }
        return scan;
    }
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const auto zeroIn = [](std::uint64_t word) { return (word - kOnes) & ~word; };
    std::uint64_t odd = 0;
    std::uint64_t marks = 0;
    for (std::size_t at = 0;; at = std::min(at + 8, text.size() - 8)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        odd |= word | ((word - 0x20 * kOnes) & ~word) | zeroIn(word ^ (0x7F * kOnes));
        marks |= zeroIn(word ^ ('"' * kOnes)) | zeroIn(word ^ ('\\' * kOnes));
        if (at == text.size() - 8) {
            break;
        }
    }
    return {(odd & kHigh) == 0, (marks & kHigh) != 0};
}

// A text of the calculator's as shown (ShownName, ShownComment), or any plain text, as
// a JSON string: it holds no control character, so only quotes and backslashes need
// escaping, where `marks` says there are any.
void Quoted(std::string& out, std::string_view text, bool marks = true) {
    out += '"';
    if (!marks) {
        out.append(text);
        out += '"';
        return;
    }
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"' || text[at] == '\\') {
            out.append(text.substr(from, at - from)).append(1, '\\');
            from = at;
        }
    }
    out.append(text.substr(from)).append(1, '"');
}

// Writes fields of bounded length into a buffer on the stack, to be appended at once:
// a file's object after its path is mostly such fields, and each append costs a call.
// What is put between two appends fits: a file's numbers, flags and outcome take 250
// bytes at most, a variable's fields and a comment without marks 150.
class Fields {
  public:
    // Texts, flags and numbers (a number may be null), one after another.
    template <class... Parts>
    void Put(const Parts&... parts) {
        (One(parts), ...);
    }
    void AppendTo(std::string& out) {
        out.append(buffer_.data(), at_);
        at_ = buffer_.data();
    }

  private:
    template <std::size_t N>
    void One(const char (&text)[N]) {
        One(std::string_view(text, N - 1));
    }
    void One(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    // A flag, and nothing that converts to one (a text's pointer is a text).
    template <std::same_as<bool> Flag>
    void One(Flag value) {
        value ? One("true") : One("false");
    }
    void One(const std::optional<bool>& value) { value ? One(*value) : One("null"); }
    template <class T>
    void One(const std::optional<T>& value) {
        if (value) {
            at_ = std::to_chars(at_, at_ + kDigits, *value).ptr;
        } else {
            One("null");
        }
    }

    static constexpr std::size_t kDigits = 24;
    std::array<char, 512> buffer_;
    char* at_ = buffer_.data();
};

// ,"KEY":TEXT and, when the text is not the bytes themselves, ,"KEY_bytes":BASE64.
void CalcText(std::string& out, std::string_view key, std::span<const std::uint8_t> bytes,
              std::string (*shown)(std::span<const std::uint8_t>, bool*)) {
    out.append(",\""sv).append(key).append("\":"sv);
    bool plain = true;
    Quoted(out, shown(bytes, &plain));
    if (!plain) {
        out.append(",\""sv).append(key).append("_bytes\":\""sv).append(Base64(AsText(bytes)));
        out += '"';
    }
}

// Whether a name is letters and digits alone: as the calculator shows it, it is its
// bytes (ShownName).
bool LettersAndDigits(std::span<const std::uint8_t> name) {
    return std::all_of(name.begin(), name.end(), [](std::uint8_t byte) {
        return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    });
}

// One variable as an object, written as text after what `fields` holds: the run
// writes one for every file.
void Calc(std::string& out, Fields& fields, const Variable& variable,
          std::span<const std::uint8_t> comment, const Scan& commentScan) {
    fields.Put("{\"type\":", variable.type == layout::kProgramType ? "\"program\""sv
                             : variable.type == layout::kProtectedProgramType
                                 ? "\"protected_program\""sv
                                 : "\"other\""sv);
    if (!variable.IsProgram()) {
        fields.Put(",\"type_byte\":", std::optional<int>(variable.type));
    }
    const std::span<const std::uint8_t> name = variable.NameBytes();
    if (LettersAndDigits(name)) {
        fields.Put(",\"name\":\"", AsText(name), "\"");
    } else {
        fields.AppendTo(out);
        CalcText(out, "name", name, ShownName);
    }
    fields.Put(",\"archived\":", variable.archived, ",\"version\":", variable.version);
    if (commentScan.plain && !commentScan.marks) {
        fields.Put(",\"comment\":\"", AsText(comment), "\"}");
        return;
    }
    fields.AppendTo(out);
    if (commentScan.plain) {
        out += ",\"comment\":"sv;
        Quoted(out, AsText(comment));
    } else {
        CalcText(out, "comment", comment, ShownComment);
    }
    out += '}';
}

// What the file holds on the calculator, after the rest of its object (`fields` may
// hold the end of it): its first variable, the program, as "calc", and any further
// ones as "calc_more"; null for a file that holds no program.
void CalcFields(std::string& out, Fields& fields, std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || !IsProgram(bytes)) {
        fields.Put(",\"calc\":null");
        return;
    }
    fields.Put(",\"calc\":");
    const auto comment = CommentOf(bytes);
    const Scan commentScan = ScanOf(AsText(comment));
    Variables variables(bytes);
    Calc(out, fields, *variables.Next(), comment, commentScan);
    bool more = false;
    while (const std::optional<Variable> variable = variables.Next()) {
        fields.AppendTo(out);  // room for the next one
        fields.Put(more ? ","sv : ",\"calc_more\":["sv);
        more = true;
        Calc(out, fields, *variable, comment, commentScan);
    }
    if (more) {
        fields.Put("]");
    }
}

}  // namespace

std::string_view NameOf(Outcome outcome) {
    return RowOf(outcome).name;
}

std::string_view NameOf(ErrorKind kind) {
    static constexpr std::string_view kNames[] = {
        "not_found", "permission",    "no_space",     "too_large", "io",
        "read_only", "name_too_long", "not_a_folder", "busy",      "other"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(ErrorKind::kOther) + 1);
    return kNames[static_cast<std::size_t>(kind)];
}

std::string_view NameOf(Answer answer) {
    switch (answer) {
        case Answer::kYes:
            return "yes";
        case Answer::kNo:
            return "no";
        case Answer::kCancel:
            break;
    }
    return "cancel";
}

std::string Begin(const RunBegin& run) {
    json out = Typed("begin");
    out["version"] = kFormatVersion;
    Name(out, "pattern", run.pattern);
    return Line(out);
}

std::string Question(const FileReport& file) {
    json out = Typed("question");
    Name(out, "path", file.path);
    out["answer"] = NameOf(file.answer.value_or(Answer::kCancel));
    return Line(out);
}

std::string Error(const ErrorEvent& error) {
    json out = Typed("error");
    Name(out, "path", error.path);
    out["message"] = Text(error.description);
    AddCode(out, error.code);
    return Line(out);
}

// The object of a file, made once with its keys in order and filled anew for each
// file: a run over a big folder then builds no keys and no map again. A name that is
// not UTF-8 gets an object of its own, for its "path_bytes" to follow "path".
struct FilePrinter::Kept {
    json object{{"type", "file"},      {"path", nullptr},       {"length", nullptr},
                {"stored", nullptr},   {"calculated", nullptr}, {"repaired", nullptr},
                {"bad_header", false}, {"bad_checksum", false}, {"outcome", nullptr}};
};

FilePrinter::FilePrinter() : kept_(std::make_unique<Kept>()) {}
FilePrinter::~FilePrinter() = default;

namespace {

// The object of a file of plain texts, written as the JSON library writes it, but for
// the end that `fields` holds.
void PlainFile(std::string& out, Fields& fields, const FileReport& file, bool marks) {
    if (marks) {
        out += "{\"type\":\"file\",\"path\":"sv;
        Quoted(out, file.path);
        fields.Put(",\"length\":");
    } else {
        out += "{\"type\":\"file\",\"path\":\""sv;
        out += file.path;
        fields.Put("\",\"length\":");
    }
    fields.Put(file.length, ",\"stored\":", file.stored, ",\"calculated\":", file.calculated,
               ",\"repaired\":", file.repaired, ",\"bad_header\":", file.badHeader,
               ",\"bad_checksum\":", file.badChecksum, ",\"outcome\":\"", NameOf(file.outcome),
               "\"");
    if (file.answer) {
        fields.Put(",\"answer\":\"", NameOf(*file.answer), "\"");
    }
}

}  // namespace

std::string FilePrinter::operator()(const FileReport& file) {
    std::string line;
    AppendTo(line, file);
    return line;
}

void FilePrinter::AppendTo(std::string& line, const FileReport& file) {
    if (file.error.empty() && file.warning.empty()) {
        if (const Scan path = ScanOf(file.path); path.plain) {
            Fields fields;
            PlainFile(line, fields, file, path.marks);
            CalcFields(line, fields, file.bytes);
            fields.Put("}");
            fields.AppendTo(line);
            return;
        }
    }
    json odd;
    if (!IsUtf8(file.path)) {
        odd = Typed("file");
        Name(odd, "path", file.path);
    }
    json& out = odd.is_null() ? kept_->object : odd;
    out.erase("answer");
    out.erase("error");
    out.erase("error_kind");
    out.erase("errno");
    out.erase("warning");
    out["path"] = odd.is_null() ? json(file.path) : odd["path"];
    out["length"] = OrNull(file.length);
    out["stored"] = OrNull(file.stored);
    out["calculated"] = OrNull(file.calculated);
    out["repaired"] = OrNull(file.repaired);
    out["bad_header"] = file.badHeader;
    out["bad_checksum"] = file.badChecksum;
    out["outcome"] = NameOf(file.outcome);
    if (file.answer) {
        out["answer"] = NameOf(*file.answer);
    }
    if (!file.error.empty()) {
        out["error"] = Text(file.error);
        AddCode(out, file.errorCode);
    }
    if (!file.warning.empty()) {
        out["warning"] = Text(file.warning);
    }
    line += Line(out);
    line.pop_back();
    Fields fields;
    CalcFields(line, fields, file.bytes);
    fields.Put("}");
    fields.AppendTo(line);
}

namespace {

void AddStop(json& out, const std::optional<RunStop>& stop) {
    if (!stop) {
        return;
    }
    static constexpr std::string_view kCauses[] = {"signal", "close", "cancel", "log"};
    out["stopped"] = kCauses[static_cast<std::size_t>(stop->why.cause)];
    if (stop->why.cause == StopCause::kSignal) {
        out["signal"] = StopSignalName(stop->why.signal);
    }
    out["not_reached"] = stop->notReached;
    if (stop->unlisted) {
        out["unlisted"] = true;
    }
}

}  // namespace

std::string End(const RunEnd& run) {
    json out = Typed("end");
    Name(out, "pattern", run.pattern);
    out["counts"] = Counts(run.counts);
    AddStop(out, run.stop);
    return Line(out);
}

std::string Clash(const NameTable& table, const NameTable::Clash& clash) {
    json out = Typed("clash");
    Variable named;
    named.name = clash.name;
    bool plain = true;
    out["name"] = ShownName(named.NameBytes(), &plain);
    if (!plain) {
        out["name_bytes"] = Base64(AsText(named.NameBytes()));
    }
    // Paths of printable ASCII are written as they stand; any other goes through the
    // JSON library with its bytes beside it.
    std::string line = Line(out);
    line.pop_back();
    line += ",\"paths\":[";
    bool plainPaths = true;
    for (const std::uint32_t file : clash.files) {
        const std::string& path = table.PathOf(file);
        const Scan scan = ScanOf(path);
        plainPaths = scan.plain;
        if (!plainPaths) {
            break;
        }
        if (line.back() != '[') {
            line += ',';
        }
        Quoted(line, path, scan.marks);
    }
    if (plainPaths) {
        line += "]}";
        return line;
    }
    json paths = json::array();
    json bytes = json::array();
    bool exact = true;
    for (const std::uint32_t file : clash.files) {
        const std::string& path = table.PathOf(file);
        const bool utf8 = IsUtf8(path);
        exact = exact && utf8;
        paths.push_back(utf8 ? path : WithReplacements(path));
        bytes.push_back(utf8 ? json(nullptr) : json(Base64(path)));
    }
    out["paths"] = std::move(paths);
    if (!exact) {
        out["paths_bytes"] = std::move(bytes);
    }
    return Line(out);
}

std::string Summary(const RunCounts& counts, const std::optional<RunStop>& stop) {
    json out = Typed("summary");
    out["counts"] = Counts(counts);
    AddStop(out, stop);
    return Line(out);
}

}  // namespace quarvane::json
