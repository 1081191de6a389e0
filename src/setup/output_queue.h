// The hand-over of one setup run's output from the reader thread to the
// launcher window: blocks of lines in the order read, then the run's end.
// The window message that tells the window to look here carries nothing, so
// a message of the same number from anywhere else finds, at worst, nothing
// to take. The queue itself takes no lock: its owner holds one around every
// call.
#pragma once
#include "setup/line_block.h"
#include <stdint.h>

enum {
    // Blocks waiting at most (each the lines of one read, a few kB): a reader
    // far ahead of the window waits instead of piling up memory, and the
    // script waits on its full pipe in turn.
    output_queue_max_blocks = 256,
};

struct output_queue {
    setup_lines* first;   // oldest waiting block, or null
    setup_lines* last;    // newest waiting block, or null
    unsigned blocks;
    int ended;            // the run's end waits after the blocks
    uint32_t status;      // ... with this exit status
    int wake_pending;     // a wake-up is posted, or the window is still taking
    int closed;           // the window is gone: nothing is queued any more
};

enum queue_result {
    queue_taken,        // queued; a wake-up is already on its way
    queue_taken_wake,   // queued; the caller posts one wake-up
    queue_full,         // not queued yet: try again once the window has taken some
    queue_closed,       // not queued: the window is gone; lines stay the caller's
};

enum queue_item_kind {
    queue_nothing,      // nothing waits (wake_pending is cleared)
    queue_item_lines,   // a block of lines, now the taker's to free
    queue_item_end,     // the run's end
};

struct queue_item {
    queue_item_kind kind;
    setup_lines* lines;   // queue_item_lines
    uint32_t status;      // queue_item_end
};

// An empty, open queue.
void queue_open(output_queue* queue);

// Queues a block (heap, from block_copy). A block that comes while the end
// of a run still waits counts as full, so that a run's lines never pass the
// end before them.
queue_result queue_lines(output_queue* queue, setup_lines* lines);

// Queues the run's end, after every block queued before it.
queue_result queue_end(output_queue* queue, uint32_t status);

// Takes the oldest item: the blocks in order, then the end. When nothing
// waits, clears wake_pending, so that the next item queued posts a wake-up.
queue_item queue_take(output_queue* queue);

// Whether a block of lines waits (the end does not count).
int queue_lines_waiting(const output_queue* queue);

// Frees every waiting block and refuses whatever comes later.
void queue_close(output_queue* queue);
