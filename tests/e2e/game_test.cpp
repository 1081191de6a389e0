// The game run: start, environment, play log and its rotation, the stop
// report and the pruning of old pad recordings.
#include "e2e/harness.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace e2e;

namespace {

// Drives the launcher through whole game runs and checks what it leaves behind: its exit status,
// its own log, the play log and the recordings folder. A typical test makes a release, installs a
// build, sets a scenario that scripts the game's output and exit status, runs the launcher and
// compares log_after_start with the exact text expected, which stop_report builds when the run
// should end in a report. Tests of the message box use start and answer_box instead of a --batch
// run. For recordings, removals gives what was logged and folders_left what is on disk. Tests that
// start twice on one play log must wait for it to be free in between.
const char* const report_tail =
    "\n\nPlease report it (see README.txt, \"Reporting bugs\") and attach logs\\play.log and "
    "logs\\launcher.log from the folder ";

// The status comes in as the launcher prints it, lower-case hex such as "0x3". The report ends
// with the release's own folder, so the text differs for each release and has to be built at run
// time.
std::string stop_report(const std::string& status, const std::string& text, const release& r)
{
    return "The game stopped unexpectedly (exit status " + status + "):\n\n" + text + report_tail +
           utf8(r.dir()) + ".";
}

// The launcher log from the line after "starting the game: ..." on, joined
// with LF, so that a multi-line message reads as it was written.
std::string log_after_start(const release& r)
{
    std::vector<std::string> log = r.log();
    std::string out;
    bool after = false;
    for (const std::string& line : log) {
        // Tested before the flag is updated, so the start line itself stays out. An empty log
        // entry further down still adds its LF, which keeps the blank lines inside a stop report.
        if (after)
            out += (out.empty() ? "" : "\n") + line;
        after = after || line.rfind("starting the game: ", 0) == 0;
    }
    return out;
}

// Collects the removal lines in log order. The launcher writes such a line for a failed removal
// too, with a number other than 0 in the brackets, so the count is of attempts; folders_left shows
// what really went.
std::vector<std::string> removals(const release& r)
{
    std::vector<std::string> out;
    for (const std::string& line : r.log())
        if (line.rfind("old recording removed: ", 0) == 0)
            out.push_back(line);
    return out;
}

// Gives a 15-character name: recording(5) is "20260005-120000". The number is padded to four
// digits, so up to 9999 the names sort as text in the order of their numbers, and a lower number
// stands for an older recording.
std::string recording(int i)
{
    char name[32];
    snprintf(name, sizeof name, "2026%04d-120000", i);
    return name;
}

// The folder exists in both cases; only the file in it differs. Without pad.txt it is a recording
// that pruning must neither count nor remove.
void make_recording(const release& r, const std::string& name, bool with_pad)
{
    if (with_pad)
        r.write(L"recordings\\" + wide(name) + L"\\pad.txt", "pad");
    else
        r.write(L"recordings\\" + wide(name) + L"\\keys.bin", "keys");
}

// Lists plain files as well as folders, which the tests use to see that files with fitting names
// survive. The search order is not guaranteed, hence the sort; a missing recordings folder gives
// an empty list.
std::vector<std::string> folders_left(const release& r)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(r.path(L"recordings\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string n = utf8(found.cFileName);
        if (n != "." && n != "..")
            names.push_back(n);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// Under Wine the game's headless console host gets a copy of the game's
// inherited handles and lets go of the play log a few milliseconds after the
// launcher has ended. A start that follows at once would find the log busy,
// so back-to-back starts wait for it first (at most 10 s).
void wait_until_play_log_free(const release& r)
{
    // 2000 tries with 5 ms between them make the 10 s.
    for (int tries = 0; tries < 2000; ++tries) {
        // Share mode 0 makes the open fail as long as anyone else holds the file, so success means
        // the last handle is gone. OPEN_EXISTING keeps the probe from creating or emptying the
        // log.
        HANDLE h = CreateFileW(r.path(L"logs\\play.log").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return;
        }
        // Any other error, such as a log that does not exist, is not a matter of waiting, so the
        // next start may go ahead.
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return;
        Sleep(5);
    }
    ADD_FAILURE() << "logs\\play.log stays in use";
}

}  // namespace

// One way for the game to end and what the launcher must make of it. The reason that is logged and
// the text that is shown are separate, since a crash line takes the place of the stop reason in
// the report but not in the log.
struct end_case {
    const char* name;
    const char* scenario;
    // The launcher's own exit status; the game's is in exit_hex.
    DWORD status;
    std::string exit_hex;
    const char* reason;   // the raw log line's text, or nullptr when none
    const char* shown;    // the stop report's text, or nullptr for a normal end
};

TEST(Game, HowTheGameEnded)
{
    const std::string long_line(694, 'x');
    // A normal end needs all of this: game status 0, no crash line, and a last stop reason of
    // exactly "window closed". Framing "=", trailing spaces and the CR are stripped, but a second
    // space after "STOP:" belongs to the reason and spoils the match. A later stop line replaces
    // an earlier one even when it is empty.
    const end_case cases[] = {
        {"normal", "line STOP: window closed\nexit 0", exit_ok, "0x0", "window closed", nullptr},
        {"framed, CR and spaces", "out ==== STOP: window closed  \\r\\n\nexit 0", exit_ok, "0x0", "window closed",
         nullptr},
        {"no LF at the end", "line starting\nout STOP: window closed\nexit 0", exit_ok, "0x0", "window closed",
         nullptr},
        {"crash before the stop line", "line ==== CRASH in render 0x10\nline STOP: window closed\nexit 0",
         exit_game_stopped, "0x0", "window closed", "==== CRASH in render 0x10"},
        {"exit status 1", "line STOP: window closed\nexit 1", exit_game_stopped, "0x1", "window closed",
         "window closed"},
        {"no stop line", "line hello\nexit 0", exit_game_stopped, "0x0", nullptr, "(no reason in the log)"},
        {"empty play log", "exit 0", exit_game_stopped, "0x0", nullptr, "(no reason in the log)"},
        {"access violation", "line STOP: window closed\nexit 0xC0000005", exit_game_stopped, "0xc0000005",
         "window closed", "window closed"},
        {"later reason wins", "line STOP: window closed\nline STOP: device lost\nexit 0", exit_game_stopped, "0x0",
         "device lost", "device lost"},
        {"space after the prefix", "line STOP:  window closed\nexit 0", exit_game_stopped, "0x0", " window closed",
         " window closed"},
        {"wrong case", "line stop: window closed\nexit 0", exit_game_stopped, "0x0", nullptr, "(no reason in the log)"},
        {"empty reason", "line STOP: window closed\nline STOP: \nexit 0", exit_game_stopped, "0x0", nullptr,
         "(no reason in the log)"},
    };
    for (const end_case& c : cases) {
        release r(L"-" + wide(c.name));
        r.install_build();
        r.game_scenario(c.scenario);
        EXPECT_EQ(r.run(L"--batch"), c.status) << c.name;
        std::string expected = "the game ended: exit status " + c.exit_hex;
        if (c.reason)
            expected += std::string("\n  ") + c.reason;
        // In batch mode the report goes to the log behind "message: ", where its further lines
        // follow without a prefix.
        if (c.shown)
            expected += "\nmessage: " + stop_report(c.exit_hex, c.shown, r);
        EXPECT_EQ(log_after_start(r), expected) << c.name;
    }
}

TEST(Game, StopReportIsShownInABox)
{
    release r;
    r.install_build();
    r.game_scenario("line ==== CRASH in audio\nexit 3");
    launch l = r.start(L"");
    // Without --batch the launcher shows the report in a box, which has to be answered before its
    // exit can be waited for.
    box b = answer_box(l.id, L"Lornvale Dizido", IDOK);
    ASSERT_TRUE(b.found);
    EXPECT_EQ(utf8(b.text), stop_report("0x3", "==== CRASH in audio", r));
    EXPECT_EQ(l.wait(), exit_game_stopped);
}

TEST(Game, LongLinesAreCut)
{
    release r;
    r.install_build();
    // Both lines are 700 characters long: "STOP: " is 6 and 694 follow, "==== CRASH" is 10 and 690
    // follow. The crash line also has no LF at its end.
    r.game_scenario("out STOP: \nrepeat 694 s\nout \\n\nout ==== CRASH\nrepeat 690 c\nexit 0");
    EXPECT_EQ(r.run(L"--batch"), exit_game_stopped);
    // Lines are cut to 590 characters with the prefix counted: 10 + 580 for the crash line, 6 +
    // 584 for the stop line.
    std::string crash = "==== CRASH" + std::string(580, 'c');
    EXPECT_EQ(log_after_start(r), "the game ended: exit status 0x0\n  " + std::string(584, 's') +
                                      "\nmessage: " + stop_report("0x0", crash, r));
}

TEST(Game, StartAndEnvironment)
{
    // The launcher supplies "auto" only when the player has not set LV_PADREC; a value of the
    // player's, even an empty one, goes through unchanged.
    const struct { const wchar_t* player_padrec; const char* game_sees; } cases[] = {
        {nullptr, "auto"},
        {L"LV_PADREC=replay 7", "replay 7"},
        {L"LV_PADREC=", ""},
    };
    for (const auto& c : cases) {
        release r(L"-" + std::to_wstring(&c - cases));
        r.install_build();
        // A value the player has set for LV_INI must not reach the game, unlike one for LV_PADREC.
        std::vector<std::wstring> env{L"LV_INI=C:\\elsewhere.ini"};
        if (c.player_padrec)
            env.push_back(c.player_padrec);
        launch l = r.start(L"--batch", env);
        EXPECT_EQ(l.wait(), exit_ok) << c.game_sees;
        std::vector<std::string> record = r.game_record();
        std::string game = utf8(r.path(L"bin\\lvboot.exe"));
        EXPECT_EQ(record_value(record, "cmdline"), "\"" + game + "\" -q");
        EXPECT_EQ(record_value(record, "arg1"), "-q");
        EXPECT_EQ(record_value(record, "arg2"), "<none>");
        EXPECT_EQ(record_value(record, "cwd"), utf8(r.path(L"bin")));
        // Relative to the game's working folder, bin, so it leads to the lv.ini at the top of the
        // release.
        EXPECT_EQ(record_env(record, "LV_INI"), "..\\lv.ini");
        EXPECT_EQ(record_env(record, "LV_PADREC"), c.game_sees);
        EXPECT_EQ(record_value(record, "stdin_type"), "2");   // FILE_TYPE_CHAR: the NUL device
        EXPECT_EQ(record_value(record, "stdin_read"), "0");
        EXPECT_EQ(record_value(record, "in_job"), "0");
        EXPECT_TRUE(contains(r.log(), "starting the game: \"" + game + "\" -q"));
        EXPECT_EQ(r.read(L"logs\\play.log"), "STOP: window closed\n");
    }
}

TEST(Game, PlayLogIsRotated)
{
    release r;
    r.install_build();
    // A log from two runs back, which the rotation has to replace: at the end only the last two
    // runs are left.
    r.write(L"logs\\play.prev.log", "from long ago\n");
    r.game_scenario("line first run\nline STOP: window closed");
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    wait_until_play_log_free(r);
    r.game_scenario("line second run\nline STOP: window closed");
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    EXPECT_EQ(r.read(L"logs\\play.prev.log"), "first run\nSTOP: window closed\n");
    EXPECT_EQ(r.read(L"logs\\play.log"), "second run\nSTOP: window closed\n");
}

TEST(Game, OnlyTheTailOfALongLogCounts)
{
    // 100000 bytes: the crash line lies before the tail, and the tail starts
    // at byte 34464, four bytes into a line, right where "STOP: " begins.
    release r;
    r.install_build();
    // The first line takes 27 bytes with its LF, the a's bring it to 34460 and "abcd" to 34464.
    // The stop line adds 20, the b's 65515 and the last LF 1, which makes 100000. The tail is the
    // last 65536 bytes, so it opens with "STOP: " although the line began earlier.
    r.game_scenario(
        "out ==== CRASH before the tail\\n\nrepeat 34433 a\nout abcdSTOP: window closed\\n\n"
        "repeat 65515 b\nout \\n\nexit 0");
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    // Checks the sum above; with another size the tail would start elsewhere and the test would no
    // longer meet this edge.
    EXPECT_EQ(r.read(L"logs\\play.log").size(), 100000u);
    EXPECT_EQ(log_after_start(r), "the game ended: exit status 0x0\n  window closed");
}

TEST(Game, SparseLogOfSeveralGiB)
{
    // The crash line at the start must not be seen; the zeros of the hole
    // end the scan when the tail reaches into them.
    const struct { const char* name; const char* after_hole; DWORD status; } cases[] = {
        {"tail after the hole", "repeat 70000 a\nout \\n\nline STOP: window closed", exit_ok},
        {"tail reaches the hole", "line STOP: window closed", exit_game_stopped},
    };
    for (const auto& c : cases) {
        release r(L"-" + wide(c.name));
        r.install_build();
        r.game_scenario(std::string("line ==== CRASH at the start\nseek 5368709120\n") + c.after_hole + "\nexit 0");
        EXPECT_EQ(r.run(L"--batch"), c.status) << c.name;
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExW(r.path(L"logs\\play.log").c_str(), GetFileExInfoStandard, &data);
        // 5368709120 is 4294967296 + 1073741824, so the high half of the size is 1. A launcher
        // that used only the low half would look for the tail in the wrong place.
        EXPECT_EQ(data.nFileSizeHigh, 1u) << c.name;
        std::vector<std::string> log = r.log();
        EXPECT_EQ(contains(log, "  window closed"), c.status == exit_ok) << c.name;
        EXPECT_EQ(contains(log, "==== CRASH at the start"), false) << c.name;
        wait_until_play_log_free(r);
        r.remove(L"logs\\play.log");
    }
}

TEST(Game, PlayLogThatCannotBeCreated)
{
    // Folders in the way of both the log and its rotation: the game runs
    // with its output going nowhere, and its exit status alone decides.
    release r;
    r.install_build();
    // The file inside matters: a folder that is not empty cannot simply be removed to make way for
    // the log.
    r.write(L"logs\\play.log\\keep.txt", "x");
    r.write(L"logs\\play.prev.log\\keep.txt", "x");
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    EXPECT_EQ(record_value(r.game_record(), "arg1"), "-q");
    EXPECT_EQ(record_value(r.game_record(), "stdin_type"), "2");
    EXPECT_EQ(log_after_start(r), "the game ended: exit status 0x0");
    std::vector<std::string> log = r.log();
    EXPECT_EQ(log.size() >= 3 ? std::vector<std::string>(log.end() - 4, log.end() - 2) : log,
              (std::vector<std::string>{"cannot rotate the game's log logs\\play.log (Windows error 5)",
                                        "cannot create the game's log logs\\play.log (Windows error 5); its "
                                        "output is discarded"}));

    // log_after_start begins at the first start line it meets, so the first run's lines would
    // otherwise be part of the second comparison.
    r.remove(L"logs\\launcher.log");
    r.game_scenario("exit 7");
    EXPECT_EQ(r.run(L"--batch"), exit_game_stopped);
    // The report says that the log could not be written, not that it held no reason, so the player
    // is not sent looking for one.
    EXPECT_EQ(log_after_start(r), "the game ended: exit status 0x7\nmessage: " +
                                      stop_report("0x7", "(the game's log could not be written)", r));
}

TEST(Game, PlayLogLinkedToAnotherFile)
{
    // A hard link to a file of the player's at the play log's name, which
    // the rotation cannot move (a folder in its way): the link goes, the
    // player's file stays as it was, and the game's output has a new file.
    release r;
    r.install_build();
    const char players[] = "a file of the player's\n";
    r.write(L"players.txt", players);
    r.write(L"logs\\play.prev.log\\keep.txt", "x");
    // Both names now lead to the same data. Emptying or writing the log through this name would
    // change players.txt too.
    ASSERT_TRUE(CreateHardLinkW(r.path(L"logs\\play.log").c_str(), r.path(L"players.txt").c_str(), nullptr))
        << GetLastError();
    r.game_scenario("line this run\nline STOP: window closed");
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    EXPECT_EQ(r.read(L"players.txt"), players);
    EXPECT_EQ(r.read(L"logs\\play.log"), "this run\nSTOP: window closed\n");
}

TEST(Game, GameThatCannotStart)
{
    // The build check passes (the stamp is current and bin\lvboot.exe
    // exists), but CreateProcessW refuses what it finds.
    const struct { const char* name; bool folder; } cases[] = {{"not a program", false}, {"a folder", true}};
    for (const auto& c : cases) {
        release r(L"-" + wide(c.name));
        r.install_build();
        // Only the program is replaced; the rest of the build stays, so the launcher gets as far
        // as starting the game.
        r.remove(L"bin\\lvboot.exe");
        if (c.folder)
            r.write(L"bin\\lvboot.exe\\inside.txt", "x");
        else
            r.write(L"bin\\lvboot.exe", "this is not a program\r\n");
        launch l = r.start(L"");
        box b = answer_box(l.id, L"Lornvale Dizido", IDOK);
        ASSERT_TRUE(b.found) << c.name;
        EXPECT_EQ(l.wait(), exit_failure) << c.name;
        std::string text = utf8(b.text);
        // The error number depends on what stands in the program's place, so it is read out of the
        // message and only has to differ from 0. The opening text is 15 characters long: in
        // "(Windows error 193)." the bracket closes at offset 18, which leaves 3 characters,
        // "193".
        size_t open = text.find("(Windows error "), close = text.find(").");
        ASSERT_NE(open, std::string::npos) << text;
        std::string error = text.substr(open + 15, close - open - 15);
        EXPECT_NE(error, "0") << c.name;
        EXPECT_EQ(text, "The game could not be started (Windows error " + error +
                            ").\n\nTry starting Lornvale.exe with --setup to build it again. Details: "
                            "logs\\launcher.log")
            << c.name;
        // The message comes after the start line, so the launcher logs the command before it tries
        // to run it.
        EXPECT_EQ(log_after_start(r), "message: " + text) << c.name;
        EXPECT_TRUE(r.game_record().empty()) << c.name;
    }
}

// A recordings folder before a start and the recordings that must go. Only folders with a
// 15-character name and a pad.txt count, and the 20 highest names of those stay.
struct prune_case {
    const char* name;
    int folders;          // recording(1) .. recording(folders), each with pad.txt ...
    int without_pad;      // ... except recording(1) .. recording(without_pad)
    std::vector<std::string> files;   // files, not folders, that fit the pattern
    std::vector<std::string> odd;     // folders with pad.txt whose names are not 15 characters
    std::vector<int> removed;
};

TEST(GameRecordings, OldOnesWithPadGo)
{
    // With recording(1) lacking pad.txt, 24 of 25 count and 4 go, starting at recording(2). In the
    // last case the files and odd folders sort below every 2026 name, so if they counted they
    // would be the first to go; as it is, 21 count and only recording(1) goes.
    const prune_case cases[] = {
        {"twenty", 20, 0, {}, {}, {}},
        {"twenty-five", 25, 0, {}, {}, {1, 2, 3, 4, 5}},
        {"lowest without pad", 25, 1, {}, {}, {2, 3, 4, 5}},
        {"files and odd names do not count", 21, 0, {"20250101-000000", "20250101-000001"},
         {"20250101-00000", "20250101-0000"}, {1}},
    };
    for (const prune_case& c : cases) {
        release r(L"-" + wide(c.name));
        r.install_build();
        for (int i = 1; i <= c.folders; ++i)
            make_recording(r, recording(i), i > c.without_pad);
        for (const std::string& f : c.files)
            r.write(L"recordings\\" + wide(f), "not a folder");
        for (const std::string& d : c.odd)
            make_recording(r, d, true);
        EXPECT_EQ(r.run(L"--batch"), exit_ok) << c.name;

        std::vector<std::string> expected_log, expected_left;
        for (int i : c.removed)
            expected_log.push_back("old recording removed: " + recording(i) + " (0)");
        EXPECT_EQ(removals(r), expected_log) << c.name;
        for (int i = 1; i <= c.folders; ++i)
            if (std::find(c.removed.begin(), c.removed.end(), i) == c.removed.end())
                expected_left.push_back(recording(i));
        // Neither the files nor the oddly named folders may be touched, so all of them are
        // expected to be left.
        expected_left.insert(expected_left.end(), c.files.begin(), c.files.end());
        expected_left.insert(expected_left.end(), c.odd.begin(), c.odd.end());
        std::sort(expected_left.begin(), expected_left.end());
        EXPECT_EQ(folders_left(r), expected_left) << c.name;
    }
}

TEST(GameRecordings, PruningComesBeforeTheStart)
{
    release r;
    r.install_build();
    for (int i = 1; i <= 21; ++i)
        make_recording(r, recording(i), true);
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    std::vector<std::string> log = r.log();
    auto removed = std::find(log.begin(), log.end(), "old recording removed: " + recording(1) + " (0)");
    auto started = std::find_if(log.begin(), log.end(),
                                [](const std::string& l) { return l.rfind("starting the game: ", 0) == 0; });
    // Both lines must be found before their positions can be compared.
    ASSERT_NE(removed, log.end());
    ASSERT_NE(started, log.end());
    EXPECT_LT(removed - log.begin(), started - log.begin());
}

TEST(GameRecordings, MoreThan512WaitForLaterStarts)
{
    release r;
    r.install_build();
    const int total = 530;
    for (int i = 1; i <= total; ++i)
        make_recording(r, recording(i), true);

    // The first 512 found count, whatever the search order: 492 go.
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    // 512 less the 20 that are kept.
    EXPECT_EQ(removals(r).size(), 492u);
    // 530 - 492. Which 38 these are depends on the search order, so only their number is checked
    // here.
    EXPECT_EQ(folders_left(r).size(), 38u);
    wait_until_play_log_free(r);

    // The next start sees all that are left and keeps the 20 highest.
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    std::vector<std::string> highest;
    // Recordings 511 to 530. None of them can have gone in the first start: it removed the lowest
    // of those it found, and a name among the 20 highest of all is also among the 20 highest of
    // any part that holds it.
    for (int i = total - 19; i <= total; ++i)
        highest.push_back(recording(i));
    EXPECT_EQ(folders_left(r), highest);
}

TEST(GameRecordings, FolderInUseStays)
{
    release r;
    r.install_build();
    for (int i = 1; i <= 22; ++i)
        make_recording(r, recording(i), true);
    // Opened without sharing, so pad.txt cannot be deleted while the launcher runs. With 22
    // recordings two have to go, and this one is the first.
    HANDLE held = CreateFileW(r.path(L"recordings\\" + wide(recording(1)) + L"\\pad.txt").c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD status = r.run(L"--batch");
    // Closed before the checks, since a failing ASSERT leaves the test at once and would keep the
    // file open.
    CloseHandle(held);

    EXPECT_EQ(status, exit_ok);
    std::vector<std::string> removed = removals(r);
    ASSERT_EQ(removed.size(), 2u);
    std::string first = "old recording removed: " + recording(1) + " (";
    EXPECT_EQ(removed[0].rfind(first, 0), 0u) << removed[0];
    // The failure shows as a number other than 0; which one is left open. The launcher must then
    // still go on to recording(2) and start the game.
    EXPECT_NE(removed[0], first + "0)");
    EXPECT_EQ(removed[1], "old recording removed: " + recording(2) + " (0)");
    EXPECT_TRUE(r.exists(L"recordings\\" + wide(recording(1)) + L"\\pad.txt"));
    EXPECT_FALSE(r.exists(L"recordings\\" + wide(recording(2))));
    EXPECT_FALSE(r.game_record().empty());
}
