// The launcher log (logs\launcher.log) and the messages that reach the player.
#pragma once
#include <windows.h>

// One timestamped event line, "hh:mm:ss text". The format is always one of
// the launcher's own literals; outside text goes in as an argument. The text
// is cut at 4095 UTF-16 units.
void log_printf(const wchar_t* format, ...);

// One untimed line copied from another program, "  text", written unchanged.
void log_raw(const char* text);

// Logs "message: <text>" and, unless --batch, shows the text in a box with
// no owner, caption "Lornvale Dizido", an OK button and the given icon.
void report_message(const wchar_t* text, UINT icon);

// Bounded wide formatting: the text always ends with a zero in out.
// Returns 1 when it fit, 0 when it was cut at cap - 1 characters.
int format_text(wchar_t* out, size_t cap, const wchar_t* format, ...);
