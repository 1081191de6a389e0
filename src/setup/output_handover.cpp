#include "setup/output_handover.h"
#include "core/launcher_state.h"
#include "setup/line_handling.h"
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

static int queue_locked(setup_lines* lines, DWORD status, queue_result* result)
{
    AcquireSRWLockExclusive(&queue_lock);
    *result = lines ? queue_lines(&queue, lines) : queue_end(&queue, status);
    ReleaseSRWLockExclusive(&queue_lock);
    // Closed counts as settled: only a full queue is worth another try, and the caller tells the
    // rest apart by *result.
    return *result != queue_full;
}

// Once queued, an item is the window's, whether or not this post gets
// through: the window frees what waits when it goes.
static void wake_window(queue_result result)
{
    if (result == queue_taken_wake)
        post_until_taken(&window_channel, WM_SETUP_OUTPUT_WAITING, 0, 0);
}

// Every line is in the log before the window may have it, once, however
// often a full queue makes the reader offer it.
static void log_new_lines(line_block* lines)
{
    log_cursor fresh = {lines->bytes + lines->logged_used, lines->count - lines->logged};
    log_setup_lines(&fresh);
    lines->logged = lines->count;
    lines->logged_used = lines->used;
}

handover_result offer_lines(line_block* lines)
{
    if (lines->count == 0)
        return handover_taken;
    log_new_lines(lines);
    setup_lines* copy = block_copy(lines);
    queue_result result = queue_full;   // no copy: the window frees earlier blocks as it goes
    if (copy) {
        queue_locked(copy, 0, &result);
        if (result == queue_full || result == queue_closed)
            free(copy);
    }
    if (result == queue_full && window_alive(nullptr))
        return handover_full;
    block_begin(lines);
    if (result == queue_full || result == queue_closed)
        return handover_gone;
    wake_window(result);
    return handover_taken;
}

void post_lines(line_block* lines)
{
    for (unsigned refusals = 0; offer_lines(lines) == handover_full; ++refusals)
        Sleep(post_pause_ms(refusals));
}

void post_end(DWORD status)
{
    queue_result result;
    // The end is refused only while an earlier end still waits to be taken; no number of waiting
    // blocks holds it back.
    for (unsigned refusals = 0; !queue_locked(nullptr, status, &result); ++refusals) {
        if (!window_alive(nullptr))
            return;
        Sleep(post_pause_ms(refusals));
    }
    wake_window(result);
}

void open_setup_output()
{
    AcquireSRWLockExclusive(&queue_lock);
    // Must come before queue_open, which overwrites the list pointers and would leak the blocks
    // still linked there.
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
