// The run sequence: folder checks, the log, the version, the build check,
// options and the decision between setup and game.
#include "e2e/harness.h"
#include <gtest/gtest.h>

using namespace e2e;

namespace {
// Ends in a blank line because the launcher adds the folder's path there; the box test appends
// utf8(r.dir()) before it compares.
const std::string not_plain_text =
    "Please move the Lornvale Dizido folder to a path with only plain English letters, digits and "
    "spaces (for example C:\\Games\\Lornvale). The compiler cannot work in:\n\n";
const std::string engine_missing_text =
    "The engine folder is missing. Please unzip the whole release, keeping its folders.";

// With a current build and --no-start the launcher stops right after the
// build check; otherwise it goes on into the setup.
bool build_counts_as_current(const release& r)
{
    // A setup run would end the launcher with this 7, as the --setup test shows with 5, so a build
    // that is not current cannot pass for exit_ok.
    r.setup_script("exit 7\n");
    DWORD status = r.run(L"--batch --no-start");
    std::vector<std::string> log = r.log();
    // The status alone would not tell which way the launcher went, so the last log line must name
    // the build check's result too. The empty() test comes first because back() needs an entry.
    return status == exit_ok && !log.empty() && log.back() == "built; --no-start";
}
}  // namespace

TEST(Core, LaterStartLogsOnlyBannerAndTheGame)
{
    release r;
    r.install_build();
    EXPECT_EQ(r.run(L""), exit_ok);
    std::vector<std::string> log = r.log();
    ASSERT_FALSE(log.empty());
    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    EXPECT_EQ(log[0], "==== launcher 0.1 in " + utf8(r.dir()) + " (" +
                          std::to_string(system.dwNumberOfProcessors) + " CPUs)");
    // rfind with position 0 looks only at the start of the line, so these are prefix tests. Any
    // other line, such as one from the setup, fails and is printed.
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_TRUE(log[i].rfind("starting the game: ", 0) == 0 || log[i].rfind("the game ended: ", 0) == 0 ||
                    log[i].rfind("  ", 0) == 0)
            << log[i];
    // Without this check, a log holding just the banner would pass the loop above.
    EXPECT_FALSE(r.game_record().empty());
}

// A start straight into the game loads no window library before the game
// runs: the game stand-in lists the DLLs loaded in the launcher while it
// waits. An argument, even one the launcher ignores, has the command line
// split by shell32, which shows that the listing sees such loads.
TEST(Core, LaterStartLoadsNoWindowLibrary)
{
    struct tail_case {
        const wchar_t* args;
        bool splits;
    };
    // Blanks and tabs alone count as no arguments, so the second case must stay as light as the
    // first.
    const tail_case cases[] = {{L"", false}, {L" \t ", false}, {L"--not-an-option", true}};
    const std::string window_libraries[] = {"user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll",
                                            "shell32.dll"};
    release r;
    r.install_build();
    r.game_scenario("parent_modules\nline STOP: window closed\nexit 0\n");
    for (const tail_case& c : cases) {
        SCOPED_TRACE("arguments [" + utf8(c.args) + "]");
        EXPECT_EQ(r.run(c.args), exit_ok);
        // A comma at both ends lets the first and last names match like the others, and keeps a
        // name from matching inside a longer one.
        std::string loaded = "," + record_value(r.game_record(), "parent_modules") + ",";
        // Every Windows program has kernel32 loaded. If it is not in the list, the listing itself
        // failed, and the "not loaded" checks below would pass without proving anything.
        EXPECT_NE(loaded.find(",kernel32.dll,"), std::string::npos) << loaded;
        if (c.splits) {
            EXPECT_NE(loaded.find(",shell32.dll,"), std::string::npos) << loaded;
            // shell32 brings other window libraries with it, so the checks below hold only for a
            // start that does not split its arguments.
            continue;
        }
        for (const std::string& dll : window_libraries)
            EXPECT_EQ(loaded.find("," + dll + ","), std::string::npos) << dll << " is loaded: " << loaded;
    }
}

TEST(Core, NoStartWithCurrentBuild)
{
    release r;
    r.install_build();
    EXPECT_EQ(r.run(L"--no-start"), exit_ok);
    // One line is the banner, the other the result of the build check.
    EXPECT_EQ(r.log().size(), 2u);
    EXPECT_EQ(r.log().back(), "built; --no-start");
    EXPECT_TRUE(r.game_record().empty());
    EXPECT_TRUE(r.python_calls().empty());
}

