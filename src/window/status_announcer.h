// The status line as a polite live region: each new text is set on the
// label and announced to screen readers (EVENT_OBJECT_LIVEREGIONCHANGED),
// at the pace of window/announce_pace.h. Main thread only.
#pragma once
#include <windows.h>

// Shows text in the status label and announces it, now or once the pace
// allows (the window's timer status_timer_id, on which the window calls
// on_status_timer).
void show_status(const wchar_t* text);
enum { status_timer_id = 0x7E02 };
void on_status_timer();

// Announces a change still waiting, before the window goes.
void flush_status_announcement();
