#include "core/launcher_main.h"
#include "setup/setup_job.h"

// The C runtime's start-up calls this and ends the process with the status.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int status = launcher_main(instance);
    // A setup script that the job could not take does not end with us by itself.
    end_setup_script();
    return status;
}
