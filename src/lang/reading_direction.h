// Windows, dialogs and boxes in the reading direction of the language in
// use: mirrored, right to left, for a language that reads so; and the texts
// they show with values inserted, each value in its own reading order.
// Main thread.
#pragma once
#include <windows.h>
#include <stdarg.h>
#include <stddef.h>

// Sets the process's default layout to the language's direction. Windows
// applies it only to windows created from now on without a parent or an
// owner: the launcher window itself, and the boxes before it and after it
// (the crash box too). The boxes the window owns are right to left by their
// style (box_reading_style). The open-file dialog is owned by the window,
// so the process's layout leaves it as Windows makes it: an Arabic Windows
// mirrors it, as every common dialog of its own; elsewhere its frame stays
// left to right, and its title and filters read right to left by their
// marks (format_shown_by_windows). Called before the first window or box;
// user32 is loaded only then.
void follow_reading_direction();

// The extended styles of the launcher window for the language: mirrored,
// with its children mirrored one by one (window_child_ex_style), so that the
// output pane keeps the script's left-to-right text and its scroll bar.
DWORD window_ex_style();
DWORD window_child_ex_style(HWND window);

// The style flags of a message box for the language: its text read and
// aligned right to left.
UINT box_reading_style();

// Formats a text of the chosen language (ui_text) with its values into out
// (cap characters). In a language that reads right to left each value (a
// path, a text of the setup script or the game, a number) keeps its own
// reading order and punctuation (lang/directional_text.h); else exactly as
// format_text. Returns 1 when the whole text fit, else 0 with it cut.
int format_shown(wchar_t* out, size_t cap, const wchar_t* format, ...);
int format_shown_v(wchar_t* out, size_t cap, const wchar_t* format, va_list args);

// format_shown for a text that Windows draws in the direction of its own
// language, whatever the launcher's: the title (in the taskbar too), the
// open-file dialog's title and filter names, the reason Windows shows for a
// held log-off. In a right-to-left language each of its lines reads right
// to left on a left-to-right Windows as well.
int format_shown_by_windows(wchar_t* out, size_t cap, const wchar_t* format, ...);

// format_shown_by_windows for a text shown as it is, with no placeholders
// (a text that LV_FORMATTED_TEXTS does not list): a '%' in it is its own.
int shown_by_windows(wchar_t* out, size_t cap, const wchar_t* text);
