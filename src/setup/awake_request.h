// Keeping the PC from sleeping while a setup script runs: which
// SetThreadExecutionState call the start or the end of a run needs.
#pragma once

// The flag values of SetThreadExecutionState (checked against <windows.h>
// where they are used).
enum : unsigned {
    awake_continuous = 0x80000000u,        // ES_CONTINUOUS: the state lasts until changed
    awake_system_required = 0x00000001u,   // ES_SYSTEM_REQUIRED: no sleep; the display may still go off
};

struct awake_request {
    int held;   // our request is in force
};

// The flags to pass when a run starts (running 1) or ends (running 0), or 0
// when no call is needed: one request at a time, and an end clears it
// whichever way the run ended.
unsigned awake_flags(awake_request* request, int running);
