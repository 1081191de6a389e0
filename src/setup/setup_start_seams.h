// The steps of start_setup that can fail once the script was started:
// putting it into the job, allocating the record for the reader and starting
// the reader thread. They go through these pointers so that a test can make
// them fail; the launcher never changes them.
#pragma once
#include "setup/setup_reader.h"

struct setup_start_seams {
    BOOL (*assign_to_job)(HANDLE job, HANDLE process); // FALSE with GetLastError() when refused
    setup_pipe* (*allocate_pipe)();                    // null when out of memory
    HANDLE (*start_reader_thread)(setup_pipe* pipe);   // null when no thread could start
};

extern setup_start_seams setup_seams;
