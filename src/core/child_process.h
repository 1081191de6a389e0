// What the launcher's two children (the setup script and the game) share:
// standard input from NUL and one handle for both output streams.
#pragma once
#include <windows.h>

// NUL opened for reading, inheritable: a child's standard input.
// INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE open_nul_input();

// Startup information that hands the child input, and output as both its
// standard output and standard error.
STARTUPINFOW child_startup(HANDLE input, HANDLE output);
