// The launcher window end to end: the real Lornvale.exe with the interpreter
// stand-in playing a setup script, driven through its window.
#include "e2e/cpu_load.h"
#include "e2e/harness.h"
#include "e2e/pane_lag.h"
#include "e2e/ui_driver.h"
#include "window/control_layout.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <commctrl.h>
#include <memory>

using namespace e2e;

namespace {

const wchar_t caption[] = L"Lornvale Dizido";
const wchar_t stopped[] = L"Stopped. See the message, then choose a disc image to try again.";
const wchar_t waiting[] = L"Choose your disc image to begin.";

std::wstring failure_message(const release& r, const std::wstring& reason)
{
    return reason + L"\n\nThe details are in logs\\launcher.log (in " + r.dir() +
           L"). If you report this, please attach that file.";
}

bool log_has(const release& r, const std::string& line)
{
    return contains(r.log(), line);
}

bool wait_log(const release& r, const std::string& line)
{
    return wait_until([&] { return log_has(r, line); });
}

bool has_arg(const std::vector<std::string>& call, const std::string& value)
{
    for (const std::string& line : call)
        if (line.compare(0, 3, "arg") == 0 && line.substr(line.find('=') + 1) == value)
            return true;
    return false;
}

// An open handle to a process whose id a scenario wrote into a file.
HANDLE open_pid_file(const release& r, const std::wstring& file)
{
    EXPECT_TRUE(wait_until([&] { return !r.read(file).empty(); })) << utf8(file);
    DWORD pid = (DWORD)strtoul(r.read(file).c_str(), nullptr, 10);
    return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
}

DWORD ended_with(HANDLE process)
{
    if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0)
        return 0xDEADBEEF;
    DWORD status = 0xDEADBEEF;
    GetExitCodeProcess(process, &status);
    return status;
}

}  // namespace

TEST(WindowFirstStart, AsksForTheImageThenBuildsAndPlays)
{
    release r;
    r.write(L"disc.iso", "the player's disc image");
    r.setup_script("wait-file first.go\n"
                   "if-no-iso print @need-iso\n"
                   "if-no-iso exit 0\n"
                   "print @stage Building the game\n"
                   "print @progress 40\n"
                   "wait-file second.go\n"
                   "install-game\n"
                   "print @progress 100\n"
                   "print @done\n"
                   "exit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    EXPECT_EQ(ui.text(ui.window), L"Lornvale Dizido 0.1 - first start");
    EXPECT_EQ(ui.text(ui.intro),
              L"Lornvale Dizido 0.1 builds the game on this PC from your own copy. You need a disc image (.iso) "
              L"of the North American disc, VSPH-00417. The image is only read; nothing is downloaded. The "
              L"first start takes a few minutes; later starts go straight to the game.");
    EXPECT_EQ(ui.text(ui.status), L"Checking...");
    EXPECT_EQ(ui.text(ui.choose), L"Choose disc image...");
    EXPECT_EQ(ui.text(ui.open_logs), L"Open logs folder");
    EXPECT_FALSE(ui.enabled(ui.choose));
    EXPECT_TRUE(ui.enabled(ui.open_logs));
    EXPECT_EQ(ui.text(ui.close), L"Cancel");

    r.write(L"first.go", "");
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));
    EXPECT_TRUE(ui.enabled(ui.choose));
    EXPECT_EQ(ui.text(ui.close), L"Close");
    EXPECT_TRUE(log_has(r, "setup ended with status 0 (done 0, need-iso 1)"));

    ui.click(ui.choose);
    ASSERT_TRUE(ui.answer_file_dialog(r.path(L"disc.iso")));
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));
    EXPECT_TRUE(wait_until([&] { return ui.progress_pos() == 40; }));
    EXPECT_FALSE(ui.enabled(ui.choose));
    EXPECT_EQ(ui.text(ui.close), L"Cancel");
    EXPECT_NE(ui.text(ui.output).find(L"stage Building the game\r\n"), std::wstring::npos);

    r.write(L"second.go", "");
    EXPECT_EQ(l.wait(), exit_ok);
    EXPECT_TRUE(log_has(r, "disc image chosen: " + utf8(r.path(L"disc.iso"))));
    EXPECT_TRUE(log_has(r, "setup ended with status 0 (done 1, need-iso 0)"));
    auto calls = r.python_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(has_arg(calls[0], "--iso"));
    EXPECT_TRUE(has_arg(calls[1], utf8(r.path(L"disc.iso"))));
    EXPECT_TRUE(r.exists(L"lv.ini"));
    EXPECT_FALSE(r.game_record().empty());
}

