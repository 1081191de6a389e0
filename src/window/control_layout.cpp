#include "window/control_layout.h"

// Layout lengths at 96 DPI.
enum {
    margin = 12,
    intro_height = 70,
    button_row_top = 74,        // from the content's top edge
    button_height = 28,
    choose_width = 200,
    open_logs_width = 120,
    open_logs_gap = 8,          // between "Open logs folder" and "Close"
    close_width = 100,
    status_gap = 10,            // between the button row and the status line
    status_height = 20,
    status_to_progress = 22,    // top to top
    progress_height = 18,
    progress_to_pane = 26,      // top to top
    choose_gap = 8,             // at least, between "Choose disc image..." and "Open logs folder"
    pane_min_height = 80,       // a few lines of output, when the window is sized to its needs
};

int scale_96(int value, int dpi)
{
    long long product = (long long)value * dpi;
    long long half = 96 / 2;
    return (int)(product >= 0 ? (product + half) / 96 : -((-product + half) / 96));
}

static int at_least(int fixed, int need)
{
    return need > fixed ? need : fixed;
}

namespace {
// The grown lengths of one layout, and the extra height each growth adds to
// the rows below it.
struct grown {
    int m, button_h, intro_h, status_h, choose_w, open_logs_w, close_w;
    int intro_extra, status_extra;
};
}  // namespace

static grown grow(int dpi, const text_needs& needs)
{
    grown g;
    g.m = scale_96(margin, dpi);
    g.button_h = at_least(scale_96(button_height, dpi), needs.button_height);
    int fixed_intro = scale_96(intro_height, dpi), fixed_status = scale_96(status_height, dpi);
    g.intro_h = at_least(fixed_intro, needs.intro_height);
    g.status_h = at_least(fixed_status, needs.status_height);
    // Added to the fixed row offsets rather than recomputed from the grown
    // heights, so that text that fits keeps the rows exactly where they were.
    g.intro_extra = g.intro_h - fixed_intro;
    g.status_extra = g.status_h - fixed_status;
    g.choose_w = at_least(scale_96(choose_width, dpi), needs.choose_width);
    g.open_logs_w = at_least(scale_96(open_logs_width, dpi), needs.open_logs_width);
    g.close_w = at_least(scale_96(close_width, dpi), needs.close_width);
    return g;
}

control_layout compute_layout(int width, int height, int dpi, const text_needs& needs)
{
    grown g = grow(dpi, needs);
    int m = g.m;
    int b = g.button_h;
    int cw = width - 2 * m;
    int r = m + cw;
    int y1 = m + scale_96(button_row_top, dpi) + g.intro_extra;
    int y2 = y1 + b + scale_96(status_gap, dpi);
    int y3 = y2 + scale_96(status_to_progress, dpi) + g.status_extra;
    int y4 = y3 + scale_96(progress_to_pane, dpi);

    control_layout l;
    l.intro_label = {m, m, cw, g.intro_h};
    l.choose_button = {m, y1, g.choose_w, b};
    l.open_logs_button = {r - g.open_logs_w - scale_96(open_logs_gap, dpi) - g.close_w, y1, g.open_logs_w, b};
    l.close_button = {r - g.close_w, y1, g.close_w, b};
    l.status_label = {m, y2, cw, g.status_h};
    l.progress_bar = {m, y3, cw, scale_96(progress_height, dpi)};
    l.output_pane = {m, y4, cw, height - y4 - m};
    return l;
}

control_layout compute_layout(int width, int height, int dpi)
{
    return compute_layout(width, height, dpi, text_needs{});
}

int intro_width(int client_width, int dpi)
{
    return client_width - 2 * scale_96(margin, dpi);
}

int needed_client_width(int dpi, const text_needs& needs)
{
    grown g = grow(dpi, needs);
    int buttons = g.choose_w + scale_96(choose_gap, dpi) + g.open_logs_w + scale_96(open_logs_gap, dpi) + g.close_w;
    return 2 * g.m + at_least(buttons, needs.status_width);
}

int needed_client_height(int dpi, const text_needs& needs)
{
    // The pane's top in a layout of any height, and a pane of a few lines.
    int pane_top = compute_layout(0, 0, dpi, needs).output_pane.y;
    return pane_top + scale_96(pane_min_height, dpi) + scale_96(margin, dpi);
}

screen_rect fit_window_rect(const screen_rect& rect, int frame_width, int frame_height, int need_width,
                            int need_height, const screen_rect& work)
{
    int width = at_least(rect.right - rect.left, need_width + frame_width);
    int height = at_least(rect.bottom - rect.top, need_height + frame_height);
    int work_width = work.right - work.left, work_height = work.bottom - work.top;
    if (width > work_width)
        width = work_width;
    if (height > work_height)
        height = work_height;
    int x = rect.left, y = rect.top;
    if (x + width > work.right)
        x = work.right - width;
    if (y + height > work.bottom)
        y = work.bottom - height;
    x = at_least(work.left, x);
    y = at_least(work.top, y);
    return {x, y, x + width, y + height};
}
