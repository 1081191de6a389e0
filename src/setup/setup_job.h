// How the launcher holds the setup script: in setup_job, so that it and
// everything it starts end with the launcher or on cancel; or, when the job
// cannot take it, by a handle of its own (setup_loose_process). Main thread.
#pragma once
#include <windows.h>

// Puts the suspended script into setup_job. When the job cannot take it (or
// there is none), a handle to it is kept so that it can still be ended.
void bind_setup_script(HANDLE process);

// Ends the running setup script and everything it started: through
// setup_job, and directly when the job could not take it.
void end_setup_script();

// Lets go of the script of a run whose end has arrived.
void forget_setup_script();

// Ends a script whose output nobody will read, with everything it started.
void stop_unread_script(HANDLE process);
