// Trying again a move that another program blocks for a moment: a virus
// scanner, the search indexer or a synced folder's client often holds a
// freshly written file just after it was closed. The pauses double from
// move_first_pause_ms up to move_longest_pause_ms, and all of them together
// come to move_patience_ms; then the move has failed.
#pragma once

enum {
    move_first_pause_ms = 10,
    move_longest_pause_ms = 500,
    move_patience_ms = 2000,
};

// The pause after the given number of failed tries (1 after the first), or
// 0 when the patience is spent and the move is given up.
unsigned move_pause_ms(unsigned failures);
