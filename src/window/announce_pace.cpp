#include "window/announce_pace.h"

unsigned pace_change(announce_pace* pace, uint64_t now_ms)
{
    uint64_t since = now_ms - pace->last_ms;
    if (pace->announced && now_ms >= pace->last_ms && since < announce_interval_ms) {
        pace->waiting = 1;
        return (unsigned)(announce_interval_ms - since);
    }
    // A clock that went back counts as a long pause.
    pace->last_ms = now_ms;
    pace->announced = 1;
    pace->waiting = 0;
    return 0;
}
