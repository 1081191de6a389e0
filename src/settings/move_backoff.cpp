/*
 * Derives the pause from the failure count alone by replaying all earlier pauses.
 */
#include "settings/move_backoff.h"

unsigned move_pause_ms(unsigned failures)
{
    unsigned waited = 0, pause = 0;
    for (unsigned i = 0; i < failures; ++i) {
        waited += pause;
        pause = i == 0 ? (unsigned)move_first_pause_ms : pause * 2;
        if (pause > move_longest_pause_ms)
            pause = move_longest_pause_ms;
        if (waited >= move_patience_ms)
            return 0;
        // After eight pauses 1630 ms are spent, so the ninth shrinks from 500 to 370.
        if (pause > move_patience_ms - waited)
            pause = move_patience_ms - waited;
    }
    return pause;
}
