#include "core/launcher_main.h"
#include "setup/setup_job.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // The command line and show state are read by the launcher itself.
    int status = launcher_main(instance);
    // A setup script that the job could not take does not end with us by itself.
    end_setup_script();
    return status;
}
