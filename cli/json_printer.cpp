#include "quarvane/json_printer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "quarvane/outcome_table.h"

namespace quarvane::json {

namespace {

using json = nlohmann::ordered_json;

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

// A path exactly as the system gave it: a string when it is UTF-8, its bytes otherwise.
// A path exactly as the system gave it: a string when it is UTF-8, its bytes
// otherwise (see Line).
json Path(const std::string& path, bool asBytes) {
    return asBytes ? json{{"bytes", Base64(path)}} : json(path);
}

template <class T>
json OrNull(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

json Counts(const RunCounts& counts) {
    json out{{"files", counts.files}};
    for (std::size_t i = 0; i < kOutcomeCount; ++i) {
        out[std::string(NameOf(static_cast<Outcome>(i)))] = counts.outcomes[i];
    }
    return out;
}

// One object as one line. The library's strict dump is the test of UTF-8: an object
// whose texts are not all UTF-8 is made again with its paths as bytes, and any other
// text has such bytes replaced.
template <class Make>
std::string Line(Make&& make) {
    try {
        return make(false).dump();
    } catch (const json::type_error&) {
        return make(true).dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

}  // namespace

std::string_view NameOf(Outcome outcome) {
    return RowOf(outcome).name;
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
    return Line([&](bool bytes) {
        return json{{"type", "begin"}, {"pattern", Path(run.pattern, bytes)}};
    });
}

std::string Question(const FileReport& file) {
    return Line([&](bool bytes) {
        return json{{"type", "question"},
                    {"path", Path(file.path, bytes)},
                    {"answer", NameOf(file.answer.value_or(Answer::kCancel))}};
    });
}

std::string Error(const ErrorEvent& error) {
    return Line([&](bool bytes) {
        return json{
            {"type", "error"}, {"path", Path(error.path, bytes)}, {"message", error.description}};
    });
}

// The object of a file, made once with its keys in order and filled anew for each
// file: a run over a big folder then builds no keys and no map again.
struct FilePrinter::Kept {
    json object{{"type", "file"},      {"path", nullptr},       {"length", nullptr},
                {"stored", nullptr},   {"calculated", nullptr}, {"repaired", nullptr},
                {"bad_header", false}, {"bad_checksum", false}, {"outcome", nullptr}};
};

FilePrinter::FilePrinter() : kept_(std::make_unique<Kept>()) {}
FilePrinter::~FilePrinter() = default;

std::string FilePrinter::operator()(const FileReport& file) {
    return Line([&](bool bytes) -> const json& {
        json& out = kept_->object;
        out.erase("answer");
        out.erase("error");
        out["path"] = Path(file.path, bytes);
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
            out["error"] = file.error;
        }
        return out;
    });
}

std::string End(const RunEnd& run) {
    return Line([&](bool bytes) {
        return json{
            {"type", "end"}, {"pattern", Path(run.pattern, bytes)}, {"counts", Counts(run.counts)}};
    });
}

std::string Summary(const RunCounts& counts) {
    return Line([&](bool) { return json{{"type", "summary"}, {"counts", Counts(counts)}}; });
}

}  // namespace quarvane::json
