// Where the launcher window's seven controls go, as plain arithmetic: every
// length is a 96-DPI value scaled to the window's DPI on its own, grown where
// the texts of the language in use need more room. The window's layer
// measures the texts (window/window_controls.cpp); nothing here does.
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

// What the texts need, in pixels at the DPI in use, measured with each
// control's own font. A need no larger than the fixed length changes nothing
// (0 asks for nothing), so a language whose texts fit keeps the fixed layout
// exactly; a larger one grows its control and moves what lies below or
// beside it.
struct text_needs {
    int choose_width;      // the label's extent and the button's padding
    int open_logs_width;
    int close_width;       // the wider of its two labels ("Close", "Cancel")
    int button_height;     // the tallest label's line and the padding
    int intro_height;      // the intro wrapped at intro_width() of the client width laid out
    int status_width;      // the widest of the launcher's own status texts on one line
    int status_height;     // one line
};

enum {
    window_width_96 = 640,   // the launcher window's outer size at 96 DPI
    window_height_96 = 460,
};

// value * dpi / 96 rounded to the nearest integer, halves away from zero:
// exactly what MulDiv(value, dpi, 96) gives.
int scale_96(int value, int dpi);

// The seven rectangles for a client area of width by height at dpi. Nothing
// is clamped: a client smaller than the controls need gives overlaps and
// sizes of zero or below, as computed.
control_layout compute_layout(int width, int height, int dpi, const text_needs& needs);
// The same with texts that need nothing beyond the fixed lengths.
control_layout compute_layout(int width, int height, int dpi);

// The width the intro is wrapped at in a client area of client_width.
int intro_width(int client_width, int dpi);

// The smallest client area in which the controls hold their texts side by
// side without overlapping, with the output pane still a few lines tall:
// the width from the button row and the status texts, the height from the
// rows (needs.intro_height as measured at the width laid out).
int needed_client_width(int dpi, const text_needs& needs);
int needed_client_height(int dpi, const text_needs& needs);

// A window's rectangle on the screen, and its monitor's work area.
struct screen_rect {
    int left, top, right, bottom;
};

// The window's rectangle that holds a client area of need_width by
// need_height: rect (whose frame around the client is frame_width by
// frame_height) grown where its client is smaller, and kept as it is where
// it is not; then no larger than the work area, and moved back inside it
// where it reaches past an edge.
screen_rect fit_window_rect(const screen_rect& rect, int frame_width, int frame_height, int need_width,
                            int need_height, const screen_rect& work);
