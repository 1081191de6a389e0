#include "core/launcher_main.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // The command line and show state are read by the launcher itself.
    return launcher_main(instance);
}
