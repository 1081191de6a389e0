// Posting to a receiver whose queue can be full: while the receiver still
// exists, a post that found the queue full is tried again after a pause, so
// that no line and no end message of a setup run is lost.
#pragma once
#include <stdint.h>

enum post_outcome {
    post_sent,      // the receiver's queue took the message
    post_busy,      // the queue is full for now
    post_refused,   // failed for another reason; trying again will not help
};

struct post_channel {
    void* context;
    post_outcome (*post)(void* context, unsigned message, uintptr_t wparam, void* lparam);
    int (*receiver_alive)(void* context);
    void (*pause)(void* context);
};

// Posts until the message is taken. Returns 1 when it was; 0 when the
// receiver is gone or refused it, so the message (and whatever lparam owns)
// is still the caller's.
int post_until_taken(const post_channel* channel, unsigned message, uintptr_t wparam, void* lparam);
