// What the launcher's children get from it and how long they may hold a run
// open: the setup script, the tools it leaves behind, and the game.
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include "claim/image_payload.h"
#include <gtest/gtest.h>

using namespace e2e;

namespace {

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The paths in a stand-in's handle list of what is on disk (GetFileType 1),
// but for its working folder (work_dir, relative to the release), which
// every process holds.
std::vector<std::string> disk_files(const std::vector<std::string>& record, const std::string& work_dir)
{
    std::vector<std::string> files;
    for (const std::string& line : record) {
        if (line.compare(0, 7, "handle=") != 0 || line.find(" type=1 ") == std::string::npos)
            continue;
        std::string path = line.substr(line.find(" path=") + 6);
        if (!ends_with(path, "\\" + work_dir))
            files.push_back(path);
    }
    return files;
}

// The handles in a stand-in's handle list that it inherited beyond its
// standard handles: an inherited handle keeps its inherit flag, of
// whatever kind it is (a pipe, an event, a section, a process...).
std::vector<std::string> inherited_beyond_standard(const std::vector<std::string>& record)
{
    std::vector<std::string> extra;
    for (const std::string& line : record)
        if (line.compare(0, 7, "handle=") == 0 && line.find(" inherit=1 std=0 ") != std::string::npos)
            extra.push_back(line);
    return extra;
}

// Whether the list names a kind of handle other than a file's: so that the
// list is known to see every kind.
bool lists_kinds_beyond_files(const std::vector<std::string>& record)
{
    for (const std::string& line : record)
        if (line.compare(0, 7, "handle=") == 0 && line.find(" kind=File ") == std::string::npos &&
            line.find(" kind=? ") == std::string::npos)
            return true;
    return false;
}

bool ends_within(const release& r, const std::wstring& pid_file, DWORD ms)
{
    DWORD pid = (DWORD)strtoul(r.read(pid_file).c_str(), nullptr, 10);
    HANDLE h = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
    if (!h)
        return pid != 0;   // already gone
    bool ended = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(h, 0);
    CloseHandle(h);
    return ended;
}

const char helper_script[] = "helper helper.pid\nwait-file helper.pid\nprint @done\ninstall-game\nexit 0";

}  // namespace

// The launcher holds its own log open all along; neither the setup script
// nor the game may get it, or anything else but their standard handles: no
// file, pipe, event, section, process or other handle of the launcher's.
TEST(Processes, ChildrenInheritOnlyTheirStandardHandles)
{
    release r;
    r.setup_script("handles handles.txt\nprint @done\ninstall-game\nexit 0");
    r.game_scenario("handles\nline STOP: window closed\nexit 0");
    ASSERT_EQ(r.run(L"--batch"), exit_ok);

    std::vector<std::string> script = split_lines(r.read(L"handles.txt"));
    ASSERT_FALSE(script.empty()) << "the script listed no handle at all";
    EXPECT_TRUE(lists_kinds_beyond_files(script)) << r.read(L"handles.txt");
    EXPECT_EQ(disk_files(script, "engine"), std::vector<std::string>{}) << r.read(L"handles.txt");
    EXPECT_EQ(inherited_beyond_standard(script), std::vector<std::string>{}) << r.read(L"handles.txt");

    std::vector<std::string> record = r.game_record();
    std::vector<std::string> game = disk_files(record, "bin");
    ASSERT_EQ(game.size(), 1u) << r.read(L"bin\\lvboot.record");
    EXPECT_TRUE(ends_with(game[0], "\\logs\\play.log")) << game[0];
    EXPECT_EQ(inherited_beyond_standard(record), std::vector<std::string>{}) << r.read(L"bin\\lvboot.record");
}

// A tool that the script started and left running keeps the output pipe
// open; the run still ends with the script, the tool's output is kept, and
// the tool is ended.
TEST(Processes, ARunEndsWithItsScriptInBatchMode)
{
    release r;
    r.setup_script(helper_script);
    EXPECT_EQ(r.run(L"--batch --no-start", 30000), exit_ok);
    std::vector<std::string> log = r.log();
    EXPECT_TRUE(contains(log, "  a line from the helper"));
    EXPECT_TRUE(contains(log, "built; --no-start"));
    EXPECT_TRUE(ends_within(r, L"helper.pid", 10000)) << "the helper still runs";
}

