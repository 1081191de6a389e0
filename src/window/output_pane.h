// The launcher window's output pane: the setup's shown lines, kept exactly in
// memory (window/pane_content.h) and brought into the control now and then, so
// that the window keeps answering under a flood and keeps up once it pauses.
// Main thread only.
#pragma once
#include <windows.h>

// Adds one shown line (its pane text) to the pane of control; a new control
// starts empty. The control itself is not touched.
void pane_show_line(HWND control, const wchar_t* text);

// Brings the control up to date with the lines added so far when it is due:
// the newest lines once it has rested after its last update (and, while more
// lines wait for the window, lagged for pane_least_lag_ms), or once the
// output has paused; the whole text after a pause. Caught up before then, it
// sets the window's timer pane_timer_id, on which the window calls
// on_pane_timer.
void show_output_pane();
enum { pane_timer_id = 0x7E01 };
void on_pane_timer();

// Brings the control up to date now.
void flush_output_pane();

// An update of the control goes in steps (pieces of its text, its frame, its
// rows), and between them the window answers the messages sent to it from
// other threads and processes (PeekMessage with PM_QS_SENDMESSAGE); when one
// of those comes back here, the update in progress finishes first, the
// whole text after it when flush_output_pane asked for that.
