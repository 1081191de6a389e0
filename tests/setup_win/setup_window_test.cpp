// The setup runner in window mode, in process: the reader thread's posts to
// a window, show_setup_line on real controls, and the failures that can
// come after the script already runs.
#include "core/log.h"
#include "core/launcher_state.h"
#include "core/text.h"
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include "setup/line_block.h"
#include "setup/output_handover.h"
#include "setup/setup_messages.h"
#include "setup/setup_job.h"
#include "setup/setup_start.h"
#include "window/output_pane.h"
#include "window/shown_lines.h"
#include "setup/setup_start_seams.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <memory>

using namespace e2e;

namespace {
struct received {
    std::vector<std::string> lines;
    bool ended = false;
    DWORD status = 0;
    bool line_after_end = false;
    int wake_ups = 0;
};
received* inbox;

// Takes what the reader handed over, as the launcher window does.
LRESULT CALLBACK test_window_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_TIMER && wparam == pane_timer_id) {
        on_pane_timer();
        return 0;
    }
    if (message != WM_SETUP_OUTPUT_WAITING)
        return DefWindowProcW(w, message, wparam, lparam);
    ++inbox->wake_ups;
    for (queue_item item = take_setup_output(); item.kind != queue_nothing; item = take_setup_output()) {
        if (item.kind == queue_item_end) {
            flush_setup_output();
            inbox->ended = true;
            inbox->status = item.status;
            continue;
        }
        inbox->line_after_end = inbox->line_after_end || inbox->ended;
        const char* line = first_line(item.lines);
        for (unsigned i = 0; i < item.lines->count; ++i, line = next_line(line))
            inbox->lines.push_back(line);
        handle_setup_lines(item.lines);
        show_setup_output();
        free(item.lines);
    }
    return 0;
}

// A window with the three controls the protocol touches, as the launcher
// window would have them, filled into launcher_state.
class SetupWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&icc);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = test_window_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LVSetupTestWindow";
        RegisterClassW(&wc);
        launcher_state = launcher_state_record();
        window = CreateWindowExW(0, wc.lpszClassName, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        launcher_state.main_window = window;
        open_setup_output();
        launcher_state.status_label = CreateWindowExW(0, L"STATIC", L"Checking...", WS_CHILD, 0, 0, 10, 10, window,
                                                      nullptr, wc.hInstance, nullptr);
        launcher_state.progress_bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 10, 10, window,
                                                      nullptr, wc.hInstance, nullptr);
        SendMessageW(launcher_state.progress_bar, PBM_SETRANGE32, 0, 100);
        launcher_state.output_pane = make_pane();
        inbox = &got;
    }

    // An empty output pane as the launcher window makes it, wide enough
    // that laying out long lines stays quick.
    HWND make_pane()
    {
        HWND pane = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                    WS_CHILD | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE, 0, 0, 380, 200,
                                    window, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(pane, EM_SETLIMITTEXT, 0, 0);
        return pane;
    }

    void TearDown() override
    {
        setup_seams = saved_seams;
        post_wake_up = PostMessageW;
        close_setup_output();
        if (window)
            DestroyWindow(window);
        if (launcher_state.setup_job)
            CloseHandle(launcher_state.setup_job);
        launcher_state = launcher_state_record();
    }

    void use_release(const release& r)
    {
        copy_text(launcher_state.install_dir, install_dir_chars, r.dir().c_str());
        launcher_state.setup_job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(launcher_state.setup_job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    // Runs the window's messages until the run's end arrives (at most a minute).
    void pump_until_ended()
    {
        ULONGLONG deadline = GetTickCount64() + 60000;
        while (!got.ended && GetTickCount64() < deadline) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&m);
            if (!got.ended)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        ASSERT_TRUE(got.ended) << "the run's end never arrived";
    }

    DWORD processes_in_job()
    {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
        QueryInformationJobObject(launcher_state.setup_job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                  nullptr);
        return info.ActiveProcesses;
    }

    HWND window = nullptr;
    received got;
    setup_start_seams saved_seams = setup_seams;
};
}  // namespace

