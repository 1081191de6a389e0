// Starting one run of the release's setup script: its output goes to
// setup_reader (setup/setup_reader.h).
#pragma once
#include "core/launcher_state.h"
#include <windows.h>

// Starts one run of the setup script, with --iso when iso_path is not empty.
// Returns 0 when the script was not started (reason in error_text); in window
// mode 1 once the script and its reader thread run; with --batch 1000 plus
// the script's exit status (32-bit, wrapping) after it has ended.
int start_setup(const wchar_t* iso_path);

// The reason of the last failure as the player reads it (error_shown, else
// error_text).
inline const wchar_t* shown_error_text()
{
    return launcher_state.error_shown[0] ? launcher_state.error_shown : launcher_state.error_text;
}
