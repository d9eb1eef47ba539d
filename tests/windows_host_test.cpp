// What only Windows has: both separators and drive letters in the directory text,
// hidden and system attributes, files held open by another program, wide-character
// names, and the settings in the registry.

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <shlobj.h>
#include <winioctl.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "faulty_host.h"
#include "program_image.h"
#include "quarvane/console_app.h"
#include "quarvane/do_file.h"
#include "quarvane/folder_run.h"
#include "quarvane/listing.h"
#include "quarvane/outcome_table.h"
#include "quarvane/process.h"
#include "quarvane/registry_settings_store.h"
#include "quarvane/settings.h"
#include "quarvane/win32_text.h"
#include "recording_front_end.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using Lines = std::vector<std::string>;

fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

TEST(WindowsSearchTest, BothSeparatorsAndDriveLetters) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"C:\\Calc\\", "C:\\Calc\\", ""},
        {"C:\\Calc\\ab", "C:\\Calc\\", "ab"},
        {"C:/Calc/ab", "C:/Calc/", "ab"},
        {"C:\\Calc/mixed\\x", "C:\\Calc/mixed\\", "x"},
        {"C:\\Calc", "C:\\", "Calc"},
        {"\\\\server\\share\\games\\", "\\\\server\\share\\games\\", ""},
        {"C:Calc", "C:", "Calc"},  // drive C's current folder, names beginning with Calc
        {"C:", "C:", ""},
        {"\\calc\\ab", "\\calc\\", "ab"},
    };
    for (const auto& [text, prefix, namePrefix] : cases) {
        const ProgramSearch search = MakeSearch(text);
        EXPECT_EQ(search.pattern, std::string(text) + "*.8xp");
        EXPECT_EQ(search.prefix, prefix) << text;
        EXPECT_EQ(search.namePrefix, namePrefix) << text;
    }
}

TEST(WindowsSearchTest, LetterCaseIsIgnoredForEveryLetterAsTheSystemDoes) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Éclair.8xp", "é", true}, {"ÉCLAIR.8XP", "écl", true}, {"Ωmega.8Xp", "ω", true},
        {"é.8xp", "e", false},     {"x.8xp", "x.8xp", false},
    };
    for (const auto& [name, prefix, matches] : cases) {
        EXPECT_EQ(MatchesProgramName(name, prefix), matches) << name << " / " << prefix;
    }
}

TEST(WindowsFolderRunTest, ForwardSlashesAndLetterCase) {
    const test::TempFolder folder;
    folder.Write("GAME.8XP", test::FaultyProgram());
    folder.Write("game2.8Xp", test::FaultyProgram());
    folder.Write("other.txt", test::FaultyProgram());
    std::string text = folder.text();
    std::replace(text.begin(), text.end(), '\\', '/');
    test::RecordingFrontEnd ui;
    ui.verbose = true;

    const RunSummary summary = FolderRun(text + "ga", {.verbose = true}, ui, SystemHost());

    EXPECT_EQ(ui.ScannedPaths(), (Lines{text + "GAME.8XP", text + "game2.8Xp"}));
    EXPECT_EQ(summary.repaired(), 2);
    EXPECT_EQ(folder.Read("GAME.8XP"), test::RepairedProgram());
    EXPECT_EQ(folder.Read("other.txt"), test::FaultyProgram());
}

