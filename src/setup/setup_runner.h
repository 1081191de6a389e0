// Running the release's setup script and reading its output.
#pragma once
#include <windows.h>

// Starts one run of the setup script, with --iso when iso_path is not empty.
// Returns 0 when the script was not started (reason in error_text); in window
// mode 1 once the script and its reader thread run; with --batch 1000 plus
// the script's exit status (32-bit, wrapping) after it has ended.
int start_setup(const wchar_t* iso_path);

// Ends the running setup script and everything it started: through
// setup_job, and directly when the job could not take it. Main thread.
void end_setup_script();

// Lets go of the script of a run whose end has arrived. Main thread.
void forget_setup_script();

// Applies one output line (UTF-8, zero-terminated, no CR or LF): logs it and
// follows the line protocol. What it shows in the window waits for the end
// of its block (handle_setup_lines) or flush_setup_output: the newest stage
// and progress then go to their controls, and the pane is paced as
// show_setup_output says. Main thread only.
void handle_setup_line(const char* line);

// Applies a block of lines handed over by the reader, then
// show_setup_output. The caller frees the block.
struct setup_lines;
void handle_setup_lines(const setup_lines* lines);

// Brings the output pane up to date with the lines handled so far when it is
// due (setup/pane_batch.h): the newest lines once it has rested after its
// last update (and, while more lines wait for the window, lagged for
// pane_batch_interval_ms), or once the output has paused; the whole text
// after a pause. Caught up before then, it sets the window's timer
// pane_timer_id, on which the window calls on_pane_timer.
void show_setup_output();
enum { pane_timer_id = 0x7E01 };
void on_pane_timer();

// Brings the stage, the progress and the output pane up to date now: the run
// has ended.
void flush_setup_output();
