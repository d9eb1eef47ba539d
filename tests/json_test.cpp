// quarvane-cli --json: every line is one JSON object, in run order, and carries all
// that the text log says: the log made from the objects is the text run's log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "faulty_host.h"
#include "file_kinds.h"
#include "file_size_limit.h"
#include "program_image.h"
#include "quarvane/console_app.h"
#include "quarvane/json_printer.h"
#include "quarvane/messages.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Bytes;

// What one run of the console program leaves behind, with standard output and standard error kept
// apart so that each can be checked alone.
struct Result {
    int status = 0;
    std::string out, err;
};

// Runs the program inside the test process, with string streams for its input and outputs. The
// caller gives the arguments without the program's name, and the host decides which file
// operations fail.
Result Console(std::vector<std::string> args, Host& host, const std::string& input = {}) {
    args.insert(args.begin(), "quarvane-cli");
    // These pointers lead into the strings of args, so args must not change once they are
    // collected; the name is inserted before that for this reason.
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status =
        RunConsole(static_cast<int>(argv.size()), argv.data(), in, out, err, host, false);
    return {status, out.str(), err.str()};
}

// Collects six bits for each character and gives out a byte whenever eight are there. For "Rw==",
// R is 17 and w is 48: the group becomes 17 * 64 + 48 = 1136 with 12 bits, and 1136 >> 4 is 71,
// the letter G. The four bits left over are padding and are dropped. The text may hold only
// characters of the alphabet and '='.
std::string FromBase64(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        // Bits already given out are never cleared: they move up and off the top of the 32-bit
        // value, and the mask below hides them until then.
        group = (group << 6) | static_cast<std::uint32_t>(digits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((group >> bits) & 0xFF));
        }
    }
    return bytes;
}

// A name field as its exact bytes: from "KEY_bytes" where the name is not UTF-8.
std::string NameIn(const json& event, const std::string& key) {
    // Checked even when the result comes from the bytes beside it, as a reader that knows only the
    // plain field must still find a string there.
    EXPECT_TRUE(event.at(key).is_string()) << "a name is always a string";
    return event.contains(key + "_bytes") ? FromBase64(event.at(key + "_bytes"))
                                          : event.at(key).get<std::string>();
}

// Turns a null into an empty optional. The caller fetches the field with at(), so a key that is
// absent throws and fails the test, and is not taken for null.
template <class T>
std::optional<T> Optional(const json& value) {
    return value.is_null() ? std::nullopt : std::optional<T>(value.get<T>());
}

// The way back from NameOf, found by trying every outcome, so a new outcome needs no change here
// as long as kOutcomeCount covers it.
Outcome OutcomeNamed(const std::string& name) {
    for (std::size_t i = 0; i < kOutcomeCount; ++i) {
        if (quarvane::json::NameOf(static_cast<Outcome>(i)) == name) {
            return static_cast<Outcome>(i);
        }
    }
    // Marks the test as failed but still returns a value, so the rest of the log is built and its
    // differences are shown too.
    ADD_FAILURE() << "no outcome " << name;
    return Outcome::kFailed;
}

// What the text printer makes of the same events: the verbose log, the errors (and the
// warnings of files whose close failed), and the whole standard error, which names too
// the files that were not checked.
struct TextOf {
    // What goes into errors goes into err as well; err alone gets the lines about files that were
    // not checked.
    std::string log, errors, err;
};