TEST(WindowClose, DuringARunNoKeepsItYesEndsScriptAndGrandchild)
{
    release r;
    r.setup_script("pid script.pid\n"
                   "grandchild sleeper.pid\n"
                   "install-game\n"
                   "print @stage Building the game\n"
                   "print @done\n"   // cancelled after "@done": still no success
                   "wait-file never\n");
    launch l = r.start(L"--no-start");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    HANDLE script = open_pid_file(r, L"script.pid");
    HANDLE sleeper = open_pid_file(r, L"sleeper.pid");
    ASSERT_TRUE(script && sleeper);
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));

    ui.click(ui.close);
    box question = answer_box(l.id, caption, IDNO);
    ASSERT_TRUE(question.found);
    EXPECT_EQ(question.text, L"Stop the build? It will start again from the beginning next time.");
    ASSERT_TRUE(ui.sync());
    EXPECT_EQ(ui.text(ui.status), L"Building the game");
    EXPECT_FALSE(ui.enabled(ui.choose));
    EXPECT_EQ(ui.text(ui.close), L"Cancel");
    EXPECT_FALSE(log_has(r, "build cancelled by the player"));
    EXPECT_EQ(WaitForSingleObject(script, 0), (DWORD)WAIT_TIMEOUT);

    ui.click(ui.close);
    EXPECT_TRUE(answer_box(l.id, caption, IDYES).found);
    EXPECT_EQ(l.wait(), exit_failure);
    EXPECT_TRUE(log_has(r, "build cancelled by the player"));
    EXPECT_EQ(ended_with(script), 1u);
    EXPECT_EQ(ended_with(sleeper), 1u);
    CloseHandle(script);
    CloseHandle(sleeper);
}

// The run ends with success while the question is shown: its outcome stands.
TEST(WindowClose, RunEndsWhileTheQuestionIsShown)
{
    struct { const wchar_t* args; bool game_runs; } cases[] = {
        {L"--no-start", false},   // "Ready.": the window waits for the answer
        {L"", true},              // the outcome closes the window, question and all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.args));
        release r(c.game_runs ? L"-game" : L"-no-start");
        r.setup_script("install-game\nwait-file go\nprint @done\nexit 0\n");
        launch l = r.start(c.args);
        ui_driver ui(l.id);
        ASSERT_TRUE(ui.found());
        ui.click(ui.close);
        ASSERT_TRUE(box_shown(l.id, caption, 30000));
        r.write(L"go", "");
        ASSERT_TRUE(wait_log(r, "setup ended with status 0 (done 1, need-iso 0)"));
        if (!c.game_runs) {
            ASSERT_TRUE(ui.wait_text(ui.status, L"Ready."));
            EXPECT_TRUE(answer_box(l.id, caption, IDYES).found);
        }
        EXPECT_EQ(l.wait(), exit_ok);
        EXPECT_FALSE(log_has(r, "build cancelled by the player"));
        EXPECT_EQ(r.game_record().empty(), !c.game_runs);
    }
}

struct outcome_case {
    const char* name;
    const char* script;
    const wchar_t* args;
    const char* ended;           // the "setup ended ..." line
    const wchar_t* status;
    const wchar_t* box_reason;   // first paragraph of the failure box, or null for no box
    bool settings_written;
    DWORD exit_after_close;
};

void PrintTo(const outcome_case& c, std::ostream* os)
{
    *os << c.name;
}

class WindowOutcome : public ::testing::TestWithParam<outcome_case> {};

TEST_P(WindowOutcome, StatusBoxAndExit)
{
    const outcome_case& c = GetParam();
    release r;
    r.setup_script(c.script);
    launch l = r.start(c.args);
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(wait_log(r, c.ended));
    if (c.box_reason) {
        box b = answer_box(l.id, caption, IDOK);
        EXPECT_TRUE(b.found);
        EXPECT_EQ(b.text, failure_message(r, c.box_reason));
    }
    ASSERT_TRUE(ui.wait_text(ui.status, c.status));
    ASSERT_TRUE(ui.sync());
    int messages = 0;
    for (const std::string& line : r.log())
        messages += line.compare(0, 9, "message: ") == 0;
    EXPECT_EQ(messages, c.box_reason ? 1 : 0);
    EXPECT_TRUE(ui.enabled(ui.choose));
    EXPECT_EQ(ui.text(ui.close), L"Close");
    EXPECT_EQ(r.exists(L"lv.ini"), c.settings_written);

    ui.click(ui.close);   // no run under way: no question
    EXPECT_EQ(l.wait(), c.exit_after_close);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowOutcome,
    ::testing::Values(
        outcome_case{"ReadyWithNoStart", "install-game\nprint @done\nexit 0\n", L"--no-start",
                     "setup ended with status 0 (done 1, need-iso 0)", L"Ready.", nullptr, true, 0},
        outcome_case{"DoneAndNeedIsoIsASuccess", "install-game\nprint @need-iso\nprint @done\nexit 0\n",
                     L"--no-start", "setup ended with status 0 (done 1, need-iso 1)", L"Ready.", nullptr, true, 0},
        outcome_case{"NoErrorTextStopped", "exit 0\n", L"", "setup ended with status 0 (done 0, need-iso 0)",
                     stopped, L"The build stopped.", false, 1},
        outcome_case{"ErrorLineStopped", "print @error the disc image cannot be read\nexit 3\n", L"",
                     "setup ended with status 3 (done 0, need-iso 0)", stopped, L"the disc image cannot be read",
                     false, 1},
        // "@done" with a failure status: stopped, no settings, but the run
        // sequence still checks the build it left.
        outcome_case{"DoneWithFailureStatus", "install-game\nprint @done\nexit 1\n", L"--no-start",
                     "setup ended with status 1 (done 1, need-iso 0)", stopped, L"The build stopped.", false, 0},
        outcome_case{"NeedIsoWithFailureStatus", "print @need-iso\nexit 5\n", L"",
                     "setup ended with status 5 (done 0, need-iso 1)", waiting, nullptr, false, 1}),
    [](const ::testing::TestParamInfo<outcome_case>& info) { return std::string(info.param.name); });

