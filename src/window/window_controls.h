// The font and the placing of the launcher window's controls, both for the
// window's current DPI, and the window's size that holds them with their
// texts in the language in use. Main thread only.
#pragma once
#include <windows.h>
#include "window/control_layout.h"

// Control ids of the three buttons (the other four controls have id 0).
enum {
    ID_CHOOSE_ISO = 101,
    ID_CLOSE = 102,
    ID_OPEN_LOGS = 103,
};

// Makes message_font the system message font at the window's DPI and sets it
// on the six text controls. A failed query keeps the previous font.
void apply_message_font(HWND window);

// Moves and sizes the seven controls from the client size and DPI, each as
// large as its texts need (measured with its own font).
void layout_controls(HWND window);

// What the controls' texts need at dpi, measured with each control's own
// font: the labels each button can show, the launcher's own status texts, and
// the intro wrapped at wrap_width (0 leaves the intro out).
text_needs measure_text_needs(int dpi, int wrap_width);

// Grows the window to the size its controls need with their texts (measured
// with the fonts they have), never beyond the work area of its monitor, which
// a window larger than that is fitted into (the output pane gives way
// first). Texts that fit the window leave its size as it is.
void fit_window_to_texts(HWND window);

// The smallest size the player can give the window: its controls with
// their texts side by side and a few lines of the pane (WM_GETMINMAXINFO),
// within the work area. Nothing before the controls exist.
void limit_window_size(HWND window, MINMAXINFO* limits);

// The DPI the window is laid out for: the window's own, 96 when the query
// fails.
int window_dpi(HWND window);

// The DPI query, through a pointer so that a test can lay the window out at
// any DPI; the launcher never changes it.
struct window_dpi_seams {
    UINT (WINAPI* dpi_for_window)(HWND window);
    UINT (WINAPI* dpi_for_system)();   // the window's size at creation
};
extern window_dpi_seams dpi_seams;
