/*
 * Passes the window's focus on to a child control, using focus_before as the memory between
 * deactivation and the next WM_SETFOCUS.
 */
#include "window/keyboard_focus.h"
#include "core/launcher_state.h"

// The control that had the focus when the window last went inactive.
static HWND focus_before;

static HWND first_enabled_button()
{
    HWND buttons[] = {launcher_state.choose_button, launcher_state.open_logs_button, launcher_state.close_button};
    for (HWND button : buttons)
        if (IsWindowEnabled(button))
            return button;
    return nullptr;
}

void on_activate_for_focus(HWND window, WPARAM wparam)
{
    HWND focus = GetFocus();
    // Focus on the window itself is not stored, so an earlier control stays remembered.
    if (LOWORD(wparam) == WA_INACTIVE && focus && IsChild(window, focus))
        focus_before = focus;
}

void on_window_focus()
{
    HWND target = focus_before && IsWindowEnabled(focus_before) ? focus_before : first_enabled_button();
    if (target)
        SetFocus(target);
}

void keep_focus_on_a_control(HWND window)
{
    HWND focus = GetFocus();
    if (GetActiveWindow() == window && (!focus || focus == window || !IsWindowEnabled(focus))) {
        // Cleared first, so that on_window_focus goes to the buttons even if the remembered
        // control is enabled.
        focus_before = nullptr;
        on_window_focus();
    }
}