TEST_F(SetupWindow, LinesArriveInOrderBeforeTheEnd)
{
    release r;
    use_release(r);
    r.setup_script("print @stage Building\nprint @progress 40\nprint plain\nprint @@twice\nprint @error bad disc\n"
                   "print @need-iso\nprint @done\nspam 100 20\nexit 6");
    launcher_state.setup_done = 1;   // left by an earlier run: a start resets it
    ASSERT_EQ(start_setup(L""), 1);
    EXPECT_EQ(launcher_state.setup_running, 1);
    pump_until_ended();

    EXPECT_EQ(got.status, 6u);
    EXPECT_FALSE(got.line_after_end);
    ASSERT_EQ(got.lines.size(), 107u);
    std::vector<std::string> first(got.lines.begin(), got.lines.begin() + 7);
    EXPECT_EQ(first, (std::vector<std::string>{"@stage Building", "@progress 40", "plain", "@@twice", "@error bad disc",
                                               "@need-iso", "@done"}));
    EXPECT_EQ(got.lines.back(), std::string(19, 'x'));
    EXPECT_EQ(ui_driver::text(launcher_state.status_label), L"Building");
    EXPECT_EQ(SendMessageW(launcher_state.progress_bar, PBM_GETPOS, 0, 0), 40);
    std::wstring pane = ui_driver::text(launcher_state.output_pane);
    EXPECT_EQ(pane.substr(0, 47), L"stage Building\r\nplain\r\n@twice\r\nerror bad disc\r\n");
    EXPECT_STREQ(launcher_state.error_text, L"bad disc");
    EXPECT_EQ(launcher_state.setup_done, 1);
    EXPECT_EQ(launcher_state.setup_need_iso, 1);
}

TEST_F(SetupWindow, PaneIsCutBackAbove60000Characters)
{
    // 30 lines of 1998 characters and CR LF: exactly 60000; then one more.
    std::string line(1998, 'a');
    struct {
        size_t extra;
        size_t after;   // with "line\r\n" added
    } cases[] = {{0, 60006}, {1, 40007}};
    for (const auto& c : cases) {
        for (int i = 0; i < 30; ++i) {
            show_setup_line((line + std::string(i == 29 ? c.extra : 0, 'b')).c_str());
            flush_setup_output();
        }
        EXPECT_EQ(ui_driver::text(launcher_state.output_pane).size(), 60000 + c.extra);
        show_setup_line("line");
        flush_setup_output();
        std::wstring pane = ui_driver::text(launcher_state.output_pane);
        EXPECT_EQ(pane.size(), c.after) << c.extra;
        EXPECT_EQ(pane.substr(pane.size() - 6), L"line\r\n");
        // The next case starts from an empty pane of its own.
        DestroyWindow(launcher_state.output_pane);
        launcher_state.output_pane = make_pane();
    }
}

TEST_F(SetupWindow, ProtocolSeesTheFirst2047Bytes)
{
    std::string line = "@stage " + std::string(2100, 's');
    show_setup_line(line.c_str());
    flush_setup_output();
    EXPECT_EQ(ui_driver::text(launcher_state.status_label), std::wstring(2040, L's'));
    EXPECT_EQ(ui_driver::text(launcher_state.output_pane), L"stage " + std::wstring(2040, L's') + L"\r\n");
    // A character cut in two at the limit becomes the replacement character.
    line = "@error " + std::string(2039, 'e') + "\xc3\xa9";
    show_setup_line(line.c_str());
    EXPECT_EQ(std::wstring(launcher_state.error_text), std::wstring(2039, L'e') + L"\xfffd");
    show_setup_line("@progress 150");
    flush_setup_output();
    EXPECT_EQ(SendMessageW(launcher_state.progress_bar, PBM_GETPOS, 0, 0), 100);   // the bar bounds it itself
}

namespace {
// Refuses three posts out of four, each time for another reason, as a busy
// desktop might.
int posts_tried;
BOOL WINAPI refusing_post(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    static const DWORD reasons[] = {ERROR_NOT_ENOUGH_QUOTA, ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER};
    int attempt = posts_tried++;
    if (attempt % 4 != 3) {
        SetLastError(reasons[attempt % 4]);
        return FALSE;
    }
    return PostMessageW(window, message, wparam, lparam);
}
}  // namespace

// A refused wake-up loses nothing: every line, "@done" included, and the end
// still reach the window.
TEST_F(SetupWindow, EveryRefusedWakeUpIsTriedAgain)
{
    release r;
    use_release(r);
    r.setup_script("print first\nsleep 300\nprint @done\nexit 0");
    posts_tried = 0;
    post_wake_up = refusing_post;
    ASSERT_EQ(start_setup(L""), 1);
    pump_until_ended();
    EXPECT_EQ(got.status, 0u);
    EXPECT_EQ(got.lines, (std::vector<std::string>{"first", "@done"}));
    EXPECT_FALSE(got.line_after_end);
    EXPECT_EQ(launcher_state.setup_done, 1);
    EXPECT_EQ(ui_driver::text(launcher_state.output_pane), L"first\r\n");
    EXPECT_GE(posts_tried, 8);   // two wake-ups at least, each refused three times
}

