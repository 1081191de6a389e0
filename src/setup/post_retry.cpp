/*
 * Repeats a refused post, pausing longer each time, until it is taken or the receiver is gone.
 */
#include "setup/post_retry.h"

unsigned post_pause_ms(unsigned refusals)
{
    unsigned ms = post_first_pause_ms;
    // Gives 1, 2, 4 and so on to 64, then 128 cut to 100; stopping there keeps ms from
    // overflowing.
    for (unsigned i = 0; i < refusals && ms < post_longest_pause_ms; ++i)
        ms *= 2;
    if (ms > post_longest_pause_ms)
        ms = post_longest_pause_ms;
    return ms;
}

int post_until_taken(const post_channel* channel, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    for (unsigned refusals = 0;; ++refusals) {
        if (channel->post(channel->context, message, wparam, lparam))
            return 1;
        if (!channel->receiver_alive(channel->context))
            return 0;
        channel->pause(channel->context, post_pause_ms(refusals));
    }
}