TEST(Processes, ARunEndsWithItsScriptInTheWindow)
{
    release r;
    r.setup_script(helper_script);
    launch l = r.start(L"--no-start");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    EXPECT_TRUE(ui.wait_text(ui.status, L"Ready."));
    EXPECT_TRUE(ui.wait_text(ui.close, L"Close"));
    EXPECT_TRUE(ends_within(r, L"helper.pid", 10000)) << "the helper still runs";
    EXPECT_TRUE(contains(r.log(), "  a line from the helper"));
    EXPECT_TRUE(contains(r.log(), "setup ended with status 0 (done 1, need-iso 0)"));
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_ok);
}

// A process left from the last session holds the play log: it can be
// neither moved aside nor created again. The old file's crash is not this
// session's; the game's exit status alone decides.
TEST(Processes, APlayLogHeldByALeftoverIsNeverReportedAsThisSessions)
{
    struct {
        const char* game;
        DWORD status;
    } cases[] = {{"exit 0", exit_ok}, {"exit 3", exit_game_stopped}};
    for (const auto& c : cases) {
        release r(c.status ? L"crash" : L"normal");
        r.install_build();
        r.game_scenario(std::string("line STOP: window closed\n") + c.game);
        r.write(L"logs\\play.log", "==== CRASH in the last session\n");
        HANDLE leftover = CreateFileW(r.path(L"logs\\play.log").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(leftover, INVALID_HANDLE_VALUE);
        EXPECT_EQ(r.run(L"--batch"), c.status) << c.game;
        CloseHandle(leftover);

        std::vector<std::string> log = r.log();
        EXPECT_TRUE(contains(log, "cannot rotate the game's log logs\\play.log (Windows error 32)"));
        EXPECT_TRUE(contains(log, "cannot create the game's log logs\\play.log (Windows error 32); its output is "
                                  "discarded"));
        EXPECT_EQ(r.read(L"logs\\play.log"), "==== CRASH in the last session\n");
        EXPECT_FALSE(r.exists(L"logs\\play.prev.log"));
        for (const std::string& line : log)
            EXPECT_EQ(line.find("in the last session"), std::string::npos) << line;
        if (c.status) {
            EXPECT_TRUE(contains(log, "message: The game stopped unexpectedly (exit status 0x3):"));
            EXPECT_TRUE(contains(log, "(the game's log could not be written)"));
        }
    }
}

namespace {
std::string handed_over(const launch& first, bool to_window)
{
    return "another launcher runs from this folder (process " + std::to_string(first.id) + ")" +
           (to_window ? "; its window was brought to the front" : "");
}

size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& line : lines)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

// The release's folder reached through drive S: (tests/wine_env.sh maps it
// to the folder that holds the test releases), as subst or a share gives.
std::wstring through_drive_s(const release& r)
{
    return L"S:\\" + r.dir().substr(r.dir().find_last_of(L'\\') + 1);
}

std::wstring quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

// Whether a box with the caption showed while the process ran (looked for
// until it ended, 30 s at most); one that shows is answered, so that the
// process can end.
bool box_while_running(const launch& l, const wchar_t* caption)
{
    for (ULONGLONG end = GetTickCount64() + 30000; GetTickCount64() < end;) {
        bool ended = WaitForSingleObject(l.process, 0) == WAIT_OBJECT_0;
        if (answer_box(l.id, caption, IDOK, 0).found)
            return true;
        if (ended)
            return false;
        Sleep(10);
    }
    return false;
}
}  // namespace