// The reader logs lines as it hands them over, before the window takes any:
// once each and in order, though a full queue makes it offer a block again
// with more lines added.
TEST_F(SetupWindow, LinesAreLoggedOnceAsTheyAreHandedOver)
{
    release r;
    r.write(L"logs\\launcher.log", "");
    launcher_state.log_file = open_log_file(r.path(L"logs\\launcher.log").c_str());
    std::unique_ptr<line_block> block(new line_block());
    block_begin(block.get());
    std::vector<std::string> expected;
    auto add = [&](const std::string& line) {
        ASSERT_EQ(block_add(block.get(), line.c_str()), 1);
        expected.push_back("  " + line);
    };
    for (int i = 0; i < output_queue_max_blocks; ++i) {
        add("line " + std::to_string(i));
        ASSERT_EQ(offer_lines(block.get()), handover_taken) << i;
    }
    add("refused");
    EXPECT_EQ(offer_lines(block.get()), handover_full);
    add("added to the refused block");
    EXPECT_EQ(offer_lines(block.get()), handover_full);
    queue_item oldest = take_setup_output();
    ASSERT_EQ(oldest.kind, queue_item_lines);
    free(oldest.lines);
    EXPECT_EQ(offer_lines(block.get()), handover_taken);
    CloseHandle(launcher_state.log_file);
    launcher_state.log_file = nullptr;
    EXPECT_EQ(r.log(), expected);
}

namespace {
// The reader's second read succeeds at once with no bytes, as it does on
// Windows when a writer writes nothing; the others are the real ones.
int reads_started;
BOOL second_read_empty(HANDLE pipe, void* buffer, DWORD size, OVERLAPPED* overlapped)
{
    if (++reads_started != 2)
        return ReadFile(pipe, buffer, size, nullptr, overlapped);
    overlapped->Internal = 0;   // STATUS_SUCCESS
    overlapped->InternalHigh = 0;
    SetEvent(overlapped->hEvent);
    return TRUE;
}
}  // namespace

// A read of no bytes between two full ones ends nothing: the lines after it,
// "@done" and more than the pipe holds, still arrive, and the run ends.
TEST_F(SetupWindow, AnEmptyReadIsReadAgain)
{
    release r;
    use_release(r);
    struct {
        const char* scenario;
        size_t lines;
    } cases[] = {
        {"print first\nsleep 300\nprint @done\nexit 0", 2},
        {"print first\nsleep 300\nspam 1000 100\nprint @done\nexit 0", 1002},   // 100,000 bytes after it
    };
    setup_seams.read_output = second_read_empty;
    for (const auto& c : cases) {
        r.setup_script(c.scenario);
        got = received();
        reads_started = 0;
        ASSERT_EQ(start_setup(L""), 1) << c.scenario;
        pump_until_ended();
        EXPECT_GT(reads_started, 2) << c.scenario;
        EXPECT_EQ(got.status, 0u) << c.scenario;
        ASSERT_EQ(got.lines.size(), c.lines) << c.scenario;
        EXPECT_EQ(got.lines.front(), "first") << c.scenario;
        EXPECT_EQ(got.lines.back(), "@done") << c.scenario;
        EXPECT_EQ(launcher_state.setup_done, 1) << c.scenario;
    }
}

namespace {
setup_pipe* no_memory() { return nullptr; }
HANDLE no_thread(setup_pipe*)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}
}  // namespace

TEST_F(SetupWindow, AScriptWhoseOutputCannotBeReadIsStopped)
{
    setup_start_seams no_record = saved_seams, no_reader = saved_seams;
    no_record.allocate_pipe = no_memory;
    no_reader.start_reader_thread = no_thread;
    struct {
        setup_start_seams seams;
        const wchar_t* error;
    } cases[] = {
        {no_record, L"The setup was stopped: the launcher ran out of memory."},
        {no_reader, L"The setup was stopped: its output could not be read (Windows error 8)."},
    };
    release r;
    use_release(r);
    r.setup_script("grandchild gc.pid\nsleep 120000");
    for (const auto& c : cases) {
        setup_seams = c.seams;
        launcher_state.setup_done = 1;
        launcher_state.setup_need_iso = 1;
        EXPECT_EQ(start_setup(L""), 0);
        EXPECT_STREQ(launcher_state.error_text, c.error);
        EXPECT_EQ(launcher_state.setup_running, 0);   // a failed start leaves the run flags alone
        EXPECT_EQ(launcher_state.setup_done, 1);
        EXPECT_EQ(launcher_state.setup_need_iso, 1);
        for (int i = 0; i < 250 && processes_in_job() > 0; ++i)
            Sleep(20);
        EXPECT_EQ(processes_in_job(), 0u) << "the script still runs";
    }
    setup_seams = saved_seams;
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, window, WM_SETUP_OUTPUT_WAITING, WM_SETUP_OUTPUT_WAITING, PM_NOREMOVE))
        << "no reader may post";
}

