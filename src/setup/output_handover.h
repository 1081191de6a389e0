// The setup output's way from the reader thread to the launcher window: one
// queue (setup/output_queue.h) for the process, guarded by a lock, and a
// wake-up message that carries nothing (WM_SETUP_LINE, wParam and lParam 0),
// posted only when none is on its way. The window takes what waits when it
// comes; a wake-up that finds nothing does nothing.
#pragma once
#include "setup/line_block.h"
#include "setup/output_queue.h"
#include <windows.h>

// Reader thread, window mode.
// The lines of one read go to the window; the block is emptied. While the
// queue is full the reader waits. Lines are dropped only once the window
// is gone.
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