// Rebuilds the reports from the JSON fields alone and passes them to the message functions. A fact
// that the JSON drops or changes therefore shows up as a difference in the text.
TextOf LogOf(const std::string& jsonLines) {
    std::string log, errors, err;
    const auto add = [&log](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            log += line + "\n";
        }
    };
    std::istringstream lines(jsonLines);
    for (std::string line; std::getline(lines, line);) {
        const json event = json::parse(line);  // every line is one whole object
        const std::string type = event.at("type");
        if (type == "begin") {
            add(msg::Lines(RunBegin{NameIn(event, "pattern")}));
        } else if (type == "error") {
            // An empty path is shown as two quotes, as the message would otherwise name nothing.
            const std::string path = NameIn(event, "path");
            const std::string said =
                "quarvane-cli: " +
                msg::PathError(path.empty() ? "''" : path, event.at("message").get<std::string>()) +
                "\n";
            errors += said;
            err += said;
        } else if (type == "file") {
            // Filled only from the event. Fields that are not copied keep their defaults, so a
            // message that came to depend on another field would make the comparison fail.
            FileReport file;
            file.path = NameIn(event, "path");
            file.length = Optional<std::int64_t>(event.at("length"));
            file.stored = Optional<std::int32_t>(event.at("stored"));
            file.calculated = Optional<std::int32_t>(event.at("calculated"));
            file.repaired = Optional<std::int32_t>(event.at("repaired"));
            file.badHeader = event.at("bad_header");
            file.badChecksum = event.at("bad_checksum");
            file.outcome = OutcomeNamed(event.at("outcome"));
            // The key is there only when there is a warning, so this one is read with a default
            // where the others use at().
            file.warning = event.value("warning", "");
            add(msg::Lines(Step::kStarted, file, true));
            // The steps are added in the order of a run: started, measured, examined, written,
            // done. A file that could not be opened has no length and skips the second.
            if (file.length) {
                add(msg::Lines(Step::kMeasured, file, true));
            }
            // A stored checksum shows that the contents were examined. Damaged files and files
            // that are not programs are named as well, since they may have no such number and yet
            // have their line in the log.
            if (file.stored || file.outcome == Outcome::kDamaged ||
                file.outcome == Outcome::kNotAProgram) {
                add(msg::Lines(Step::kExamined, file, true));
            }
            // A failed close is a warning on standard error, as the errors are, not a
            // line of the log.
            if (file.outcome == Outcome::kCorrected) {
                // The warning is cleared in a copy, because the original is still needed for the
                // standard error line below and for the last step.
                FileReport told = file;
                told.warning.clear();
                add(msg::Lines(Step::kWritten, told, true));
                if (!file.warning.empty()) {
                    const std::string said =
                        "quarvane-cli: " + msg::RepairedButNotClosed(file.path, file.warning) +
                        "\n";
                    errors += said;
                    err += said;
                }
            }
            add(msg::Lines(Step::kDone, file, true));
            // Goes into err only: with --json these files are told by their objects and not on
            // standard error.
            if (const auto why = msg::NotChecked(file)) {
                err += "quarvane-cli: " + *why + "\n";
            }
        } else if (type == "end") {
            // Only the number of files is filled in, so the closing lines of the log have to come
            // from that count alone.
            RunEnd end{NameIn(event, "pattern"), {}, true, std::nullopt};
            end.counts.files = event.at("counts").at("files");
            add(msg::Lines(end));
        } else if (type == "clash") {
            // Told by the JSON alone: the log of a repair run does not name clashes.
            EXPECT_GE(event.at("paths").size(), 2u);
        } else {
            // Any type not handled above fails here. That includes "question", so runs with
            // --confirm cannot be compared this way.
            EXPECT_EQ(type, "summary");
        }
    }
    return {log, errors, err};
}

// Checks the same run made twice on fresh copies, as text and as JSON.
void ExpectSameRun(const std::vector<std::string>& args,
                   const std::function<std::unique_ptr<test::FaultyHost>()>& fresh) {
    // Called anew before each run, because the first run repairs the files. It must put the same
    // contents at the same paths, or the two logs would differ for that reason alone.
    const auto textHost = fresh();
    const Result text = Console(args, *textHost);
    std::vector<std::string> withJson = args;
    withJson.insert(withJson.begin(), "--json");
    const auto jsonHost = fresh();
    const Result asJson = Console(withJson, *jsonHost);

    EXPECT_EQ(asJson.status, text.status);
    const TextOf expected = LogOf(asJson.out);
    // The text run also names files that were not checked, hence the separate comparison with err
    // further down.
    EXPECT_EQ(asJson.err, expected.errors) << "with --json, standard error holds the errors alone";
    EXPECT_EQ(expected.log, text.out);
    EXPECT_EQ(expected.err, text.err);
}

// Has both faults at once, a header that needs repair and a wrong checksum, so a corrected file
// shows both fields at work.
Bytes Faulty() {
    test::ProgramImage image;
    image.program = {0xBB, 0x06, 0xC9};
    image.wrongChecksum = true;
    return image.Build();
}

