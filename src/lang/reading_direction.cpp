#include "lang/reading_direction.h"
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
    return GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL ? WS_EX_LAYOUTRTL : 0;
}

UINT box_reading_style()
{
    return ui_text_rtl() ? MB_RTLREADING | MB_RIGHT : 0;
}
