// Reading one setup run's output to its end.
#pragma once
#include <windows.h>

// Handed by start_setup to setup_reader, which owns it from then on: the
// reader closes both handles and frees the record.
struct setup_pipe {
    HANDLE read_end;   // read end of the output pipe (not inheritable)
    HANDLE process;    // the setup script's process
};

// Reads the pipe to its end, cuts lines and delivers each (batch: straight
// to handle_setup_line; else handed to the window, setup/output_handover.h),
// waits for the script and returns its exit status (1 when none can be read).
// Without batch it hands the window the run's end last. Also a thread start
// routine.
DWORD WINAPI setup_reader(void* record);