// Ten files, A to J, bring about eight different outcomes in one run. The run is first compared
// with its text form, then its objects are looked at one by one.
TEST(JsonTest, CraftedFolderGivesTheTextLogAsData) {
    const test::TempFolder folder;
    const test::TempFolder elsewhere;
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so this name cannot be written as a
    // JSON string without loss.
    const std::string bad = "G\xff\xfe.8xp";
    const auto fresh = [&] {
        // Removes what the run before left, including repaired files and the link, which could not
        // be created a second time.
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        folder.Write("A.8xp", test::ProgramImage{}.Build());
        folder.Write("B.8xp", Faulty());
        Bytes cut = Faulty();
        // One byte missing at the end is enough to have the file judged damaged.
        cut.pop_back();
        folder.Write("C.8xp", cut);
        elsewhere.Write("D.8xp", Faulty());
        // The target lies outside the folder, so the link is the only way the run meets that file.
        fs::create_symlink(elsewhere.path() / "D.8xp", folder.path() / "D.8xp");
        folder.Write("E.8xp", Faulty());
        folder.Write("F.8xp", Faulty());
        folder.Write(bad, Faulty());
        folder.Write("H.8xp", Bytes(10, 0));
        folder.Write("I.8xp", Faulty());
        folder.Write("J.8xp", Faulty());
        auto host = std::make_unique<test::FaultyHost>(SystemHost());
        const std::string changed = folder.text() + "E.8xp";
        // The path is captured by value, as the hook runs after this function has returned and its
        // local variables are gone.
        host->Before(changed, test::Op::kOpenWrite, [changed] {
            Bytes now = test::ReadFile(changed);
            // Flips one bit and keeps the length, so the change can be seen only in the contents.
            now[60] ^= 1;
            test::WriteFile(changed, now);
        });
        host->Inject(folder.text() + "F.8xp", test::Fault::kOpenRead);
        host->Inject(folder.text() + "I.8xp", test::Fault::kCloseWrite);
        host->Inject(folder.text() + "J.8xp", test::Fault::kWriteAndRestore);
        return host;
    };
    ExpectSameRun({"-v", folder.text()}, fresh);

    // The objects themselves: types in run order, the odd name as its bytes.
    const auto host = fresh();
    // Without -v this time: the objects must be complete whether or not the text log would be.
    const Result run = Console({"--json", folder.text()}, *host);
    std::vector<std::string> types;
    std::vector<std::string> outcomes;
    std::istringstream lines(run.out);
    // What every file that was read holds: a failed write does not hide it.
    const json prog = {{"name", "PROG"},
                       {"type", "protected_program"},
                       {"archived", false},
                       {"version", 0},
                       {"comment", "Made by the Quarvane tests"}};
    for (std::string line; std::getline(lines, line);) {
        const json event = json::parse(line);
        types.push_back(event.at("type"));
        if (event.at("type") == "clash") {
            const std::string F = folder.text();
            EXPECT_EQ(event.at("name"), "PROG");
            // All the files hold a program called PROG, so they clash. F could not be opened and H
            // is too short to hold a name, so these two are not in the list.
            EXPECT_EQ(event.at("paths"),
                      (json{F + "A.8xp", F + "B.8xp", F + "C.8xp", F + "D.8xp", F + "E.8xp",
                            F + "G\uFFFD\uFFFD.8xp", F + "I.8xp", F + "J.8xp"}));
            // Position 5 is G, as F is left out. The list of bytes runs beside the list of paths
            // and holds null where the path is valid UTF-8.
            EXPECT_EQ(FromBase64(event.at("paths_bytes").at(5)), F + bad);
            EXPECT_EQ(event.at("paths_bytes").at(0), nullptr);
        }
        if (event.at("type") == "file") {
            outcomes.push_back(event.at("outcome"));
            // Only F and H have nothing to show. The changed file and the one not restored had
            // been read before their write failed.
            const bool read = outcomes.back() != "too_short" && outcomes.back() != "failed";
            EXPECT_EQ(event.at("calc"), read ? prog : json(nullptr)) << line;
            // Holds for E, F and J, and also checks that the plain files between them have no
            // error left over.
            EXPECT_EQ(event.contains("error"), outcomes.back() == "changed" ||
                                                   outcomes.back() == "failed" ||
                                                   outcomes.back() == "not_restored")
                << "an error belongs to its own file only";
            // The file whose close failed counts as corrected, so its trouble is told as a warning
            // and not as an error. The file not restored carries both.
            EXPECT_EQ(event.contains("warning"), event.at("path") == folder.text() + "I.8xp" ||
                                                     outcomes.back() == "not_restored");
            if (event.contains("path_bytes")) {
                EXPECT_EQ(NameIn(event, "path"), folder.text() + bad);
                EXPECT_EQ(event.at("path"), folder.text() + "G\uFFFD\uFFFD.8xp");
            }
        }
        if (event.at("type") == "summary") {
            EXPECT_EQ(event.at("counts").at("files"), 10);
            // The three are B, G and I; the last counts although closing it failed.
            EXPECT_EQ(event.at("counts").at("corrected"), 3);
            EXPECT_EQ(event.at("counts").at("not_restored"), 1);
        }
    }
    EXPECT_EQ(types, (std::vector<std::string>{"begin", "file", "file", "file", "file", "error",
                                               "file", "error", "file", "file", "file", "file",
                                               "error", "file", "end", "clash", "summary"}));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"sound", "corrected", "damaged", "link",
                                                  "changed", "failed", "corrected", "too_short",
                                                  "corrected", "not_restored"}));
    EXPECT_NE(run.err.find("quarvane-cli: " + folder.text() +
                           "I.8xp: repaired, but closing it failed: Close failed\n"),
              std::string::npos);
    EXPECT_EQ(run.status, 2) << "a failed file outweighs the faulty ones";
}

