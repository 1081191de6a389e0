#include "window/announce_pace.h"
#include <gtest/gtest.h>
#include <vector>

// Each step: a change at `at`, the wait expected (0: announced at once).
TEST(AnnouncePace, ChangesOneAfterAnother)
{
    struct { uint64_t at; unsigned wait; } steps[] = {
        {1000, 0},    // the first change of all
        {1000, 500},  // at the same moment: waits the whole interval
        {1200, 300},
        {1499, 1},
        {1500, 0},    // the interval has passed
        {2100, 0},
        {2599, 1},
        {2000, 0},    // the clock went back: not held for ever
    };
    announce_pace pace = {};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "change at " << s.at);
        EXPECT_EQ(pace_change(&pace, s.at), s.wait);
        EXPECT_EQ(pace.waiting, s.wait != 0);
    }
}

// A flood of 3000 changes, 1 ms apart, with the window's timer ending each
// wait when it is due: at most two announcements a second, and the newest
// change is announced shortly after the flood.
TEST(AnnouncePace, FloodIsReadTwiceASecondAndItsLastStateAtTheEnd)
{
    announce_pace pace = {};
    uint64_t timer_due = 0;   // 0: no timer
    std::vector<uint64_t> announced;
    int last_change = -1, last_announced = -1;
    auto run = [&](uint64_t now, bool is_change, int change) {
        unsigned wait = pace_change(&pace, now);
        if (wait == 0) {
            announced.push_back(now);
            last_announced = is_change ? change : last_change;
            timer_due = 0;
        } else {
            timer_due = now + wait;
        }
    };
    uint64_t start = 50000;
    for (int i = 0; i < 3000; ++i) {
        uint64_t now = start + (uint64_t)i;
        if (timer_due && now >= timer_due && pace.waiting)
            run(now, false, 0);
        last_change = i;
        run(now, true, i);
    }
    ASSERT_TRUE(pace.waiting);
    uint64_t final_due = timer_due;
    ASSERT_NE(final_due, 0u);
    EXPECT_LE(final_due - (start + 2999), (uint64_t)announce_interval_ms);
    run(final_due, false, 0);
    EXPECT_FALSE(pace.waiting);
    EXPECT_EQ(last_announced, 2999);
    // 3 s of flood: the first change, then one per interval, then the last.
    EXPECT_GE(announced.size(), 6u);
    EXPECT_LE(announced.size(), 8u);
    for (size_t i = 1; i < announced.size(); ++i)
        EXPECT_GE(announced[i] - announced[i - 1], (uint64_t)announce_interval_ms) << i;
}