TEST(Core, LogIsAppendedAcrossRuns)
{
    release r;
    r.install_build();
    r.run(L"--no-start");
    r.run(L"--no-start");
    std::vector<std::string> log = r.log();
    // Two runs of two lines each. A log started afresh by the second run would hold 2, and the
    // assert stops the test before log[2] is read.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].rfind("==== launcher ", 0), 0u);
    // Reads the raw bytes, since the lines end in a bare newline even on Windows.
    EXPECT_EQ(r.read(L"logs\\launcher.log").find('\r'), std::string::npos);
}

TEST(Core, SetupOptionRunsSetupDespiteCurrentBuild)
{
    release r;
    r.install_build();
    r.setup_script("exit 5\n");
    EXPECT_EQ(r.run(L"--batch --setup --no-start"), 5u);
    EXPECT_EQ(r.python_calls().size(), 1u);
}

TEST(Core, IsoAsLastArgumentHasNoEffect)
{
    release r;
    r.install_build();
    // With no argument after it, --iso has no value to take; it neither starts a setup nor spoils
    // the options before it.
    EXPECT_EQ(r.run(L"--batch --no-start --iso"), exit_ok);
    EXPECT_EQ(r.log().back(), "built; --no-start");
    EXPECT_TRUE(r.python_calls().empty());
}

TEST(Core, IsoTakesTheNextArgumentEvenAnOption)
{
    // "--batch" becomes the image path, so this is a window run.
    release r;
    // No build is installed beforehand, so the script has to install the game itself for the run
    // to end in exit_ok.
    r.setup_script("print @done\ninstall-game\nexit 0\n");
    EXPECT_EQ(r.run(L"--iso --batch"), exit_ok);
    std::vector<std::vector<std::string>> calls = r.python_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(record_value(calls[0], "arg6"), "--iso");
    std::string iso = record_value(calls[0], "arg7");
    // The last 8 characters are a backslash and the 7 of "--batch": the argument was taken as a
    // file name and got a folder in front of it.
    EXPECT_EQ(iso.substr(iso.size() - 8), "\\--batch");
}

// Windows passes a disc image dropped on Lornvale.exe as the one argument: an
// existing .iso file counts as --iso with it, alone or beside options.
TEST(Core, ExistingIsoFileArgumentCountsAsIso)
{
    enum kind { file, folder, none };
    struct {
        const wchar_t* name;
        kind made;
        const wchar_t* options;
        bool taken;
    } cases[] = {
        {L"Disc Image.ISO", file, L"--batch --no-start", true},
        {L"disc.iso", file, L"", true},   // alone: a window run, then the game
        {L"gone.iso", none, L"--batch --no-start", false},
        {L"folder.iso", folder, L"--batch --no-start", false},
        {L"disc.img", file, L"--batch --no-start", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.name));
        // The suffix gives each case a folder of its own, so calls and game records from one case
        // cannot show up in the next.
        release r(std::wstring(L"-") + (c.made == folder ? L"folder-" : L"") + c.name);
        // The build is current, so a setup run can only come from the image argument.
        r.install_build();
        r.setup_script("print @done\nexit 0\n");
        std::wstring image = r.path(c.name);
        if (c.made == file)
            r.write(c.name, "the player's disc image");
        else if (c.made == folder)
            CreateDirectoryW(image.c_str(), nullptr);
        // The quotes keep "Disc Image.ISO" one argument despite its space.
        std::wstring args = L"\"" + image + L"\"";
        if (c.options[0])
            args = std::wstring(c.options) + L" " + args;
        EXPECT_EQ(r.run(args), exit_ok);
        std::vector<std::vector<std::string>> calls = r.python_calls();
        ASSERT_EQ(calls.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(record_value(calls[0], "arg6"), "--iso");
            EXPECT_EQ(record_value(calls[0], "arg7"), utf8(image));
        }
        // The cases with options all carry --no-start, so no game may run; the one without options
        // must end in the game, after its setup.
        EXPECT_EQ(r.game_record().empty(), c.options[0] != 0);
    }
}

