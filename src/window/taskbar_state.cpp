/*
 * Pure decisions without Windows calls: a finished run's results become a phase, and a phase with
 * its progress becomes a view.
 */
#include "window/taskbar_state.h"

run_phase phase_after_run(unsigned status, int done, int need_iso)
{
    if (status == 0 && done)
        return run_succeeded;
    return need_iso ? run_needs_image : run_failed;
}

taskbar_view choose_taskbar_view(run_phase phase, int progress)
{
    // Clamped before the zero check below: a failed run at -5 becomes 0 and shows 100, at 140 it
    // shows 100, at 30 it stays 30.
    int value = progress < 0 ? 0 : progress > 100 ? 100 : progress;
    switch (phase) {
    case run_under_way: return {taskbar_normal, value};
    case run_needs_image: return {taskbar_paused, value ? value : 100};
    case run_failed: return {taskbar_error, value ? value : 100};
    case run_none:
    case run_succeeded:
    default: return {taskbar_none, 0};
    }
}

int same_taskbar_view(taskbar_view a, taskbar_view b)
{
    return a.mode == b.mode && a.value == b.value;
}
