// The launcher's own delay-load helper (core/delay_load.cpp), as the crash
// report sees it.
#pragma once
#include <windows.h>

// Returns 1 when record is an exception that our delay-load helper raised
// for a library or function it could not find, else 0. Other programs' DLLs
// in our process (shell extensions, input methods, screen-reader and
// antivirus hooks) raise the same codes (0xC06D007E, 0xC06D007F) for their
// own optional libraries and catch them themselves: those are not ours.
// Reads nothing through the record's parameters.
int raised_by_our_delay_load(const EXCEPTION_RECORD* record);