namespace {
BOOL job_refuses(HANDLE, HANDLE)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

HANDLE wait_for_script(const release& r, const wchar_t* pid_file)
{
    wait_until([&] { return !r.read(pid_file).empty(); });
    return OpenProcess(SYNCHRONIZE, FALSE, (DWORD)atol(r.read(pid_file).c_str()));
}

// A reader thread that cannot start, once the script runs: it takes hold of
// the script first (by the id it writes into script.pid), so that the test
// can see it ended.
const release* running_release;
HANDLE unread_script;
HANDLE no_thread_once_the_script_runs(setup_pipe* pipe)
{
    unread_script = wait_for_script(*running_release, L"script.pid");
    return no_thread(pipe);
}
}  // namespace

// When the job cannot take the script, cancelling and a reader that cannot
// start still end it, and the refusal is logged.
TEST_F(SetupWindow, AScriptTheJobRefusedIsStillEnded)
{
    release r;
    use_release(r);
    r.write(L"logs\\launcher.log", "");
    launcher_state.log_file = open_log_file(r.path(L"logs\\launcher.log").c_str());
    r.setup_script("pid script.pid\nsleep 120000");
    setup_seams.assign_to_job = job_refuses;

    ASSERT_EQ(start_setup(L""), 1);
    HANDLE script = wait_for_script(r, L"script.pid");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(processes_in_job(), 0u);
    end_setup_script();   // what Cancel does
    EXPECT_EQ(WaitForSingleObject(script, 10000), WAIT_OBJECT_0) << "the cancelled script still runs";
    CloseHandle(script);
    pump_until_ended();
    forget_setup_script();

    r.remove(L"script.pid");
    running_release = &r;
    unread_script = nullptr;
    setup_seams.start_reader_thread = no_thread_once_the_script_runs;
    EXPECT_EQ(start_setup(L""), 0);
    EXPECT_NE(unread_script, nullptr) << "the script never wrote its id";
    if (unread_script) {
        EXPECT_EQ(WaitForSingleObject(unread_script, 10000), WAIT_OBJECT_0) << "the unread script still runs";
        CloseHandle(unread_script);
    }
    CloseHandle(launcher_state.log_file);
    launcher_state.log_file = nullptr;
    EXPECT_TRUE(contains(r.log(), "the setup script could not be put into the job (Windows error 5); it is ended on "
                                  "its own"));
}

TEST_F(SetupWindow, BatchStartsReturn1000PlusTheStatusAndSetTheSamePath)
{
    release r;
    use_release(r);
    launcher_state.batch = 1;
    struct {
        const char* scenario;
        int result;
    } cases[] = {{"exit 3", 1003}, {"print @done\nexit 0", 1000}, {"exit 0xFFFFFC18", 0}};
    for (const auto& c : cases) {
        r.setup_script(c.scenario);
        EXPECT_EQ(start_setup(L""), c.result) << c.scenario;
        EXPECT_EQ(launcher_state.setup_running, 1) << c.scenario;   // set by every start that ran the script
    }
    EXPECT_TRUE(got.lines.empty()) << "batch runs post nothing";
    std::vector<std::vector<std::string>> calls = r.python_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(record_env(calls[0], "PATH"), record_env(calls[2], "PATH"));   // replaced, never appended to
}

