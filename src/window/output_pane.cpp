// The output pane's Win32 side: the control brought up to date with the
// pane's exact text (window/pane_content.h) when the pacing rule says so, the
// window thread's own work measured for it, and the timer that brings the
// window back. Main thread only.
#include "window/output_pane.h"
#include "core/launcher_state.h"
#include "setup/line_protocol.h"
#include "setup/output_handover.h"
#include "window/pane_content.h"

// The pane's exact text, for the control it describes; the control is
// brought up to date now and then (window/pane_content.h).
static pane_content pane;
static HWND pane_control;
static pane_times times;   // on the GetTickCount64 clock
static int timer_set;      // pane_timer_id runs: the window comes back when the control is due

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

// How many characters fill the control's view: its rows and its columns of
// average characters in its font.
static size_t view_chars(HWND control)
{
    RECT client;
    TEXTMETRICW metrics;
    HDC dc = GetDC(control);
    if (!dc)
        return pane_tail_chars;
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageW(control, WM_GETFONT, 0, 0));
    BOOL measured = GetTextMetricsW(dc, &metrics) && GetClientRect(control, &client);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    if (!measured || metrics.tmHeight <= 0 || metrics.tmAveCharWidth <= 0)
        return pane_tail_chars;
    return pane_tail_for_view(client.bottom / metrics.tmHeight, client.right / metrics.tmAveCharWidth);
}

// Drawing the control off and on around its edits. The edit control redraws
// its scroll bar at every change of its text or selection, which costs
// several milliseconds each under Wine, and its own WM_SETREDRAW does not
// stop that; the default handling hides it from drawing (it clears
// WS_VISIBLE without a repaint). Turned on again, the control, scroll bar
// included, is drawn once, at once: its update's work includes the drawing.
static void drawing_off(HWND control)
{
    DefWindowProcW(control, WM_SETREDRAW, FALSE, 0);
}

static void drawing_on(HWND control)
{
    DefWindowProcW(control, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

static void edit_pane(HWND control, int whole)
{
    pane_update update = whole ? pane_content_update(&pane) : pane_content_update_newest(&pane, view_chars(control));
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
    drawing_off(control);
    edit_pane(control, whole);
    drawing_on(control);
    times.rest_until = GetTickCount64() + pane_rest_ms((thread_work() - before) / 10000);
    if (timer_set) {
        KillTimer(launcher_state.main_window, pane_timer_id);
        timer_set = 0;
    }
}

void pane_show_line(HWND control, const wchar_t* text)
{
    if (control != pane_control) {   // a new control starts empty
        pane_content_begin(&pane);
        pane_control = control;
    }
    times.newest_line = GetTickCount64();
    if (!pane_content_behind(&pane))
        times.lagging_since = times.newest_line;
    pane_content_add(&pane, pane_text(text));
}

static int pane_lagging(HWND control)
{
    return control && control == pane_control && pane_content_waiting(&pane);
}

void show_output_pane()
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

void flush_output_pane()
{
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
    show_output_pane();
}
