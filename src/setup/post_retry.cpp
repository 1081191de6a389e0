#include "setup/post_retry.h"

int post_until_taken(const post_channel* channel, unsigned message, uintptr_t wparam, void* lparam)
{
    for (;;) {
        switch (channel->post(channel->context, message, wparam, lparam)) {
        case post_sent:
            return 1;
        case post_refused:
            return 0;
        case post_busy:
            break;
        }
        if (!channel->receiver_alive(channel->context))
            return 0;
        channel->pause(channel->context);
    }
}
