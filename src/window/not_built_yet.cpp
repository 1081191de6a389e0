// Placeholder until the launcher window lands: the window cannot be created.
#include "window/launcher_window.h"

int run_setup_window(HINSTANCE) { return 0; }
