#include "window/status_announcer.h"
#include "window/announce_pace.h"
#include "core/launcher_state.h"

static announce_pace pace;

static void announce()
{
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, launcher_state.status_label, OBJID_CLIENT, CHILDID_SELF);
}

// The timer is set again on every change that waits; its delay counts from
// the last announcement, so a flood cannot push it back.
static void announce_when_due()
{
    unsigned wait = pace_change(&pace, GetTickCount64());
    if (wait) {
        SetTimer(launcher_state.main_window, status_timer_id, wait, nullptr);
        return;
    }
    KillTimer(launcher_state.main_window, status_timer_id);
    announce();
}

void show_status(const wchar_t* text)
{
    if (!launcher_state.status_label)
        return;
    SetWindowTextW(launcher_state.status_label, text);
    announce_when_due();
}

void on_status_timer()
{
    KillTimer(launcher_state.main_window, status_timer_id);
    if (pace.waiting)
        announce_when_due();
}

void flush_status_announcement()
{
    if (pace.waiting) {
        pace.waiting = 0;
        announce();
    }
}