// Every path that names nothing is an error event, as standard error says it.
TEST(JsonTest, APathThatNamesNothingIsAnErrorEvent) {
    // Four arguments that name nothing come before a real folder, so the run must get past each of
    // them and still do its work.
    const test::TempFolder folder;
    const std::vector<std::string> args = {"-v",
                                           "",
                                           folder.text() + "missing/",
                                           folder.text() + "zzz",
                                           folder.text() + "missing.8xp",
                                           folder.text()};
    ExpectSameRun(args, [&] {
        // Only this file is ever changed by a run, so writing it again is enough to bring back the
        // starting state.
        folder.Write("B.8xp", Faulty());
        return std::make_unique<test::FaultyHost>(SystemHost());
    });

    test::FaultyHost host(SystemHost());
    std::vector<std::string> withJson = args;
    withJson.insert(withJson.begin(), "--json");
    // The runs above have already repaired B.8xp. That does not matter, as only the error events
    // and the status are looked at now.
    const Result run = Console(withJson, host);
    std::vector<json> errors;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (const json event = json::parse(line); event.at("type") == "error") {
            errors.push_back(event);
        }
    }
    ASSERT_EQ(errors.size(), 4u);
    // The whole object is compared, so an extra key would fail as well.
    EXPECT_EQ(errors[0], (json{{"type", "error"},
                               {"path", ""},
                               {"message", "No such file or directory"},
                               {"error_kind", "not_found"},
                               {"errno", nullptr}}))
        << "the program finds it: no system code";
    // The events keep the order of the arguments: the fourth one to fail is the fourth event.
    EXPECT_EQ(errors[3].at("path"), folder.text() + "missing.8xp");
    EXPECT_EQ(run.status, 2);
}

// A failure carries its kind and the system's code beside its text, in the error
// event and in the file's object, never translated: a script tells them apart.
TEST(JsonTest, AFailureCarriesItsKindAndTheSystemsCode) {
    const test::TempFolder folder;
    folder.Write("GAME.8xp", Faulty());
    test::ProgramImage big;
    // Long enough that the checksum at the end lies beyond the limit of 1024 set below, so that
    // its repair is refused.
    big.program.assign(1900, 0x30);
    big.wrongChecksum = true;
    folder.Write("BIG.8xp", big.Build());
    folder.Write("FAULTY.8xp", Faulty());
    struct Case {
        const char* name;
        std::string path;  // named in the list
        const char* kind;
        const char* code;
    };
    // The first three paths fail before any contents are read: no such file, a file used as a
    // folder, and a name of 304 bytes where common file systems allow 255. The last two exist and
    // fail when the repair is written.
    const Case cases[] = {
        {"missing", folder.text() + "GONE.8xp", "not_found", "ENOENT"},
        {"not_a_folder", folder.text() + "GAME.8xp/A.8xp", "not_a_folder", "ENOTDIR"},
        {"name_too_long", folder.text() + std::string(300, 'n') + ".8xp", "name_too_long",
         "ENAMETOOLONG"},
        {"file_size_limit", folder.text() + "BIG.8xp", "too_large", "EFBIG"},
        {"device", folder.text() + "FAULTY.8xp", "io", "EIO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path list = folder.path() / "list";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the program reads the list. Each case replaces the list of the one before.
        std::ofstream(list, std::ios::binary) << c.path << '\0';
        test::FaultyHost host(SystemHost());
        // Set in every case, but met only by the one that names this file, as the run takes its
        // paths from the list and not from the folder.
        host.Inject(folder.text() + "FAULTY.8xp", test::Fault::kWriteRefused);
        // Made after the big file is written, and lifted again before the results are looked at.
        std::optional<test::FileSizeLimit> limit(1024);
        ASSERT_TRUE(limit->set());
        const Result run = Console({"--json", "--files0-from=" + list.string()}, host);
        limit.reset();
        EXPECT_EQ(run.status, 2);
        std::vector<json> failed;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            const json event = json::parse(line);
            if (event.at("type") == "error" || event.contains("error")) {
                failed.push_back(event);
            }
        }
        // Each failure is told exactly twice, once as an event of its own and once in the file's
        // object; both must carry the same kind and code.
        ASSERT_EQ(failed.size(), 2u) << run.out;
        for (const json& event : failed) {
            EXPECT_EQ(event.at("error_kind"), c.kind) << event;
            EXPECT_EQ(event.at("errno"), c.code) << event;
        }
    }
}