TEST(Core, VersionFileVariants)
{
    struct version_case { std::string bytes, banner; };
    // Only the line end at the very end is dropped: blanks, tabs, a byte order mark and an inner
    // newline stay. The text stops at a NUL, and 70 characters are cut to 63. The NUL case passes
    // its length, 3 + 1 + 3 + 1 = 8, as the string would otherwise end at the NUL. Some literals
    // are split so that an escape does not swallow the digit after it.
    const version_case cases[] = {
        {"0.1\r\n", "0.1"},
        {"0.1 \t\n", "0.1 \t"},
        {"0.1\n0.2\n", "0.1\n0.2"},   // the banner then runs over two physical lines
        {"", ""},
        {"\xEF\xBB\xBF" "0.1\n", "\xEF\xBB\xBF" "0.1"},
        {std::string("0.1\0" "0.2\n", 8), "0.1"},
        {std::string(70, '7'), std::string(63, '7')},
        {"0.\xC3(1\n", "0.\xEF\xBF\xBD(1"},   // malformed UTF-8 becomes U+FFFD
    };
    int i = 0;
    for (const version_case& c : cases) {
        SCOPED_TRACE(c.banner);
        release r(L"-" + std::to_wstring(i++));
        r.write(L"engine\\version.txt", c.bytes);
        r.install_build();
        // Must follow install_build(), whose own stamp it replaces. The stamp holds the version as
        // the banner shows it, so the build check has to compare that cleaned and cut text, not
        // the file's raw bytes.
        r.write(L"bin\\build.txt", "release=" + c.banner + "\n");
        EXPECT_TRUE(build_counts_as_current(r));
        std::string log = r.read(L"logs\\launcher.log");
        std::string expected = "==== launcher " + c.banner + " in " + utf8(r.dir()) + " (";
        // The raw file is read because one banner spans two lines. Nine characters stand before
        // the banner there, which the entries of r.log() do not have.
        EXPECT_EQ(log.compare(9, expected.size(), expected), 0) << log;
    }
}

TEST(Core, BuildStampVariants)
{
    struct stamp_case { std::string stamp; bool current; };
    // The first line must be exactly "release=" and the version, closed by a newline with or
    // without a carriage return; what follows is free. So "release=0.1" without its newline is not
    // current, and "release=0.10" does not pass as 0.1 by its beginning.
    const stamp_case cases[] = {
        {"release=0.1\n", true},
        {"release=0.1\r\n", true},
        {"release=0.1\nbuilt by setup\n", true},
        {"release=0.1", false},
        {"release=0.10\n", false},
        {"release=0.1 \n", false},
        {"Release=0.1\n", false},
        {"\xEF\xBB\xBFrelease=0.1\n", false},
        {"\nrelease=0.1\n", false},
        {std::string(600, 'x'), false},
    };
    int i = 0;
    for (const stamp_case& c : cases) {
        SCOPED_TRACE(c.stamp.substr(0, 40));
        release r(L"-" + std::to_wstring(i++));
        r.install_build();
        r.write(L"bin\\build.txt", c.stamp);
        EXPECT_EQ(build_counts_as_current(r), c.current);
    }
}

TEST(Core, BuildIsNotCurrentWithoutGameOrStamp)
{
    release a(L"-no-game");
    // This folder has a matching stamp but no game; the second one below has the game but no
    // stamp. Either alone must lead to the setup.
    a.write(L"bin\\build.txt", "release=0.1\n");
    EXPECT_FALSE(build_counts_as_current(a));
    release b(L"-no-stamp");
    b.install_build();
    b.remove(L"bin\\build.txt");
    EXPECT_FALSE(build_counts_as_current(b));
}

TEST(Core, EmptyVersionMatchesEmptyStamp)
{
    release r;
    // A bare line end leaves an empty version, which still counts as one: "release=" with nothing
    // after it matches.
    r.write(L"engine\\version.txt", "\r\n");
    r.install_build();
    r.write(L"bin\\build.txt", "release=\r\n");
    EXPECT_TRUE(build_counts_as_current(r));
}

TEST(Core, FolderWithNonAsciiCharacterIsRefusedUnlogged)
{
    release r(L"-caf\u00e9");
    r.install_build();
    EXPECT_EQ(r.run(L"--batch"), exit_folder_unusable);
    // The folder is checked before the log is opened, so a refusal leaves no trace on disk, even
    // with a current build.
    EXPECT_FALSE(r.exists(L"logs\\launcher.log"));
}