// One double-click too many while the window builds: the second start, by
// any path to the folder, brings the first one's window to the front and
// changes nothing, not even the log before it knows that it is not alone.
TEST(OneLauncherPerFolder, ASecondStartWhileTheSetupRuns)
{
    release r;
    r.setup_script("pid script.pid\nwait-file go\nprint @done\ninstall-game\nexit 0");
    r.write(L"disc.iso", "the player's disc image");
    launch first = r.start(L"--no-start");
    ui_driver ui(first.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(wait_until([&] { return r.exists(L"script.pid"); }));
    std::wstring other_path = through_drive_s(r);
    ASSERT_NE(GetFileAttributesW((other_path + L"\\Lornvale.exe").c_str()), INVALID_FILE_ATTRIBUTES)
        << "drive S: is not mapped";

    for (const std::wstring& folder : {r.dir(), other_path}) {
        SCOPED_TRACE(utf8(folder));
        size_t before = r.log().size();
        // A disc image changes nothing while a run is under way.
        for (const std::wstring& args : {std::wstring(L""), quoted(r.path(L"disc.iso"))}) {
            launch second = r.start_through(folder, args);
            EXPECT_FALSE(box_while_running(second, L"Lornvale Dizido"));
            EXPECT_EQ(second.wait(), exit_failure);
        }
        launch batch = r.start_through(folder, L"--batch --setup");
        EXPECT_EQ(batch.wait(), exit_failure);
        std::vector<std::string> log = r.log();
        std::vector<std::string> added(log.begin() + (ptrdiff_t)before, log.end());
        EXPECT_EQ(added, (std::vector<std::string>{handed_over(first, true), handed_over(first, true),
                                                   handed_over(first, false),
                                                   "message: Lornvale Dizido is already running from this "
                                                   "folder."}));
    }
    EXPECT_EQ(r.python_calls().size(), 1u) << "a second setup ran";
    EXPECT_EQ(count_prefix(r.log(), "==== launcher"), 1u);

    r.write(L"go", "");
    EXPECT_TRUE(ui.wait_text(ui.status, L"Ready."));
    ui.click(ui.close);
    EXPECT_EQ(first.wait(), exit_ok);
}

// While the game runs there is no window: the second start tells the
// player (unless --batch) and neither rotates the play log nor starts the
// game again. A release in another folder is not held up.
TEST(OneLauncherPerFolder, ASecondStartWhileTheGameRuns)
{
    release r;
    r.install_build();
    r.game_scenario("line STOP: window closed\nwait-file go\nexit 0");
    launch first = r.start(L"--batch");
    ASSERT_TRUE(wait_until([&] { return !r.game_record().empty(); }));

    // A disc image is not taken either: no window waits for one.
    r.write(L"disc.iso", "the player's disc image");
    launch second = r.start(quoted(r.path(L"disc.iso")));
    box b = answer_box(second.id, L"Lornvale Dizido", IDOK);
    EXPECT_TRUE(b.found);
    EXPECT_EQ(b.text, L"Lornvale Dizido is already running from this folder.");
    EXPECT_EQ(second.wait(), exit_failure);
    EXPECT_EQ(r.run(L"--batch"), exit_failure);
    std::vector<std::string> log = r.log();
    EXPECT_EQ(count_prefix(log, handed_over(first, false)), 2u);
    EXPECT_EQ(count_prefix(log, "message: Lornvale Dizido is already running from this folder."), 2u);

    release other(L"other");
    other.install_build();
    EXPECT_EQ(other.run(L"--batch"), exit_ok);

    EXPECT_TRUE(r.python_calls().empty());
    EXPECT_FALSE(r.exists(L"logs\\play.prev.log")) << "the play log was rotated under the game";
    EXPECT_EQ(count_prefix(log, "starting the game: "), 1u);
    r.write(L"bin\\go", "");
    EXPECT_EQ(first.wait(), exit_ok);
}

// A disc image dropped on Lornvale.exe (a bare argument) or given with
// --iso, by any path to the folder, goes to the window that waits for one:
// the run starts with it as if it had been chosen, and the second start ends
// with 0. During a run it is not taken.
TEST(OneLauncherPerFolder, ASecondStartHandsItsDiscImageToTheWaitingWindow)
{
    release r;
    r.setup_script("if-no-iso print @need-iso\nif-no-iso exit 0\npid script.pid\nwait-file go\n"
                   "print @need-iso\nexit 0");
    r.write(L"disc.iso", "the player's disc image");
    std::string image = utf8(r.path(L"disc.iso"));
    launch first = r.start(L"");
    ui_driver ui(first.id);
    ASSERT_TRUE(ui.found());
    const wchar_t waiting[] = L"Choose your disc image to begin.";
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));

    // A well-formed hand-over from a process that is no launcher of this
    // folder is refused, whoever it names as its sender.
    for (DWORD sender : {GetCurrentProcessId(), first.id}) {
        std::wstring path = r.path(L"disc.iso");
        std::vector<unsigned char> payload(image_payload_bytes(path.size()));
        ASSERT_NE(make_image_payload(payload.data(), payload.size(), sender, path.c_str()), 0u);
        COPYDATASTRUCT copy = {image_payload_tag, (DWORD)payload.size(), payload.data()};
        DWORD_PTR answer = 7;
        EXPECT_NE(SendMessageTimeoutW(ui.window, WM_COPYDATA, 0, (LPARAM)&copy, SMTO_ABORTIFHUNG, 10000, &answer),
                  0);
        EXPECT_EQ(answer, (DWORD_PTR)FALSE) << sender;
    }
    EXPECT_EQ(ui_driver::text(ui.status), waiting);

    // Dropped on Lornvale.exe through another drive letter.
    launch dropped = r.start_through(through_drive_s(r), quoted(r.path(L"disc.iso")));
    EXPECT_EQ(dropped.wait(), exit_ok);
    EXPECT_TRUE(contains(r.log(), "another launcher runs from this folder (process " + std::to_string(first.id) +
                                      "); it took the disc image, and its window was brought to the front"));
    EXPECT_TRUE(contains(r.log(), "disc image chosen: " + image));
    ASSERT_TRUE(wait_until([&] { return r.exists(L"script.pid"); }));
    EXPECT_EQ(ui_driver::text(ui.close), L"Cancel");

    // During the run: refused.
    launch during = r.start(L"--iso " + quoted(r.path(L"disc.iso")));
    EXPECT_EQ(during.wait(), exit_failure);
    EXPECT_TRUE(contains(r.log(), handed_over(first, true)));

    r.write(L"go", "");
    ASSERT_TRUE(ui.wait_text(ui.close, L"Close"));
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));
    // --iso with a path relative to the second start's folder: handed over whole.
    launch given = r.start(L"--iso disc.iso", {}, r.dir());
    EXPECT_EQ(given.wait(), exit_ok);
    ASSERT_TRUE(wait_until([&] { return r.python_calls().size() == 3; }));

    std::vector<std::vector<std::string>> calls = r.python_calls();
    EXPECT_EQ(record_value(calls[0], "arg6"), "<none>");
    for (size_t i : {1, 2}) {
        EXPECT_EQ(record_value(calls[i], "arg6"), "--iso") << i;
        EXPECT_EQ(record_value(calls[i], "arg7"), image) << i;
    }
    std::vector<std::string> log = r.log();
    EXPECT_EQ(count_prefix(log, "disc image chosen: "), 2u);
    EXPECT_EQ(count_prefix(log, "==== launcher"), 1u);
    ASSERT_TRUE(ui.wait_text(ui.close, L"Close"));
    ui.click(ui.close);
    EXPECT_EQ(first.wait(), exit_failure);
}

