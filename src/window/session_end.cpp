#include "window/session_end.h"
#include "core/exit_status.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "lang/reading_direction.h"
#include "lang/ui_text.h"
#include "setup/output_handover.h"
#include "setup/setup_job.h"
#include <stdlib.h>

enum {
    // How long the window waits for the rest of the ended script's output.
    // Windows waits a few seconds for our answer to WM_ENDSESSION before it
    // ends us anyway; the reader needs far less once the job has ended
    // everything that wrote to the pipe.
    last_output_ms = 2000,
    // The reason Windows shows for a held log-off, as long as Windows
    // takes one (MAX_STR_BLOCKREASON).
    reason_chars = 256,
};

// Ends the launcher at once, as Windows would end it after our answer: the
// reader thread may hold a lock that an orderly exit would wait for, and
// the log has every line already.
static void WINAPI end_launcher(UINT status)
{
    TerminateProcess(GetCurrentProcess(), status);
}

session_end_seams session_seams = {nullptr, nullptr, end_launcher};

// The reason calls, found in user32 (loaded once the window exists) when
// first needed rather than imported: the executable stays within its size.
static int find_reason_calls()
{
    if (!session_seams.create_reason) {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        session_seams.create_reason =
            (BOOL(WINAPI*)(HWND, LPCWSTR))(void (*)())GetProcAddress(user32, "ShutdownBlockReasonCreate");
        session_seams.destroy_reason =
            (BOOL(WINAPI*)(HWND))(void (*)())GetProcAddress(user32, "ShutdownBlockReasonDestroy");
    }
    return session_seams.create_reason && session_seams.destroy_reason;
}

void hold_session_for_run(HWND window, int running)
{
    // A refusal (Wine has no reason to give) leaves the answer to the query:
    // Windows then names the window without a reason.
    if (!find_reason_calls())
        return;
    if (running) {
        wchar_t reason[reason_chars];
        shown_by_windows(reason, reason_chars, ui_text(IDS_SESSION_END_REASON));
        session_seams.create_reason(window, reason);
    } else {
        session_seams.destroy_reason(window);
    }
}

// ENDSESSION_CLOSEAPP: not the session's end, but a program (an installer
// or an update, through Windows' restart manager) asking us to close because
// it needs a file we hold.
static const wchar_t closing_app[] = L"Windows' restart manager asked the launcher to close (an installer or an update)";

LRESULT answer_session_end_query(LPARAM reason)
{
    // Windows shows the player the reason and lets them wait for the build
    // or end it anyway; a critical end asks nobody.
    int refused = launcher_state.setup_running && !(reason & ENDSESSION_CRITICAL);
    if (refused && (reason & ENDSESSION_CLOSEAPP))
        log_printf(L"%ls; refused during the build", closing_app);
    return refused ? FALSE : TRUE;
}

// The setup output that the window has not taken yet is in the log already
// (the reader logs every line as it hands it over): the window lets the
// reader go on with what it still reads of the ended script, taking its
// blocks without showing them, until the run's end comes (or last_output_ms
// have passed). The log then ends with the script's last words.
static void let_reader_finish()
{
    ULONGLONG deadline = GetTickCount64() + last_output_ms;
    for (;;) {
        queue_item item = take_setup_output();
        if (item.kind == queue_item_end)
            return;
        if (item.kind == queue_item_lines) {
            free(item.lines);
            continue;
        }
        if (GetTickCount64() >= deadline)
            return;
        Sleep(10);
    }
}

void on_session_end(WPARAM ending, LPARAM reason)
{
    int closing = (reason & ENDSESSION_CLOSEAPP) != 0;
    if (ending && closing && !launcher_state.setup_running)
        log_printf(L"%ls", closing_app);   // nothing of ours is cut off: left to it
    if (!ending || !launcher_state.setup_running)
        return;   // the session goes on, or nothing of ours is cut off
    end_setup_script();
    let_reader_finish();
    if (closing)
        log_printf(L"Windows' restart manager closed the launcher during the build (an installer or an update); the "
                   L"build was stopped");
    else
        log_printf(L"the Windows session ended during the build (%ls); the build was stopped",
                   reason & ENDSESSION_LOGOFF ? L"log-off" : L"shut-down or restart");
    launcher_state.setup_done = 0;
    // Windows may end us at any moment once we return: the status is ours.
    session_seams.end_process(exit_session_ended);
}
