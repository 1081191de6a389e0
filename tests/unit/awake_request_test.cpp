#include "setup/awake_request.h"
#include <gtest/gtest.h>

// One request while a run goes on; every end clears it once, and only a
// request in force needs clearing.
TEST(AwakeRequest, StartAndEndOfRuns)
{
    const unsigned ask = awake_continuous | awake_system_required, clear = awake_continuous;
    struct { int running; unsigned flags; } steps[] = {
        {0, 0},       // an end with nothing asked: no call
        {1, ask},
        {1, 0},       // already asked
        {0, clear},
        {0, 0},       // the window's destruction after the run's end
        {1, ask},     // the next run asks again
        {0, clear},
    };
    awake_request request = {};
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(awake_flags(&request, s.running), s.flags);
    }
}