// The window answers a hand-over only once the run with the image has
// started: when it cannot start (the bundled Python went missing since the
// window asked for the image), the second start ends with status 1 and says
// so, and the window's box tells the player why, after the second start was
// let go.
TEST(OneLauncherPerFolder, AHandedImageWhoseRunCannotStartEndsTheSecondStartWithOne)
{
    release r;
    r.setup_script("print @need-iso\nexit 0");
    r.write(L"disc.iso", "the player's disc image");
    launch first = r.start(L"");
    ui_driver ui(first.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));
    r.remove(L"engine\\python\\python.exe");

    launch second = r.start(L"--iso " + quoted(r.path(L"disc.iso")));
    EXPECT_EQ(second.wait(), exit_failure);
    EXPECT_TRUE(contains(r.log(), "another launcher runs from this folder (process " + std::to_string(first.id) +
                                      "); it could not start a run with the disc image, and its window was "
                                      "brought to the front"));
    box failure = answer_box(first.id, L"Lornvale Dizido", IDOK);
    ASSERT_TRUE(failure.found);
    EXPECT_TRUE(contains(r.log(), "message: " + utf8(failure.text)));
    EXPECT_EQ(r.python_calls().size(), 1u);
    ASSERT_TRUE(ui.sync());
    EXPECT_EQ(ui_driver::text(ui.close), L"Close");
    ui.click(ui.close);
    EXPECT_EQ(first.wait(), exit_failure);
}

