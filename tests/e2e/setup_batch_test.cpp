// The setup script run with --batch: the outcomes of a run, the command
// line and environment the script gets, its output in the log, and the end
// of everything it started.
#include "e2e/harness.h"
#include <gtest/gtest.h>

using namespace e2e;

namespace {
// Gives the log line expected for a setup run in r's folder. The three paths are quoted and the
// switches are not. iso_part is appended as it stands, so a caller passes it with its leading
// space, as in " --iso \"D:\\images\\lv.iso\"".
std::string setup_line(const release& r, const std::string& iso_part = "")
{
    std::string d = utf8(r.dir());
    return "setup: \"" + d + "\\engine\\python\\python.exe\" -u -I \"" + d
           + "\\engine\\src\\tools\\release\\setup.py\" --root \"" + d + "\"" + iso_part;
}

// The launcher's log after the setup line, timestamps stripped.
std::vector<std::string> after_setup_line(const release& r)
{
    // The log is read once, and nothing is kept until a setup line has been seen. A log without
    // one gives an empty result.
    std::vector<std::string> log = r.log(), rest;
    bool seen = false;
    for (const std::string& line : log) {
        if (seen)
            rest.push_back(line);
        // Set after the push above, so the first setup line itself is left out.
        seen = seen || line.rfind("setup: ", 0) == 0;
    }
    return rest;
}

// GetSystemDirectoryW and GetWindowsDirectoryW share this signature. On success they return the
// length without the closing null, which is the length the string needs.
std::wstring folder_of(UINT (*query)(LPWSTR, UINT))
{
    wchar_t buf[MAX_PATH];
    UINT n = query(buf, MAX_PATH);
    return std::wstring(buf, n);
}
}  // namespace

TEST(SetupBatch, OutcomesOfARun)
{
    // status is the launcher's own exit code. A script's nonzero status is passed on even after
    // @done, while a script that ends with 0 but gave no @done or no build turns into
    // exit_failure. The log shows the status as a signed number: 0xFFFFFFFE is 4294967294 unsigned
    // and appears as -2, and 0xFFFFFC18 appears as -1000.
    struct {
        const char* name;
        std::string scenario;
        DWORD status;
        std::vector<std::string> log;   // what follows the setup line
    } cases[] = {
        {"status 2 passes through", "exit 2", 2, {"setup failed (status 2): "}},
        {"last error counts", "print @error first\nprint @error second\nexit 5", 5,
         {"  @error first", "  @error second", "setup failed (status 5): second"}},
        {"status 0 without @done", "print working\nexit 0", exit_failure, {"  working", "setup failed (status 0): "}},
        {"disc image asked for", "print @need-iso\nexit 0", exit_failure,
         {"  @need-iso", "setup failed (status 0): a disc image is needed "}},
        {"@done but a failing status", "print @done\nprint @error late\nexit 7", 7,
         {"  @done", "  @error late", "setup failed (status 7): late"}},
        {"status above 0x7FFFFFFF", "exit 0xFFFFFFFE", 0xFFFFFFFE, {"setup failed (status -2): "}},
        {"status 0x80000000", "exit 0x80000000", 0x80000000, {"setup failed (status -2147483648): "}},
        {"status -1000, which wraps to 0", "exit 0xFFFFFC18", 0xFFFFFC18, {"setup failed (status -1000): "}},
        {"success but no build", "print @done\nexit 0", exit_failure,
         {"  @done", "<settings>", "no build after setup"}},
        {"success", "print @stage Building\nprint @progress 50\ninstall-game\nprint @done", exit_ok,
         {"  @stage Building", "  @progress 50", "  @done", "<settings>", "built; --no-start"}},
    };
    for (const auto& c : cases) {
        // c refers into the array, so &c - cases is its index. The first case gets the suffix -0
        // and the next -1, which gives the cases separate suffixes.
        release r(L"-" + wide(std::to_string(&c - cases)));
        r.setup_script(c.scenario);
        EXPECT_EQ(r.run(L"--batch --setup --no-start"), c.status) << c.name;
        std::vector<std::string> log = after_setup_line(r);
        // probe_vulkan_and_write_settings logs lines of its own; whatever they
        // are, they come right after the run and only after a success.
        std::vector<std::string> shown;
        // Neighbouring lines that are not ours shrink to one <settings> marker. For example "
        // @done", two probe lines and "no build after setup" become three entries. The position
        // still counts: such a line before the script's output, or after a failure, adds a marker
        // the table does not have.
        for (size_t i = 0; i < log.size(); ++i) {
            bool ours = log[i].rfind("  ", 0) == 0 || log[i].rfind("setup failed", 0) == 0
                        || log[i] == "no build after setup" || log[i] == "built; --no-start";
            // A second foreign line in a row fails this test and the one below, so it is dropped.
            if (!ours && (shown.empty() || shown.back() != "<settings>"))
                shown.push_back("<settings>");
            else if (ours)
                shown.push_back(log[i]);
        }
        EXPECT_EQ(shown, c.log) << c.name;
        // One start of the interpreter per case, so a failed setup is not tried again by itself.
        EXPECT_EQ(r.python_calls().size(), 1u) << c.name;
    }
}