// Every kind of file, with a program's faults: programs are corrected, the rest is
// not_a_program with nothing examined, and the text log says the same.
TEST(JsonTest, FilesOfOtherKindsAreNotAProgram) {
    const test::TempFolder folder;
    const auto fresh = [&] {
        // Written anew for each run, since the programs among them are repaired every time.
        for (const test::FileKind& kind : test::FileKinds()) {
            folder.Write(std::string(kind.name) + ".8xp", test::FileOf(kind, true));
        }
        return std::make_unique<test::FaultyHost>(SystemHost());
    };
    ExpectSameRun({"-v", folder.text()}, fresh);

    const auto host = fresh();
    const Result run = Console({"--json", folder.text()}, *host);
    // Keyed by path, so the checks below do not depend on the order in which the run takes the
    // files.
    std::map<std::string, json> files;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const json event = json::parse(line);
        if (event.at("type") == "file") {
            files[event.at("path")] = event;
        }
    }
    for (const test::FileKind& kind : test::FileKinds()) {
        SCOPED_TRACE(kind.name);
        // A path with no object gives a null here, and at() on a null throws, so a file left out
        // by the run fails the test.
        const json& file = files[folder.text() + kind.name + ".8xp"];
        EXPECT_EQ(file.at("outcome"), kind.program ? "corrected" : "not_a_program");
        EXPECT_EQ(file.at("length"), test::FileOf(kind, true).size());
        // Only programs have a stored checksum to show; for other kinds it is null and not zero.
        EXPECT_EQ(file.at("stored").is_null(), !kind.program);
        EXPECT_EQ(file.at("bad_header"), kind.program);
    }
    EXPECT_EQ(run.err, "");
    // Faults were found but no file failed, which is 1, where a failure would give 2.
    EXPECT_EQ(run.status, 1);
}

// A name is a string in every object, a byte that is not part of valid UTF-8 one
// U+FFFD; the exact bytes follow in Base64 only when there is such a byte.
TEST(JsonTest, ANameIsAlwaysAStringWithItsBytesBesideWhenNotUtf8) {
    // Each bad byte gives one U+FFFD, not each bad sequence. The cut sequence has two bytes of a
    // three-byte character, so it gives two and the X is kept; the surrogate gives three, the
    // overlong slash two and the unfinished four-byte character three.
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"ascii", "/calc/A.8xp", "/calc/A.8xp"},
        {"letters", "/calc/Größe 日本.8xp", "/calc/Größe 日本.8xp"},
        {"invalid_bytes", "G\xff\xfe.8xp", "G\uFFFD\uFFFD.8xp"},
        {"cut_sequence", "\xe2\x82X", "\uFFFD\uFFFDX"},
        {"surrogate", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"overlong", "\xc0\xaf", "\uFFFD\uFFFD"},
        {"at_the_end", "ab\xf0\x9f\x98", "ab\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& [name, raw, shown] : cases) {
        SCOPED_TRACE(name);
        FileReport file;
        file.path = raw;
        file.outcome = Outcome::kSound;
        // The same name goes through each kind of object that has a single name, as each must
        // treat it alike.
        const json objects[] = {json::parse(quarvane::json::Begin({raw})),
                                json::parse(quarvane::json::End({raw, {}, true, std::nullopt})),
                                json::parse(quarvane::json::Error({raw, "Broken \xff"})),
                                json::parse(quarvane::json::Question(file)),
                                json::parse(quarvane::json::FilePrinter()(file))};
        for (const json& object : objects) {
            // The begin and end objects call the name a pattern, the others a path; the key for
            // the bytes follows suit.
            const std::string key = object.contains("pattern") ? "pattern" : "path";
            EXPECT_EQ(object.at(key), shown) << object;
            EXPECT_EQ(object.contains(key + "_bytes"), raw != shown) << object;
            EXPECT_EQ(NameIn(object, key), raw);
        }
        // Index 2 is the error object: its message can hold bad bytes too and gets the same
        // replacement.
        EXPECT_EQ(objects[2].at("message"), "Broken \uFFFD");
    }
    // Compared whole, to show that a plain name brings no extra key.
    EXPECT_EQ(json::parse(quarvane::json::Begin({"calc/*.8xp"})),
              (json{{"type", "begin"}, {"version", 1}, {"pattern", "calc/*.8xp"}}));
}