TEST(WindowStart, FirstStartFailsAndAChoiceFailsToo)
{
    release r;
    r.write(L"disc.iso", "image");
    r.remove(L"engine\\python\\python.exe");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    box first = answer_box(l.id, caption, IDOK);
    ASSERT_TRUE(first.found);
    EXPECT_FALSE(first.text.empty());
    EXPECT_TRUE(log_has(r, "message: " + utf8(first.text)));
    ASSERT_TRUE(ui.sync());
    EXPECT_EQ(ui.text(ui.status), L"Checking...");
    EXPECT_TRUE(ui.enabled(ui.choose));
    EXPECT_EQ(ui.text(ui.close), L"Close");

    ui.click(ui.choose);
    ASSERT_TRUE(ui.answer_file_dialog(r.path(L"disc.iso")));
    EXPECT_TRUE(answer_box(l.id, caption, IDOK).found);
    ASSERT_TRUE(ui.sync());
    EXPECT_TRUE(log_has(r, "disc image chosen: " + utf8(r.path(L"disc.iso"))));
    EXPECT_EQ(ui.progress_pos(), 0);
    EXPECT_TRUE(ui.enabled(ui.choose));
    EXPECT_EQ(ui.text(ui.close), L"Close");

    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

TEST(WindowChoose, CancelledDialogChangesNothing)
{
    release r;
    r.setup_script("print @progress 30\nprint @need-iso\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));
    size_t log_lines = r.log().size();

    ui.click(ui.choose);
    ASSERT_TRUE(ui.answer_file_dialog(L""));
    ASSERT_TRUE(wait_until([&] { return ui.enabled(ui.window); }));   // the dialog gave the window back
    ASSERT_TRUE(ui.sync());
    EXPECT_EQ(r.log().size(), log_lines);
    EXPECT_EQ(r.python_calls().size(), 1u);
    EXPECT_EQ(ui.progress_pos(), 30);
    EXPECT_EQ(ui.text(ui.status), waiting);
    EXPECT_TRUE(ui.enabled(ui.choose));

    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

// The pane lifts the edit control's default limit, so it really grows past
// 60000 characters and is cut back by the oldest 20000. The lines come at a
// pace the window keeps up with, so each is shown as it comes.
TEST(WindowOutput, PaneGrowsPast60000AndIsCutBack)
{
    release r;
    // 29 lines of 1998 + CR LF and one of 1999 + CR LF: 60001 characters.
    std::string script;
    for (int i = 0; i < 29; ++i)
        script += "spam 1 1999\nsleep 150\n";
    script += "spam 1 2000\nwait-file go\nprint after\nprint @need-iso\nexit 0\n";
    r.setup_script(script);
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    auto length = [&] { return (int)SendMessageW(ui.output, WM_GETTEXTLENGTH, 0, 0); };
    EXPECT_TRUE(wait_until([&] { return length() == 60001; })) << length();
    r.write(L"go", "");
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));
    EXPECT_EQ(length(), 60001 - 20000 + 7);
    std::wstring text = ui.text(ui.output);
    EXPECT_EQ(text.substr(0, 2000), std::wstring(1998, L'x') + L"\r\n");
    EXPECT_EQ(text.substr(text.size() - 7), L"after\r\n");
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

// A flood of output: once it is over, the pane holds what adding every line
// one by one would have left; the launcher log keeps every line.
TEST(WindowOutput, FloodShowsTheNewestLines)
{
    release r;
    r.setup_script("spam 5000 100\nprint last line\nprint @need-iso\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, waiting, 120000));
    std::wstring expected;
    for (int i = 0; i < 5001; ++i)
        add_pane_line(expected, i < 5000 ? std::wstring(99, L'x') : L"last line");
    std::wstring text = ui.text(ui.output);
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
    std::vector<std::string> log = r.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "  " + std::string(99, 'x')), 5000);
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

// A flood that pauses: the pane shows the newest line soon after the status
// line, on a quiet machine and with two busy loops on every core. The tail
// comes 300 ms after the flood, while the pane rests after bringing in the
// whole text (up to 500 ms): once the output pauses, the newest line is due
// within 100 ms whatever that rest. On a shared two-core machine this lag
// measured 98 to 229 ms, quiet or busy, and with a load average of 14 on the
// two cores a median of three measured 313 ms; with the pause rule taken
// out, 18 to 539 ms: the rest is eight times the window's work in the last
// update, and when that update was cheap the rest is over before the tail
// comes, so a round without the rule can look as quick as one with it (79,
// 526 and 539 ms in three rounds; 18, 513 and 513 in three more; 154 busy).
// The least of three rounds would miss that, so the median of three is
// held, to 400 ms: above what the loaded machine measured with the rule,
// below the 513 ms and more of every median without it. With every core
// busy the lag is no sign of the rule (154 ms without it), so that half
// holds only that the pane shows the tail and then the whole text, and
// records its lag.
TEST(WindowOutput, PaneKeepsUpWithTheStatusLineAfterAFlood)
{
    for (bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "every core busy" : "quiet");
        std::unique_ptr<cpu_load> load(busy ? new cpu_load() : nullptr);
        ASSERT_TRUE(!load || load->running());
        std::vector<double> lags_ms;
        for (int i = 0; i < (busy ? 1 : 3); ++i) {
            pane_lag lag = measure_pane_lag(60000, (busy ? L"-busy" : L"-quiet") + std::to_wstring(i), 300);
            EXPECT_TRUE(lag.status_seen);
            EXPECT_TRUE(lag.pane_seen);
            EXPECT_TRUE(lag.whole_seen);
            lags_ms.push_back(lag.lag_ms);
        }
        std::sort(lags_ms.begin(), lags_ms.end());
        std::string measured;
        for (double ms : lags_ms)
            measured += std::to_string((int)ms) + " ";
        RecordProperty(busy ? "busy_lag_ms" : "quiet_lags_ms", measured);
        if (!busy) {
            EXPECT_LE(lags_ms[lags_ms.size() / 2], 400) << measured;
        }
    }
}

// Lines that arrive all at once: whenever the window has caught up (the
// burst handled, or the run ended), the pane holds exactly what adding the
// lines one by one would have left, cut-back included.
TEST(WindowOutput, AfterABurstThePaneHoldsTheTextOfAddingLinesOneByOne)
{
    release r;
    r.setup_script("burst 700 100\nwait-file go\nburst 450 100\nprint last line\nprint @need-iso\nexit 0\n");
    std::wstring expected;
    auto add = [&](const std::wstring& line) { add_pane_line(expected, line); };
    auto burst = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::wstring line = std::to_wstring(i) + L":";
            line.resize(99, L'x');
            add(line);
        }
    };
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    burst(700);
    EXPECT_TRUE(wait_until([&] { return ui.text(ui.output) == expected; })) << ui.text(ui.output).size();
    r.write(L"go", "");
    burst(450);
    add(L"last line");
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));
    std::wstring text = ui.text(ui.output);
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

