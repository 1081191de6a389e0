// Reading one setup run's output to its end.
#pragma once
#include <windows.h>

enum {
    setup_pipe_bytes = 65536,   // what the script can write ahead of the reader
};

// Handed by start_setup to setup_reader, which owns it from then on: the
// reader closes the three handles and frees the record.
struct setup_pipe {
    HANDLE read_end;     // our end of the output pipe, opened for overlapped reads (not inheritable)
    HANDLE read_done;    // manual-reset event of the reads on read_end
    HANDLE process;      // the setup script's process
};

// Reads the pipe and cuts lines, delivering each (batch: straight to
// handle_setup_line; else handed to the window, setup/output_handover.h),
// until the output ends or, once the script has exited, until what was
// written before has been read and whatever the script left running has
// been ended. Returns the script's exit status (1 when none can be read).
// Without batch it hands the window the run's end last. Also a thread start
// routine.
DWORD WINAPI setup_reader(void* record);
