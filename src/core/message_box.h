// The messages that reach the player: a box titled "Lornvale Dizido", owned
// by the launcher window while it exists, and the line each one leaves in
// the launcher log.
#pragma once
#include "lang/ui_text.h"
#include <windows.h>
#include <stddef.h>

// Logs "message: <text>" and, unless --batch, shows the text in a box with
// caption "Lornvale Dizido", an OK button and the given icon (show_box).
void report_message(const wchar_t* text, UINT icon);

// report_message with the text the log keeps (English) apart from the one
// the box shows (the player's language).
void report_message_shown(const wchar_t* logged, const wchar_t* shown, UINT icon);

// report_message of a text of the string tables (lang/ui_text.h) shown as
// it is: the log gets its English form, the box the chosen language's.
void report_ui_text(UINT icon, unsigned id);

// report_message of a format of the string tables (ui_format), formatted
// with the arguments: the log gets its English form cut at cap characters,
// the box the chosen language's, which may be longer than English by up to
// report_text_slack characters.
enum { report_text_slack = 1024 };
void report_formatted(size_t cap, UINT icon, const wchar_t* english, const wchar_t* shown, ...);

template <unsigned id, class... Args>
void report_text(size_t cap, UINT icon, Args... args)
{
    report_formatted(cap, icon, ui_format_english<id>(), ui_format<id>(), args...);
}

// The box of report_message alone, for a text already logged.
void show_message(const wchar_t* text, UINT icon);

// A box titled "Lornvale Dizido" with the given style; returns its answer.
// In a language that reads right to left the box does too (its text read
// and aligned right to left, and mirrored with the process).
// While the launcher window exists the box is owned by it: Windows keeps the
// window disabled and the box above it until the player answers. Before the
// window and after it, the box has no owner. Main thread only.
int show_box(const wchar_t* text, UINT style);

// The box itself, through a pointer so that a test can see the style a box
// is asked for; the launcher never changes it.
struct message_box_seams {
    int (WINAPI* message_box)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);
};
extern message_box_seams box_seams;

// Whether one of show_box's boxes is up (its message loop runs beneath us).
int box_is_up();