// Anyone on the desktop can post the setup's message numbers to the window,
// with anything in them: the window finds no output waiting and goes on.
TEST(WindowOutput, ForeignSetupMessagesAreHarmless)
{
    release r;
    r.setup_script("print @stage Building the game\nprint before\nwait-file go\ninstall-game\nprint after\n"
                   "print @done\nexit 0\n");
    auto ended_lines = [&] {
        std::vector<std::string> log = r.log();
        return std::count_if(log.begin(), log.end(),
                             [](const std::string& line) { return line.compare(0, 12, "setup ended ") == 0; });
    };
    launch l = r.start(L"--no-start");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));
    for (int i = 0; i < 50; ++i) {
        PostMessageW(ui.window, WM_APP + 1, (WPARAM)i, (LPARAM)0x12345678 + i);
        PostMessageW(ui.window, WM_APP + 2, 0, (LPARAM)i);   // would read as the end with status 0
        PostMessageW(ui.window, WM_APP + 1, 0, 0);
    }
    ASSERT_TRUE(ui.sync());
    EXPECT_TRUE(ui.alive());
    EXPECT_EQ(ui.text(ui.status), L"Building the game");
    EXPECT_EQ(ui.text(ui.close), L"Cancel");
    EXPECT_FALSE(ui.enabled(ui.choose));
    EXPECT_EQ(ended_lines(), 0);

    r.write(L"go", "");
    ASSERT_TRUE(ui.wait_text(ui.status, L"Ready."));
    EXPECT_EQ(ui.text(ui.output), L"stage Building the game\r\nbefore\r\nafter\r\n");
    EXPECT_EQ(ended_lines(), 1);
    EXPECT_TRUE(log_has(r, "setup ended with status 0 (done 1, need-iso 0)"));
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_ok);
}

