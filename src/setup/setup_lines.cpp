// handle_setup_line: one line of setup output into the log, the launcher's
// state and, when the window exists, its controls. Main thread only.
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/text.h"
#include "setup/line_block.h"
#include "setup/line_protocol.h"
#include "setup/output_handover.h"
#include "setup/pane_batch.h"
#include "setup/setup_runner.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

// The pane's exact text, for the control it describes; the control is
// brought up to date now and then (setup/pane_batch.h).
static pane_batch pane;
static HWND pane_control;
static pane_times times;   // on the GetTickCount64 clock
static int timer_set;      // pane_timer_id runs: the window comes back when the control is due

// The newest stage and progress of the lines handled since the controls were
// last set: a flood can bring thousands in one block, and each setting costs
// a repaint, so only the last one of a block is shown.
static wchar_t stage_text[protocol_text_chars];
static int stage_waiting, progress_waiting, progress_position;

// The window thread's own time so far, user and kernel, in 100 ns units:
// what an update cost the window, however long the system kept it waiting.
static uint64_t thread_work()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    return ((uint64_t)kernel.dwHighDateTime << 32 | kernel.dwLowDateTime) +
           ((uint64_t)user.dwHighDateTime << 32 | user.dwLowDateTime);
}

static void edit_pane(HWND control, int whole)
{
    pane_update update = whole ? pane_batch_update(&pane) : pane_batch_update_newest(&pane);
    if (update.replace) {
        SetWindowTextW(control, update.append);
        SendMessageW(control, EM_SETSEL, (WPARAM)update.length, (LPARAM)update.length);
        SendMessageW(control, EM_SCROLLCARET, 0, 0);
        return;
    }
    if (update.cut > 0) {
        SendMessageW(control, EM_SETSEL, 0, (LPARAM)update.cut);
        SendMessageW(control, EM_REPLACESEL, 0, (LPARAM)L"");
    }
    SendMessageW(control, EM_SETSEL, (WPARAM)update.keep, (LPARAM)update.keep);
    SendMessageW(control, EM_REPLACESEL, 0, (LPARAM)update.append);
}

// Brings the control to the whole text or to the newest lines, and lets it
// rest for the window's work in that.
static void update_pane(HWND control, int whole)
{
    uint64_t before = thread_work();
    edit_pane(control, whole);
    times.rest_until = GetTickCount64() + pane_rest_ms((thread_work() - before) / 10000);
    if (timer_set) {
        KillTimer(launcher_state.main_window, pane_timer_id);
        timer_set = 0;
    }
}

static void show_in_pane(HWND control, const wchar_t* text)
{
    if (control != pane_control) {   // a new control starts empty
        pane_batch_begin(&pane);
        pane_control = control;
    }
    times.newest_line = GetTickCount64();
    if (!pane_batch_behind(&pane))
        times.lagging_since = times.newest_line;
    pane_batch_add(&pane, pane_text(text));
}

void handle_setup_line(const char* line)
{
    log_raw(line);

    // Only the first bytes count; every byte gives at most one UTF-16 unit,
    // so they always fit.
    wchar_t text[protocol_text_chars];
    size_t bytes = strnlen(line, protocol_bytes);
    int units = bytes > 0 ? MultiByteToWideChar(CP_UTF8, 0, line, (int)bytes, text, protocol_text_chars - 1) : 0;
    text[units > 0 ? units : 0] = L'\0';

    const wchar_t* rest = text;
    setup_line_kind kind = classify_setup_line(text, &rest);
    switch (kind) {
    case setup_line_progress:
        progress_position = _wtoi(rest);
        progress_waiting = launcher_state.progress_bar != nullptr;
        break;
    case setup_line_stage:
        copy_text(stage_text, protocol_text_chars, rest);
        stage_waiting = launcher_state.status_label != nullptr;
        break;
    case setup_line_error:
        copy_text(launcher_state.error_text, error_text_chars, rest);   // at most 2040 characters: fits
        break;
    case setup_line_need_iso:
        launcher_state.setup_need_iso = 1;
        break;
    case setup_line_done:
        launcher_state.setup_done = 1;
        break;
    case setup_line_plain:
        break;
    }
    if (launcher_state.output_pane && setup_line_shown(kind))
        show_in_pane(launcher_state.output_pane, text);
}

// Sets the status label and the progress bar to the newest of what was handled.
static void show_stage_and_progress()
{
    if (stage_waiting && launcher_state.status_label)
        SetWindowTextW(launcher_state.status_label, stage_text);
    if (progress_waiting && launcher_state.progress_bar)
        SendMessageW(launcher_state.progress_bar, PBM_SETPOS, (WPARAM)progress_position, 0);
    stage_waiting = progress_waiting = 0;
}

void handle_setup_lines(const setup_lines* lines)
{
    const char* line = first_line(lines);
    for (unsigned i = 0; i < lines->count; ++i, line = next_line(line))
        handle_setup_line(line);
    show_stage_and_progress();
    show_setup_output();
}

static int pane_lagging(HWND control)
{
    return control && control == pane_control && pane_batch_waiting(&pane);
}

void show_setup_output()
{
    HWND control = launcher_state.output_pane;
    if (!pane_lagging(control))
        return;
    int waiting = setup_lines_waiting();
    pane_due due = pane_update_due(&pane, &times, GetTickCount64(), waiting);
    if (due.wait == 0) {
        update_pane(control, due.whole);
        if (!pane_lagging(control))
            return;
        due = pane_update_due(&pane, &times, GetTickCount64(), waiting);   // the whole text, later
    }
    if (!waiting && !timer_set) {
        // Caught up: come back when the control is due. Lines added
        // meanwhile only put that later, and the timer asks again then. With
        // lines waiting, their handling asks again.
        timer_set = SetTimer(launcher_state.main_window, pane_timer_id, (UINT)due.wait, nullptr) != 0;
        if (!timer_set)
            update_pane(control, 1);
    }
}

void flush_setup_output()
{
    show_stage_and_progress();
    HWND control = launcher_state.output_pane;
    if (pane_lagging(control))
        update_pane(control, 1);
}

void on_pane_timer()
{
    if (timer_set) {
        KillTimer(launcher_state.main_window, pane_timer_id);
        timer_set = 0;
    }
    show_setup_output();
}
