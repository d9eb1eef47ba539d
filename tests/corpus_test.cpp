// Real program files from public projects: those published with a wrong checksum are
// repaired in their last two bytes, and every other file comes out exactly as it went in.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "quarvane/folder_run.h"
#include "quarvane/program_file.h"
#include "quarvane/read_ahead.h"
#include "recording_front_end.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

namespace fs = std::filesystem;

// Runs FolderRun over a private copy of the corpus folder and holds its log, its counts and the
// resulting bytes against the list in the README. SetUp copies the files and collects their sorted
// names; the test builds the expected log from those names and then compares each copy with its
// original. A second run over the same copy shows that the new checksums are accepted. Without the
// corpus folder the test is skipped.
const fs::path kCorpus = QUARVANE_CORPUS_DIR;

// The corpus README lists the files published with a wrong checksum under one heading.
std::set<std::string> WrongAsPublished() {
    std::ifstream readme(kCorpus / "README.md");
    std::set<std::string> names;
    bool inList = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("## ")) {
            // Any other second-level heading ends the list, so bullets elsewhere are not taken as
            // names.
            inList = line.find("wrong checksum") != std::string::npos;
        } else if (inList && line.starts_with("- ")) {
            names.insert(line.substr(2));
        }
    }
    return names;
}

class CorpusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::is_directory(kCorpus)) {
            GTEST_SKIP() << "no corpus at " << kCorpus;
        }
        for (const auto& entry : fs::directory_iterator(kCorpus)) {
            const std::string name = entry.path().filename().string();
            if (name != "README.md") {
                names.push_back(name);
                fs::copy_file(entry.path(), copy.path() / name);
                // copy_file can carry a read-only mode over to the copy, and such a file could not
                // be opened for the repair.
                fs::permissions(copy.path() / name, fs::perms::owner_write, fs::perm_options::add);
            }
        }
        // Directory order is unspecified, while the expected log needs its lines in one fixed
        // order.
        std::sort(names.begin(), names.end());
    }

    test::TempFolder copy;
    std::vector<std::string> names;
};

TEST_F(CorpusTest, RepairsExactlyTheFilesPublishedWrong) {
    const std::set<std::string> wrong = WrongAsPublished();
    // A missing or reworded README gives an empty set; this stops the test before it expects no
    // repairs.
    ASSERT_EQ(wrong.size(), 30u);
    test::RecordingFrontEnd ui;
    // Read ahead, as the programs run.
    ReadAheadHost host(SystemHost(), {.largest = static_cast<std::size_t>(layout::kMaxFileLength)});

    const RunSummary summary = FolderRun(copy.text(), {}, ui, host);

    std::vector<std::string> expected = {"Processing files: " + copy.text() + "*.8xp"};
    for (const std::string& name : names) {
        if (wrong.count(name) != 0) {
            expected.push_back("File " + copy.text() + name + " has an invalid checksum!");
            expected.push_back("File has been corrected.");
        }
    }
    expected.push_back("Finished.");
    EXPECT_EQ(ui.lines, expected);
    EXPECT_EQ(summary.count(), static_cast<std::int32_t>(names.size()));
    EXPECT_EQ(summary.repaired(), 30);

    for (const std::string& name : names) {
        const test::Bytes before = test::ReadFile(kCorpus / name);
        const test::Bytes after = copy.Read(name);
        ASSERT_EQ(after.size(), before.size()) << name;
        if (wrong.count(name) == 0) {
            EXPECT_EQ(after, before) << name;
        } else {
            EXPECT_TRUE(std::equal(before.begin(), before.end() - 2, after.begin())) << name;
        }
    }

    // The last two bytes were not compared above; a log without findings shows that they are now
    // right.
    test::RecordingFrontEnd again;
    FolderRun(copy.text(), {}, again, host);
    EXPECT_EQ(again.lines, (std::vector<std::string>{expected.front(), "Finished."}));
}

}  // namespace
}  // namespace quarvane