// The names a folder window of another process lists: the items of every
// list view beneath it, read through memory in that process (a list view
// takes the text's buffer from its own).
static std::vector<std::wstring> listed_in(HWND window)
{
    std::vector<std::wstring> names;
    std::vector<HWND> lists;
    EnumChildWindows(
        window,
        [](HWND w, LPARAM to) -> BOOL {
            wchar_t name[64] = L"";
            GetClassNameW(w, name, 64);
            if (wcscmp(name, WC_LISTVIEWW) == 0)
                reinterpret_cast<std::vector<HWND>*>(to)->push_back(w);
            return TRUE;
        },
        (LPARAM)&lists);
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    if (!process)
        return names;
    const int chars = 260;
    struct remote_item {
        LVITEMW item;
        wchar_t text[chars];
    };
    auto* remote = (remote_item*)VirtualAllocEx(process, nullptr, sizeof(remote_item), MEM_COMMIT | MEM_RESERVE,
                                                PAGE_READWRITE);
    for (HWND list : lists) {
        DWORD_PTR count = 0;
        if (!remote || !SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count))
            continue;
        for (DWORD_PTR i = 0; i < count && i < 200; ++i) {
            remote_item here = {};
            here.item.mask = LVIF_TEXT;
            here.item.pszText = remote->text;
            here.item.cchTextMax = chars;
            DWORD_PTR copied = 0;
            if (WriteProcessMemory(process, remote, &here, sizeof here, nullptr) &&
                SendMessageTimeoutW(list, LVM_GETITEMTEXTW, i, (LPARAM)&remote->item, SMTO_ABORTIFHUNG, 2000,
                                    &copied) &&
                ReadProcessMemory(process, remote, &here, sizeof here, nullptr)) {
                here.text[chars - 1] = L'\0';
                names.push_back(here.text);
            }
        }
    }
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return names;
}

// "Open logs folder" hands this release's logs folder to the shell: a new
// folder window of Wine's explorer shows it, with a file found only there.
// (Its title and address box say only "logs".)
TEST(WindowOpenLogs, ShowsTheLogsFolderAndLogsNothing)
{
    release r;
    r.setup_script("print @need-iso\nexit 0\n");
    const std::wstring only_here = L"only-in-this-release-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(GetTickCount64());
    r.write(L"logs\\" + only_here, "");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));
    size_t log_lines = r.log().size();
    std::vector<HWND> before;
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"ExplorerWClass", nullptr)) != nullptr;)
        before.push_back(w);

    ui.click(ui.open_logs);
    HWND folder = nullptr;
    std::vector<std::wstring> seen;
    EXPECT_TRUE(wait_until([&] {
        for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"ExplorerWClass", nullptr)) != nullptr;) {
            if (std::find(before.begin(), before.end(), w) != before.end())
                continue;
            seen = listed_in(w);
            if (std::find(seen.begin(), seen.end(), only_here) != seen.end())
                folder = w;
        }
        return folder != nullptr;
    })) << "no new folder window lists " << utf8(only_here) << "; the last one listed: " << [&] {
        std::string all;
        for (const std::wstring& name : seen)
            all += "\"" + utf8(name) + "\" ";
        return all;
    }();
    if (folder)
        PostMessageW(folder, WM_CLOSE, 0, 0);
    ASSERT_TRUE(ui.sync());
    EXPECT_EQ(r.log().size(), log_lines);
    EXPECT_EQ(ui.text(ui.status), waiting);

    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

// Esc is the Close/Cancel button: the question during a run, else the window
// closes at once.
TEST(WindowKeyboard, EscapeAsksDuringARunAndClosesOtherwise)
{
    release r;
    r.setup_script("print @stage Building the game\nwait-file go\nprint @need-iso\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));

    ui.press_escape();
    box question = answer_box(l.id, caption, IDNO);
    ASSERT_TRUE(question.found);
    EXPECT_EQ(question.text, L"Stop the build? It will start again from the beginning next time.");
    ASSERT_TRUE(ui.sync());
    EXPECT_TRUE(ui.alive());
    EXPECT_EQ(ui.text(ui.close), L"Cancel");
    EXPECT_FALSE(log_has(r, "build cancelled by the player"));

    r.write(L"go", "");
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));
    ui.press_escape();
    EXPECT_TRUE(ui.wait_gone());
    EXPECT_EQ(l.wait(), exit_failure);
}

