/*
 * Holds a linked list of blocks in arrival order and one slot for the run's end, which is handed
 * out only when the list is empty. The first item queued sets wake_pending, and a take clears it
 * only on finding nothing, so the taker must go on until it gets queue_nothing; if it stops
 * earlier, later items ask for no wake-up.
 */
#include "setup/output_queue.h"
#include <stdlib.h>

void queue_open(output_queue* queue)
{
    *queue = output_queue();
}

static queue_result wake_once(output_queue* queue)
{
    if (queue->wake_pending)
        return queue_taken;
    queue->wake_pending = 1;
    return queue_taken_wake;
}

queue_result queue_lines(output_queue* queue, setup_lines* lines)
{
    if (queue->closed)
        return queue_closed;
    if (queue->ended || queue->blocks >= output_queue_max_blocks)
        return queue_full;
    lines->next = nullptr;
    if (queue->last)
        queue->last->next = lines;
    else
        queue->first = lines;
    queue->last = lines;
    ++queue->blocks;
    return wake_once(queue);
}

queue_result queue_end(output_queue* queue, uint32_t status)
{
    if (queue->closed)
        return queue_closed;
    if (queue->ended)
        return queue_full;
    queue->ended = 1;
    queue->status = status;
    return wake_once(queue);
}

queue_item queue_take(output_queue* queue)
{
    queue_item item = {queue_nothing, nullptr, 0};
    if (queue->first) {
        item.kind = queue_item_lines;
        item.lines = queue->first;
        queue->first = item.lines->next;
        // Otherwise the next block would be linked behind one that the taker may already have
        // freed.
        if (!queue->first)
            queue->last = nullptr;
        --queue->blocks;
        item.lines->next = nullptr;
    } else if (queue->ended) {
        item.kind = queue_item_end;
        item.status = queue->status;
        // Empties the slot, so that a next run's blocks and end are accepted again.
        queue->ended = 0;
    } else {
        queue->wake_pending = 0;
    }
    return item;
}

int queue_lines_waiting(const output_queue* queue)
{
    return queue->first != nullptr;
}

void queue_close(output_queue* queue)
{
    while (queue->first) {
        setup_lines* next = queue->first->next;
        free(queue->first);
        queue->first = next;
    }
    queue->last = nullptr;
    queue->blocks = 0;
    queue->ended = 0;
    queue->wake_pending = 0;
    queue->closed = 1;
}
