// A second start from a folder that a live launcher holds
// (core/folder_claim.h): it changes nothing there. It never opens the log as
// its own: its lines go in with one write (log_lines_aside).
#pragma once
#include "core/folder_lock_record.h"
#include <windows.h>

// Hands over to the launcher that holder names, a live launcher of this
// folder: its window comes to the front when it has one (not with --batch),
// and takes our disc image when we were given one and it waits for one;
// without a window, unless --batch, the player is told. Returns the exit
// status: exit_ok when the window took the image, else exit_failure.
DWORD hand_over_to(const lock_record* holder);