namespace {
// The tokens that name the output pipe, in turn; the last one repeats.
std::vector<uint64_t> tokens;
size_t tokens_taken;
int scripted_token(uint64_t* token)
{
    *token = tokens[tokens_taken < tokens.size() ? tokens_taken : tokens.size() - 1];
    ++tokens_taken;
    return 1;
}

int no_token(uint64_t*)
{
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
}

// Another process that opens the client end of each pipe the launcher makes,
// for as many pipes as squats_left says, before the launcher's own open, and
// writes into it.
int squats_left;
std::vector<HANDLE> squatters;
HANDLE open_after_squatter(const wchar_t* name, SECURITY_ATTRIBUTES* attributes)
{
    if (squats_left > 0) {
        --squats_left;
        HANDLE squatter = CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(squatter, INVALID_HANDLE_VALUE) << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(squatter, "@error intruder\n", 16, &written, nullptr)) << GetLastError();
        squatters.push_back(squatter);
    }
    return CreateFileW(name, GENERIC_WRITE, 0, attributes, OPEN_EXISTING, 0, nullptr);
}

// A pipe made first under the name that the token gives the setup's output.
HANDLE squat(uint64_t token)
{
    wchar_t name[96];
    swprintf(name, 96, L"\\\\.\\pipe\\Lornvale Dizido setup %016llx", (unsigned long long)token);
    return CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE, PIPE_TYPE_BYTE, 1, 0, 0, 0,
                            nullptr);
}
}  // namespace

// A name already taken, or a pipe whose client end another process opened
// before the launcher, is passed over for the next token; that pipe is
// closed, so what its opener wrote never reaches the run and it can write no
// more. The start fails only when every try collides or the token source
// fails, before the script was started.
TEST_F(SetupWindow, ATakenPipeIsPassedOver)
{
    release r;
    use_release(r);
    r.setup_script("print @done\nexit 0");
    launcher_state.batch = 1;
    HANDLE squatter = squat(0x5eed);
    ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
    std::vector<uint64_t> fresh(16);
    for (size_t i = 0; i < fresh.size(); ++i)
        fresh[i] = 0x6000 + i;
    struct {
        const char* name;
        std::vector<uint64_t> tokens;
        int (*source)(uint64_t*);
        int squats;   // client ends opened first
        int result;
        size_t taken;
        const wchar_t* error;
    } cases[] = {
        {"first name taken", {0x5eed, 0x5eee}, scripted_token, 0, 1000, 2, L""},
        {"every name taken", {0x5eed}, scripted_token, 0, 0, 16, L"CreatePipe failed (231)"},
        {"first client end taken", {0x5f00, 0x5f01}, scripted_token, 1, 1000, 2, L""},
        {"every client end taken", fresh, scripted_token, 16, 0, 16, L"CreatePipe failed (231)"},
        {"no token", {}, no_token, 0, 0, 0, L"CreatePipe failed (31)"},
    };
    setup_seams.open_pipe_client = open_after_squatter;
    size_t runs = 0;
    for (const auto& c : cases) {
        tokens = c.tokens;
        tokens_taken = 0;
        squats_left = c.squats;
        squatters.clear();
        setup_seams.new_pipe_token = c.source;
        EXPECT_EQ(start_setup(L""), c.result) << c.name;
        EXPECT_EQ(tokens_taken, c.taken) << c.name;
        EXPECT_STREQ(launcher_state.error_text, c.error) << c.name;   // never "intruder"
        runs += c.result != 0;
        EXPECT_EQ(r.python_calls().size(), runs) << c.name;
        EXPECT_EQ(squatters.size(), (size_t)c.squats) << c.name;
        for (HANDLE h : squatters) {
            DWORD written = 0;
            EXPECT_FALSE(WriteFile(h, "@error intruder\n", 16, &written, nullptr)) << c.name << ": the pipe is open";
            CloseHandle(h);
        }
    }
    CloseHandle(squatter);
}

namespace {
object_dacl seen_dacl;

// Reads the DACL of the pipe's read end before the reader gets it.
HANDLE start_reader_after_reading_security(setup_pipe* pipe)
{
    seen_dacl = read_object_dacl(pipe->read_end);
    return CreateThread(nullptr, 0, setup_reader, pipe, 0, nullptr);
}
}  // namespace

// The output pipe grants our user everything and nobody else anything.
TEST_F(SetupWindow, TheOutputPipeIsOpenToTheUserAlone)
{
    release r;
    use_release(r);
    r.setup_script("print hello\nprint @done\nexit 0");
    seen_dacl = object_dacl();
    setup_seams.start_reader_thread = start_reader_after_reading_security;
    ASSERT_EQ(start_setup(L""), 1);
    pump_until_ended();
    EXPECT_EQ(got.lines, (std::vector<std::string>{"hello", "@done"}));
    ASSERT_TRUE(seen_dacl.read);
    expect_open_to_user_alone(seen_dacl, FILE_ALL_ACCESS);
}
