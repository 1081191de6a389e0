// How often the status line is read out: a screen reader reads each change of
// a live region, so a flood of stages would be read line by line. A change is
// announced at once when the last announcement is old enough; otherwise it
// waits until it is, and a later change replaces it, so the newest state is
// always the one read. No Windows types: tested natively.
#pragma once
#include <cstdint>

// At most two announcements a second.
enum { announce_interval_ms = 500 };

struct announce_pace {
    uint64_t last_ms;   // when the last announcement was made
    int announced;      // whether any was made
    int waiting;        // a change not announced yet
};

// The status changed (or a wait for one ended) at now_ms. Returns 0 when it
// is to be announced now; else the milliseconds until it may be, with the
// change kept waiting.
unsigned pace_change(announce_pace* pace, uint64_t now_ms);
