// The message by which the setup reader thread wakes the launcher window.
#pragma once
#include <windows.h>

// wParam and lParam 0: setup output waits in the hand-over queue
// (setup/output_handover.h). The reader posts it when it queues output and
// no wake-up is on its way; the window takes what waits, in order, and a
// wake-up that finds nothing does nothing. Nothing travels in the message.
// The run's end comes through the same queue, after its lines: no message of
// its own.
#define WM_SETUP_OUTPUT_WAITING (WM_APP + 1)
