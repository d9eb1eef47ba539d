#pragma once

// The events as JSON objects, one line each (JSON Lines), for scripts:
//   {"type":"begin","version":1,"pattern":P}
//   {"type":"question","path":P,"answer":"yes"|"no"|"cancel"}
//   {"type":"error","path":P,"message":M,"error_kind":K,"errno":E}
//   {"type":"file","path":P,"length":N,"stored":N,"calculated":N,"repaired":N,
//    "bad_header":B,"bad_checksum":B,"outcome":O[,"answer":A]
//    [,"error":M,"error_kind":K,"errno":E][,"warning":M]}
// K is the failure's kind (NameOf(ErrorKind)), E the system's code by its name
// ("ENOENT"; on Windows "ERROR_FILE_NOT_FOUND"), or null for a failure the program
// finds itself.
//   {"type":"end","pattern":P,"counts":C[,STOP]}
//   {"type":"clash","name":N,"paths":[P,...]}  a calculator name two files hold
//   {"type":"summary","counts":C[,STOP]}
// STOP, in the end of a run cut short and in the summary of an invocation that was:
//   "stopped":"signal"|"close"|"cancel"[,"signal":S],"not_reached":N[,"unlisted":true]
// with the signal's name (on Windows the console event's), the files listed that were
// not reached, and whether folders or names remained that were never listed.
// A file object's "calc" tells what it holds on the calculator, or is null for a file
// that holds no program: {"name":N,"type":"program"|"protected_program",
// "archived":B|null,"version":N|null,"comment":T}, the name as the calculator shows it
// (θ for 0x5B, other bytes outside its letters and digits as \xHH) and the comment
// with every byte that is not printable ASCII as \xHH, each with its exact bytes in
// Base64 beside it ("name_bytes", "comment_bytes") when the text is not the bytes.
// A file that holds more variables has them, alike, in "calc_more" (whose "type" may
// be "other", with its "type_byte").
// "warning" tells what failed after the outcome was settled: the close of a file
// written whole ("corrected"), or putting the bytes back ("not_restored").
// Numbers the check did not reach are null. A name (a path or a pattern) is always a
// string, with U+FFFD for each byte that is not part of valid UTF-8; such a name has
// its exact bytes in Base64 beside it, as "path_bytes" or "pattern_bytes". Other
// texts have such bytes replaced alike.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quarvane/front_end.h"
#include "quarvane/name_table.h"

namespace quarvane::json {

// The version of this format, in the first object: a consumer checks it.
inline constexpr int kFormatVersion = 1;

std::string_view NameOf(Outcome outcome);
std::string_view NameOf(Answer answer);
std::string_view NameOf(ErrorKind kind);

std::string Begin(const RunBegin& run);
std::string Question(const FileReport& file);
std::string Error(const ErrorEvent& error);
// The objects of the files of a run, the one made most often.
class FilePrinter {
  public:
    FilePrinter();
    ~FilePrinter();
    std::string operator()(const FileReport& file);
    // The same object, at the end of `line`.
    void AppendTo(std::string& line, const FileReport& file);

  private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
};
std::string End(const RunEnd& run);
std::string Clash(const NameTable& table, const NameTable::Clash& clash);
std::string Summary(const RunCounts& counts, const std::optional<RunStop>& stop = std::nullopt);

}  // namespace quarvane::json
