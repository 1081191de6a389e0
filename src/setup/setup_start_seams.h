// The steps of start_setup that a test needs to steer: the token that names
// the output pipe (to make two names collide), and those that can fail once
// the script was started: putting it into the job, allocating the record for
// the reader and starting the reader thread. They go through these pointers
// so that a test can make them fail; the launcher never changes them.
#pragma once
#include "setup/setup_reader.h"
#include <stdint.h>

struct setup_start_seams {
    int (*new_pipe_token)(uint64_t* token);            // 0 with GetLastError() when there is none
    BOOL (*assign_to_job)(HANDLE job, HANDLE process); // FALSE with GetLastError() when refused
    setup_pipe* (*allocate_pipe)();                    // null when out of memory
    HANDLE (*start_reader_thread)(setup_pipe* pipe);   // null when no thread could start
};

extern setup_start_seams setup_seams;
