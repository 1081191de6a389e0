// The steps of a setup run that a test needs to steer: the token that names
// the output pipe (to make two names collide) and the open of its client end
// (to let another process take it first); those that can fail once the
// script was started: putting it into the job, allocating the record for the
// reader and starting the reader thread; and the reader's reads of the pipe
// (to have one succeed with no bytes, as a writer's write of nothing does on
// Windows, though Wine passes none on). They go through these pointers so
// that a test can steer them; the launcher never changes them.
#pragma once
#include "setup/setup_reader.h"
#include <stdint.h>

struct setup_start_seams {
    int (*new_pipe_token)(uint64_t* token);            // 0 with GetLastError() when there is none
    HANDLE (*open_pipe_client)(const wchar_t* name, SECURITY_ATTRIBUTES* attributes);   // CreateFileW for writing
    BOOL (*assign_to_job)(HANDLE job, HANDLE process); // FALSE with GetLastError() when refused
    setup_pipe* (*allocate_pipe)();                    // null when out of memory
    HANDLE (*start_reader_thread)(setup_pipe* pipe);   // null when no thread could start
    BOOL (*read_output)(HANDLE pipe, void* buffer, DWORD size, OVERLAPPED* overlapped);   // ReadFile, overlapped
};

extern setup_start_seams setup_seams;
