#include "setup/output_handover.h"
#include "core/launcher_state.h"
#include "setup/post_retry.h"
#include "setup/setup_messages.h"
#include <stdlib.h>

BOOL(WINAPI* post_wake_up)(HWND, UINT, WPARAM, LPARAM) = PostMessageW;

static SRWLOCK queue_lock = SRWLOCK_INIT;
static output_queue queue;

static int post_to_window(void*, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // A null window would mean this thread's own queue.
    return launcher_state.main_window &&
           post_wake_up(launcher_state.main_window, message, (WPARAM)wparam, (LPARAM)lparam);
}

static int window_alive(void*)
{
    return IsWindow(launcher_state.main_window);
}

static void pause_for(void*, unsigned ms)
{
    Sleep(ms);
}

static const post_channel window_channel = {nullptr, post_to_window, window_alive, pause_for};

// Queues a block of lines, or the end when lines is null, waiting while the
// queue is full and the window lives; then wakes the window when no wake-up
// is on its way. Returns 0 when nothing was queued (the window is gone).
static int hand_over(setup_lines* lines, DWORD status)
{
    queue_result result;
    for (unsigned refusals = 0;; ++refusals) {
        AcquireSRWLockExclusive(&queue_lock);
        result = lines ? queue_lines(&queue, lines) : queue_end(&queue, status);
        ReleaseSRWLockExclusive(&queue_lock);
        if (result != queue_full)
            break;
        if (!window_alive(nullptr))
            return 0;
        Sleep(post_pause_ms(refusals));   // the window takes blocks as it goes
    }
    if (result == queue_closed)
        return 0;
    // Once queued, the item is the window's, whether or not this post gets
    // through: the window frees what waits when it goes.
    if (result == queue_taken_wake)
        post_until_taken(&window_channel, WM_SETUP_LINE, 0, 0);
    return 1;
}

void post_lines(line_block* lines)
{
    if (lines->count == 0)
        return;
    setup_lines* copy = block_copy(lines);
    for (unsigned refusals = 0; !copy && window_alive(nullptr); ++refusals) {
        Sleep(post_pause_ms(refusals));   // the window frees earlier blocks as it goes
        copy = block_copy(lines);
    }
    if (copy && !hand_over(copy, 0))
        free(copy);
    block_begin(lines);
}

void post_end(DWORD status)
{
    hand_over(nullptr, status);
}

void open_setup_output()
{
    AcquireSRWLockExclusive(&queue_lock);
    queue_close(&queue);   // nothing of an earlier window survives
    queue_open(&queue);
    ReleaseSRWLockExclusive(&queue_lock);
}

void close_setup_output()
{
    AcquireSRWLockExclusive(&queue_lock);
    queue_close(&queue);
    ReleaseSRWLockExclusive(&queue_lock);
}

queue_item take_setup_output()
{
    AcquireSRWLockExclusive(&queue_lock);
    queue_item item = queue_take(&queue);
    ReleaseSRWLockExclusive(&queue_lock);
    return item;
}

int setup_lines_waiting()
{
    AcquireSRWLockShared(&queue_lock);
    int waiting = queue_lines_waiting(&queue);
    ReleaseSRWLockShared(&queue_lock);
    return waiting;
}