namespace {

const std::string probe_gave_up = "Vulkan check: no answer in 10 s";

// A release whose setup succeeds at once and whose Vulkan driver hangs in
// vkCreateInstance, so that the probe takes its whole time limit.
void hanging_probe(const release& r)
{
    r.vulkan_loader("hang\ndevice 2 403000 1 Unseen\n");
    r.setup_script("install-game\nprint @done\nexit 0\n");
}

bool probe_hangs(const release& r)
{
    for (const std::string& line : r.vulkan_record())
        if (line.rfind("hang pid=", 0) == 0)
            return true;
    return false;
}

// The end of a run whose probe gave up: "software" written, the game played.
void expect_software_and_game(const release& r)
{
    std::vector<std::string> log = r.log();
    EXPECT_TRUE(contains(log, probe_gave_up));
    EXPECT_TRUE(contains(log, "lv.ini written: renderer software (the Vulkan check failed)"));
    EXPECT_NE(r.read(L"lv.ini").find("\r\nrenderer = software "), std::string::npos) << r.read(L"lv.ini");
    EXPECT_FALSE(r.game_record().empty());
}

}  // namespace

// A driver that hangs holds the probe for its whole 10 s: the window answers
// throughout, then the run ends with "software" and the game.
TEST(WindowVulkanProbe, HangingDriverLeavesTheWindowAnswering)
{
    release r;
    hanging_probe(r);
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(wait_until([&] { return probe_hangs(r); }));

    // WM_NULL every 50 ms until the probe gives up. A window thread that
    // waits for the probe answers nothing for seconds (no answer within
    // 6 s, and too few round trips); one that takes its messages answers in
    // milliseconds, but the slowest of some 200 round trips is whatever the
    // machine's worst moment was: on a shared 2-core machine under a load
    // average of 14, the 95th percentile measured 49 ms and the slowest
    // 92 ms; a window thread that took its messages only every 200 ms
    // measured 152 ms. So the 95th percentile must stay under 100 ms, and no
    // answer may take a second.
    std::vector<double> answers_ms;
    while (!log_has(r, probe_gave_up)) {
        DWORD_PTR result = 0;
        double before = now_ms();
        BOOL answered = SendMessageTimeoutW(ui.window, WM_NULL, 0, 0, SMTO_NORMAL, 6000, &result);
        double took = now_ms() - before;
        if (!answered && !ui.alive())
            break;
        answers_ms.push_back(took);
        Sleep(50);
    }
    ASSERT_GE(answers_ms.size(), 20u) << "the probe was not measured throughout";
    std::sort(answers_ms.begin(), answers_ms.end());
    double p95 = answers_ms[answers_ms.size() * 95 / 100], slowest = answers_ms.back();
    RecordProperty("answer_p95_ms", std::to_string(p95));
    RecordProperty("slowest_answer_ms", std::to_string(slowest));
    EXPECT_LT(p95, 100.0);
    EXPECT_LT(slowest, 1000.0);
    EXPECT_EQ(l.wait(), exit_ok);
    expect_software_and_game(r);
}

// Close and Esc while the probe runs get what they get once Ready: the window
// closes at once, without a question; the choice is still written when the
// probe gives up, and the game follows.
TEST(WindowVulkanProbe, CloseOrEscapeDuringTheProbeClosesAndTheGameFollows)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "Close");
        release r(escape ? L"-escape" : L"-close");
        hanging_probe(r);
        launch l = r.start(L"");
        ui_driver ui(l.id);
        ASSERT_TRUE(ui.found());
        ASSERT_TRUE(wait_until([&] { return probe_hangs(r); }));
        if (escape)
            ui.press_escape();
        else
            ui.click(ui.close);
        EXPECT_TRUE(ui.wait_gone(5000));
        EXPECT_FALSE(log_has(r, probe_gave_up)) << "closed only once the probe was over";
        EXPECT_FALSE(box_shown(l.id, caption, 0));
        EXPECT_EQ(l.wait(), exit_ok);
        EXPECT_FALSE(log_has(r, "build cancelled by the player"));
        expect_software_and_game(r);
    }
}

namespace {

std::wstring quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

}  // namespace

