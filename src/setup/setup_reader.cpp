#include "setup/setup_reader.h"
#include "core/launcher_state.h"
#include "setup/line_block.h"
#include "setup/line_cutter.h"
#include "setup/post_retry.h"
#include "setup/setup_messages.h"
#include "setup/setup_runner.h"
#include <stdlib.h>
#include <string.h>

enum { post_retry_pause_ms = 10 };

static post_outcome post_to_window(void*, unsigned message, uintptr_t wparam, void* lparam)
{
    if (!launcher_state.main_window)
        return post_refused;   // a null window would mean this thread's own queue
    if (PostMessageW(launcher_state.main_window, message, (WPARAM)wparam, (LPARAM)lparam))
        return post_sent;
    // A full queue (Windows allows 10,000 posted messages) empties as the
    // window works; anything else will not get better by waiting.
    return GetLastError() == ERROR_NOT_ENOUGH_QUOTA ? post_busy : post_refused;
}

static int window_alive(void*)
{
    return IsWindow(launcher_state.main_window);
}

static void pause_briefly(void*)
{
    Sleep(post_retry_pause_ms);
}

static const post_channel window_channel = {nullptr, post_to_window, window_alive, pause_briefly};

// Window mode: the lines that one read completed go to the window as one
// heap block, which belongs to the window once posted and stays ours to free
// when it could not be.
static void post_lines(line_block* lines)
{
    if (lines->count == 0)
        return;
    setup_lines* copy = block_copy(lines);
    while (!copy && IsWindow(launcher_state.main_window)) {
        Sleep(post_retry_pause_ms);   // the window frees earlier blocks as it goes
        copy = block_copy(lines);
    }
    if (copy && !post_until_taken(&window_channel, WM_SETUP_LINE, 0, copy))
        free(copy);
    block_begin(lines);
}

static void gather_line(void* context, const char* line, size_t)
{
    line_block* lines = (line_block*)context;
    if (!block_add(lines, line)) {   // cannot happen with one read's lines; never drop one
        post_lines(lines);
        block_add(lines, line);
    }
}

static void handle_line_here(void*, const char* line, size_t)
{
    handle_setup_line(line);
}

DWORD WINAPI setup_reader(void* record)
{
    setup_pipe* pipe = (setup_pipe*)record;
    line_sink sink = launcher_state.batch ? handle_line_here : gather_line;
    line_block lines;   // window mode: what one read completed
    block_begin(&lines);

    line_cutter cutter;
    cutter_begin(&cutter);
    char block[setup_read_bytes];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(pipe->read_end, block, sizeof block, &got, nullptr) || got == 0)
            break;   // every holder of the write end has closed it, or the pipe broke
        cutter_feed(&cutter, block, got, sink, &lines);
        post_lines(&lines);
    }
    cutter_finish(&cutter, sink, &lines);
    post_lines(&lines);

    WaitForSingleObject(pipe->process, INFINITE);
    DWORD status = 0;
    if (!GetExitCodeProcess(pipe->process, &status))
        status = 1;
    CloseHandle(pipe->read_end);
    CloseHandle(pipe->process);
    if (!launcher_state.batch)
        post_until_taken(&window_channel, WM_SETUP_ENDED, status, nullptr);
    free(pipe);
    return status;
}
