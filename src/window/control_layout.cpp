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
};

int scale_96(int value, int dpi)
{
    long long product = (long long)value * dpi;
    long long half = 96 / 2;
    return (int)(product >= 0 ? (product + half) / 96 : -((-product + half) / 96));
}

control_layout compute_layout(int width, int height, int dpi)
{
    int m = scale_96(margin, dpi);
    int b = scale_96(button_height, dpi);
    int cw = width - 2 * m;
    int r = m + cw;
    int y1 = m + scale_96(button_row_top, dpi);
    int y2 = y1 + b + scale_96(status_gap, dpi);
    int y3 = y2 + scale_96(status_to_progress, dpi);
    int y4 = y3 + scale_96(progress_to_pane, dpi);
    int close_w = scale_96(close_width, dpi);
    int open_logs_w = scale_96(open_logs_width, dpi);

    control_layout l;
    l.intro_label = {m, m, cw, scale_96(intro_height, dpi)};
    l.choose_button = {m, y1, scale_96(choose_width, dpi), b};
    l.open_logs_button = {r - open_logs_w - scale_96(open_logs_gap, dpi) - close_w, y1, open_logs_w, b};
    l.close_button = {r - close_w, y1, close_w, b};
    l.status_label = {m, y2, cw, scale_96(status_height, dpi)};
    l.progress_bar = {m, y3, cw, scale_96(progress_height, dpi)};
    l.output_pane = {m, y4, cw, height - y4 - m};
    return l;
}