// A failed run's box is the window's: until the player has read it, a second
// start's disc image (given with --iso, or dropped on Lornvale.exe) starts
// nothing and the second start ends with status 1, the window brought to the
// front. Once the box is answered, the same hand-over starts the next run.
TEST(WindowBoxes, AFailureBoxUnreadRefusesASecondStartsImage)
{
    release r;
    r.write(L"disc.iso", "the player's disc image");
    r.setup_script("print @error the disc image cannot be read\nexit 3\n");
    launch first = r.start(L"");
    ui_driver ui(first.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(box_shown(first.id, caption, 30000));
    EXPECT_FALSE(ui.enabled(ui.window));

    const std::string refused = "another launcher runs from this folder (process " + std::to_string(first.id) +
                                "); its window was brought to the front";
    for (const std::wstring& args : {L"--iso " + quoted(r.path(L"disc.iso")), quoted(r.path(L"disc.iso"))}) {
        SCOPED_TRACE(utf8(args));
        // This start's own line: the first case's line is in the log already.
        size_t lines_before = r.log().size();
        launch second = r.start(args);
        EXPECT_EQ(second.wait(), exit_failure);
        std::vector<std::string> log = r.log();
        log.erase(log.begin(), log.begin() + (ptrdiff_t)std::min(lines_before, log.size()));
        EXPECT_TRUE(contains(log, refused)) << "no refusal logged by this start";
        ASSERT_TRUE(ui.sync());
        EXPECT_EQ(r.python_calls().size(), 1u) << "a run started behind the box";
        EXPECT_EQ(visible_boxes(first.id).size(), 1u);
    }

    box b = answer_box(first.id, caption, IDOK);
    EXPECT_EQ(b.text, failure_message(r, L"the disc image cannot be read"));
    ASSERT_TRUE(ui.wait_text(ui.status, stopped));
    EXPECT_TRUE(wait_until([&] { return ui.enabled(ui.window); }));
    launch taken = r.start(L"--iso " + quoted(r.path(L"disc.iso")));
    EXPECT_EQ(taken.wait(), exit_ok);
    EXPECT_TRUE(wait_until([&] { return r.python_calls().size() == 2; }));
    EXPECT_TRUE(answer_box(first.id, caption, IDOK).found);   // the second run fails the same way
    ui.click(ui.close);
    EXPECT_EQ(first.wait(), exit_failure);
}

// A run fails while the close question is up: the failure is logged at once
// and its box comes after the answer, never over the question. Yes then
// closes the window; No keeps it, stopped.
TEST(WindowBoxes, ARunThatFailsUnderTheQuestionIsToldAfterTheAnswer)
{
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        release r(answer == IDYES ? L"-yes" : L"-no");
        r.setup_script("print @stage Building the game\nwait-file go\nprint @error the disc image cannot be read\n"
                       "exit 3\n");
        launch l = r.start(L"");
        ui_driver ui(l.id);
        ASSERT_TRUE(ui.found());
        ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));
        ui.click(ui.close);
        ASSERT_TRUE(box_shown(l.id, caption, 30000));
        r.write(L"go", "");
        ASSERT_TRUE(wait_log(r, "setup ended with status 3 (done 0, need-iso 0)"));
        ASSERT_TRUE(ui.sync());
        EXPECT_TRUE(log_has(r, "message: the disc image cannot be read"));
        EXPECT_EQ(visible_boxes(l.id).size(), 1u);

        box question = answer_box(l.id, caption, answer);
        EXPECT_EQ(question.text, L"Stop the build? It will start again from the beginning next time.");
        box failure = answer_box(l.id, caption, IDOK);
        EXPECT_EQ(failure.text, failure_message(r, L"the disc image cannot be read"));
        if (answer == IDNO) {
            ASSERT_TRUE(ui.wait_text(ui.status, stopped));
            ui.click(ui.close);
        }
        EXPECT_EQ(l.wait(), exit_failure);
        EXPECT_FALSE(log_has(r, "build cancelled by the player"));
    }
}

namespace {

// Wine's end of the session for our prefix, as a log-off or shut-down sends
// it: WM_QUERYENDSESSION to every window, then WM_ENDSESSION with whether
// the session ends.
void end_session()
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    launch wineboot = start_program(std::wstring(system) + L"\\wineboot.exe", L"--end-session", {}, L"");
    WaitForSingleObject(wineboot.process, 60000);
}

}  // namespace