// The three steps share one release and build on each other: first the script is missing, then the
// interpreter too, and last both are there but python.exe cannot run.
TEST(SetupBatch, CouldNotStart)
{
    release r;
    std::string d = utf8(r.dir());
    std::string missing = "setup could not start: Parts of the release are missing (";
    std::string again = "). Please unzip the whole release again.";

    r.remove(L"engine\\src\\tools\\release\\setup.py");
    EXPECT_EQ(r.run(L"--batch"), exit_failure);
    EXPECT_EQ(r.log().back(), missing + d + "\\engine\\src\\tools\\release\\setup.py" + again);

    r.remove(L"engine\\python\\python.exe");   // both missing: the interpreter is named
    EXPECT_EQ(r.run(L"--batch"), exit_failure);
    EXPECT_EQ(r.log().back(), missing + d + "\\engine\\python\\python.exe" + again);

    r.setup_script("");
    // Written after setup_script, so that this text is what stands at python.exe when the launcher
    // tries to start it.
    r.write(L"engine\\python\\python.exe", "not a program");
    EXPECT_EQ(r.run(L"--batch"), exit_failure);
    std::vector<std::string> log = r.log();
    // The index log.size() - 2 below would wrap around on a shorter log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], setup_line(r));   // logged before the start failed
    // Just the beginning is compared, which leaves the Windows error number and its text open.
    EXPECT_EQ(log.back().rfind("setup could not start: The bundled Python could not be started (Windows error ", 0), 0u)
        << log.back();
}

TEST(SetupBatch, CommandLineTooLongIsRefusedBeforeAnythingHappens)
{
    release r(L"-" + std::wstring(100, L'x'));   // a deep folder: three paths of it in the line
    std::wstring quotes;
    // A literal quote takes at least two characters when it is passed on, so the 519 quotes need
    // 1038 or more in the script's command line, on top of the folder's three paths.
    for (int i = 0; i < 519; ++i)
        quotes += L"\\\"";   // each one a literal quote in the launcher's --iso value
    EXPECT_EQ(r.run(L"--batch --iso " + quotes), exit_failure);
    EXPECT_EQ(r.log().back(),
              "setup could not start: The game's folder or the disc image's path is too long. Please move them "
              "to a shorter path (e.g. C:\\Games).");
    // The refusal has to come before the interpreter is started and before the setup line is
    // logged, so both are checked.
    EXPECT_TRUE(r.python_calls().empty());
    for (const std::string& line : r.log())
        EXPECT_NE(line.rfind("setup: ", 0), 0u) << line;
}

