// Posting to a receiver that can refuse a post for a while (a full queue,
// a busy desktop): while the receiver still exists, a refused post is tried
// again after a pause that grows with each refusal, so that no wake-up of a
// setup run is lost. What a post carries must stay valid if it is posted
// twice or never; the setup output's wake-up carries nothing.
#pragma once
#include <stdint.h>

enum {
    post_first_pause_ms = 1,
    post_longest_pause_ms = 100,
};

struct post_channel {
    void* context;
    int (*post)(void* context, unsigned message, uintptr_t wparam, intptr_t lparam);   // nonzero: taken
    int (*receiver_alive)(void* context);
    void (*pause)(void* context, unsigned ms);
};

// The pause after the given number of refusals before it (0 for the first):
// doubling from post_first_pause_ms up to post_longest_pause_ms.
unsigned post_pause_ms(unsigned refusals);

// Posts until the message is taken. Returns 1 when it was; 0 when the
// receiver is gone.
int post_until_taken(const post_channel* channel, unsigned message, uintptr_t wparam, intptr_t lparam);
