// The two messages the setup reader thread posts to the launcher window.
#pragma once
#include <windows.h>

// wParam 0; lParam the output lines that one read completed (UTF-8, each
// zero-terminated, no CR or LF), as a setup_lines heap block (setup/line_block.h)
// that the receiver hands to handle_setup_lines and then frees with free().
#define WM_SETUP_LINE (WM_APP + 1)
// wParam the script's exit status (unsigned 32 bits); lParam 0. Posted once,
// after the script has exited and after the run's last WM_SETUP_LINE.
#define WM_SETUP_ENDED (WM_APP + 2)
