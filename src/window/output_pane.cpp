// The output pane's Win32 side: the control brought up to date with the
// pane's exact text (window/pane_content.h) when the pacing rule says so, in
// steps between which the window answers what was sent to it, the update's
// time measured for the rule, and the timer that brings the window back.
// Main thread only.
#include "window/output_pane.h"
#include "core/launcher_state.h"
#include "setup/line_protocol.h"
#include "setup/output_handover.h"
#include "window/pane_content.h"
#include <string.h>
#include <wchar.h>

// The pane's exact text, for the control it describes; the control is
// brought up to date now and then (window/pane_content.h).
static pane_content pane;
static HWND pane_control;
static pane_times times;   // on the GetTickCount64 clock
static int timer_set;      // pane_timer_id runs: the window comes back when the control is due

// The window thread's own time so far, user and kernel, in 100 ns units:
// what an update cost the window, however long the system kept it waiting
// (its time on the clock, when a coarse clock gives less).
static uint64_t thread_work()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    return ((uint64_t)kernel.dwHighDateTime << 32 | kernel.dwLowDateTime) +
           ((uint64_t)user.dwHighDateTime << 32 | user.dwLowDateTime);
}

// The performance counter in milliseconds: an update's time on the clock.
static double clock_ms()
{
    LARGE_INTEGER frequency, count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return 1000.0 * (double)count.QuadPart / (double)frequency.QuadPart;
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

// The messages other threads and processes sent the window meanwhile (a
// screen reader's question, a ping) are answered between the steps of an
// update: PeekMessage dispatches sent messages before it looks at the
// queue, and with PM_QS_SENDMESSAGE and PM_NOREMOVE it does nothing else.
// A handler may come back here (a box's own message loop takes setup
// output): the update in progress is then left alone (updating), and its
// text is a copy of its own (staged), so that lines added meanwhile change
// nothing under it.
static int updating;
static int whole_wanted;   // a whole update was asked for during one
static wchar_t staged[pane_content_chars];

static void answer_sent_messages()
{
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// Drawing the control off and on around its edits. The edit control redraws
// its scroll bar at every change of its text or selection, which costs
// several milliseconds each under Wine, and its own WM_SETREDRAW does not
// stop that; the default handling hides it from drawing (it clears
// WS_VISIBLE without a repaint). Turned on again, the control is drawn at
// once, its frame and scroll bar first when they changed, then its rows
// (drawing all of them costs hardly more than a few), the sent messages
// answered between: its update's work includes the drawing.
static void drawing_off(HWND control)
{
    DefWindowProcW(control, WM_SETREDRAW, FALSE, 0);
}

// The frame and the scroll bar: the non-client area is whatever lies
// outside the client rectangle (the region's coordinates are the client's).
static void draw_frame(HWND control)
{
    RECT client;
    if (!GetClientRect(control, &client))
        return;
    HRGN outside = CreateRectRgn(-0x4000, -0x4000, 0x4000, 0x4000);
    HRGN inside = CreateRectRgnIndirect(&client);
    if (outside && inside && CombineRgn(outside, outside, inside, RGN_DIFF) != ERROR)
        RedrawWindow(control, nullptr, outside, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_NOCHILDREN);
    if (inside)
        DeleteObject(inside);
    if (outside)
        DeleteObject(outside);
}

// Whether the scroll bar looks other than when the frame was last drawn:
// drawing the frame and the scroll bar costs the window some 5 ms under Wine
// (more than the rows), while a flood's newest lines mostly leave the
// scroll bar's thumb where it was. Hidden from drawing, the control keeps
// what it showed; the whole text's update draws the frame all the same.
static SCROLLBARINFO drawn_bar;

static int scroll_bar_changed(HWND control)
{
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof bar;
    if (!GetScrollBarInfo(control, OBJID_VSCROLL, &bar))
        return 1;
    int same = EqualRect(&bar.rcScrollBar, &drawn_bar.rcScrollBar) && bar.xyThumbTop == drawn_bar.xyThumbTop &&
               bar.xyThumbBottom == drawn_bar.xyThumbBottom &&
               memcmp(bar.rgstate, drawn_bar.rgstate, sizeof bar.rgstate) == 0;
    drawn_bar = bar;
    return !same;
}

static void drawing_on(HWND control, int whole)
{
    DefWindowProcW(control, WM_SETREDRAW, TRUE, 0);
    if (scroll_bar_changed(control) || whole) {
        draw_frame(control);
        answer_sent_messages();
    } else {
        // What the edits left to draw of the frame is dropped.
        RedrawWindow(control, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_NOCHILDREN);
    }
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
    answer_sent_messages();
}

// Adds staged[from, to) at the control's end (where the caret is, at
// at_char), a piece of at most pane_step_chars at a time; with replace, the
// first piece takes the place of the control's whole text (which costs no
// more than adding it: nothing lies behind it to lay out again).
static void append_pieces(HWND control, size_t at_char, size_t from, size_t to, int replace)
{
    while (from < to) {
        size_t end = pane_piece_end(staged, to, from);
        wchar_t kept = staged[end];
        staged[end] = L'\0';
        SendMessageW(control, EM_SETSEL, replace ? 0 : (WPARAM)at_char, replace ? -1 : (LPARAM)at_char);
        replace = 0;
        SendMessageW(control, EM_REPLACESEL, 0, (LPARAM)(staged + from));
        staged[end] = kept;
        at_char += end - from;
        from = end;
        answer_sent_messages();
    }
}

static void edit_pane(HWND control, const pane_update& update)
{
    size_t added = update.length - (update.replace ? 0 : update.keep);
    wmemcpy(staged, update.append, added);
    if (update.replace && added == 0) {
        SetWindowTextW(control, L"");
    } else if (update.replace) {
        append_pieces(control, 0, 0, added, 1);
    } else {
        if (update.cut > 0) {   // at most pane_step_chars stay: as cheap as a piece
            SendMessageW(control, EM_SETSEL, 0, (LPARAM)update.cut);
            SendMessageW(control, EM_REPLACESEL, 0, (LPARAM)L"");
        }
        append_pieces(control, update.keep, 0, added, 0);
    }
    SendMessageW(control, EM_SETSEL, (WPARAM)update.length, (LPARAM)update.length);
    SendMessageW(control, EM_SCROLLCARET, 0, 0);
}

// Brings the control to the whole text or to the newest lines, and lets it
// rest for the time that took. Asked again while it works (from a handler
// of a sent message), it only notes a whole update for when it is done.
static void update_pane(HWND control, int whole)
{
    if (updating) {
        whole_wanted |= whole;
        return;
    }
    updating = 1;
    uint64_t before = thread_work();
    double began = clock_ms();
    do {
        pane_update update = whole ? pane_content_update(&pane) : pane_content_update_newest(&pane, view_chars(control));
        drawing_off(control);
        edit_pane(control, update);
        drawing_on(control, whole);
        whole = whole_wanted && control == pane_control && pane_content_waiting(&pane);
        whole_wanted = 0;
    } while (whole);
    updating = 0;
    times.rest_until = GetTickCount64() + pane_rest_ms((thread_work() - before) / 10000, (uint64_t)(clock_ms() - began));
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
    if (updating || !pane_lagging(control))
        return;   // the caller of the update in progress looks again when it is done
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
