// What the window's taskbar button shows: the progress of a run under way,
// paused while the window waits for the disc image, an error after a failed
// run, nothing otherwise.
#pragma once

enum run_phase {
    run_none,          // no run has started
    run_under_way,
    run_succeeded,     // status 0 and "@done"
    run_needs_image,   // ended without success, asking for the disc image
    run_failed,
};

enum taskbar_mode { taskbar_none, taskbar_normal, taskbar_paused, taskbar_error };

struct taskbar_view {
    taskbar_mode mode;
    int value;   // 0 to 100; 0 with taskbar_none
};

// How a run that ended left things: success needs both the status 0 and
// "@done"; otherwise asking for the image comes before a failure.
run_phase phase_after_run(unsigned status, int done, int need_iso);

// The view for a phase, progress being the window's progress bar (0 to
// 100). A paused or error bar at 0 would not show at all, so it is shown
// full instead.
taskbar_view choose_taskbar_view(run_phase phase, int progress);

int same_taskbar_view(taskbar_view a, taskbar_view b);
