// What the setup's output lines show in the launcher window: the stage in
// the status label (window/status_announcer.h), the progress bar, and the
// output pane (window/output_pane.h). Main thread only.
#pragma once

// Applies one output line (handle_setup_line: the log and the line
// protocol) and keeps what it shows. That waits for show_setup_output
// or flush_setup_output: the newest stage and progress
// then go to their controls, and the output pane is brought up to date as
// its pacing says. A control that does not exist shows nothing.
void show_setup_line(const char* line);

// Applies a block of lines handed over by the reader (which logged them:
// setup/output_handover.h). The caller frees the block, and shows what the
// blocks of a slice brought with show_setup_output.
struct setup_lines;
void handle_setup_lines(const setup_lines* lines);

// The newest stage and progress to their controls, and the output pane
// brought up to date as its pacing says.
void show_setup_output();

// Brings the stage, the progress and the output pane up to date now: the run
// has ended.
void flush_setup_output();
