// The window's handlers, free of any toolkit: check values to run flags, the settings
// at load and unload, a folder picked or dropped, and a run over the view's values.

#include <gtest/gtest.h>

#include "case_name.h"
#include "map_store.h"
#include "memory_host.h"
#include "program_image.h"
#include "quarvane/check_box.h"
#include "quarvane/paths.h"
#include "quarvane/settings.h"
#include "quarvane/window_handlers.h"
#include "recording_front_end.h"

namespace quarvane {
namespace {

using test::PrintTo;
using Lines = std::vector<std::string>;

// A window that is only its values, with the log and boxes recorded.
class FakeView final : public WindowView {
  public:
    std::string DirectoryText() override { return directory; }
    void SetDirectoryText(const std::string& text) override { directory = text; }
    // Two boxes are told apart by one test, so any box other than kConfirm reads and writes the
    // verbose value; a third box would need a case of its own here and in SetCheckValue.
    std::int16_t CheckValue(Check box) override {
        return box == Check::kConfirm ? confirm : verbose;
    }
    void SetCheckValue(Check box, std::int16_t value) override {
        (box == Check::kConfirm ? confirm : verbose) = value;
    }
    std::string ChooseProgramFile(const std::string& startFolder) override {
        dialogStartedIn = startFolder;
        return chosen;
    }
    // The run goes at once, on this thread, into the recorder.
    void StartRun(std::function<void(TextFace&)> run) override {
        // The run is over when this returns, so a test can check the log right after the click.
        // The running flag is not touched here: a test sets it by hand to act as if a run were
        // still going.
        ++runs;
        run(ui);
    }
    bool Running() override { return running; }

