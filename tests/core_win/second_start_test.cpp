// A second start's hand-over in process, under Wine, to a window of this
// test: what the window answered, or Windows' refusal of a message to a
// more elevated window (which Wine never gives), decides the status, the
// log lines and the box.
#include "crash/crash_marker.h"
#include "core/exit_status.h"
#include "claim/image_payload.h"
#include "core/launcher_state.h"
#include "claim/second_start.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>

namespace {

// What fake_send keeps and gives back: image_sent holds the last path it could read, while the
// other three are set by a test before the call and decide how the send appears to end.
std::wstring image_sent;
LRESULT send_result;
DWORD send_error;
DWORD_PTR window_answer;

// Has the shape of SendMessageTimeoutW and goes into hand_over_seams.send. Window, flags and time
// limit are ignored, so a "hung" window costs no waiting.
LRESULT WINAPI fake_send(HWND, UINT message, WPARAM, LPARAM data, UINT, UINT, PDWORD_PTR answer)
{
    const COPYDATASTRUCT* copy = (const COPYDATASTRUCT*)data;
    wchar_t path[MAX_PATH] = L"";
    uint32_t sender = 0;
    // The payload counts only if it unpacks as the real receiver's code would unpack it and names
    // this process as the sender, since the second start runs in process. Otherwise image_sent
    // stays as it was and the comparison in the test fails.
    if (message == WM_COPYDATA && read_image_payload(copy->dwData, copy->lpData, copy->cbData, &sender, path, MAX_PATH)
        && sender == GetCurrentProcessId())
        image_sent = path;
    *answer = window_answer;
    // Set last, so that no call above can overwrite the error that goes with a result of 0.
    SetLastError(send_error);
    return send_result;
}

// Answers every box of this process with OK and keeps the last one's text.
struct box_answerer {
    // Set by the destructor on the test's thread and polled by the worker, hence atomic.
    std::atomic<bool> stop{false};
    std::wstring text;
    std::thread thread;

    // Only a box's caption is asked for: the test's own window would have
    // to answer while its thread waits for this one.
    static BOOL CALLBACK find(HWND window, LPARAM found)
    {
        wchar_t name[16] = L"", caption[64] = L"";
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        GetClassNameW(window, name, 16);
        // #32770 is the window class of dialogs, message boxes included. The test's own STATIC
        // window drops out here, before its caption would be asked for.
        if (pid != GetCurrentProcessId() || wcscmp(name, L"#32770") != 0)
            return TRUE;
        GetWindowTextW(window, caption, 64);
        if (wcscmp(caption, L"Lornvale Dizido") != 0)
            return TRUE;
        *(HWND*)found = window;
        // FALSE ends the enumeration at the first match. EnumWindows then returns FALSE as well,
        // so the caller goes by the handle and not by the return value.
        return FALSE;
    }
    box_answerer()
    {
        thread = std::thread([this] {
            while (!stop) {
                HWND box = nullptr;
                EnumWindows(find, (LPARAM)&box);
                if (box) {
                    wchar_t said[512] = L"";
                    GetDlgItemTextW(box, 0xFFFF, said, 512);
                    // Kept before OK is posted: closing the box lets the tested call return, and
                    // the test reads the text right after that.
                    text = said;
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                }
                Sleep(50);
            }
        });
    }
    ~box_answerer()
    {
        // The order matters: without stop the join would wait forever, and destroying a thread
        // that was not joined ends the process.
        stop = true;
        thread.join();
    }
};

std::string read_all(const std::wstring& path)
{
    // Sharing for writing lets the log be opened even while a writer still holds it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    // At most 4096 bytes are read, enough for the few lines of one case. A missing or unreadable
    // file gives an empty string, which unstamped turns into no lines.
    std::string bytes(4096, '\0');
    DWORD n = 0;
    if (file == INVALID_HANDLE_VALUE || !ReadFile(file, &bytes[0], (DWORD)bytes.size(), &n, nullptr))
        n = 0;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    bytes.resize(n);
    return bytes;
}

// The log's lines without their "hh:mm:ss " stamps.
std::vector<std::string> unstamped(const std::string& log)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        // The stamp takes 9 characters, its space included. In "12:34:56 abc\n" at is 0 and end is
        // 12, so 3 characters from position 9 are kept: "abc".
        lines.push_back(log.substr(at + 9, end - at - 9));
    }
    return lines;
}

}  // namespace

