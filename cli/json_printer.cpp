#include "quarvane/json_printer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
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

// A text that a JSON string carries byte for byte but for the quote and the backslash:
// printable ASCII, as nearly every path is. Other texts go through
// the JSON library, or are shown by the calculator's rules first.
bool IsPlain(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A text of the calculator's as shown (ShownName, ShownComment), or any plain text, as
// a JSON string: it holds no control character, so only quotes and backslashes need
// escaping.
void Quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"' || text[at] == '\\') {
            out.append(text.substr(from, at - from)).append(1, '\\');
            from = at;
        }
    }
    out.append(text.substr(from)).append(1, '"');
}

// ,"KEY":TEXT and, when the text is not the bytes themselves, ,"KEY_bytes":BASE64. A
// comment of printable ASCII is shown as its bytes, so it is copied as it stands.
void CalcText(std::string& out, std::string_view key, std::span<const std::uint8_t> bytes,
              std::string (*shown)(std::span<const std::uint8_t>, bool*)) {
    out.append(",\""sv).append(key).append("\":"sv);
    if (shown == ShownComment && IsPlain(AsText(bytes))) {
        Quoted(out, AsText(bytes));
        return;
    }
    bool plain = true;
    Quoted(out, shown(bytes, &plain));
    if (!plain) {
        out.append(",\""sv).append(key).append("_bytes\":\""sv).append(Base64(AsText(bytes)));
        out += '"';
    }
}

// One variable as an object, written as text: the run writes one for every file.
void Calc(std::string& out, const Variable& variable, std::span<const std::uint8_t> comment) {
    out += "{\"type\":"sv;
    out += variable.type == layout::kProgramType            ? "\"program\""
           : variable.type == layout::kProtectedProgramType ? "\"protected_program\""
                                                            : "\"other\"";
    if (!variable.IsProgram()) {
        out.append(",\"type_byte\":").append(std::to_string(variable.type));
    }
    CalcText(out, "name", variable.NameBytes(), ShownName);
    out += ",\"archived\":"sv;
    out += !variable.archived ? "null" : *variable.archived ? "true" : "false";
    out += ",\"version\":"sv;
    out += variable.version ? std::to_string(*variable.version) : "null";
    CalcText(out, "comment", comment, ShownComment);
    out += '}';
}

// What the file holds on the calculator, after the rest of its object: its first
// variable, the program, as "calc", and any further ones as "calc_more"; null for a
// file that holds no program.
void CalcFields(std::string& out, std::span<const std::uint8_t> bytes) {
    out += ",\"calc\":"sv;
    if (bytes.empty() || !IsProgram(bytes)) {
        out += "null";
        return;
    }
    const auto comment = CommentOf(bytes);
    Variables variables(bytes);
    Calc(out, *variables.Next(), comment);
    bool more = false;
    while (const std::optional<Variable> variable = variables.Next()) {
        out += more ? "," : ",\"calc_more\":[";
        more = true;
        Calc(out, *variable, comment);
    }
    if (more) {
        out += ']';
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

template <class T>
void Number(std::string& out, std::string_view key, const std::optional<T>& value) {
    out.append(",\""sv).append(key).append("\":"sv);
    if (!value) {
        out += "null";
        return;
    }
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *value).ptr;
    out.append(digits.data(), end);
}

// The object of a file of plain texts, written as the JSON library writes it.
std::string PlainFile(const FileReport& file) {
    std::string out = "{\"type\":\"file\",\"path\":";
    out.reserve(file.path.size() + 400);
    Quoted(out, file.path);
    Number(out, "length", file.length);
    Number(out, "stored", file.stored);
    Number(out, "calculated", file.calculated);
    Number(out, "repaired", file.repaired);
    out.append(",\"bad_header\":"sv).append(file.badHeader ? "true"sv : "false"sv);
    out.append(",\"bad_checksum\":"sv).append(file.badChecksum ? "true"sv : "false"sv);
    out.append(",\"outcome\":\""sv).append(NameOf(file.outcome)).append(1, '"');
    if (file.answer) {
        out.append(",\"answer\":\"").append(NameOf(*file.answer)).append("\"");
    }
    return out;
}

}  // namespace

std::string FilePrinter::operator()(const FileReport& file) {
    if (file.error.empty() && file.warning.empty() && IsPlain(file.path)) {
        std::string line = PlainFile(file);
        CalcFields(line, file.bytes);
        line += '}';
        return line;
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
    std::string line = Line(out);
    line.pop_back();
    CalcFields(line, file.bytes);
    line += '}';
    return line;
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
        plainPaths = IsPlain(path);
        if (!plainPaths) {
            break;
        }
        line += line.back() == '[' ? "" : ",";
        Quoted(line, path);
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
