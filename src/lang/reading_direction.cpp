/*
 * Turns the right-to-left flag of the chosen language into window layouts, box styles and the
 * choice of text formatter. Nothing is cached: the functions ask ui_text_rtl at each call, except
 * window_child_ex_style, which reads the parent window. The language must therefore be chosen
 * before windows are made.
 */
#include "lang/reading_direction.h"
#include "lang/directional_text.h"
#include "core/log.h"
#include "lang/ui_text.h"

void follow_reading_direction()
{
    SetProcessDefaultLayout(ui_text_rtl() ? LAYOUT_RTL : 0);
}

DWORD window_ex_style()
{
    return ui_text_rtl() ? WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT : 0;
}

DWORD window_child_ex_style(HWND window)
{
    // Follows the style the window was created with; children need it set themselves because
    // window_ex_style turns inheritance off.
    return GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL ? WS_EX_LAYOUTRTL : 0;
}

UINT box_reading_style()
{
    return ui_text_rtl() ? MB_RTLREADING | MB_RIGHT : 0;
}

// format_text, or in a right-to-left language format_directional with flags.
static int format_in_direction_v(wchar_t* out, size_t cap, unsigned flags, const wchar_t* format, va_list args)
{
    // Left-to-right languages ignore flags, so both public variants then give the same text.
    if (!ui_text_rtl())
        return format_text_v(out, cap, format, args);
    return format_directional_v(out, cap, flags, format, args);
}

int format_shown_v(wchar_t* out, size_t cap, const wchar_t* format, va_list args)
{
    return format_in_direction_v(out, cap, embed_values, format, args);
}

int format_shown(wchar_t* out, size_t cap, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int fit = format_shown_v(out, cap, format, args);
    va_end(args);
    return fit;
}

int format_shown_by_windows(wchar_t* out, size_t cap, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int fit = format_in_direction_v(out, cap, embed_values | embed_whole_rtl, format, args);
    va_end(args);
    return fit;
}

int shown_by_windows(wchar_t* out, size_t cap, const wchar_t* text)
{
    return format_shown_by_windows(out, cap, L"%ls", text);
}