    std::string directory;
    std::int16_t confirm = kCheckClear;
    std::int16_t verbose = kCheckClear;
    std::string chosen;  // what the file dialog returns; empty as when cancelled
    std::string dialogStartedIn;
    int runs = 0;
    bool running = false;  // a run is going
    test::RecordingFrontEnd ui;
};

// Handlers wired to a view, a settings store and a host that all live in memory. The handlers are
// declared last because they are built from the other three, and members are made in order of
// declaration.
class WindowHandlersTest : public ::testing::Test {
  protected:
    FakeView view;
    test::MapStore store;
    test::MemoryHost host;
    WindowHandlers handlers{view, store, host, "/opt/quarvane"};
};

struct FlagCase {
    const char* name;
    std::int16_t confirm;
    std::int16_t verbose;
    bool confirmFlag;
    bool verboseFlag;
};

class FlagsForTest : public ::testing::TestWithParam<FlagCase> {};

// A greyed box, value 2, counts as set just like a ticked one. Writing stays on for each pair of
// values, as the window's boxes hold no check-only choice.
TEST_P(FlagsForTest, AnyValueButZeroSetsTheFlag) {
    const FlagCase& c = GetParam();
    const RunFlags flags = FlagsFor(c.confirm, c.verbose);
    EXPECT_EQ(flags.confirm, c.confirmFlag);
    EXPECT_EQ(flags.verbose, c.verboseFlag);
    EXPECT_TRUE(flags.write);
}

INSTANTIATE_TEST_SUITE_P(Values, FlagsForTest,
                         ::testing::Values(FlagCase{"clear", 0, 0, false, false},
                                           FlagCase{"ticked", 1, 1, true, true},
                                           FlagCase{"greyed", 2, 2, true, true},
                                           FlagCase{"confirm_only", 1, 0, true, false},
                                           FlagCase{"verbose_only", 0, 1, false, true}),
                         test::CaseName());

// A toolkit's three states, as a face names them.
constexpr CheckStates<int> kStates{.clear = 10, .ticked = 11, .greyed = 12};

// The state numbers 10 to 12 differ from the values 0 to 2 on purpose, so a mix-up of the two
// would show. Values outside the range, 3 and -1, fall back to the clear state, 10.
TEST(CheckStatesTest, ValuesShowTheirStateAndAnyOtherValueAClearBox) {
    const std::pair<std::int16_t, int> cases[] = {{0, 10}, {1, 11}, {2, 12}, {3, 10}, {-1, 10}};
    for (const auto& [value, state] : cases) {
        EXPECT_EQ(kStates.StateOf(value), state) << value;
    }
    // The way back from state to value, for the three states a box can show.
    EXPECT_EQ(kStates.ValueOf(10), kCheckClear);
    EXPECT_EQ(kStates.ValueOf(11), kCheckTicked);
    EXPECT_EQ(kStates.ValueOf(12), kCheckGreyed);
}

// Greyed can come from a stored value but not from a click: a click on a greyed box, 12, gives
// ticked, 11, and the next one gives clear, 10.
TEST(CheckStatesTest, AClickGivesTickedOrClearNeverGreyed) {
    EXPECT_EQ(kStates.Clicked(10), 11);
    EXPECT_EQ(kStates.Clicked(11), 10);
    EXPECT_EQ(kStates.Clicked(12), 11);
}

// Follows one click from the view's values to the file: the greyed confirm box, 2, becomes a
// confirm flag, the flag brings up the question, and the scripted No keeps the faulty bytes as
// they were.
TEST_F(WindowHandlersTest, FixRunsOverTheViewsTextWithItsFlags) {
    host.folders = {"/calc"};
    host.files["/calc/GAME.8xp"] = test::FaultyProgram();
    view.directory = "/calc/";
    view.confirm = kCheckGreyed;
    view.ui.answers = {Answer::kNo};

    handlers.cmdFix_Click();

    EXPECT_EQ(view.ui.questions, (Lines{"About to make changes to /calc/GAME.8xp.  Proceed?"}));
    EXPECT_EQ(view.ui.lines.front(), "Processing files: /calc/*.8xp");
    EXPECT_EQ(view.ui.lines.back(), "Finished.");
    EXPECT_EQ(host.files["/calc/GAME.8xp"], test::FaultyProgram());
    EXPECT_EQ(view.runs, 1);
}

// The chosen path is cut after its last separator, so "/calc/games/GAME.8XP" leaves
// "/calc/games/". A result without a separator, a bare name or the empty text of a cancelled
// dialog, leaves the directory alone.
TEST_F(WindowHandlersTest, BrowseTakesTheFolderOfTheChosenFile) {
    const std::tuple<const char*, const char*> cases[] = {
        {"/calc/games/GAME.8XP", "/calc/games/"},
        {"", "/before/"},  // cancelled
        {"GAME.8XP", "/before/"},
    };
    for (const auto& [chosen, expected] : cases) {
        view.directory = "/before/";
        view.chosen = chosen;
        handlers.cmdBrowse_Click();
        EXPECT_EQ(view.directory, expected) << chosen;
        // The dialog opens at the text as it stood before the choice, which is why the directory
        // is set again in each round.
        EXPECT_EQ(view.dialogStartedIn, "/before/");
    }
}

TEST_F(WindowHandlersTest, DropGivesAFolderItsSeparatorAndAFileItsFolder) {
    // Only a folder dropped without a separator gets the platform's own, so this expected text is
    // built with it, while "/calc/" must come back unchanged. The string has to outlive the table
    // below, which keeps a pointer into it.
    const std::string kSub = std::string("/calc/sub") + kPreferredSeparator;
    host.folders = {"/calc", "/calc/sub"};
    host.files["/calc/GAME.8xp"] = test::FaultyProgram();
    const std::tuple<const char*, const char*> cases[] = {
        {"/calc/sub", kSub.c_str()},     {"/calc/", "/calc/"},    {"/calc/GAME.8xp", "/calc/"},
        {"/calc/missing.txt", "/calc/"}, {"nothing", "/before/"},
    };
    // A path that is no folder is cut to its folder part, even when no such file exists, as with
    // "/calc/missing.txt". The plain word "nothing" has no folder part, so the text stays.
    for (const auto& [dropped, expected] : cases) {
        view.directory = "/before/";
        handlers.Drop(dropped);
        EXPECT_EQ(view.directory, expected) << dropped;
    }
}

// Each entry point of both windows goes through the handlers, so the guard is here.
TEST_F(WindowHandlersTest, WhileARunIsGoingBrowseFixAndADropDoNothing) {
    // Everything a handler would need to succeed is in place, a valid choice and a real folder, so
    // only the running flag can hold it back.
    host.folders = {"/calc", "/other"};
    view.directory = "/calc/";
    view.chosen = "/other/GAME.8XP";
    view.running = true;

    EXPECT_FALSE(handlers.cmdBrowse_Click());
    handlers.cmdFix_Click();
    EXPECT_FALSE(handlers.Drop("/other"));

    // The return values alone would not show a side effect, so the text, the dialog and the run
    // count are checked as well.
    EXPECT_EQ(view.directory, "/calc/");
    EXPECT_TRUE(view.dialogStartedIn.empty()) << "no dialog";
    EXPECT_EQ(view.runs, 0);

    // The same calls now work and return true, which shows that the refusals above came from the
    // flag.
    view.running = false;
    EXPECT_TRUE(handlers.cmdBrowse_Click());
    EXPECT_EQ(view.directory, "/other/");
    EXPECT_TRUE(handlers.Drop("/calc"));
    EXPECT_EQ(view.directory, std::string("/calc") + kPreferredSeparator);
}

// Three loads with one more fact added each time, from the weakest source of a start folder to the
// strongest: the host's default, the program's own folder, the stored directory.
TEST_F(WindowHandlersTest, FirstStartIsTheProgramFolderOnlyWhenItIsTheUsersOwn) {
    const std::string sep(1, kPreferredSeparator);
    handlers.Form_Load();
    EXPECT_EQ(view.directory, "/home/user/Documents" + sep) << "installed: the default folder";
    host.ownFolders = {"/opt/quarvane"};
    // The first load must not have saved its folder, or the stored value would win here over the
    // program's own.
    handlers.Form_Load();
    EXPECT_EQ(view.directory, "/opt/quarvane" + sep) << "a portable copy: its own folder";
    store.values["Directory"] = "/calc/";
    handlers.Form_Load();
    EXPECT_EQ(view.directory, "/calc/") << "a kept folder wins";
}

TEST_F(WindowHandlersTest, LoadAndUnloadKeepTheThreeValues) {
    host.ownFolders = {"/opt/quarvane"};
    handlers.Form_Load();
    EXPECT_EQ(view.directory, std::string("/opt/quarvane") + kPreferredSeparator);
    EXPECT_EQ(view.confirm, kCheckClear);
    EXPECT_EQ(view.verbose, kCheckClear);

    view.directory = "/calc/";
    view.confirm = kCheckTicked;
    view.verbose = kCheckGreyed;
    handlers.Form_Unload();
    // The whole map is compared, so an extra key fails too. Check values are stored as their
    // decimal digits, greyed as "2", and so survive the trip that a plain yes or no would flatten.
    EXPECT_EQ(store.values, (std::map<std::string, std::string>{
                                {"Directory", "/calc/"}, {"Confirm", "1"}, {"Verbose", "2"}}));

    // A second window shares only the store and the host with the first, so what it shows can have
    // come only through the saved settings. Its program folder differs, to prove that the stored
    // directory is used.
    FakeView next;
    WindowHandlers(next, store, host, "/elsewhere").Form_Load();
    EXPECT_EQ(next.directory, "/calc/");
    EXPECT_EQ(next.confirm, kCheckTicked);
    EXPECT_EQ(next.verbose, kCheckGreyed);
}

}  // namespace
}  // namespace quarvane