TEST(Core, FolderWithNonAsciiCharacterShowsTheBox)
{
    release r(L"-\u00e9t\u00e9");
    launch l = r.start(L"");
    // The box has to be answered before l.wait(), because the launcher does not end while its box
    // is up.
    box b = answer_box(l.id, L"Lornvale Dizido", IDOK);
    ASSERT_TRUE(b.found);
    EXPECT_EQ(utf8(b.text), not_plain_text + utf8(r.dir()));
    EXPECT_EQ(l.wait(), exit_folder_unusable);
    EXPECT_FALSE(r.exists(L"logs\\launcher.log"));
}

TEST(Core, PunctuationAndSpacesInFolderPass)
{
    // These characters mean something to a command shell but are plain ASCII, so the folder check
    // must let them through.
    release r(L" & ! % ~ x");
    r.install_build();
    EXPECT_EQ(r.run(L"--no-start"), exit_ok);
    EXPECT_EQ(r.log().back(), "built; --no-start");
}

TEST(Core, FolderThatCannotBeWrittenTo)
{
    release r;
    // A file of that name keeps the logs folder from being created, which stands for a read-only
    // place without changing any permissions.
    r.write(L"logs", "a file where the logs folder belongs");
    launch l = r.start(L"");
    box b = answer_box(l.id, L"Lornvale Dizido", IDOK);
    ASSERT_TRUE(b.found);
    EXPECT_EQ(utf8(b.text), "This folder cannot be written to:\n\n" + utf8(r.dir()) +
                                "\n\nPlease move the Lornvale Dizido folder somewhere you can write, for "
                                "example C:\\Games\\Lornvale or your Documents folder.");
    EXPECT_EQ(l.wait(), exit_folder_unusable);
    EXPECT_EQ(r.run(L"--batch"), exit_folder_unusable);
}

TEST(Core, MissingEngineFolder)
{
    release r;
    r.remove(L"engine");
    EXPECT_EQ(r.run(L"--batch"), exit_folder_unusable);
    // Compares the whole log: the message is its only entry, so the run stops before the banner is
    // written.
    EXPECT_EQ(r.log(), std::vector<std::string>{"message: " + engine_missing_text});

    launch l = r.start(L"");
    box b = answer_box(l.id, L"Lornvale Dizido", IDOK);
    EXPECT_EQ(utf8(b.text), engine_missing_text);
    EXPECT_EQ(l.wait(), exit_folder_unusable);
}

TEST(Core, FolderTooDeepForItsLongestPathIsRefused)
{
    // 224 characters is the deepest folder beneath which every path fits;
    // from 242 on even the log's path does not fit. (Wine starts no program
    // whose path is longer than 259 characters, so deeper ones are not tried.)
    for (size_t length : {224, 225, 242}) {
        SCOPED_TRACE(length);
        // This release exists only to measure how long the path is on this machine, which differs
        // from one to the next.
        std::wstring probe = release(L"-probe").dir();
        std::wstring suffix = L"-" + std::to_wstring(length) + L"\\";
        // If the probe's path had 60 characters, the base for 224 would be 60 - 6 + 5 = 59, and
        // 165 letters "d" would fill the rest. They follow the suffix's backslash, so they form a
        // folder inside it.
        size_t base = probe.size() - 6 + suffix.size();   // "-probe" replaced by the suffix
        if (length > base)
            suffix += std::wstring(length - base, L'd');
        release r(suffix);
        // Fails when the base is already longer than the length wanted, as the padding can only
        // add characters.
        ASSERT_EQ(r.dir().size(), length);
        r.install_build();
        DWORD status = r.run(L"--batch --no-start");
        std::vector<std::string> log = r.log();
        if (length == 224) {
            EXPECT_EQ(status, exit_ok);
            continue;
        }
        EXPECT_EQ(status, exit_folder_unusable);
        std::string message = "message: The path of the Lornvale Dizido folder is too long. Please move the "
                              "folder to a shorter path (for example C:\\Games\\Lornvale). The folder is:";
        if (length < 242) {
            // The message spans three log entries, with the folder's path in the last. At 225 the
            // log's own path still fits, so the refusal can be recorded.
            ASSERT_EQ(log.size(), 3u);
            EXPECT_EQ(log[0], message);
            EXPECT_EQ(log[2], utf8(r.dir()));
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
}
