// The first-start window.
#pragma once
#include <windows.h>

// Shows the launcher window, starts the first setup run with iso_path and runs
// the message loop until the window is destroyed. Returns 0 when the window
// cannot be created, else 1; setup_done then tells whether to go on.
int run_setup_window(HINSTANCE instance);

// The window procedure of the launcher window's class.
LRESULT CALLBACK launcher_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
