#include "window/taskbar_state.h"
#include <gtest/gtest.h>

TEST(TaskbarState, PhaseAfterARun)
{
    struct { unsigned status; int done, need_iso; run_phase phase; } cases[] = {
        {0, 1, 0, run_succeeded},
        {0, 1, 1, run_succeeded},     // "@done" with status 0 wins over the image request
        {5, 1, 1, run_needs_image},   // any status, once the image was asked for
        {0, 0, 1, run_needs_image},
        {1, 1, 0, run_failed},        // "@done" with a failure status
        {0, 0, 0, run_failed},
        {0xC0000005u, 0, 0, run_failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " done " << c.done << " need-iso " << c.need_iso);
        EXPECT_EQ(phase_after_run(c.status, c.done, c.need_iso), c.phase);
    }
}

TEST(TaskbarState, ViewOfEachPhase)
{
    struct { run_phase phase; int progress; taskbar_mode mode; int value; } cases[] = {
        {run_none, 30, taskbar_none, 0},
        {run_under_way, 0, taskbar_normal, 0},
        {run_under_way, 40, taskbar_normal, 40},
        {run_under_way, 250, taskbar_normal, 100},   // the window's bar never leaves 0..100; nor does this
        {run_under_way, -3, taskbar_normal, 0},
        {run_succeeded, 100, taskbar_none, 0},
        {run_needs_image, 40, taskbar_paused, 40},
        {run_needs_image, 0, taskbar_paused, 100},   // an empty bar would not show its colour
        {run_failed, 70, taskbar_error, 70},
        {run_failed, 0, taskbar_error, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " progress " << c.progress);
        taskbar_view v = choose_taskbar_view(c.phase, c.progress);
        EXPECT_EQ(v.mode, c.mode);
        EXPECT_EQ(v.value, c.value);
    }
}
