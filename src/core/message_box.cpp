/*
 * Sends each report to the log first, then to a box unless the run is a batch one. The report
 * functions all end in show_message, which checks batch, and show_box, which counts open boxes for
 * box_is_up.
 */
#include "core/message_box.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "lang/reading_direction.h"
#include "lang/ui_text.h"
#include <stdarg.h>

void report_message(const wchar_t* text, UINT icon)
{
    log_printf(L"message: %ls", text);
    show_message(text, icon);
}

void report_message_shown(const wchar_t* logged, const wchar_t* shown, UINT icon)
{
    log_printf(L"message: %ls", logged);
    show_message(shown, icon);
}

void report_ui_text(UINT icon, unsigned id)
{
    report_message_shown(ui_text_english(id), ui_text(id), icon);
}

void report_formatted(size_t cap, UINT icon, const wchar_t* english, const wchar_t* shown, ...)
{
    const size_t shown_chars_max = 4096;
    wchar_t logged_text[shown_chars_max], shown_text[shown_chars_max];
    size_t logged_cap = cap < shown_chars_max ? cap : shown_chars_max;
    // With cap 700 the log text gets 700 characters and the box text 1724, terminators included;
    // neither may pass the arrays' 4096.
    size_t shown_cap = cap + report_text_slack < shown_chars_max ? cap + report_text_slack : shown_chars_max;
    va_list args, again;
    va_start(args, shown);
    // Formatting uses up a va_list, so the second pass needs its own copy.
    va_copy(again, args);
    format_text_v(logged_text, logged_cap, english, args);
    format_shown_v(shown_text, shown_cap, shown, again);
    va_end(again);
    va_end(args);
    report_message_shown(logged_text, shown_text, icon);
}

void show_message(const wchar_t* text, UINT icon)
{
    if (!launcher_state.batch)
        show_box(text, MB_OK | MB_SETFOREGROUND | icon);
}

// A count, not a flag: a box's message loop can lead to another box, whose closing must not hide
// the first.
static int boxes_up;

message_box_seams box_seams = {MessageBoxW};

int show_box(const wchar_t* text, UINT style)
{
    HWND owner = IsWindow(launcher_state.main_window) ? launcher_state.main_window : nullptr;
    ++boxes_up;
    follow_reading_direction();
    int answer = box_seams.message_box(owner, text, L"Lornvale Dizido", style | box_reading_style());
    --boxes_up;
    return answer;
}

int box_is_up()
{
    return boxes_up > 0;
}
