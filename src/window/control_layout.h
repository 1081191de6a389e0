// Where the launcher window's seven controls go, as plain arithmetic: every
// length is a 96-DPI value scaled to the window's DPI on its own.
#pragma once

struct control_rect {
    int x, y, width, height;
};

struct control_layout {
    control_rect intro_label;
    control_rect choose_button;
    control_rect open_logs_button;
    control_rect close_button;
    control_rect status_label;
    control_rect progress_bar;
    control_rect output_pane;
};

enum {
    window_width_96 = 640,   // the launcher window's outer size at 96 DPI
    window_height_96 = 460,
};

// value * dpi / 96 rounded to the nearest integer, halves away from zero:
// exactly what MulDiv(value, dpi, 96) gives.
int scale_96(int value, int dpi);

// The seven rectangles for a client area of width by height at dpi. Nothing
// is clamped: a client smaller than the fixed parts gives sizes of zero or
// below, as computed.
control_layout compute_layout(int width, int height, int dpi);
