// The formatter: every event's lines, as the window and the console show them.

#include <gtest/gtest.h>

#include "case_name.h"
#include "quarvane/catalog.h"
#include "quarvane/messages.h"

namespace quarvane {
namespace {

using Lines = std::vector<std::string>;
// One path stands in nearly all the cases, so the expected texts can spell it out in full.
constexpr const char* kPath = "/calc/GAME.8XP";

// The length stays empty unless it is given, as for a file no step has measured yet. Cases for a
// later step set only the fields which that step's lines need.
FileReport Report(std::optional<std::int64_t> length = std::nullopt) {
    FileReport file;
    file.path = kPath;
    file.length = length;
    return file;
}

// Builds a report as it stands after the examining step. The length of 900 draws neither the
// too-short nor the too-large line, so what differs between these cases comes from the two flags.
FileReport Examined(bool badChecksum, bool badHeader) {
    FileReport file = Report(900);
    file.stored = 0x12AB;
    // A bad checksum is one that differs from the stored one: 12AC against 12AB. Otherwise both
    // are 12AB, which keeps the numbers in step with the flag set below.
    file.calculated = badChecksum ? 0x12AC : 0x12AB;
    // The checksum after the repair. A bad header gives 1311, a number apart from the other two,
    // so a line that printed the calculated one instead would fail. With a sound header it is the
    // calculated one: Examined(true, false) gives 12AC. This line reads calculated, so it has to
    // come after the line that sets it.
    file.repaired = badHeader ? 0x1311 : *file.calculated;
    file.badChecksum = badChecksum;
    file.badHeader = badHeader;
    return file;
}

// Takes the report by value and hands it back, so that a case in the table can wrap Report() or
// Examined() in one expression and leave no shared report changed.
FileReport WithOutcome(FileReport file, Outcome outcome) {
    file.outcome = outcome;
    return file;
}

// One call of the formatter and the lines it must give. An empty list means that the step logs
// nothing, which is the rule for many of the quiet cases.
struct FileLinesCase {
    const char* name;
    Step step;
    FileReport file;
    bool verbose;
    Lines lines;
};

class FileLinesTest : public ::testing::TestWithParam<FileLinesCase> {};

TEST_P(FileLinesTest, MakesTheLogLines) {
    const FileLinesCase& c = GetParam();
    // Compares the whole list, so an extra line, a missing one or a changed order fails as much as
    // a wrong word.
    EXPECT_EQ(msg::Lines(c.step, c.file, c.verbose), c.lines);
}

// Each pair of a verbose and a quiet case shows what the flag hides: the scanning line, the
// length, the too-short line and the checksums. Faults are shown either way, and so is damage,
// whose report holds no checksums to print. In "both_verbose" the two faults stand between the
// calculated checksum and the new one. The last two cases expect nothing even when verbose.
INSTANTIATE_TEST_SUITE_P(
    Steps, FileLinesTest,
    ::testing::Values(
        FileLinesCase{
            "started_verbose", Step::kStarted, Report(), true, {"Scanning file /calc/GAME.8XP"}},
        FileLinesCase{"started_quiet", Step::kStarted, Report(), false, {}},
        FileLinesCase{
            "measured_verbose", Step::kMeasured, Report(900), true, {"File length:  900 bytes"}},
        FileLinesCase{"measured_quiet", Step::kMeasured, Report(900), false, {}},
        FileLinesCase{"too_short_verbose",
                      Step::kMeasured,
                      Report(72),
                      true,
                      {"File length:  72 bytes",
                       "File /calc/GAME.8XP is too short to contain a TI83+ program."}},
        FileLinesCase{"too_large_verbose",
                      Step::kMeasured,
                      Report(65593),
                      true,
                      {"File length:  65593 bytes",
                       "File /calc/GAME.8XP is too large to contain a TI83+ program."}},
        FileLinesCase{"too_short_quiet", Step::kMeasured, Report(72), false, {}},
        FileLinesCase{"sound_verbose",
                      Step::kExamined,
                      Examined(false, false),
                      true,
                      {"Original Checksum: 12AB", "Original Calculated Checksum: 12AB",
                       "New Checksum: 12AB"}},
        FileLinesCase{"sound_quiet", Step::kExamined, Examined(false, false), false, {}},
        FileLinesCase{"both_verbose",
                      Step::kExamined,
                      Examined(true, true),
                      true,
                      {"Original Checksum: 12AB", "Original Calculated Checksum: 12AC",
                       "File /calc/GAME.8XP has an invalid checksum!",
                       "File /calc/GAME.8XP has an invalid ion header!", "New Checksum: 1311"}},
        FileLinesCase{"both_quiet",
                      Step::kExamined,
                      Examined(true, true),
                      false,
                      {"File /calc/GAME.8XP has an invalid checksum!",
                       "File /calc/GAME.8XP has an invalid ion header!"}},
        FileLinesCase{"damaged_verbose",
                      Step::kExamined,
                      WithOutcome(Report(900), Outcome::kDamaged),
                      true,
                      {"File /calc/GAME.8XP is damaged: its length does not match its header!"}},
        FileLinesCase{"damaged_quiet",
                      Step::kExamined,
                      WithOutcome(Report(900), Outcome::kDamaged),
                      false,
                      {"File /calc/GAME.8XP is damaged: its length does not match its header!"}},
        FileLinesCase{
            "written", Step::kWritten, Examined(true, false), false, {"File has been corrected."}},
        FileLinesCase{"done_link",
                      Step::kDone,
                      WithOutcome(Examined(true, false), Outcome::kLink),
                      false,
                      {"File /calc/GAME.8XP is a link and was left as it is."}},
        FileLinesCase{"done_corrected",
                      Step::kDone,
                      WithOutcome(Examined(true, false), Outcome::kCorrected),
                      true,
                      {}},
        FileLinesCase{
            "done_failed", Step::kDone, WithOutcome(Report(), Outcome::kFailed), true, {}}),
    test::CaseName());

TEST(RunLinesTest, BeginEndQuestionAndErrorBox) {
    EXPECT_EQ(msg::Lines(RunBegin{"/calc/*.8xp"}), (Lines{"Processing files: /calc/*.8xp"}));
    // The search flag is true and the counts are all at their defaults, so no file was found. Both
    // are needed for the second line; the two ends below change one of them each.
    RunEnd none{"/calc/*.8xp", {}, true, std::nullopt};
    EXPECT_EQ(msg::Lines(none), (Lines{"Finished.", "No Files Found matching /calc/*.8xp"}));
    // A copy in which only the file count differs, so the count alone must make the "No Files
    // Found" line go away.
    RunEnd some = none;
    some.counts.files = 2;
    EXPECT_EQ(msg::Lines(some), (Lines{"Finished."}));
    // Here the count is still zero but the search flag is false, and "Finished." stands alone.
    RunEnd oneFile{kPath, {}, false, std::nullopt};
    EXPECT_EQ(msg::Lines(oneFile), (Lines{"Finished."})) << "a named file is no search";
    EXPECT_EQ(msg::Question(Report()), "About to make changes to /calc/GAME.8XP.  Proceed?");
    // The path comes first in the argument and last in the text. With an empty path, as in the
    // next check, the line break goes too, so the box does not end in a blank line.
    EXPECT_EQ(msg::ErrorBox({kPath, "Permission denied"}),
              "An error occurred: Permission denied\n/calc/GAME.8XP")
        << "the box names what failed on a second line";
    EXPECT_EQ(msg::ErrorBox({"", "Permission denied"}), "An error occurred: Permission denied")
        << "the working folder has no name to show";
}

// The formatter in each language: a line with a path, a question, an error, a count.
// English is the sources' own text, byte for byte; French sets a no-break space before
// ":", "!" and "?".
struct LanguageCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing. The message is
    // made when the test calls it, not when the table is built; a finished string here would be in
    // whatever language was set at that time.
    std::string (*make)();
    std::string english, french, german;
};

// A macro and not a constant, because the compiler joins it with the string literals on either
// side of it. It also makes a character visible that looks like an ordinary space in the source.
#define NBSP "\u00a0"
class LanguageTest : public ::testing::TestWithParam<LanguageCase> {
  protected:
    // The language is set for the whole process, not for one test. The loop below ends in German,
    // and tests that expect English lines may run after it in the same process. TearDown runs even
    // when a check has failed.
    void TearDown() override { i18n::UseEnglish(); }
};

TEST_P(LanguageTest, FormatsTheMessageInEachLanguage) {
    const LanguageCase& c = GetParam();
    // The empty string stands for English. Only the first entry spells out the pair's type, and
    // the others follow it. The texts are references into the test's parameter, which outlives the
    // loop.
    for (const auto& [language, text] : {std::pair<const char*, const std::string&>{"", c.english},
                                         {"fr", c.french},
                                         {"de", c.german}}) {
        i18n::UseLanguage(language);
        // Checked before the text, so that a language which was not taken up shows as such and not
        // just as a wrong wording. The conversion to std::string makes this a comparison of
        // characters.
        EXPECT_EQ(i18n::Language(), std::string(language));
        // Must come after UseLanguage, since the message is worded at the moment of this call.
        EXPECT_EQ(c.make(), text) << language;
    }
}

// The counts cover where the plurals differ. For 0, French takes the singular ("0 octet") and
// German the plural ("0 Bytes"). For 1, both take the singular, while the English length line
// keeps "1 bytes". In OnlyWritten the total decides the form and not the number written: 0 of 1
// gives "byte".
INSTANTIATE_TEST_SUITE_P(
    Messages, LanguageTest,
    ::testing::Values(
        LanguageCase{"path", [] { return msg::InvalidIonHeader(kPath); },
                     "File /calc/GAME.8XP has an invalid ion header!",
                     "Le fichier /calc/GAME.8XP a un en-tête Ion invalide" NBSP "!",
                     "Die Datei /calc/GAME.8XP hat einen ungültigen Ion-Header!"},
        LanguageCase{"question", [] { return msg::Question(Report()); },
                     "About to make changes to /calc/GAME.8XP.  Proceed?",
                     "Le fichier /calc/GAME.8XP va être modifié. Continuer" NBSP "?",
                     "Die Datei /calc/GAME.8XP wird jetzt geändert. Fortfahren?"},
        LanguageCase{"error",
                     [] {
                         // The reason is itself a translated message, made inside the same call,
                         // so the frame and the reason must both change language. The path on the
                         // second line stays as it is.
                         return msg::ErrorBox({kPath, msg::NotReadWhole()});
                     },
                     "An error occurred: The file could not be read whole.\n/calc/GAME.8XP",
                     "Une erreur s'est produite" NBSP
                     ": Le fichier n'a pas pu être lu en entier.\n/calc/GAME.8XP",
                     "Ein Fehler ist aufgetreten: Die Datei konnte nicht vollständig gelesen "
                     "werden.\n/calc/GAME.8XP"},
        LanguageCase{"no_byte", [] { return msg::FileLength(0); }, "File length:  0 bytes",
                     "Longueur du fichier" NBSP ": 0 octet", "Dateilänge: 0 Bytes"},
        LanguageCase{"one_byte", [] { return msg::FileLength(1); }, "File length:  1 bytes",
                     "Longueur du fichier" NBSP ": 1 octet", "Dateilänge: 1 Byte"},
        LanguageCase{"bytes", [] { return msg::FileLength(900); }, "File length:  900 bytes",
                     "Longueur du fichier" NBSP ": 900 octets", "Dateilänge: 900 Bytes"},
        LanguageCase{"written", [] { return msg::OnlyWritten(3, 900); },
                     "Only 3 of 900 bytes could be written.", "Octets écrits" NBSP ": 3 sur 900.",
                     "Geschrieben: 3 von 900 Bytes."},
        LanguageCase{"none_of_one_written", [] { return msg::OnlyWritten(0, 1); },
                     "Only 0 of 1 byte could be written.", "Octets écrits" NBSP ": 0 sur 1.",
                     "Geschrieben: 0 von 1 Byte."},
        LanguageCase{"stopped_one",
                     [] {
                         // The number is the count of files not checked, and the flag tells
                         // whether folders and names were still unlisted. A count of 1 with no
                         // flag takes the singular noun and verb.
                         return msg::StoppedLine({{}, 1, false});
                     },
                     "Stopped: 1 file was not checked.",
                     "Arrêté" NBSP ": 1 fichier n'a pas été vérifié.",
                     "Angehalten: 1 Datei wurde nicht geprüft."},
        LanguageCase{"stopped_many",
                     [] {
                         // With 12, the verb has to change along with the noun: "was" to "were",
                         // "a" to "ont", "wurde" to "wurden".
                         return msg::StoppedLine({{}, 12, false});
                     },
                     "Stopped: 12 files were not checked.",
                     "Arrêté" NBSP ": 12 fichiers n'ont pas été vérifiés.",
                     "Angehalten: 12 Dateien wurden nicht geprüft."},
        LanguageCase{"stopped_unlisted",
                     [] {
                         // The flag adds a clause to the sentence about the files and leaves the
                         // count in place.
                         return msg::StoppedLine({{}, 2, true});
                     },
                     "Stopped: 2 files were not checked, nor the folders and names not yet "
                     "listed.",
                     "Arrêté" NBSP ": 2 fichiers n'ont pas été vérifiés, ni les dossiers et noms "
                     "pas encore listés.",
                     "Angehalten: 2 Dateien wurden nicht geprüft, ebenso wenig die noch nicht "
                     "aufgelisteten Ordner und Namen."},
        LanguageCase{"stopped_between",
                     [] {
                         // A count of zero with the flag set gets a sentence of its own, so that
                         // it does not speak of 0 files.
                         return msg::StoppedLine({{}, 0, true});
                     },
                     "Stopped: the folders and names not yet listed were not checked.",
                     "Arrêté" NBSP ": les dossiers et noms pas encore listés n'ont pas été "
                     "vérifiés.",
                     "Angehalten: Die noch nicht aufgelisteten Ordner und Namen wurden nicht "
                     "geprüft."},
        LanguageCase{"too_short_one", [] { return msg::TooShortToCheck(1); },
                     "too short to be a program (1 byte)",
                     "trop court pour être un programme (1 octet)",
                     "zu kurz für ein Programm (1 Byte)"},
        LanguageCase{"none_found",
                     [] {
                         // This end gives two lines, "Finished." and then the one under test, so
                         // back() picks the second. The pattern stays the same in each language.
                         return msg::Lines(RunEnd{"/calc/*.8xp", {}, true, std::nullopt}).back();
                     },
                     "No Files Found matching /calc/*.8xp",
                     "Aucun fichier trouvé correspondant à /calc/*.8xp",
                     "Keine Dateien gefunden, die /calc/*.8xp entsprechen"}),
    test::CaseName());

// One list kept from file to file, as the log keeps it, in each language and back: each
// step's lines whole and in order, a path that holds braces as it is, a plural's form
// by each count, and nothing left of the file before.
TEST(LineListTest, KeepsEachStepsLinesWholeFromFileToFile) {
    // If the braces of a path already put into a line were read as places to fill, "{path}" or
    // "{n}" would vanish from the result. The lone "}" tests one that has no partner.
    constexpr const char* kBraced = "/calc/{path}{n}/G}.8XP";
    FileReport first = Examined(true, false);
    first.path = kBraced;
    // One byte gives the singular in French and German, and is short enough to bring the too-short
    // line. This report has no checksums, so its steps end with the measuring.
    const FileReport second = Report(1);
    struct Expected {
        const char* language;
        // Matched by position with the steps array below, so each language needs exactly five
        // entries in that order; the loop indexes this vector without a bounds check.
        std::vector<Lines> steps;  // the first file's three steps, then the second's two
    };
    const Expected expected[] = {
        {"",
         {{"Scanning file /calc/{path}{n}/G}.8XP"},
          {"File length:  900 bytes"},
          {"Original Checksum: 12AB", "Original Calculated Checksum: 12AC",
           "File /calc/{path}{n}/G}.8XP has an invalid checksum!", "New Checksum: 12AC"},
          {"Scanning file /calc/GAME.8XP"},
          {"File length:  1 bytes",
           "File /calc/GAME.8XP is too short to contain a TI83+ program."}}},
        {"fr",
         {{"Examen du fichier /calc/{path}{n}/G}.8XP"},
          {"Longueur du fichier" NBSP ": 900 octets"},
          {"Somme de contrôle d'origine" NBSP ": 12AB",
           "Somme de contrôle calculée d'origine" NBSP ": 12AC",
           "Le fichier /calc/{path}{n}/G}.8XP a une somme de contrôle invalide" NBSP "!",
           "Nouvelle somme de contrôle" NBSP ": 12AC"},
          {"Examen du fichier /calc/GAME.8XP"},
          {"Longueur du fichier" NBSP ": 1 octet",
           "Le fichier /calc/GAME.8XP est trop court pour contenir un programme TI83+."}}},
        {"de",
         {{"Datei /calc/{path}{n}/G}.8XP wird untersucht"},
          {"Dateilänge: 900 Bytes"},
          {"Ursprüngliche Prüfsumme: 12AB", "Ursprünglich berechnete Prüfsumme: 12AC",
           "Die Datei /calc/{path}{n}/G}.8XP hat eine ungültige Prüfsumme!",
           "Neue Prüfsumme: 12AC"},
          {"Datei /calc/GAME.8XP wird untersucht"},
          {"Dateilänge: 1 Byte", "Die Datei /calc/GAME.8XP ist zu kurz für ein TI83+-Programm."}}},
    };
    const std::pair<Step, const FileReport*> steps[] = {{Step::kStarted, &first},
                                                        {Step::kMeasured, &first},
                                                        {Step::kExamined, &first},
                                                        {Step::kStarted, &second},
                                                        {Step::kMeasured, &second}};
    // Declared outside the loops on purpose: one list goes through every step, language and round,
    // so that anything kept from earlier use would show up.
    LineList list;
    // The first round goes from English to French to German. The second is what tests the way back
    // from German to English, and each language after the list has already held its lines.
    for (int round = 0; round < 2; ++round) {
        for (const Expected& language : expected) {
            i18n::UseLanguage(language.language);
            for (std::size_t i = 0; i < std::size(steps); ++i) {
                // Without this, a step's lines could stand behind those of the step before. The
                // drop from the four lines of the examined step to the single line of the next
                // started step would show any that were left.
                list.Clear();
                msg::AddLines(steps[i].first, *steps[i].second, true, list);
                Lines lines;
                std::string joined;
                // Reads the list by index and copies each line out, so the comparison does not
                // depend on the list's own storage.
                for (std::size_t line = 0; line < list.size(); ++line) {
                    lines.emplace_back(list[line]);
                    // Every line gets its line break, the last one too: the second file's measured
                    // step must join to two lines, each ending in "\n".
                    joined.append(list[line]).append("\n");
                }
                EXPECT_EQ(lines, language.steps[i]) << language.language << " step " << i;
                EXPECT_EQ(list.Joined(), joined) << language.language << " step " << i;
            }
        }
    }
    // A plain TEST has no TearDown to do this, and the loops leave German set. The checks above do
    // not stop the test when they fail, so this line is reached then as well.
    i18n::UseEnglish();
}

// A language without a catalog is English, whatever it is asked for.
TEST(LanguageFallbackTest, ALanguageWithoutACatalogIsEnglish) {
    i18n::UseLanguage("xx");
    // The fallback reports the same empty name as English itself, not the "xx" that was asked for.
    EXPECT_EQ(i18n::Language(), "");
    EXPECT_EQ(msg::Finished(), "Finished.");
    // The count of 1 tells English apart from a mere default plural rule: the English text says "1
    // bytes", where French and German use a singular.
    EXPECT_EQ(msg::FileLength(1), "File length:  1 bytes");
    i18n::UseEnglish();
}

}  // namespace
}  // namespace quarvane