// The lock file stays in the folder. One left by a killed launcher, or
// holding anything at all, blocks no start; nor does any other program's
// handle on it (a backup or sync client copying it, a reader that shares
// nothing, a writer): the start goes on, at most after about 2 s, and logs
// why it could not claim the folder. Only a live launcher refuses it. (Wine
// lets root write a read-only file: core_win/folder_claim_test.cpp shows
// that leftover under Windows' rules.)
TEST(OneLauncherPerFolder, ALockFileLeftBehindBlocksNothing)
{
    release r;
    r.setup_script("print @need-iso\nexit 0");
    {
        launch killed = r.start(L"");
        ui_driver ui(killed.id);
        ASSERT_TRUE(ui.found());
        ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));
        TerminateProcess(killed.process, 9);
        WaitForSingleObject(killed.process, 10000);
    }
    ASSERT_TRUE(r.exists(L"launcher.lock"));
    r.install_build();
    r.game_scenario("line STOP: window closed\nexit 0");
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    EXPECT_FALSE(r.game_record().empty());

    r.write(L"launcher.lock", "whatever a player or a tool left here");
    r.remove(L"bin\\lvboot.record");
    EXPECT_EQ(r.run(L"--batch"), exit_ok);
    EXPECT_FALSE(r.game_record().empty());

    const std::string not_claimed = "could not claim this folder: launcher.lock ";
    const struct {
        const char* name;
        DWORD access, share, attributes;
        std::string logged;   // the line about the claim, if any
    } holders[] = {
        {"a reader sharing reading (a backup client)", GENERIC_READ, FILE_SHARE_READ, 0,
         not_claimed + "is ours, but our record cannot be written in it (Windows error 32); going on"},
        {"a reader sharing nothing", GENERIC_READ, 0, 0,
         not_claimed + "cannot be opened (Windows error 32); going on"},
        {"a writer sharing reading", GENERIC_WRITE, FILE_SHARE_READ, 0,
         not_claimed + "is ours, but our record cannot be written in it (Windows error 32); going on"},
        {"a hidden, read-only and system leftover", 0, 0,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM, ""},
    };
    for (const auto& h : holders) {
        SCOPED_TRACE(h.name);
        std::wstring lock = r.path(L"launcher.lock");
        HANDLE held = h.access ? CreateFileW(lock.c_str(), h.access, h.share, nullptr, OPEN_EXISTING, 0, nullptr)
                               : nullptr;
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        if (h.attributes) {
            ASSERT_TRUE(SetFileAttributesW(lock.c_str(), h.attributes));
        }
        r.remove(L"bin\\lvboot.record");
        size_t before = r.log().size();
        EXPECT_EQ(r.run(L"--batch"), exit_ok);
        if (held)
            CloseHandle(held);
        EXPECT_FALSE(r.game_record().empty());
        std::vector<std::string> log = r.log();
        std::vector<std::string> claim_lines;
        for (size_t i = before; i < log.size(); ++i) {
            if (log[i].find("launcher.lock") != std::string::npos
                || log[i].find("another launcher") != std::string::npos)
                claim_lines.push_back(log[i]);
        }
        EXPECT_EQ(claim_lines, h.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{h.logged});
        EXPECT_EQ(count_prefix(std::vector<std::string>(log.begin() + (ptrdiff_t)before, log.end()), "==== launcher"),
                  1u);
    }
}

