#include "setup/post_retry.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// A receiver that takes or refuses posts from a script: 's' taken, 'r'
// refused (any reason: a full queue, a busy desktop, a failure never seen
// before). It dies (stops being alive) after dies_after pauses.
struct receiver {
    std::string answers;
    size_t next = 0;
    int dies_after = 1 << 30;
    int posts = 0;
    std::vector<unsigned> pauses;
};

int post(void* context, unsigned, uintptr_t, intptr_t)
{
    receiver* r = (receiver*)context;
    ++r->posts;
    char a = r->next < r->answers.size() ? r->answers[r->next++] : 'r';
    return a == 's';
}

int alive(void* context)
{
    receiver* r = (receiver*)context;
    return (int)r->pauses.size() < r->dies_after;
}

void pause(void* context, unsigned ms) { ((receiver*)context)->pauses.push_back(ms); }
}  // namespace

TEST(PostRetry, EveryRefusalIsTriedAgainWhileTheReceiverLives)
{
    struct {
        const char* answers;
        int dies_after;
        int taken;
        int posts;
    } cases[] = {
        {"s", 1 << 30, 1, 1},
        {"rrrrs", 1 << 30, 1, 5},
        {"rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrs", 1 << 30, 1, 41},   // refused long: still taken
        {"rrrrrrrr", 3, 0, 4},   // the window went away: given up
        {"r", 0, 0, 1},          // gone from the start: one try, no pause
    };
    for (const auto& c : cases) {
        receiver r;
        r.answers = c.answers;
        r.dies_after = c.dies_after;
        post_channel channel = {&r, post, alive, pause};
        EXPECT_EQ(post_until_taken(&channel, 0x8001, 0, 0), c.taken) << c.answers;
        EXPECT_EQ(r.posts, c.posts) << c.answers;
        EXPECT_EQ(r.pauses.size(), (size_t)(c.posts - 1 < c.dies_after ? c.posts - 1 : c.dies_after)) << c.answers;
    }
}

TEST(PostRetry, PausesDoubleUpToTheLongest)
{
    std::vector<unsigned> got;
    for (unsigned i = 0; i < 10; ++i)
        got.push_back(post_pause_ms(i));
    EXPECT_EQ(got, (std::vector<unsigned>{1, 2, 4, 8, 16, 32, 64, 100, 100, 100}));
    EXPECT_EQ(post_pause_ms(1000000), (unsigned)post_longest_pause_ms);
}
