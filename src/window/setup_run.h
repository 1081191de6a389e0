// A setup run as the launcher window lives it: its start, what follows it
// (the buttons, the taskbar button, the keep-awake request, the end of the
// session held), its output, its end and its failures. The window procedure
// calls these from its handlers. Main thread only.
#pragma once
#include <windows.h>
#include <shellapi.h>

// The first run, with the disc image of the command line, once the window
// shows. A start that fails is told in a box.
void start_first_run();

// Choose: the open-file dialog, then a run with the image chosen. Nothing
// while a disc image may not start a run (during one, while the renderer of
// a successful one is chosen, or while a box is up).
void choose_image_and_start();

// WM_DROPFILES: a run with the one file dropped from Explorer, when the
// window takes an image now. The drop is finished either way.
void start_with_dropped_image(HWND window, HDROP drop);

// WM_COPYDATA: a run with the disc image handed over by a second start from
// this folder, when the window takes an image now. Returns the answer of
// claim/image_payload.h: image_answer_run_started only once the run has
// started (a start that failed is told in a box after the answer).
LRESULT start_with_handed_image(HWND window, const COPYDATASTRUCT* copy);

// A wake-up from the reader (or anyone: it carries nothing): the setup output
// that waits, taken a slice at a time, and the run's end with its outcome.
// May destroy the window (a good run, the game to start).
void take_waiting_setup_output(HWND window);

// The player chose to stop the build: a run still under way is ended, and
// does not count as done. A run that has ended keeps its outcome.
void cancel_run();

// A failure that came while another box was up, shown now that it is
// answered.
void show_held_failure();