// A disc image path is never cut: one of about 650 characters reaches the
// script whole, given with --iso or dropped on Lornvale.exe; one too long
// for the script's command line is refused with a line that says so.
TEST(SetupBatch, ALongDiscImagePathGoesWholeOrIsRefused)
{
    release r;
    r.setup_script("print @done\ninstall-game\nexit 0\n");
    for (const wchar_t* form : {L"--batch --no-start --iso ", L"--batch --no-start "}) {
        SCOPED_TRACE(utf8(form));
        {
            // The inner block ends the life of this image before the one that is too long is made.
            long_image whole(650);
            // The record is deleted first so that the count below covers this run alone. The first
            // form's run has already installed the game, yet the second form still expects one
            // call: naming an image is enough to start a setup.
            r.remove(L"engine\\python\\calls.txt");
            EXPECT_EQ(r.run(form + (L"\"" + whole.path() + L"\"")), exit_ok);
            std::vector<std::vector<std::string>> calls = r.python_calls();
            ASSERT_EQ(calls.size(), 1u);
            // The arguments count from the interpreter as arg0: -u, -I, setup.py, --root and the
            // folder are arg1 to arg5, --iso is arg6 and its value arg7.
            EXPECT_EQ(record_value(calls[0], "arg7"), utf8(whole.path()));
        }
        long_image too_long(1700);
        // Without this the call recorded for the shorter path would still be there, and the check
        // for no calls would fail.
        r.remove(L"engine\\python\\calls.txt");
        EXPECT_EQ(r.run(form + (L"\"" + too_long.path() + L"\"")), exit_failure);
        EXPECT_EQ(r.log().back(),
                  "setup could not start: The game's folder or the disc image's path is too long. Please move "
                  "them to a shorter path (e.g. C:\\Games).");
        EXPECT_TRUE(r.python_calls().empty());
    }
}

TEST(SetupBatch, TheScriptReceivesEachPathAsOneArgument)
{
    release r;
    // This folder is neither the release's nor the engine folder the script runs in, so a relative
    // path resolved against the wrong one shows up. Its name has a space, which also puts the
    // quoting to the test.
    std::wstring cwd = r.path(L"start here");
    CreateDirectoryW(cwd.c_str(), nullptr);
    // The usual Windows rules apply: before a quote, two backslashes stand for one, and an odd one
    // left over makes the quote literal. In the sixth case three backslashes and a quote give one
    // backslash and a literal quote, so the text after it, --root included, stays part of the
    // path. In the last case --root is the value of --iso and is taken as a file name.
    struct {
        std::wstring launcher_args;   // as typed on the launcher's command line
        std::wstring iso;             // what the script must receive
    } cases[] = {
        {L"", L""},
        {L"--iso D:\\images\\lv.iso", L"D:\\images\\lv.iso"},
        {L"--iso \"images\\my disc.iso\"", cwd + L"\\images\\my disc.iso"},   // relative to where we started
        {L"--iso \"D:\\images\\\\\"", L"D:\\images\\"},                         // trailing backslash
        {L"--iso D:\\a\\\"b.iso", L"D:\\a\"b.iso"},                             // embedded quote
        {L"--iso \"D:\\x\\\\\\\" --root C:\\evil\"", L"D:\\x\\\" --root C:\\evil"},
        {L"--iso --root", cwd + L"\\--root"},
    };
    for (const auto& c : cases) {
        r.remove(L"engine\\python\\calls.txt");
        r.run(L"--batch " + c.launcher_args, 60000, cwd);
        std::vector<std::vector<std::string>> calls = r.python_calls();
        ASSERT_EQ(calls.size(), 1u) << utf8(c.launcher_args);
        const std::vector<std::string>& call = calls[0];
        std::vector<std::string> expected = {utf8(r.path(L"engine\\python\\python.exe")), "-u", "-I",
                                             utf8(r.path(L"engine\\src\\tools\\release\\setup.py")), "--root",
                                             utf8(r.dir())};
        if (!c.iso.empty()) {
            expected.push_back("--iso");
            expected.push_back(utf8(c.iso));
        }
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(record_value(call, "arg" + std::to_string(i)), expected[i]) << utf8(c.launcher_args);
        // The argument after the last expected one must be absent, arg6 without an image and arg8
        // with one. A path split in two would fail here.
        EXPECT_EQ(record_value(call, "arg" + std::to_string(expected.size())), "<none>") << utf8(c.launcher_args);
        // The script runs in the engine folder wherever the launcher was started.
        EXPECT_EQ(record_value(call, "cwd"), utf8(r.path(L"engine")));
        if (c.iso == L"D:\\images\\lv.iso") {
            EXPECT_TRUE(contains(r.log(), setup_line(r, " --iso \"D:\\images\\lv.iso\"")));
        }
        if (c.iso.empty()) {
            EXPECT_TRUE(contains(r.log(), setup_line(r)));
        }
    }
}