TEST(WindowsFolderRunTest, HiddenAndSystemFilesAreLeftOut) {
    const test::TempFolder folder;
    for (const char* name : {"NORMAL.8xp", "HIDDEN.8xp", "SYSTEM.8xp", "BOTH.8xp"}) {
        folder.Write(name, test::FaultyProgram());
    }
    ASSERT_TRUE(
        ::SetFileAttributesW((folder.path() / "HIDDEN.8xp").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(
        ::SetFileAttributesW((folder.path() / "SYSTEM.8xp").c_str(), FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(::SetFileAttributesW((folder.path() / "BOTH.8xp").c_str(),
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    test::RecordingFrontEnd ui;
    ui.verbose = true;

    FolderRun(folder.text(), {.verbose = true}, ui, SystemHost());

    EXPECT_EQ(ui.ScannedPaths(), (Lines{folder.text() + "NORMAL.8xp"}));
    ::SetFileAttributesW((folder.path() / "HIDDEN.8xp").c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesW((folder.path() / "SYSTEM.8xp").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(folder.Read("HIDDEN.8xp"), test::FaultyProgram());
}

TEST(WindowsFolderRunTest, WideCharacterNames) {
    const test::TempFolder folder;
    const Lines names = {"Größe é.8xp", "日本語.8XP", "with space.8xp"};
    for (const std::string& name : names) {
        test::WriteFile(folder.path() / Utf8Path(name), test::FaultyProgram());
    }
    test::RecordingFrontEnd ui;
    ui.verbose = true;

    const RunSummary summary = FolderRun(folder.text(), {.verbose = true}, ui, SystemHost());

    EXPECT_EQ(summary.repaired(), 3);
    EXPECT_TRUE(ui.errors.empty());
    for (const std::string& name : names) {
        EXPECT_NE(
            std::find(ui.lines.begin(), ui.lines.end(), "Scanning file " + folder.text() + name),
            ui.lines.end())
            << name;
        EXPECT_EQ(test::ReadFile(folder.path() / Utf8Path(name)), test::RepairedProgram()) << name;
    }
}

struct HeldOpen {
    const char* name;
    DWORD access;
    DWORD share;
};

TEST(WindowsFileTest, AFileHeldOpenByAnotherProgramIsLeftAlone) {
    const HeldOpen cases[] = {
        {"exclusive", GENERIC_READ | GENERIC_WRITE, 0},
        {"being_written", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"read_only_sharing", GENERIC_READ, FILE_SHARE_READ},
    };
    for (const HeldOpen& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder;
        const fs::path file = folder.Write("HELD.8xp", test::FaultyProgram());
        const HANDLE other = ::CreateFileW(file.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        test::RecordingFrontEnd ui;

        EXPECT_EQ(DoFile(folder.text() + "HELD.8xp", ui, {}, SystemHost()), Outcome::kFailed);

        ::CloseHandle(other);
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_TRUE(ui.errors[0].starts_with("An error occurred: ")) << ui.errors[0];
        EXPECT_GT(ui.errors[0].size(), std::string("An error occurred: ").size());
        EXPECT_EQ(test::ReadFile(file), test::FaultyProgram());

        test::RecordingFrontEnd again;
        EXPECT_EQ(DoFile(folder.text() + "HELD.8xp", again, {}, SystemHost()), Outcome::kCorrected);
    }
}

// A read-only file that needs repair is checked and left as it is, with the system's
// description of a denied access, as Windows itself refuses the write; --check is
// unaffected.
TEST(WindowsFileTest, AReadOnlyFileIsLeftAsItIs) {
    const test::TempFolder folder;
    const std::string path = folder.text() + "RO.8xp";
    test::WriteFile(path, test::FaultyProgram());
    ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    test::RecordingFrontEnd ui;
    EXPECT_EQ(DoFile(path, ui, {}, SystemHost()), Outcome::kFailed);
    // The system's words: "Access is denied." on Windows, "Access denied." under Wine.
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_TRUE(ui.errors[0].starts_with("An error occurred: Access")) << ui.errors[0];
    EXPECT_TRUE(ui.errors[0].ends_with("denied.\n" + path)) << ui.errors[0];
    test::RecordingFrontEnd check;
    EXPECT_EQ(DoFile(path, check, {.write = false}, SystemHost()), Outcome::kCheckedOnly);
    EXPECT_TRUE(check.errors.empty());
    ::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test::ReadFile(path), test::FaultyProgram());
}

TEST(WindowsFileTest, MissingFileAndFolderAreRefused) {
    const test::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "SUB.8xp");
    for (const std::string& path : {folder.text() + "GONE.8xp", folder.text() + "SUB.8xp"}) {
        test::RecordingFrontEnd ui;
        EXPECT_EQ(DoFile(path, ui, {}, SystemHost()), Outcome::kFailed) << path;
        EXPECT_EQ(ui.errors.size(), 1u) << path;
    }
    EXPECT_FALSE(fs::exists(folder.path() / "GONE.8xp"));
}

// Each test keeps its values under a key of its own, never the user's settings.
class RegistryTest : public ::testing::Test {
  protected:
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, top_.c_str()); }
    const std::wstring top_ =
        L"Software\\Quarvane-test-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring root_ = top_ + L"\\Quarvane";
};

TEST_F(RegistryTest, SettingsRoundTripThroughTheRegistry) {
    RegistrySettingsStore store(root_);
    EXPECT_EQ(LoadSettings(store, "C:\\Program Files\\Quarvane"),
              (WindowSettings{"C:\\Program Files\\Quarvane\\", kCheckClear, kCheckClear}));

    const WindowSettings saved{"D:\\Calc é\\", kCheckTicked, kCheckGreyed};
    SaveSettings(store, saved);
    RegistrySettingsStore again(root_);
    EXPECT_EQ(LoadSettings(again, "C:\\elsewhere"), saved);

    wchar_t value[64] = {};
    DWORD bytes = sizeof value;
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, (root_ + L"\\Defaults").c_str(), L"Verbose",
                             RRF_RT_REG_SZ, nullptr, value, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(value), L"2");

    // A folder whose name holds a surrogate alone: "Directory" keeps the name as the
    // registry can, and its bytes stand beside it until a UTF-8 name replaces it.
    const WindowSettings odd{"D:\\cl\xED\xA0\x80s\\", kCheckClear, kCheckClear};
    SaveSettings(store, odd);
    EXPECT_EQ(RegistrySettingsStore(root_).Read("Defaults", "DirectoryBytes"),
              std::optional<std::string>(Base64(odd.directory)));
    EXPECT_EQ(LoadSettings(again, "C:\\elsewhere"), odd);
    SaveSettings(store, saved);
    EXPECT_EQ(RegistrySettingsStore(root_).Read("Defaults", "DirectoryBytes"), std::nullopt);
}

// QSettings("Quarvane", "Quarvane") on Windows keeps each group as a subkey of
// Software\Quarvane\Quarvane, each value a string: the store reads what Qt wrote there.
TEST_F(RegistryTest, ReadsTheLayoutQSettingsWrites) {
    EXPECT_EQ(std::wstring(RegistrySettingsStore::kRoot), L"Software\\Quarvane\\Quarvane");
    const std::wstring key = root_ + L"\\Defaults";
    HKEY handle = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    const wchar_t text[] = L"X:\\written\\by\\qt\\";
    ::RegSetValueExW(handle, L"Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     sizeof text);
    ::RegCloseKey(handle);
    RegistrySettingsStore store(root_);
    EXPECT_EQ(store.Read("Defaults", "Directory"),
              std::optional<std::string>("X:\\written\\by\\qt\\"));
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// The command line as the user typed it: a backslash before a closing quote is part
// of the folder, not an escape of the quote.
TEST(CommandLineTest, WordsAreTakenAsTyped) {
    const std::pair<std::wstring, std::vector<std::wstring>> cases[] = {
        {L"quarvane-cli C:\\calc", {L"quarvane-cli", L"C:\\calc"}},
        {L"quarvane-cli \"C:\\calc\\\"", {L"quarvane-cli", L"C:\\calc\\"}},
        {L"quarvane-cli \"C:\\calc\\\" -r", {L"quarvane-cli", L"C:\\calc\\", L"-r"}},
        {L"\"C:\\Program Files\\q.exe\"  \"my calc\\\"\t/?",
         {L"C:\\Program Files\\q.exe", L"my calc\\", L"/?"}},
        {L"q \"\" x", {L"q", L"", L"x"}},
        {L"q \"say \"\"hi\"\"\"", {L"q", L"say \"hi\""}},
        {L"q a\"b c\"d", {L"q", L"ab cd"}},
    };
    for (const auto& [line, words] : cases) {
        EXPECT_EQ(SplitCommandLine(line), words) << Utf8(line);
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// Files and folders made and read through the extended-length prefix, so that names
// the system would rewrite (a trailing dot or space, a device name) are made as given.
std::wstring Exact(const std::string& path) {
    std::wstring wide = Wide(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return L"\\\\?\\" + wide;
}

void WriteExact(const std::string& path, const Bytes& bytes) {
    const HANDLE file = ::CreateFileW(Exact(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

Bytes ReadExact(const std::string& path) {
    Bytes bytes(40000);
    const HANDLE file = ::CreateFileW(Exact(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD read = 0;
    if (file != INVALID_HANDLE_VALUE) {
        ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        ::CloseHandle(file);
    }
    bytes.resize(read);
    return bytes;
}

// Folders whose names end in a dot or a space beside their twin, and files named like
// devices: each listed name is the file checked and written, each exactly once.
TEST(WindowsPathTest, NamesTheSystemWouldRewriteAreTheFilesListed) {
    const test::TempFolder folder;
    const std::string top = folder.text();
    const std::vector<std::string> files = {"sub.\\X.8xp", "sub \\Z.8xp", "sub\\Y.8xp", "CON.8xp",
                                            "prn.8XP"};
    for (const char* sub : {"sub.", "sub ", "sub"}) {
        ASSERT_TRUE(::CreateDirectoryW(Exact(top + sub).c_str(), nullptr)) << sub;
    }
    for (const std::string& name : files) {
        WriteExact(top + name, test::FaultyProgram());
    }

    test::RecordingFrontEnd checked;
    const RunSummary check = TreeRun(top, {.write = false}, checked, SystemHost());
    std::vector<std::string> paths;
    for (const FileReport& file : checked.files) {
        paths.push_back(file.path);
        EXPECT_EQ(file.outcome, Outcome::kCheckedOnly) << file.path << " " << file.error;
    }
    // Shown as they can be typed back: in the extended-length form, but for "sub".
    std::vector<std::string> expected;
    for (const std::string& name : files) {
        expected.push_back((name.starts_with("sub\\") ? "" : "\\\\?\\") + top + name);
    }
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected) << "each file once, by the name it was listed under";
    EXPECT_EQ(check.leftFaulty(), 5);

    test::RecordingFrontEnd repaired;
    EXPECT_EQ(TreeRun(top, {}, repaired, SystemHost()).repaired(), 5);
    for (const std::string& name : files) {
        EXPECT_EQ(ReadExact(top + name), test::RepairedProgram()) << name;
        ::DeleteFileW(Exact(top + name).c_str());
    }
    for (const char* sub : {"sub.", "sub ", "sub"}) {
        ::RemoveDirectoryW(Exact(top + sub).c_str());
    }
}

// A folder text longer than 260 characters, given without any prefix.
TEST(WindowsPathTest, APathLongerThan260CharactersIsChecked) {
    const test::TempFolder folder;
    std::string deep = folder.text();
    std::vector<std::string> made;
    while (deep.size() < 320) {
        deep += std::string(40, 'f') + "\\";
        ASSERT_TRUE(::CreateDirectoryW(Exact(deep).c_str(), nullptr));
        made.push_back(deep);
    }
    WriteExact(deep + "LONG.8xp", test::FaultyProgram());
    test::RecordingFrontEnd ui;

    EXPECT_EQ(FolderRun(deep, {}, ui, SystemHost()).repaired(), 1);

    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ReadExact(deep + "LONG.8xp"), test::RepairedProgram());
    ::DeleteFileW(Exact(deep + "LONG.8xp").c_str());
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        ::RemoveDirectoryW(Exact(*it).c_str());
    }
}

// Directory texts as Windows means them, against the working folder and its drive.
TEST(WindowsPathTest, DriveRelativeAndRootRelativeTexts) {
    const test::TempFolder folder;
    wchar_t before[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(::SetCurrentDirectoryW(Wide(folder.text()).c_str()));
    const std::string here = folder.text().substr(0, folder.text().size() - 1);
    const std::string drive = here.substr(0, 2);
    Host& host = SystemHost();
    const std::pair<std::string, std::string> cases[] = {
        {drive, here},
        {drive + "ab", here + "\\ab"},
        {"\\calc", drive + "\\calc"},
        {"\\calc\\", drive + "\\calc\\"},
        {drive + "/calc/x/../ab", drive + "\\calc\\ab"},
        {"a.8xp.", here + "\\a.8xp"},  // typed, it is normalised as Windows does
        // The extended-length form names exactly what it holds; the device namespace's
        // drive path means the same.
        {"\\\\?\\" + here + "\\a.8xp.", "\\\\?\\" + here + "\\a.8xp."},
        {"\\\\?\\" + here + "\\sub \\", "\\\\?\\" + here + "\\sub \\"},
        {"\\\\?\\" + here + "\\calc\\..\\other\\", "\\\\?\\" + here + "\\calc\\..\\other\\"},
        {"\\\\?\\UNC\\server\\share\\x.", "\\\\?\\UNC\\server\\share\\x."},
        {"\\\\.\\" + here + "\\calc.\\", "\\\\?\\" + here + "\\calc.\\"},
    };
    // A name typed as its short alias (8.3) is the long name it stands for, in a
    // folder and as the start of names too.
    WriteExact(folder.text() + "Long File Name.8xp", test::FaultyProgram());
    wchar_t alias[MAX_PATH] = {};
    ASSERT_GT(
        ::GetShortPathNameW(Wide(folder.text() + "Long File Name.8xp").c_str(), alias, MAX_PATH),
        0u);
    const std::string shortName = Utf8(alias);
    ASSERT_NE(shortName, folder.text() + "Long File Name.8xp") << "no 8.3 alias here";
    EXPECT_EQ(host.Resolved(shortName), here + "\\Long File Name.8xp");
    ::DeleteFileW(Exact(folder.text() + "Long File Name.8xp").c_str());
    for (const auto& [typed, resolved] : cases) {
        std::string got = host.Resolved(typed);
        if (typed == drive && got.ends_with('\\')) {
            got.pop_back();  // Wine gives a drive's current folder with its separator
        }
        EXPECT_EQ(got, resolved) << typed;
    }
    // As the console takes "C:": that drive's current folder, searched whole.
    const auto text = DirectoryTextFor(host.Resolved(drive), host, NotAFolder::kPrefix);
    ::SetCurrentDirectoryW(before);
    ASSERT_TRUE(text);
    EXPECT_EQ(MakeSearch(*text).pattern, here + "\\*.8xp");
}

// Console operands beside the twins the system would make of them: each names the one
// file or folder it holds, and a folder part that is a file is not a folder.
TEST(WindowsPathTest, ConsoleOperandsNameExactlyWhatTheyHold) {
    const test::TempFolder folder;
    const std::string top = folder.text();
    const std::string exact = "\\\\?\\" + top;
    for (const char* sub : {"sub.", "sub"}) {
        ASSERT_TRUE(::CreateDirectoryW(Exact(top + sub).c_str(), nullptr)) << sub;
    }
    const Lines files = {"a.8xp", "a.8xp.", "a.8xp ", "sub.\\X.8xp", "sub\\Y.8xp"};
    struct Case {
        std::string operand;
        Lines repaired;  // of `files`
        int status;
        std::string error;  // a line of the error stream
    };
    const Case cases[] = {
        {exact + "a.8xp.", {"a.8xp."}, kExitSound, ""},
        {exact + "a.8xp ", {"a.8xp "}, kExitSound, ""},
        {exact + "sub.", {"sub.\\X.8xp"}, kExitSound, ""},
        {exact + "sub.\\", {"sub.\\X.8xp"}, kExitSound, ""},
        {"\\\\.\\" + top + "sub\\", {"sub\\Y.8xp"}, kExitSound, ""},
        {top + "a.8xp.", {"a.8xp"}, kExitSound, ""},  // typed without the prefix: normalised
        {top + "a.8xp\\x", {}, kExitTrouble, "Not a directory"},
        {top + "a.8xp\\x\\y.8xp", {}, kExitTrouble, "Not a directory"},
    };
    for (const Case& c : cases) {
        for (const std::string& name : files) {
            WriteExact(top + name, test::FaultyProgram());
        }
        const char* argv[] = {"quarvane-cli", c.operand.c_str()};
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunConsole(2, argv, in, out, err, SystemHost(), false, false), c.status)
            << c.operand << "\n"
            << out.str() << err.str();
        for (const std::string& name : files) {
            const bool repaired = std::ranges::count(c.repaired, name) > 0;
            EXPECT_EQ(ReadExact(top + name),
                      repaired ? test::RepairedProgram() : test::FaultyProgram())
                << c.operand << " " << name;
        }
        if (!c.repaired.empty() && c.operand.starts_with("\\\\?")) {
            EXPECT_NE(out.str().find(c.operand), std::string::npos)
                << "the log shows the operand as typed: " << out.str();
        }
        EXPECT_NE(err.str().find(c.error), std::string::npos) << c.operand << ": " << err.str();
    }
    for (const std::string& name : files) {
        ::DeleteFileW(Exact(top + name).c_str());
    }
    for (const char* sub : {"sub.", "sub"}) {
        ::RemoveDirectoryW(Exact(top + sub).c_str());
    }
}

// cmd hands a pattern over as typed: the program matches it on the long names only
// (Windows' own search also matches 8.3 names, where "longname.8xpz" is LONGNA~1.8XP),
// takes the files in the listing's order, as one run.
TEST(WindowsPathTest, WildcardsAreExpandedOverLongNames) {
    const test::TempFolder folder;
    const std::string top = folder.text();
    for (const char* name : {"a.8xp", "ab.8xp", "B.8XP", "x.8xpz", "longname.8xpz", "HIDDEN.8xp"}) {
        WriteExact(top + name, test::FaultyProgram());
    }
    ::SetFileAttributesW(Exact(top + "HIDDEN.8xp").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(::CreateDirectoryW(Exact(top + "dir.8xp").c_str(), nullptr));
    struct Case {
        std::string operand;
        Lines files;  // in the order checked
        int status;
    };
    const Case cases[] = {
        {top + "*.8xp", {"B.8XP", "a.8xp", "ab.8xp"}, kExitFaulty},
        {top + "A?.8XP", {"ab.8xp"}, kExitFaulty},
        {"\\\\?\\" + top + "*.8xp", {"B.8XP", "a.8xp", "ab.8xp"}, kExitFaulty},
        {top + "*.zzz", {}, kExitTrouble},
        {top + "gone\\*.8xp", {}, kExitTrouble},
    };
    for (const Case& c : cases) {
        const char* argv[] = {"quarvane-cli", "--check", c.operand.c_str()};
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunConsole(3, argv, in, out, err, SystemHost(), false, false), c.status)
            << c.operand << "\n"
            << out.str() << err.str();
        const std::string folderPart = c.operand.substr(0, c.operand.rfind('\\') + 1);
        std::size_t at = 0;
        for (const std::string& name : c.files) {
            at = out.str().find(folderPart + name + " ", at);
            EXPECT_NE(at, std::string::npos) << name << " in order: " << out.str();
        }
        for (const char* other : {"x.8xpz", "longname.8xpz", "HIDDEN.8xp", "dir.8xp"}) {
            EXPECT_EQ(out.str().find(other), std::string::npos) << other << ": " << out.str();
        }
        if (c.files.empty()) {
            EXPECT_NE(err.str().find(c.operand + ": "), std::string::npos) << err.str();
        } else {
            EXPECT_NE(out.str().find("Processing files: " + c.operand + "\n"), std::string::npos)
                << "one run, named by the pattern: " << out.str();
        }
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// Windows names need not be valid UTF-16: a lone surrogate is carried as its bytes
// (WTF-8) and comes back exactly, so a listed name opens that file.
TEST(WindowsTextTest, NamesThatAreNotValidUtf16AreCarriedExactly) {
    const std::wstring names[] = {L"plain", L"Gr\u00f6\u00dfe", L"\U0001F600 pair",
                                  std::wstring(L"lone ") + wchar_t(0xD800) + L"x",
                                  std::wstring(L"low ") + wchar_t(0xDC01)};
    for (const std::wstring& name : names) {
        EXPECT_EQ(Wide(Utf8(name)), name);
    }
    EXPECT_EQ(Utf8(std::wstring(1, wchar_t(0xD800))), "\xED\xA0\x80");
    EXPECT_EQ(Wide("bad\xFF"), L"bad\xFFFD") << "bytes that are no UTF-8 at all";
}

TEST(WindowsTextTest, AFileWhoseNameHoldsALoneSurrogateIsCheckedAndWritten) {
    const test::TempFolder folder;
    const std::wstring lone = Wide(folder.text()) + L"lone" + wchar_t(0xD800) + L".8xp";
    const HANDLE file = ::CreateFileW(lone.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        GTEST_SKIP() << "this system cannot make such a name (Wine keeps names as UTF-8)";
    }
    const Bytes faulty = test::FaultyProgram();
    DWORD written = 0;
    ::WriteFile(file, faulty.data(), static_cast<DWORD>(faulty.size()), &written, nullptr);
    ::CloseHandle(file);
    test::RecordingFrontEnd ui;
    EXPECT_EQ(FolderRun(folder.text(), {}, ui, SystemHost()).repaired(), 1);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ReadExact(Utf8(lone)), test::RepairedProgram());
    ::DeleteFileW(lone.c_str());
}

// The installer's record of the folder it put the program in, under `root`, for the
// time of a test; what was recorded before comes back after.
class RecordedInstall {
  public:
    RecordedInstall(HKEY root, const std::string& folder) : root_(root) {
        DWORD disposition = 0;
        if (::RegCreateKeyExW(root, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                              &key_, &disposition) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        created_ = disposition == REG_CREATED_NEW_KEY;
        wchar_t earlier[MAX_PATH] = {};
        DWORD size = sizeof earlier;
        if (::RegGetValueW(key_, nullptr, kValue, RRF_RT_REG_SZ, nullptr, earlier, &size) ==
            ERROR_SUCCESS) {
            earlier_ = earlier;
        }
        const std::wstring text = Wide(folder);
        ::RegSetValueExW(key_, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    ~RecordedInstall() {
        if (key_ == nullptr) {
            return;
        }
        if (earlier_) {
            ::RegSetValueExW(key_, kValue, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(earlier_->c_str()),
                             static_cast<DWORD>((earlier_->size() + 1) * sizeof(wchar_t)));
        } else {
            ::RegDeleteValueW(key_, kValue);
        }
        ::RegCloseKey(key_);
        if (created_) {
            ::RegDeleteKeyW(root_, kKey);
        }
    }
    RecordedInstall(const RecordedInstall&) = delete;
    RecordedInstall& operator=(const RecordedInstall&) = delete;
    // Whether the record could be written (for everyone only with administrator rights).
    bool written() const { return key_ != nullptr; }

  private:
    // Where the installer writes its Apps & Features entry.
    static constexpr wchar_t kKey[] =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quarvane";
    static constexpr wchar_t kValue[] = L"InstallLocation";
    const HKEY root_;
    HKEY key_ = nullptr;
    bool created_ = false;
    std::optional<std::wstring> earlier_;
};

// The portable rule: a copy of the program started from a folder of the user's own
// starts there; one installed into Program Files, the user's own
// %LOCALAPPDATA%\Programs or any folder the installer recorded (an install to a folder
// of the user's choice) starts in the Documents folder.
TEST(WindowsFolderTest, InstallFoldersAreNotTheUsersOwn) {
    const auto known = [](const KNOWNFOLDERID& id) {
        wchar_t* path = nullptr;
        std::string text;
        if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) {
            text = Utf8(path);
        }
        ::CoTaskMemFree(path);
        return text;
    };
    const test::TempFolder portable;
    // Where the installer puts the program for the user alone.
    const std::string programs = known(FOLDERID_LocalAppData) + "\\Programs";
    const std::string userPrograms = programs + "\\Quarvane-test";
    for (const std::string& folder : {programs, userPrograms}) {
        ASSERT_TRUE(::CreateDirectoryW(Wide(folder).c_str(), nullptr) ||
                    ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    // Folders of the user's choice, as the installer records them: one for the user
    // alone, one for everyone, and a copy beside the first whose name starts the same.
    const test::TempFolder chosen;
    const std::string forUser = chosen.path().string() + "\\Tools\\Quarvane";
    const std::string forEveryone = chosen.path().string() + "\\Shared\\Quarvane";
    const std::string beside = forUser + " copy";
    for (const std::string& folder : {forUser, forEveryone, beside}) {
        fs::create_directories(Utf8Path(folder));
    }
    std::string shouting = forUser;
    std::transform(shouting.begin(), shouting.end(), shouting.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    const RecordedInstall user(HKEY_CURRENT_USER, forUser + "\\");
    const RecordedInstall everyone(HKEY_LOCAL_MACHINE, forEveryone);
    const std::pair<std::string, bool> cases[] = {
        {portable.path().string(), true},
        {userPrograms, false},
        {known(FOLDERID_ProgramFiles), false},
        {known(FOLDERID_ProgramFiles) + "\\Common Files", false},
        {known(FOLDERID_Windows), false},
        {forUser, false},
        {forUser + "\\", false},
        {shouting, false},
        {beside, true},
        {forUser + "\\Sub", true},
        {forEveryone, !everyone.written()},
    };
    ASSERT_TRUE(fs::create_directories(Utf8Path(forUser + "\\Sub")));
    for (const auto& [folder, own] : cases) {
        EXPECT_EQ(SystemHost().IsOwnFolder(folder), own) << folder;
    }
    ::RemoveDirectoryW(Wide(userPrograms).c_str());
    EXPECT_EQ(SystemHost().DefaultFolder(), known(FOLDERID_Documents));
}

// Makes `link` (in `folder`) a junction to `target`, an absolute path; where the
// system makes none (Wine 8), a symbolic link through the host system's own ln, which
// Wine lists as a reparse point. False when neither can be made.
bool MakeJunction(const std::string& folder, const std::string& link, const std::string& target) {
    const std::wstring path = Wide(folder + link);
    if (::CreateDirectoryW(path.c_str(), nullptr)) {
        const HANDLE handle =
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        // REPARSE_DATA_BUFFER for a mount point: the tag, the lengths, the two names.
        struct {
            DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
            WORD length = 0, reserved = 0;
            WORD substituteOffset = 0, substituteLength = 0, printOffset = 0, printLength = 0;
            wchar_t names[1024] = {};
        } point;
        const std::wstring substitute = L"\\??\\" + Wide(target);
        const std::wstring print = Wide(target);
        std::copy(substitute.begin(), substitute.end(), point.names);
        std::copy(print.begin(), print.end(), point.names + substitute.size() + 1);
        point.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
        point.printOffset = static_cast<WORD>(point.substituteLength + sizeof(wchar_t));
        point.printLength = static_cast<WORD>(print.size() * sizeof(wchar_t));
        point.length = static_cast<WORD>(8 + point.printOffset + point.printLength + 2);
        DWORD got = 0;
        const bool made = handle != INVALID_HANDLE_VALUE &&
                          ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &point,
                                            8 + point.length, nullptr, 0, &got, nullptr);
        ::CloseHandle(handle);
        if (made) {
            return true;
        }
        ::RemoveDirectoryW(path.c_str());
    }
    std::wstring line = L"ln -s " + Wide(target.substr(target.find(':') + 1)) + L" " + Wide(link);
    std::replace(line.begin(), line.end(), L'\\', L'/');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          Wide(folder).c_str(), &startup, &process)) {
        return false;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A junction to a folder outside the tree is never gone into: one listed is left out,
// and one put in a folder's place between its parent's listing and its open is never
// followed (Windows opens the junction itself and leaves it out; Wine follows it, and
// the folder it reaches is not the one listed).
TEST(WindowsTreeRunTest, AJunctionNeverLeadsOutside) {
    const test::TempFolder root;
    const std::string r = root.text();
    for (const char* folder : {"top", "top\\a", "top\\b", "top\\c", "outside"}) {
        ASSERT_TRUE(::CreateDirectoryW(Wide(r + folder).c_str(), nullptr)) << folder;
    }
    for (const char* file : {"top\\a\\A.8xp", "top\\b\\B.8xp", "top\\c\\C.8xp", "outside\\O.8xp"}) {
        test::WriteFile(Utf8Path(r + file), test::FaultyProgram());
    }
    if (!MakeJunction(r + "top\\", "j", r + "outside")) {
        GTEST_SKIP() << "this system makes neither junctions nor links";
    }
    test::FaultyHost host(SystemHost());
    host.Before(r + "top\\b\\", test::Op::kOpenFolder, [&] {
        ASSERT_TRUE(::MoveFileW(Wide(r + "top\\b").c_str(), Wide(r + "b.away").c_str()));
        ASSERT_TRUE(MakeJunction(r + "top\\", "b", r + "outside"));
    });
    test::RecordingFrontEnd ui;

    const RunSummary summary = TreeRun(r + "top\\", {}, ui, host);

    EXPECT_EQ(summary.repaired(), 2);
    for (const ErrorEvent& failure : ui.failures) {
        EXPECT_EQ(failure.path, r + "top\\b\\");
        EXPECT_EQ(failure.description, "The folder changed while it was being checked.");
    }
    EXPECT_EQ(test::ReadFile(Utf8Path(r + "outside\\O.8xp")), test::FaultyProgram());
    EXPECT_EQ(test::ReadFile(Utf8Path(r + "b.away\\B.8xp")), test::FaultyProgram());
    EXPECT_EQ(test::ReadFile(Utf8Path(r + "top\\a\\A.8xp")), test::RepairedProgram());
    EXPECT_EQ(test::ReadFile(Utf8Path(r + "top\\c\\C.8xp")), test::RepairedProgram());
    for (const char* link : {"top\\j", "top\\b"}) {
        ::RemoveDirectoryW(Wide(r + link).c_str());
        ::DeleteFileW(Wide(r + link).c_str());
    }
}

// A tree deeper than the folders a walk holds open: it comes back up to the folders it
// let go, each found again by the path its child has now and checked, and walks on.
TEST(WindowsTreeRunTest, ATreeDeeperThanTheFoldersHeldIsWalkedBackUp) {
    const test::TempFolder root;
    std::string deep = root.text();
    for (int i = 0; i < 70; ++i) {
        deep += "d\\";
        ASSERT_TRUE(::CreateDirectoryW(Wide(deep).c_str(), nullptr)) << i;
        if (i == 1) {
            ASSERT_TRUE(::CreateDirectoryW(Wide(deep + "s").c_str(), nullptr));
            test::WriteFile(Utf8Path(deep + "s\\S.8xp"), test::FaultyProgram());
        }
    }
    test::WriteFile(Utf8Path(deep + "DEEP.8xp"), test::FaultyProgram());
    ASSERT_TRUE(::CreateDirectoryW(Wide(root.text() + "z").c_str(), nullptr));
    test::WriteFile(Utf8Path(root.text() + "z\\Z.8xp"), test::FaultyProgram());
    test::RecordingFrontEnd ui;

    const RunSummary summary = TreeRun(root.text(), {}, ui, SystemHost());

    EXPECT_TRUE(ui.failures.empty()) << ui.failures[0].path << ": " << ui.failures[0].description;
    EXPECT_EQ(summary.repaired(), 3);
    ASSERT_EQ(ui.files.size(), 3u);
    EXPECT_EQ(ui.files[0].path, deep + "DEEP.8xp");
    EXPECT_EQ(ui.files[1].path, root.text() + "d\\d\\s\\S.8xp");
    EXPECT_EQ(ui.files[2].path, root.text() + "z\\Z.8xp");
}

}  // namespace
}  // namespace quarvane