TEST(SecondStart, WhatTheWindowAnsweredDecidesTheStatusTheLogAndTheBox)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"lv-second-start";
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring image = dir + L"\\disc.iso", log = dir + L"\\logs\\launcher.log";
    // The image stays empty, as the test compares only its path.
    CloseHandle(CreateFileW(image.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    wcscpy(launcher_state.install_dir, dir.c_str());
    launcher_state.batch = 0;
    HWND window = CreateWindowW(L"STATIC", L"launcher", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The record leads to this process and this window. The same process id is expected in the log
    // lines below.
    lock_record holder = {GetCurrentProcessId(), (uint64_t)(intptr_t)window};
    // The seams are shared by all tests of the process. They are swapped only after the ASSERT
    // above, whose early return would otherwise leave the fake in place.
    second_start_seams kept = hand_over_seams;
    hand_over_seams.send = fake_send;

    const std::string running = "another launcher runs from this folder (process " +
                                std::to_string(GetCurrentProcessId()) + ")";
    const std::wstring elevated = L"Lornvale Dizido runs as administrator and cannot take this disc image. Please "
                                  L"choose it in its window.";
    // A result of 1 means the message was delivered and answer counts; with 0 it failed and error
    // tells why. Only the refusal for rights brings a box and a second log line; a timeout is
    // logged like an answer of FALSE. In the last case the fake would answer TRUE, yet the status
    // is a failure because there was no image to hand over.
    const struct {
        const char* name;
        bool given;
        LRESULT result;
        DWORD error;
        DWORD_PTR answer;
        DWORD status;
        std::vector<std::string> logged;
        std::wstring box;
    } cases[] = {
        {"taken", true, 1, 0, TRUE, exit_ok,
         {running + "; it took the disc image, and its window was brought to the front"}, L""},
        {"not waiting for one", true, 1, 0, FALSE, exit_failure, {running + "; its window was brought to the front"},
         L""},
        {"taken, but its run could not start", true, 1, 0, image_answer_run_not_started, exit_failure,
         {running + "; it could not start a run with the disc image, and its window was brought to the front"}, L""},
        {"refused by Windows: the window runs as administrator", true, 0, ERROR_ACCESS_DENIED, 0, exit_failure,
         {running + "; as administrator it could not take the disc image; its window was brought to the front",
          "message: Lornvale Dizido runs as administrator and cannot take this disc image. Please choose it in its "
          "window."},
         elevated},
        {"hung", true, 0, ERROR_TIMEOUT, 0, exit_failure, {running + "; its window was brought to the front"}, L""},
        {"no image given", false, 1, 0, TRUE, exit_failure, {running + "; its window was brought to the front"},
         L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a log, so that the comparison sees its own lines only. The
        // first time there may be nothing to delete, which does no harm.
        DeleteFileW(log.c_str());
        image_sent.clear();
        send_result = c.result;
        send_error = c.error;
        window_answer = c.answer;
        wcscpy(launcher_state.iso_path, c.given ? L"disc.iso" : L"");
        SetCurrentDirectoryW(dir.c_str());   // a relative path goes over as a full one
        DWORD status = 77;
        std::wstring box;
        {
            // Must run before the call: a box would block hand_over_to until someone answers it.
            // The inner scope stops the thread again before the results are checked.
            box_answerer boxes;
            status = hand_over_to(&holder);
            box = boxes.text;
        }
        EXPECT_EQ(status, c.status);
        // "disc.iso" has to arrive as the full path in dir, which is image. Without a given image
        // nothing may have been sent, so the cleared string must still be empty.
        EXPECT_EQ(image_sent, c.given ? image : L"");
        EXPECT_EQ(unstamped(read_all(log)), c.logged);
        EXPECT_EQ(box, c.box);
    }
    hand_over_seams = kept;
    DestroyWindow(window);
    // Windows does not remove a directory that is a process's current one, so the test leaves it
    // first. RemoveDirectoryW also takes only empty folders: files go first, then logs, then dir.
    SetCurrentDirectoryW(temp);
    DeleteFileW(log.c_str());
    RemoveDirectoryW((dir + L"\\logs").c_str());
    DeleteFileW(image.c_str());
    RemoveDirectoryW(dir.c_str());
}

// A folder whose lock is held by a launcher that its record does not lead
// to: nothing is handed over, the player is told (not with --batch), and the
// log says why.
TEST(SecondStart, AHolderThatCannotBeReachedStillKeepsTheStartOut)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"lv-second-start-refused";
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring log = dir + L"\\logs\\launcher.log";
    wcscpy(launcher_state.install_dir, dir.c_str());
    // An image is given, so that an empty image_sent at the end shows that it was held back, not
    // that there was none.
    wcscpy(launcher_state.iso_path, L"disc.iso");
    image_sent.clear();
    second_start_seams kept = hand_over_seams;
    hand_over_seams.send = fake_send;
    const std::vector<std::string> logged = {
        "another launcher runs from this folder: launcher.lock is locked, but its record names no live launcher; "
        "nothing was handed over",
        "message: Lornvale Dizido is already running from this folder."};
    // Both rounds expect the same status and the same two log lines. With batch the message is
    // still logged, only its box is left out.
    for (int batch : {0, 1}) {
        SCOPED_TRACE(batch ? "--batch" : "window");
        DeleteFileW(log.c_str());
        launcher_state.batch = batch;
        DWORD status = 77;
        std::wstring box;
        {
            box_answerer boxes;
            status = refuse_second_start(L"launcher.lock is locked, but its record names no live launcher");
            box = boxes.text;
        }
        EXPECT_EQ(status, (DWORD)exit_failure);
        EXPECT_EQ(unstamped(read_all(log)), logged);
        EXPECT_EQ(box, batch ? L"" : L"Lornvale Dizido is already running from this folder.");
    }
    EXPECT_EQ(image_sent, L"");
    hand_over_seams = kept;
    // launcher_state outlives the test, so the image is taken out again for whatever runs next.
    launcher_state.iso_path[0] = L'\0';
    DeleteFileW(log.c_str());
    RemoveDirectoryW((dir + L"\\logs").c_str());
    RemoveDirectoryW(dir.c_str());
}

// The launcher crashes while a second start hands its disc image over: its
// window's thread takes no messages any more, and the crash report
// publishes the crash. The hand-over is given up as soon as that shows,
// not at its 10 s limit, and the second start says what it found.
TEST(SecondStart, GivesUpAHandOverWhenTheLauncherCrashes)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"lv-second-start-crash";
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring log = dir + L"\\logs\\launcher.log";
    wcscpy(launcher_state.install_dir, dir.c_str());
    wcscpy(launcher_state.iso_path, L"disc.iso");
    // Set anew, as the loop of the test above ends with batch at 1.
    launcher_state.batch = 0;

    // The launcher's window, on a thread that stops taking messages.
    HANDLE go_on = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> window{nullptr};
    std::thread launcher([&] {
        // Created on this thread because a window's messages are handled by the thread that made
        // it. As it then only waits, a message sent from the test's thread gets no answer.
        window = CreateWindowW(L"STATIC", L"launcher", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
        WaitForSingleObject(go_on, INFINITE);
        // Only the thread that created a window can destroy it, so this cannot move to the end of
        // the test.
        DestroyWindow(window);
    });
    while (!window)
        Sleep(10);

    // The crash report's part: the dump is still being written.
    wchar_t name[crash_marker_name_chars];
    // The name is made from the same process id that the holder's record carries.
    crash_marker_name(name, GetCurrentProcessId());
    HANDLE section = nullptr;
    std::thread crash([&] {
        // The delay gives the hand-over time to begin, so that the crash shows up while it is
        // already waiting for the window.
        Sleep(300);
        // Backed by the page file, not by a file on disk. The named section lives as long as a
        // handle or view is open, so the handle is kept past the unmapping below and closed only
        // after the checks.
        section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(crash_marker), name);
        auto* marker = (crash_marker*)MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0);
        marker->box_thread = GetCurrentThreadId();
        marker->mark = crash_marker_mark;
        UnmapViewOfFile(marker);
    });

    lock_record holder = {GetCurrentProcessId(), (uint64_t)(intptr_t)window.load()};
    DWORD started = GetTickCount();
    // No fake here: the send is the one hand_over_seams holds by default, which is why the other
    // tests put it back.
    DWORD status = hand_over_to(&holder);
    DWORD took = GetTickCount() - started;
    // The thread writes section, so it has to be finished before the handle is used or closed.
    crash.join();
    EXPECT_EQ(status, exit_failure);
    // The crash is published after about 300 ms. Half of the 10 s limit leaves room for a slow
    // machine and still tells giving up early from waiting to the end.
    EXPECT_LT(took, 5000u) << "the hand-over waited for its time limit";
    EXPECT_EQ(unstamped(read_all(log)),
              std::vector<std::string>{"another launcher runs from this folder (process " +
                                       std::to_string(GetCurrentProcessId()) +
                                       "), but it crashed; its crash report is still being written"});

    CloseHandle(section);
    // Signalled before the join, which would otherwise never return. The event is closed only once
    // the thread no longer waits on it.
    SetEvent(go_on);
    launcher.join();
    CloseHandle(go_on);
    launcher_state.iso_path[0] = L'\0';
    DeleteFileW(log.c_str());
    RemoveDirectoryW((dir + L"\\logs").c_str());
    RemoveDirectoryW(dir.c_str());
}

