/*
 * Checks the pauses between repeated tries: they double up to 500 ms, and a pause of 0 means no
 * further try.
 */
#include "settings/move_backoff.h"
#include <gtest/gtest.h>
#include <vector>

TEST(MoveBackoff, PausesDoubleUpToTheLongestAndStopAtThePatience)
{
    std::vector<unsigned> pauses;
    for (unsigned failures = 1; move_pause_ms(failures) != 0; ++failures)
        pauses.push_back(move_pause_ms(failures));
    // The first eight add up to 1630, so the ninth is shortened to 370 to end at 2000.
    EXPECT_EQ(pauses, (std::vector<unsigned>{10, 20, 40, 80, 160, 320, 500, 500, 370}));
    unsigned total = 0;
    for (unsigned p : pauses)
        total += p;
    EXPECT_EQ(total, (unsigned)move_patience_ms);
}

TEST(MoveBackoff, NoPauseBeforeTheFirstTryOrLongAfterTheLast)
{
    EXPECT_EQ(move_pause_ms(0), 0u);
    EXPECT_EQ(move_pause_ms(10), 0u);
    EXPECT_EQ(move_pause_ms(4000000000u), 0u);
}
