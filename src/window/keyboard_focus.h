// Where the keyboard focus is in the launcher window: on the first enabled
// button when the window first gets it; back on the control that had it when
// the window is active again after a box or another program (on the first
// enabled button when that control was disabled meanwhile); and moved on when
// a control that had it is disabled. Main thread only.
#pragma once
#include <windows.h>

// WM_ACTIVATE: remembers the focused control when the window goes inactive.
void on_activate_for_focus(HWND window, WPARAM wparam);

// WM_SETFOCUS of the window: hands the focus on to a control.
void on_window_focus();

// After a control was disabled: when the focus went with it, to the first
// enabled button.
void keep_focus_on_a_control(HWND window);
