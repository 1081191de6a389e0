// Running the release's setup script and reading its output.
#pragma once
#include <windows.h>

// Starts one run of the setup script, with --iso when iso_path is not empty.
// Returns 0 when the script was not started (reason in error_text); in window
// mode 1 once the script and its reader thread run; with --batch 1000 plus
// the script's exit status (32-bit, wrapping) after it has ended.
int start_setup(const wchar_t* iso_path);

// Applies one output line (UTF-8, zero-terminated, no CR or LF): logs it and
// follows the line protocol. Main thread only.
void handle_setup_line(const char* line);
