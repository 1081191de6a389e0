// Applying the setup script's output lines: the launcher log, the line
// protocol, and what the window shows of them.
#pragma once

// Applies one output line (UTF-8, zero-terminated, no CR or LF): logs it and
// follows the line protocol. What it shows in the window waits for the end
// of its block (handle_setup_lines) or flush_setup_output: the newest stage
// and progress then go to their controls, and the output pane is brought up
// to date as its pacing says (window/output_pane.h). Main thread only.
void handle_setup_line(const char* line);

// Applies a block of lines handed over by the reader, then shows them. The
// caller frees the block.
struct setup_lines;
void handle_setup_lines(const setup_lines* lines);

// Brings the stage, the progress and the output pane up to date now: the run
// has ended.
void flush_setup_output();
