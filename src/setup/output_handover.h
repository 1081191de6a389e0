// The setup output's way from the reader thread to the launcher window: one
// queue (setup/output_queue.h) for the process, guarded by a lock, and a
// wake-up message that carries nothing (WM_SETUP_OUTPUT_WAITING, wParam and
// lParam 0), posted only when none is on its way. The window takes what waits when it
// comes; a wake-up that finds nothing does nothing.
#pragma once
#include "setup/line_block.h"
#include "setup/output_queue.h"
#include <windows.h>

// Reader thread, window mode.
enum handover_result {
    handover_taken,   // the window has the lines; the block is emptied
    handover_full,    // its queue is full: offer them again once it has taken some
    handover_gone,    // the window is gone: the lines are dropped, the block emptied
};
// Offers the lines of one read to the window, without waiting. The lines
// not yet logged go into the launcher log first (log_setup_lines).
handover_result offer_lines(line_block* lines);
// The same, waiting while the queue is full and the window lives.
void post_lines(line_block* lines);
// The run's end, after every line of the run.
void post_end(DWORD status);

// Main thread.
// The window exists: output is queued for it from now on.
void open_setup_output();
// The window goes: whatever still waits is freed, and later output with it.
void close_setup_output();
// The oldest waiting item: a block of lines (the caller frees it), the run's
// end, or nothing.
queue_item take_setup_output();
// Whether a block of lines waits.
int setup_lines_waiting();

// How the wake-up is posted: PostMessageW. A test can make it refuse.
extern BOOL(WINAPI* post_wake_up)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
