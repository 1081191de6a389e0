#include "core/image_base.h"
#include "core/launcher_main.h"
#include "setup/setup_job.h"

// The process starts here (cmake/windows.cmake names it as the entry), not in
// the toolchain's C runtime start-up: the launcher has no static constructors
// or destructors, reads its command line and show state itself, and installs
// its own crash report; msvcrt.dll readies itself when it loads. What is left
// is the status, handed to ExitProcess.
extern "C" void lornvale_start()
{
    int status = launcher_main((HINSTANCE)&__ImageBase);
    // A setup script that the job could not take does not end with us by itself.
    end_setup_script();
    ExitProcess((UINT)status);
}
