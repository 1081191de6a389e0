#include "setup/setup_job.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "setup/setup_start_seams.h"

void end_setup_script()
{
    if (launcher_state.setup_job)
        TerminateJobObject(launcher_state.setup_job, 1);
    if (launcher_state.setup_loose_process)
        TerminateProcess(launcher_state.setup_loose_process, 1);
}

void forget_setup_script()
{
    if (launcher_state.setup_loose_process) {
        CloseHandle(launcher_state.setup_loose_process);
        launcher_state.setup_loose_process = nullptr;
    }
}

// Puts the suspended script into setup_job. When the job cannot take it (or
// there is none), a handle to it is kept so that it can still be ended.
void bind_setup_script(HANDLE process)
{
    forget_setup_script();
    if (launcher_state.setup_job) {
        if (setup_seams.assign_to_job(launcher_state.setup_job, process))
            return;
        log_printf(L"the setup script could not be put into the job (Windows error %lu); it is ended on its own",
                   GetLastError());
    }
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &launcher_state.setup_loose_process,
                         PROCESS_TERMINATE | SYNCHRONIZE, FALSE, 0))
        launcher_state.setup_loose_process = nullptr;
}

// Ends a script whose output nobody will read, with everything it started.
void stop_unread_script(HANDLE process)
{
    end_setup_script();
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    forget_setup_script();
}