// The printer keeps one object for the files: a name that is not UTF-8 leaves it as
// it was for the next file.
TEST(JsonTest, AnOddNameLeavesTheNextFilesObjectAlone) {
    quarvane::json::FilePrinter print;
    FileReport odd;
    odd.path = "x\xff";
    odd.outcome = Outcome::kFailed;
    odd.error = "Broken";
    FileReport plain;
    plain.path = "y";
    plain.outcome = Outcome::kSound;
    // The result is not needed; the call is there to fill the printer's shared object with an odd
    // name and an error, which the next call must not show.
    print(odd);
    const json next = json::parse(print(plain));
    EXPECT_FALSE(next.contains("path_bytes"));
    EXPECT_FALSE(next.contains("error"));
    EXPECT_EQ(next.at("path"), "y");
}

// A file's object is written as text where its texts allow it, and is what the JSON
// library writes, byte for byte: read and written again by the library, each line
// stays the same, with the report's path and numbers, whatever its path and contents
// (quotes, backslashes, controls, bytes that are not UTF-8, odd names and comments).
TEST(JsonTest, AFileObjectIsWhatTheJsonLibraryWrites) {
    using ordered = nlohmann::ordered_json;
    // Gives an image and not its bytes, so that it can stand alone or be one of two variables in a
    // file.
    const auto image = [](std::string name, std::uint8_t type) {
        test::ProgramImage made;
        made.type = type;
        made.name = std::move(name);
        return made;
    };
    // Builds a file with the given comment, holding one variable, or two when a second name is
    // given.
    const auto program = [&](std::string name, std::string comment, std::uint8_t type,
                             std::string second = {}) {
        Bytes file = second.empty() ? image(name, type).Build()
                                    : test::TwoVariables(image(name, type), image(second, 0x15));
        // The comment takes bytes 11 to 52, so at most 42 characters. It is cleared first, or the
        // end of the default text would show behind a shorter one.
        std::fill(file.begin() + 11, file.begin() + 53, 0);
        std::copy(comment.begin(), comment.end(), file.begin() + 11);
        test::SetRightChecksum(file);
        return file;
    };
    // The paths put each troublesome character in different places, since the text may be checked
    // eight bytes at a time. In the 17 bytes of the first path of the last group the quote stands
    // alone after two whole eights; in the two after it, the character opens the second eight.
    const std::vector<std::string> paths = {
        "/calc/plain.8xp", "/calc/a\"b.8xp", "/calc/back\\slash\\.8xp", "\"\\\"", " ~",
        "/calc/del\x7F.8xp", "/calc/tab\t.8xp", "/calc/unit\x1F", "/calc/caf\xC3\xA9",
        "/calc/bad\xFF.8xp", "",
        // In a whole eight bytes, or in those after.
        "/calc/0123456789\"",
        "/calc/01\x01"
        "2345678",
        "/calc/01\\2345678", "/calc/0123456789\x7F"};
    // Some literals are split because a hex escape takes every hex digit that follows: without the
    // break, the b would become part of the number.
    const std::vector<Bytes> contents = {{},
                                         program("GAME", "Made by us", 5),
                                         program("A\x5B"
                                                 "b-",
                                                 "say \"hi\" \\ back", 6),
                                         program("Q\"\\", "\x01\x7F\xE9 odd\"", 5),
                                         program("Z", "", 0x15),
                                         program("ONE", "Two", 5, "TWO"),
                                         program("ONE", "\\", 6, "\x5B")};
    quarvane::json::FilePrinter print;
    std::string all = "{}\n";  // AppendTo adds to what is there
    std::string expected = all;
    // There are 15 paths and 7 contents. These numbers share no factor, so the 105 turns meet
    // every pair exactly once; a list of another length could leave pairs out.
    for (std::size_t i = 0; i < paths.size() * contents.size(); ++i) {
        SCOPED_TRACE(i);
        FileReport file;
        file.path = paths[i % paths.size()];
        file.bytes = contents[i % contents.size()];
        // The outcome simply goes round and need not fit the contents, as the printer is to write
        // whatever the report says.
        file.outcome = static_cast<Outcome>(i % kOutcomeCount);
        if (i % 3 == 0) {
            // Needs more than 32 bits, to catch a length cut short. The values below it try zero,
            // the largest 16-bit number and a negative one; in the other turns all four fields are
            // null.
            file.length = 5'000'000'000 + static_cast<std::int64_t>(i);
            file.stored = 0;
            file.calculated = 65535;
            file.repaired = -1;
        }
        file.badHeader = i % 2 == 0;
        file.badChecksum = i % 4 == 1;
        if (i % 5 == 2) {
            file.answer = static_cast<Answer>(i % 3);
        }
        if (i % 11 == 4) {
            file.warning = "Close failed";
        }
        const std::string line = print(file);
        // The ordered type keeps the keys as they were read, where the plain one would sort them
        // and change the line. With no indent the output is compact, as the printer's is.
        EXPECT_EQ(ordered::parse(line).dump(-1, ' ', false, ordered::error_handler_t::replace),
                  line);
        const json object = json::parse(line);
        EXPECT_EQ(NameIn(object, "path"), file.path);
        EXPECT_EQ(Optional<std::int64_t>(object.at("length")), file.length);
        EXPECT_EQ(Optional<std::int32_t>(object.at("repaired")), file.repaired);
        // Must add the same text as the call above returned, without a line break of its own and
        // without touching what is already there.
        print.AppendTo(all, file);
        all += '\n';
        expected += line + '\n';
    }
    EXPECT_EQ(all, expected);
}

