// The first-start window.
#pragma once
#include <windows.h>

// Shows the launcher window, starts the first setup run with iso_path and runs
// the message loop until the window is destroyed. Returns 0 when the window
// cannot be created, else 1; setup_done then tells whether to go on.
int run_setup_window(HINSTANCE instance);

// Registers the class and creates the launcher window, not yet shown, in
// the reading direction of the language in use and sized to hold its texts
// (at least the fixed size at the system's DPI). Null when it cannot be
// created.
HWND create_launcher_window(HINSTANCE instance);

// The window procedure of the launcher window's class.
LRESULT CALLBACK launcher_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