// The launcher's window is minimized and its thread stalled (busy, or in a
// long call): the second start brings it forward without waiting for that
// thread, and ends while the stall still lasts.
TEST(SecondStart, NeverWaitsForAStalledWindow)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"lv-second-start-stalled";
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring log = dir + L"\\logs\\launcher.log";
    wcscpy(launcher_state.install_dir, dir.c_str());
    launcher_state.iso_path[0] = L'\0';
    launcher_state.batch = 0;

    std::atomic<HWND> window{nullptr};
    std::atomic<bool> stalled{true};
    std::thread launcher([&] {
        HWND w = CreateWindowW(L"STATIC", L"launcher", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
        ShowWindow(w, SW_SHOWMINIMIZED);
        window = w;
        Sleep(8000);   // takes no message meanwhile
        stalled = false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        DestroyWindow(w);
    });
    while (!window)
        Sleep(10);
    ASSERT_TRUE(IsIconic(window));

    lock_record holder = {GetCurrentProcessId(), (uint64_t)(intptr_t)window.load()};
    DWORD status = hand_over_to(&holder);
    bool returned_during_stall = stalled;
    launcher.join();
    EXPECT_TRUE(returned_during_stall) << "the second start waited for the window's thread";
    EXPECT_EQ(status, exit_failure);
    EXPECT_EQ(unstamped(read_all(log)),
              std::vector<std::string>{"another launcher runs from this folder (process " +
                                       std::to_string(GetCurrentProcessId()) + "); its window was brought to the front"});
    DeleteFileW(log.c_str());
    RemoveDirectoryW((dir + L"\\logs").c_str());
    RemoveDirectoryW(dir.c_str());
}