// During a build the launcher asks the session's end to wait, and Wine (as
// Windows when the player chooses to wait) lets it run on. When Windows ends
// the session all the same, the build is stopped with its script, one line
// says why, and the launcher ends with status 1 without a box.
TEST(WindowSessionEnd, ABuildHoldsTheSessionEndAndEndsWithIt)
{
    release r;
    r.setup_script("pid script.pid\n"
                   "grandchild sleeper.pid\n"
                   "print @stage Building the game\n"
                   "wait-file never\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    HANDLE script = open_pid_file(r, L"script.pid");
    HANDLE sleeper = open_pid_file(r, L"sleeper.pid");
    ASSERT_TRUE(script && sleeper);
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));

    end_session();
    ASSERT_TRUE(ui.sync());
    EXPECT_EQ(WaitForSingleObject(l.process, 0), (DWORD)WAIT_TIMEOUT) << "ended during the build";
    EXPECT_EQ(WaitForSingleObject(script, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(ui.text(ui.status), L"Building the game");

    // As Windows goes on when the player ends the session anyway.
    DWORD_PTR answer = 1;
    ASSERT_TRUE(SendMessageTimeoutW(ui.window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(answer, (DWORD_PTR)FALSE);
    SendMessageTimeoutW(ui.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
    EXPECT_EQ(l.wait(), exit_failure);
    EXPECT_TRUE(log_has(r, "the Windows session ended during the build (log-off); the build was stopped"));
    EXPECT_EQ(ended_with(script), 1u);
    EXPECT_EQ(ended_with(sleeper), 1u);
    for (const std::string& line : r.log())
        EXPECT_NE(line.rfind("message: ", 0), 0u) << line;
    CloseHandle(script);
    CloseHandle(sleeper);
}

// An installer's restart manager asks the launcher to close during a build
// (ENDSESSION_CLOSEAPP): not the session's end. It is refused like a
// log-off and told as what it is; when it closes the launcher all the same,
// the build is stopped with a line that says so, never the session's.
TEST(WindowSessionEnd, ARestartManagersRequestIsRefusedDuringABuild)
{
    release r;
    r.setup_script("pid script.pid\n"
                   "print @stage Building the game\n"
                   "wait-file never\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    HANDLE script = open_pid_file(r, L"script.pid");
    ASSERT_TRUE(script);
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));

    DWORD_PTR answer = 1;
    ASSERT_TRUE(SendMessageTimeoutW(ui.window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(answer, (DWORD_PTR)FALSE);
    SendMessageTimeoutW(ui.window, WM_ENDSESSION, FALSE, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 5000, &answer);
    ASSERT_TRUE(ui.sync());
    EXPECT_EQ(WaitForSingleObject(script, 0), (DWORD)WAIT_TIMEOUT) << "the build was stopped";
    EXPECT_TRUE(log_has(r, "Windows' restart manager asked the launcher to close (an installer or an update); "
                           "refused during the build"));

    SendMessageTimeoutW(ui.window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 5000, &answer);
    EXPECT_EQ(l.wait(), exit_failure);
    EXPECT_TRUE(log_has(r, "Windows' restart manager closed the launcher during the build (an installer or an "
                           "update); the build was stopped"));
    EXPECT_EQ(ended_with(script), 1u);
    for (const std::string& line : r.log())
        EXPECT_EQ(line.find("the Windows session ended"), std::string::npos) << line;
    CloseHandle(script);
}

// The session ends while the script's output waits for the window (its
// thread is held here while the script writes, as a busy or swapped-out
// window thread would be): every line goes into the log before the
// session's line, so the log ends with the script's last words, then why
// the build stopped.
TEST(WindowSessionEnd, UntakenOutputIsLoggedBeforeTheSessionLine)
{
    release r;
    r.setup_script("print @stage Building the game\n"
                   "wait-file go\n"
                   "burst 3000 60\n"
                   "print its last words\n"
                   "wait-file never\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));
    DWORD_PTR answer = 1;
    ASSERT_TRUE(SendMessageTimeoutW(ui.window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(answer, (DWORD_PTR)FALSE);

    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(ui.window, nullptr));
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(SuspendThread(thread), (DWORD)-1);
    r.write(L"go", "");
    // The reader queues the script's lines meanwhile. The session's end
    // comes before the window's thread runs again, and is taken before the
    // wake-ups the reader posted (a sent message goes first).
    Sleep(500);
    BOOL sent = SendNotifyMessageW(ui.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    ResumeThread(thread);
    CloseHandle(thread);
    ASSERT_TRUE(sent);
    EXPECT_EQ(l.wait(), exit_failure);

    std::vector<std::string> log = r.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "  its last words");
    EXPECT_NE(log.back().find("the Windows session ended during the build (log-off); the build was stopped"),
              std::string::npos)
        << log.back();
    size_t burst = 0;
    for (const std::string& line : log)
        burst += line.size() == 61 && line.compare(0, 2, "  ") == 0 && line.find(':') != std::string::npos;
    EXPECT_EQ(burst, 3000u);
}

// Once the run is over nothing holds the session: its end ends the launcher,
// which had nothing to report (a crash on the way out would end it too).
TEST(WindowSessionEnd, AfterTheBuildTheSessionEndIsNotHeld)
{
    release r;
    r.setup_script("install-game\nprint @done\nexit 0\n");
    launch l = r.start(L"--no-start");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Ready."));
    end_session();
    EXPECT_TRUE(ui.wait_gone(10000));
    EXPECT_EQ(l.wait(10000), exit_ok);
}
