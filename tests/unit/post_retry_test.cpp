#include "setup/post_retry.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// A receiver that answers from a script: 's' sent, 'b' busy, 'r' refused.
// It dies (stops being alive) after dies_after pauses.
struct receiver {
    std::string answers;
    size_t next = 0;
    int pauses = 0;
    int dies_after = 1 << 30;
    int posts = 0;
};

post_outcome post(void* context, unsigned, uintptr_t, void*)
{
    receiver* r = (receiver*)context;
    ++r->posts;
    char a = r->next < r->answers.size() ? r->answers[r->next++] : 'b';
    return a == 's' ? post_sent : a == 'r' ? post_refused : post_busy;
}

int alive(void* context)
{
    receiver* r = (receiver*)context;
    return r->pauses < r->dies_after;
}

void pause(void* context) { ++((receiver*)context)->pauses; }
}  // namespace

TEST(PostRetry, WaitsWhileTheQueueIsFullAndTheReceiverLives)
{
    struct {
        const char* answers;
        int dies_after;
        int taken;
        int posts;
    } cases[] = {
        {"s", 1 << 30, 1, 1},
        {"bbbbs", 1 << 30, 1, 5},   // a full queue drains: nothing lost
        {"r", 1 << 30, 0, 1},       // refused for good: no endless loop
        {"bbr", 1 << 30, 0, 3},
        {"bbbbbbbb", 3, 0, 4},      // the window went away while full: the caller keeps the copy
    };
    for (const auto& c : cases) {
        receiver r;
        r.answers = c.answers;
        r.dies_after = c.dies_after;
        post_channel channel = {&r, post, alive, pause};
        EXPECT_EQ(post_until_taken(&channel, 0x8001, 0, nullptr), c.taken) << c.answers;
        EXPECT_EQ(r.posts, c.posts) << c.answers;
    }
}
