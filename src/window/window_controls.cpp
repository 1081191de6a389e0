#include "window/window_controls.h"
#include "core/launcher_state.h"
#include "lang/ui_text.h"
#include <limits.h>

window_dpi_seams dpi_seams = {GetDpiForWindow, GetDpiForSystem};

// The air around a button's label beyond what the system's push button
// draws around it (its edge and its focus rectangle), at 96 DPI.
enum {
    label_air_x = 6,
    label_air_y = 2,
};

// The texts each control can show: the Close button reads "Cancel" during a
// run, and the status line shows the launcher's own texts between the
// setup's stages (whose texts are the script's, and end in an ellipsis when
// too long).
static const unsigned close_labels[] = {IDS_CLOSE_BUTTON, IDS_CANCEL_BUTTON};
static const unsigned status_texts[] = {IDS_STATUS_CHECKING, IDS_STATUS_READY, IDS_STATUS_READY_STARTING,
                                        IDS_STATUS_CHOOSE_IMAGE, IDS_STATUS_STOPPED};

int window_dpi(HWND window)
{
    UINT dpi = dpi_seams.dpi_for_window(window);
    return dpi ? (int)dpi : 96;
}

void apply_message_font(HWND window)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, window_dpi(window))) {
        // The one place a font is replaced: the old one goes, so none pile up.
        if (launcher_state.message_font)
            DeleteObject(launcher_state.message_font);
        launcher_state.message_font = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    HWND text_controls[] = {launcher_state.intro_label, launcher_state.choose_button,
                            launcher_state.close_button, launcher_state.open_logs_button,
                            launcher_state.status_label, launcher_state.output_pane};
    for (HWND control : text_controls)
        SendMessageW(control, WM_SETFONT, (WPARAM)launcher_state.message_font, 1);
}

// The extent of text as the control draws it: with its own font (the
// system font when it has none), on one line, or wrapped at wrap_width.
static SIZE text_extent(HWND control, const wchar_t* text, int wrap_width)
{
    HDC dc = GetDC(control);
    HFONT font = (HFONT)SendMessageW(control, WM_GETFONT, 0, 0);
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    RECT r = {0, 0, wrap_width, 0};
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_EXPANDTABS | (wrap_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {r.right - r.left, r.bottom - r.top};
}

static int larger(int a, int b)
{
    return a > b ? a : b;
}

// A push button draws its label centred inside its edge and its focus
// rectangle, which lies one pixel inside the edge.
static SIZE button_size(SIZE label, int dpi)
{
    int inset_x = GetSystemMetricsForDpi(SM_CXEDGE, dpi) + GetSystemMetricsForDpi(SM_CXFOCUSBORDER, dpi) + 1;
    int inset_y = GetSystemMetricsForDpi(SM_CYEDGE, dpi) + GetSystemMetricsForDpi(SM_CYFOCUSBORDER, dpi) + 1;
    return {label.cx + 2 * (inset_x + scale_96(label_air_x, dpi)), label.cy + 2 * (inset_y + scale_96(label_air_y, dpi))};
}

text_needs measure_text_needs(int dpi, int wrap_width)
{
    text_needs needs = {};
    struct { HWND control; unsigned label; int* width; } buttons[] = {
        {launcher_state.choose_button, IDS_CHOOSE_BUTTON, &needs.choose_width},
        {launcher_state.open_logs_button, IDS_OPEN_LOGS_BUTTON, &needs.open_logs_width},
        {launcher_state.close_button, close_labels[0], &needs.close_width},
        {launcher_state.close_button, close_labels[1], &needs.close_width},
    };
    for (const auto& b : buttons) {
        SIZE size = button_size(text_extent(b.control, ui_text(b.label), 0), dpi);
        *b.width = larger(*b.width, size.cx);
        needs.button_height = larger(needs.button_height, size.cy);
    }
    for (unsigned id : status_texts) {
        SIZE line = text_extent(launcher_state.status_label, ui_text(id), 0);
        needs.status_width = larger(needs.status_width, line.cx);
        needs.status_height = larger(needs.status_height, line.cy);
    }
    if (wrap_width > 0) {
        wchar_t intro[1024];
        if (GetWindowTextLengthW(launcher_state.intro_label) < (int)(sizeof intro / sizeof *intro)) {
            GetWindowTextW(launcher_state.intro_label, intro, (int)(sizeof intro / sizeof *intro));
            needs.intro_height = text_extent(launcher_state.intro_label, intro, wrap_width).cy;
        }
    }
    return needs;
}

static void place(HWND control, const control_rect& r)
{
    MoveWindow(control, r.x, r.y, r.width, r.height, TRUE);
}

void layout_controls(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    int dpi = window_dpi(window);
    control_layout l = compute_layout(client.right, client.bottom, dpi,
                                      measure_text_needs(dpi, intro_width(client.right, dpi)));
    place(launcher_state.intro_label, l.intro_label);
    place(launcher_state.choose_button, l.choose_button);
    place(launcher_state.open_logs_button, l.open_logs_button);
    place(launcher_state.close_button, l.close_button);
    place(launcher_state.status_label, l.status_label);
    place(launcher_state.progress_bar, l.progress_bar);
    place(launcher_state.output_pane, l.output_pane);
}

// The client size the controls need at dpi, the intro wrapped at the width.
static SIZE needed_client_size(int dpi, int at_least_width)
{
    text_needs needs = measure_text_needs(dpi, 0);
    int width = larger(at_least_width, needed_client_width(dpi, needs));
    needs.intro_height = measure_text_needs(dpi, intro_width(width, dpi)).intro_height;
    return {width, needed_client_height(dpi, needs)};
}

void limit_window_size(HWND window, MINMAXINFO* limits)
{
    if (!IsChild(window, launcher_state.choose_button))
        return;   // asked during the window's creation, before its controls
    RECT client = {}, outer = {};
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    SIZE need = needed_client_size(window_dpi(window), 0);
    int frame_x = (outer.right - outer.left) - client.right, frame_y = (outer.bottom - outer.top) - client.bottom;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    LONG most_x = LONG_MAX, most_y = LONG_MAX;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        most_x = monitor.rcWork.right - monitor.rcWork.left;
        most_y = monitor.rcWork.bottom - monitor.rcWork.top;
    }
    LONG min_x = need.cx + frame_x, min_y = need.cy + frame_y;
    limits->ptMinTrackSize.x = larger(limits->ptMinTrackSize.x, min_x < most_x ? min_x : most_x);
    limits->ptMinTrackSize.y = larger(limits->ptMinTrackSize.y, min_y < most_y ? min_y : most_y);
}

void fit_window_to_texts(HWND window)
{
    int dpi = window_dpi(window);
    RECT client = {}, outer = {};
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    // The width first: the intro's height depends on the width it wraps at.
    SIZE need = needed_client_size(dpi, client.right);
    screen_rect was = {outer.left, outer.top, outer.right, outer.bottom};
    screen_rect work = {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        work = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
    // The frame stays as it is around a larger client area.
    screen_rect fit = fit_window_rect(was, (outer.right - outer.left) - client.right,
                                      (outer.bottom - outer.top) - client.bottom, need.cx, need.cy, work);
    if (fit.left == was.left && fit.top == was.top && fit.right == was.right && fit.bottom == was.bottom)
        return;
    SetWindowPos(window, nullptr, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}
