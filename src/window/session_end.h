// The end of the player's Windows session (log-off, shut-down, restart)
// while the launcher window lives. A build cut off by it leaves a half-built
// game, so while a run is under way the window asks Windows to wait, with a
// reason that Windows shows the player; when the session ends all the same,
// the run is ended and told in the log. Main thread only.
#pragma once
#include <windows.h>

// Gives Windows the reason to wait when a run starts (running 1), and takes
// it back when the run ends or the window goes (0; without a reason given,
// nothing changes).
void hold_session_for_run(HWND window, int running);

// The answer to WM_QUERYENDSESSION: FALSE during a run, unless Windows says
// it ends the session whatever the answer. A program that asks us to close
// (ENDSESSION_CLOSEAPP: Windows' restart manager, for an installer or an
// update) is refused the same way during a run, and the log says so.
LRESULT answer_session_end_query(LPARAM reason);

// WM_ENDSESSION. When the session ends during a run, or the restart manager
// closes us all the same, ends the setup script with everything it started,
// logs the output lines the window had not taken yet (waiting a moment for
// the reader to deliver the rest), then which of the two it was, and ends
// the launcher with exit status 1 (the setup did not finish), showing
// nothing. Otherwise changes nothing (a request to close is logged).
void on_session_end(WPARAM ending, LPARAM reason);

// The system calls, through pointers so that a test can see them. The
// reason calls are looked up when first needed, unless set.
struct session_end_seams {
    BOOL (WINAPI* create_reason)(HWND window, LPCWSTR reason);
    BOOL (WINAPI* destroy_reason)(HWND window);
    void (WINAPI* end_process)(UINT status);
};
extern session_end_seams session_seams;