// The answer comes from the input stream, and "no" must leave the file as it was.
TEST(JsonTest, TheQuestionAndItsAnswerAreEvents) {
    const test::TempFolder folder;
    folder.Write("B.8xp", Faulty());
    test::FaultyHost host(SystemHost());
    const Result run = Console({"--json", "--confirm", folder.text()}, host, "n\n");
    std::istringstream lines(run.out);
    std::vector<json> events;
    for (std::string line; std::getline(lines, line);) {
        events.push_back(json::parse(line));
    }
    // These are begin, question, file, end and summary. With one file there can be no clash.
    ASSERT_EQ(events.size(), 5u);
    // The event holds the answer as well, so it can be written only once the answer is known.
    EXPECT_EQ(events[1],
              (json{{"type", "question"}, {"path", folder.text() + "B.8xp"}, {"answer", "no"}}));
    EXPECT_EQ(events[2].at("outcome"), "declined");
    EXPECT_EQ(events[2].at("answer"), "no");
    EXPECT_EQ(events[3].at("counts").at("declined"), 1);
    EXPECT_EQ(test::ReadFile(folder.path() / "B.8xp"), Faulty());
}

// Runs over real files where the build names a folder of them, and is skipped where that folder
// does not exist.
TEST(JsonTest, TheCorpusGivesTheTextLogAsData) {
    const fs::path corpus = QUARVANE_CORPUS_DIR;
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    // The run is given copies, so the files of the corpus are never opened by it.
    const test::TempFolder copy;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() == ".8xp") {
            fs::copy_file(entry.path(), copy.path() / entry.path().filename());
        }
    }
    // The files are not copied again between the two runs, so this relies on --check leaving them
    // unchanged.
    ExpectSameRun({"-v", "--check", copy.text()},
                  [] { return std::make_unique<test::FaultyHost>(SystemHost()); });
}

}  // namespace
}  // namespace quarvane
