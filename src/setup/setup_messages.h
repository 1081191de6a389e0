// The two messages the setup reader thread posts to the launcher window.
#pragma once
#include <windows.h>

// wParam 0; lParam one output line: UTF-8, zero-terminated, no CR or LF, in
// a heap block (_strdup) that the receiver frees with free() after handling it.
#define WM_SETUP_LINE (WM_APP + 1)
// wParam the script's exit status (unsigned 32 bits); lParam 0. Posted once,
// after the script has exited and after the run's last WM_SETUP_LINE.
#define WM_SETUP_ENDED (WM_APP + 2)