TEST(SetupBatch, EnvironmentOfTheScript)
{
    release r;
    // Set in the test's own process, from which the launcher inherits them.
    SetEnvironmentVariableW(L"PYTHONHOME", L"C:\\elsewhere");
    SetEnvironmentVariableW(L"PYTHONPATH", L"C:\\elsewhere\\lib");
    r.run(L"--batch");
    // A null value deletes the variable. This is done before the ASSERT below, which could leave
    // the test early and pass the values on to later tests.
    SetEnvironmentVariableW(L"PYTHONHOME", nullptr);
    SetEnvironmentVariableW(L"PYTHONPATH", nullptr);
    // The whole PATH is compared, so an entry inherited from the test's own environment would fail
    // the test. The release's ucrt64 folder comes first.
    std::string path = utf8(r.path(L"engine\\ucrt64\\bin") + L";" + folder_of(GetSystemDirectoryW) + L";"
                            + folder_of(GetWindowsDirectoryW));
    std::vector<std::vector<std::string>> calls = r.python_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(record_env(calls[0], "PATH"), path);
    EXPECT_EQ(record_env(calls[0], "PYTHONHOME"), "<unset>");
    EXPECT_EQ(record_env(calls[0], "PYTHONPATH"), "<unset>");
}

TEST(SetupBatch, GameInheritsTheSetupEnvironment)
{
    release r;
    r.setup_script("install-game\nprint @done");
    SetEnvironmentVariableW(L"PYTHONHOME", L"C:\\elsewhere");
    SetEnvironmentVariableW(L"PYTHONPATH", L"C:\\elsewhere\\lib");
    // Run without --no-start, so that the launcher goes on to start the game after the setup.
    r.run(L"--batch");
    SetEnvironmentVariableW(L"PYTHONHOME", nullptr);
    SetEnvironmentVariableW(L"PYTHONPATH", nullptr);
    std::vector<std::string> game = r.game_record();
    ASSERT_FALSE(game.empty()) << "the game was not started";
    EXPECT_EQ(record_env(game, "PATH"), utf8(r.path(L"engine\\ucrt64\\bin") + L";" + folder_of(GetSystemDirectoryW)
                                             + L";" + folder_of(GetWindowsDirectoryW)));
    EXPECT_EQ(record_env(game, "PYTHONHOME"), "<unset>");
    EXPECT_EQ(record_env(game, "PYTHONPATH"), "<unset>");
}

TEST(SetupBatch, OutputIsCutIntoLines)
{
    release r;
    // 8191 characters are the longest piece logged as one line. With a y added the line is cut and
    // the y stands alone on the next; at exactly 8191 no empty line follows.
    std::string full(8191, 'x');
    r.setup_script("raw a\\rb\\r\\n\\nc\\n\n"
                   "raw " + full + "y\\n" + full + "\\n\n"
                   "raw @error " + std::string(3000, 'e') + "\\n\n"
                   "raw \\xff\\xfe tail without LF");
    EXPECT_EQ(r.run(L"--batch"), exit_failure);
    // Carriage returns are dropped, empty lines are kept, bytes that are not UTF-8 pass unchanged,
    // and a last line without LF still counts. The 3000 characters after @error are logged in
    // full, but the closing line repeats just 2040 of them.
    std::vector<std::string> expected = {"  ab", "  ", "  c", "  " + full, "  y", "  " + full,
                                         "  @error " + std::string(3000, 'e'), "  \xff\xfe tail without LF",
                                         "setup failed (status 0): " + std::string(2040, 'e')};
    EXPECT_EQ(after_setup_line(r), expected);
}