// Another program moves or deletes the lock file while the window waits for
// the disc image (a sync client replacing it, a cleaner, Explorer's Delete):
// the name stays with the lock, and a later start finds the folder held.
TEST(OneLauncherPerFolder, TheLockFileCannotBeMovedOrDeletedFromUnderTheLauncher)
{
    release r;
    r.setup_script("print @need-iso\nexit 0");
    launch first = r.start(L"");
    ui_driver ui(first.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));

    std::wstring lock = r.path(L"launcher.lock");
    EXPECT_FALSE(MoveFileExW(lock.c_str(), r.path(L"launcher.lock.old").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFileW(lock.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(r.exists(L"launcher.lock.old"));

    size_t before = r.log().size();
    EXPECT_EQ(r.run(L"--batch --setup"), exit_failure);
    std::vector<std::string> log = r.log();
    EXPECT_EQ(std::vector<std::string>(log.begin() + (ptrdiff_t)before, log.end()),
              (std::vector<std::string>{handed_over(first, false),
                                        "message: Lornvale Dizido is already running from this folder."}));
    EXPECT_EQ(r.python_calls().size(), 1u) << "a second setup ran";

    ui.click(ui.close);
    EXPECT_EQ(first.wait(), exit_failure);
}

// launcher.lock cannot be had at all (a folder at its name, another
// program's handle that shares nothing): the first start still runs, and
// the folder's guard keeps a second start out as a locked byte would.
TEST(OneLauncherPerFolder, ALockFileThatCannotBeHadStillKeepsASecondStartOut)
{
    const struct {
        const char* name;
        bool folder;     // a folder at the name; else a file another program holds sharing nothing
        DWORD error;
    } cases[] = {
        {"a folder named launcher.lock", true, ERROR_ACCESS_DENIED},
        {"another program's handle sharing nothing", false, ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        release r;
        r.setup_script("pid script.pid\nwait-file go\nprint @done\ninstall-game\nexit 0");
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(r.path(L"launcher.lock").c_str(), nullptr));
        } else {
            r.write(L"launcher.lock", "");
            holder = CreateFileW(r.path(L"launcher.lock").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        }
        launch first = r.start(L"--batch --no-start");
        ASSERT_TRUE(wait_until([&] { return r.exists(L"script.pid"); }));
        const std::string why = "launcher.lock cannot be opened (Windows error " + std::to_string(c.error) + ")";
        EXPECT_TRUE(contains(r.log(), "could not claim this folder: " + why + "; going on"));

        size_t before = r.log().size();
        EXPECT_EQ(r.run(L"--batch --setup"), exit_failure);
        std::vector<std::string> log = r.log();
        EXPECT_EQ(std::vector<std::string>(log.begin() + (ptrdiff_t)before, log.end()),
                  (std::vector<std::string>{"another launcher runs from this folder: " + why
                                                + ", but another launcher holds the folder; nothing was handed over",
                                            "message: Lornvale Dizido is already running from this folder."}));
        EXPECT_EQ(r.python_calls().size(), 1u) << "a second setup ran";

        r.write(L"go", "");
        EXPECT_EQ(first.wait(), exit_ok);
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        if (c.folder)
            RemoveDirectoryW(r.path(L"launcher.lock").c_str());
    }
}

// A backup client reads the lock file while a --batch build starts: the
// launcher takes the lock but cannot write its record then. Once the reader
// lets go, a later start is still kept out, and led to the right launcher.
TEST(OneLauncherPerFolder, AReaderDuringTheStartLeavesTheFolderHeld)
{
    release r;
    r.setup_script("pid script.pid\nwait-file go\nprint @done\ninstall-game\nexit 0");
    r.write(L"launcher.lock", "");
    HANDLE reader = CreateFileW(r.path(L"launcher.lock").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    launch first = r.start(L"--batch --no-start");
    ASSERT_TRUE(wait_until([&] { return r.exists(L"script.pid"); }));
    CloseHandle(reader);
    EXPECT_TRUE(contains(r.log(), "could not claim this folder: launcher.lock is ours, but our record cannot be "
                                  "written in it (Windows error 32); going on"));

    size_t before = r.log().size();
    EXPECT_EQ(r.run(L"--batch --setup"), exit_failure);
    std::vector<std::string> log = r.log();
    EXPECT_EQ(std::vector<std::string>(log.begin() + (ptrdiff_t)before, log.end()),
              (std::vector<std::string>{handed_over(first, false),
                                        "message: Lornvale Dizido is already running from this folder."}));
    EXPECT_EQ(r.python_calls().size(), 1u) << "a second setup ran";

    r.write(L"go", "");
    EXPECT_EQ(first.wait(), exit_ok);
}
