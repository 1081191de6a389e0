#include "window/window_controls.h"
#include "window/control_layout.h"
#include "core/launcher_state.h"

static int window_dpi(HWND window)
{
    UINT dpi = GetDpiForWindow(window);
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

static void place(HWND control, const control_rect& r)
{
    MoveWindow(control, r.x, r.y, r.width, r.height, TRUE);
}

void layout_controls(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    control_layout l = compute_layout(client.right, client.bottom, window_dpi(window));
    place(launcher_state.intro_label, l.intro_label);
    place(launcher_state.choose_button, l.choose_button);
    place(launcher_state.open_logs_button, l.open_logs_button);
    place(launcher_state.close_button, l.close_button);
    place(launcher_state.status_label, l.status_label);
    place(launcher_state.progress_bar, l.progress_bar);
    place(launcher_state.output_pane, l.output_pane);
}