namespace {
// Waits for the script to write the id, up to 1000 rounds of 20 ms, about 20 seconds. If the file
// stays empty the result is 0, which the callers reject before using it.
DWORD grandchild_id(const release& r)
{
    for (int i = 0; i < 1000 && r.read(L"gc.pid").empty(); ++i)
        Sleep(20);
    return (DWORD)strtoul(r.read(L"gc.pid").c_str(), nullptr, 10);
}

bool ends_within(DWORD pid, DWORD ms)
{
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h)
        return true;   // already gone
    bool ended = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
    // The result is already settled as false here; ending the process just keeps a failed test
    // from leaving it running.
    if (!ended)
        TerminateProcess(h, 0);
    CloseHandle(h);
    return ended;
}
}  // namespace

TEST(SetupBatch, WhatTheScriptStartedEndsWithTheLauncher)
{
    release r;
    // wait-file holds the script until the id is written, so it cannot exit with 3 before there is
    // a grandchild to look for.
    r.setup_script("grandchild gc.pid\nwait-file gc.pid\nexit 3");
    EXPECT_EQ(r.run(L"--batch"), 3u);
    DWORD pid = grandchild_id(r);
    ASSERT_NE(pid, 0u);
    EXPECT_TRUE(ends_within(pid, 10000));
}

TEST(SetupBatch, WhatTheScriptStartedEndsWhenTheLauncherIsKilled)
{
    release r;
    // The sleep of 120 s far outlasts the wait for the id, so the script is still running when the
    // launcher is killed.
    r.setup_script("grandchild gc.pid\nsleep 120000");
    launch l = r.start(L"--batch");
    DWORD pid = grandchild_id(r);
    ASSERT_NE(pid, 0u);
    // A terminated process runs no cleanup code of its own, so the grandchild's end cannot depend
    // on the launcher's normal way out.
    TerminateProcess(l.process, 9);
    // Status 9 shows that the launcher ended by this kill and not by itself earlier.
    EXPECT_EQ(l.wait(), 9u);
    EXPECT_TRUE(ends_within(pid, 10000));
}

// Unzipped to a drive's root (R: is a folder of the build tree, mapped by
// tests/wine_env.sh), the release's folder is "R:": the script must get
// "R:\\" as its root, since "R:" alone is the current folder of drive R:,
// the engine folder it runs in. The build then lands at the drive's root.
TEST(SetupBatch, ReleaseAtADriveRoot)
{
    ASSERT_NE(GetFileAttributesW(L"R:\\"), INVALID_FILE_ATTRIBUTES) << "drive R: is not mapped";
    release r(release::at_folder{L"R:"});
    r.setup_script("print @done\ninstall-game\nexit 0\n");
    // With a broken loader the settings line is the same on any machine, so the log can be
    // compared whole below.
    r.broken_vulkan_loader();
    EXPECT_EQ(r.run(L"--batch --no-start"), exit_ok);

    std::vector<std::vector<std::string>> calls = r.python_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(record_value(calls[0], "arg5"), "R:\\");
    EXPECT_EQ(record_value(calls[0], "cwd"), "R:\\engine");
    std::vector<std::string> log = r.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("==== launcher 0.1 in R: (", 0), 0u) << log[0];
    log.erase(log.begin());
    // The line is spelled out because setup_line would give the root as "R:". In the log the
    // root's backslash is doubled, as a single one before the closing quote would make that quote
    // literal; the script receives one, as arg5 shows.
    EXPECT_EQ(log, (std::vector<std::string>{
                           "setup: \"R:\\engine\\python\\python.exe\" -u -I \"R:\\engine\\src\\tools\\release\\setup.py\" "
                           "--root \"R:\\\\\"",
                           "  @done", "lv.ini written: renderer software (broken Vulkan loader)",
                           "built; --no-start"}));
    EXPECT_TRUE(r.exists(L"bin\\lvboot.exe"));
    // A root of "R:" would have meant the script's current folder, and the build would have landed
    // here.
    EXPECT_FALSE(r.exists(L"engine\\bin"));
}
