// Asking Windows not to sleep while a setup script runs. The request
// belongs to the calling thread: make both calls on the main thread.
#pragma once
#include <windows.h>

// Asks when a run starts (running 1), clears the request when it ends (0),
// however it ended. Repeated calls with the same value change nothing.
void keep_awake_for_setup(int running);

// The one system call, through a pointer so that a test can see it; the
// launcher never changes it.
struct keep_awake_seams {
    EXECUTION_STATE (WINAPI* set_thread_execution_state)(EXECUTION_STATE flags);
};
extern keep_awake_seams awake_seams;
